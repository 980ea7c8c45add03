/*
 * Builds the Italian texts shown by the help menu. StimaMemoria joins the lines that
 * StimaMemoriaRiga gives for each power of two into one block, with line breaks between groups.
 * AiutoTexts assembles three fixed paragraphs, one for each help box. Line breaks are always
 * "\r\n", written as the std::string `crlf` so that a literal can be joined to it with +.
 */
#include "core/tools/help_texts.h"

#include "core/spectrum/spectrum_compute.h"

namespace zeva {

// Any change StimaMemoriaRiga makes to `s` is kept by the caller, since `s` is passed by
// reference.
std::string StimaMemoria(AnalysisState& s, const Separators& seps) {
    const std::string crlf = "\r\n";
    std::string text =
        "Stima della memoria necessaria in funzione della lunghezza del file wav" + crlf + crlf;
    // Each pair is an inclusive range of exponents: 16–21, 22–25, 26–27 and 28 alone. That is 6 +
    // 4 + 2 + 1 = 13 lines of StimaMemoriaRiga in all.
    const int groups[4][2] = {{16, 21}, {22, 25}, {26, 27}, {28, 28}};
    for (int g = 0; g < 4; ++g) {
        // An extra CRLF goes before every group except the first. For example, g = 1 adds the
        // break and then the rows for 22 to 25.
        if (g > 0) text += crlf;
        for (int n = groups[g][0]; n <= groups[g][1]; ++n) text += StimaMemoriaRiga(s, n, seps);
    }
    return text;
}

// Returns three strings built by appending. Adjacent literals are joined at compile time, and `+
// crlf` works because crlf is a std::string.
std::array<std::string, 3> AiutoTexts() {
    const std::string crlf = "\r\n";
    std::string first = "I file .wav di un singolo CD si devono trovare in una sottocartella ";
    first += "della cartella cd_da_analizzare (generata automaticamente da questo programma)." + crlf;
    first +=
        "Scegliendo il menu Fai_Tutto vengono lette tutte le cartelle e vengono generati tutti i report "
        "(ciascuno nella sua cartella). " +
        crlf + crlf;
    first +=
        "ZEVA: Calcolo ZEVA, figure di Lissajouss e Spettro di file audio in formato WAVE (44100 Hz/16 "
        "bit)." +
        crlf;
    first += "(per default cerca i file .wav in c:\\musica.cd)" + crlf;
    first += "I segnali stereofonici hanno barre rosse e verdi per i canali dx e sx, i segnali monofonici";
    first += " hanno solo le barre rosse." + crlf;
    first +=
        "La massima ampiezza (positiva) del segnale vale 32767 (per 16 bit) e corrisponde convenzionalmente "
        "a "
        "1 Volt di ampiezza di picco (modulazione 100%)." +
        crlf;
    first += "32767 rappresenta la Massima Modulazione Assoluta." + crlf;
    first += "La ZEVA viene calcolata come segue: " + crlf;
    first += "individua il massimo del segnale (Modulazione Massima Relativa o MMR) e questo valore viene ";
    first += "utilizzato per normalizzare i risultati. Quindi conta quante volte ";
    // The first box ends here with no trailing CRLF, so its last sentence closes the text.
    first += "il segnale supera le soglie prefissate (definite come percentuale della MMR).";
    first += " Le soglie sono:  3.125%, 6.25%, 12.5%, 25%, 50%, 70%, 85% (possono essere cambiate).";

    std::string second =
        "I valori vengono riportati nel grafico a barre che mostra quante volte il segnale è caduto "
        "all'interno ";
    second += "di una certa banda di ampiezza compresa tra due soglie successive. ";
    second += "Vengono anche calcolati (per l'intero segnale): " + crlf;
    second += "- il valore RMS all'uscita di un amplificatore da 100 Watt al limite del clipping" + crlf;
    second += "- il valore medio" + crlf;
    second += "- il fattore di cresta CF = Picco/RMS" + crlf;
    second +=
        "- lo slew-rate del segnale (rappresenta lo slew-rate minimo per un amplificatore da 100 Watt)" +
        crlf + crlf;

    std::string third = "L'analisi FFT viene fatta sull'intero brano in una unica finestra temporale. ";
    third +=
        "La durata del calcolo dipende dalla RAM disponibile (serve almeno 1 GigaByte, 3 è meglio). " + crlf;
    third += "Lo spettro viene presentato su 6 decadi da 0.02 a 20000 Hz. " + crlf;
    third +=
        "Dato che il numero di campioni presenti in un brano musicale non è mai pari ad una potenza di due, ";
    third += "all'inizio ed alla fine del brano ";
    third += " vengono aggiunti i campioni nulli che servono. Questa procedura, detta padding, non altera ";
    third += "l'inviluppo dello spettro. " + crlf;
    third +=
        "Dato che le tracce iniziano e finiscono nel silenzio non vengono applicate finestre di pesatura." +
        crlf;
    third += "I grafici e i file vengono salvati nella cartella che contiene i file .wav analizzati." + crlf;
    third += "I file in formato diverso da .wav vanno prima convertiti in .wv e poi analizzati. ";
    third +=
        "I risultati sono praticamente gli stessi. Un file a 24bit/96kHz a parità di durata impegna una "
        "quantità "
        "di memoria 7  volte superiore rispetto a 16bit/44.1kHz ";
    third += "quindi richiede MOLTO più tempo. Questo programma è nato per analizzare file 16bit/44.1kHz.";
    // The order is first, second, third, matching the three boxes as the header declares.
    return {first, second, third};
}

}  // namespace zeva

/*
 * Builds the words of every comparison text in two fixed tables, English and Italian, and the
 * helpers that turn them into text. A caller picks a table with WordsOf, chooses one of its
 * patterns and hands it to Fill with the numbers and names in the order its "{}" expect. Before
 * that, numbers go through WithDecimal for the table's decimal separator, and figure keys go
 * through FigureLabel for the name shown. The tables are fixed for the program's life, and WordsOf
 * returns references to them or copies of them.
 */
#include "core/compare/compare_words.h"

#include <functional>
#include <map>

namespace zeva {

namespace {

// The runner's words: points as decimals, and figures shown under their raw keys because
// figureLabels is false. Many patterns nest inside others, so "B is A {}" takes "made 3.1 dB
// louder, with 2.4 dB less dynamic range". The four pairedBy names must stay in the order of
// PairedBy's values, and C++ requires designated initializers to follow the struct's declaration
// order.
const CompareWords kEnglishWords{
    .separators = kEnglish,
    .louder = "made {} dB louder",
    .quieter = "made {} dB quieter",
    .louderMix = "{} dB louder",
    .quieterMix = "{} dB quieter",
    .lessRange = "{} dB less dynamic range",
    .moreRange = "{} dB more dynamic range",
    .clipRuns = "{} clipped runs",
    .moreClipRuns = "{} more clipped runs",
    .fewerClipRuns = "{} fewer clipped runs",
    .toneChanged = "its tone changed ({} dB around {} Hz)",
    .bandLimit = "nothing above {} kHz, as after a lossy encoder",
    .polarity = "its polarity inverted",
    .swapped = "its channels swapped",
    .silenceBefore = "{} of silence before it",
    .moreBefore = "{} more before it",
    .firstMissing = "its first {} missing",
    .silenceAfter = "{} of silence after it",
    .moreAfter = "{} more after it (a hidden track?)",
    .lastMissing = "its last {} missing",
    .sample = "{} sample",
    .samples = "{} samples",
    .seconds = "{} s",
    .andWord = " and ",
    .with = "with ",
    .commaWith = ", with ",
    .noAudio = "B and A share no audio that lines up",
    .residual = "residual {}",
    .mixes = "different mixes ({})",
    .mixesB = "; B is {}",
    .isA = "B is A",
    .isAWith = "B is A {}",
    .identical = "B is identical to A ({})",
    .otherwiseIdentical = "{}; otherwise identical ({})",
    .detail = "{}, {} once gain and tone are matched",
    .sameMaster = "B is the same master as A, not bit for bit ({})",
    .sameMix = "B is the same mix as A, not bit for bit ({})",
    .headSameMaster = "{}; the same master ({})",
    .headSameMix = "{}; the same mix, processed anew ({})",
    .rates = "different sample rates ({} and {} Hz): not compared sample by sample",
    .missingFromA = "missing from A",
    .missingFromB = "missing from B",
    .missingName = "(missing)",
    .tableLine = "offset {} samples ({} ms)   gain {} dB   residual {}",
    .worst = "   worst {} {} dB",
    .tableHead = "  figure                       A              B          B - A\n",
    .albumLine = "album A: {}   B: {}   paired by {}, {} compared",
    .missingFromAName = "  missing from A: {}",
    .missingFromBName = "  missing from B: {}",
    .loudness = "  loudness {} / {} LUFS, DR {} / {}",
    .albumPairs = "{} pairs compared: {} the same master, {} different mixes",
    .albumLevel = "; album B {} than A, DR {} against {}",
    .albumMissingA = "; {} missing from A",
    .albumMissingB = "; {} missing from B",
    .pairedBy = {"user", "number", "order", "duration"},
    .noSuchPath = "{}: no such file or folder",
    .trackWithFolder = "compare two tracks or two album folders, not a track with a folder",
    .noTracks = "neither folder holds a track",
    .htmlLang = "en",
    .offset = "offset",
    .offsetValue = "{} samples ({} ms)",
    .gain = "gain",
    .nullResidual = "null residual",
    .unexplained = "after matching gain and tone",
    .worstBlock = "worst 3-second block",
    .distribution = "Distribution",
    .distributionOf = "distribution of {}",
    .spectra = "Spectra",
    .spectraAlt = "spectra of A and B and B/A",
    .residualOverTime = "Residual over time",
    .residualAlt = "residual level over time",
    .figures = "Figures",
    .figure = "figure",
    .allPairs = "all pairs",
    .verdict = "verdict",
    .comparison = "comparison",
    .spectraLabel = "A (blue) and B (red), pink-weighted, dB",
    .ratioLabel = "B/A, dB",
    .residualLabel = "residual (red) over A's level (grey), dB, blocks of 3 s",
    .nullDb = "null",
    .albumSameLevel = "; album B as loud as A, DR {} against {}",
    .figureLabels = false,
};

// The window's words: the same slots as the English table, in the same declaration order, with
// Italian word order inside each pattern. figureLabels is true, so FigureLabel turns keys such as
// "counts_sx_3" into Italian names.
const CompareWords kItalianWords{
    .separators = kItalian,
    .louder = "alzata di {} dB",
    .quieter = "abbassata di {} dB",
    .louderMix = "più forte di {} dB",
    .quieterMix = "più piano di {} dB",
    .lessRange = "{} dB di gamma dinamica in meno",
    .moreRange = "{} dB di gamma dinamica in più",
    .clipRuns = "{} tratti saturati",
    .moreClipRuns = "{} tratti saturati in più",
    .fewerClipRuns = "{} tratti saturati in meno",
    .toneChanged = "il timbro cambiato ({} dB intorno a {} Hz)",
    .bandLimit = "niente sopra {} kHz, come dopo un codificatore con perdita",
    .polarity = "la polarità invertita",
    .swapped = "i canali scambiati",
    .silenceBefore = "{} di silenzio prima",
    .moreBefore = "{} in più prima",
    .firstMissing = "senza i primi {}",
    .silenceAfter = "{} di silenzio dopo",
    .moreAfter = "{} in più dopo (una traccia nascosta?)",
    .lastMissing = "senza gli ultimi {}",
    .sample = "{} campione",
    .samples = "{} campioni",
    .seconds = "{} s",
    .andWord = " e ",
    .with = "con ",
    .commaWith = ", con ",
    .noAudio = "B e A non hanno audio in comune che si possa allineare",
    .residual = "residuo {}",
    .mixes = "missaggi diversi ({})",
    .mixesB = "; B è {}",
    .isA = "B è A",
    .isAWith = "B è A {}",
    .identical = "B è identica ad A ({})",
    .otherwiseIdentical = "{}; per il resto identica ({})",
    .detail = "{}, {} a guadagno e timbro pareggiati",
    .sameMaster = "B è lo stesso master di A, non bit per bit ({})",
    .sameMix = "B è lo stesso missaggio di A, non bit per bit ({})",
    .headSameMaster = "{}; lo stesso master ({})",
    .headSameMix = "{}; lo stesso missaggio, rielaborato ({})",
    .rates = "frequenze di campionamento diverse ({} e {} Hz): non confrontate campione per campione",
    .missingFromA = "manca in A",
    .missingFromB = "manca in B",
    .missingName = "(manca)",
    .tableLine = "scarto {} campioni ({} ms)   guadagno {} dB   residuo {}",
    .worst = "   peggiore {} {} dB",
    .tableHead = "  grandezza                    A              B          B - A\n",
    .albumLine = "album A: {}   B: {}   appaiate per {}, {} confrontate",
    .missingFromAName = "  manca in A: {}",
    .missingFromBName = "  manca in B: {}",
    .loudness = "  sonorità {} / {} LUFS, DR {} / {}",
    .albumPairs = "{} coppie confrontate: {} stesso master, {} missaggi diversi",
    .albumLevel = "; album B {} rispetto ad A, DR {} contro {}",
    .albumMissingA = "; {} mancanti in A",
    .albumMissingB = "; {} mancanti in B",
    .pairedBy = {"utente", "numero", "ordine", "durata"},
    .noSuchPath = "{}: file o cartella inesistente",
    .trackWithFolder = "confronta due tracce o due cartelle di album, non una traccia con una cartella",
    .noTracks = "nessuna delle due cartelle contiene tracce",
    .htmlLang = "it",
    .offset = "scarto",
    .offsetValue = "{} campioni ({} ms)",
    .gain = "guadagno",
    .nullResidual = "residuo",
    .unexplained = "a guadagno e timbro pareggiati",
    .worstBlock = "blocco di 3 secondi peggiore",
    .distribution = "Distribuzione",
    .distributionOf = "distribuzione di {}",
    .spectra = "Spettri",
    .spectraAlt = "spettri di A e B e B/A",
    .residualOverTime = "Residuo nel tempo",
    .residualAlt = "livello del residuo nel tempo",
    .figures = "Grandezze",
    .figure = "grandezza",
    .allPairs = "tutte le coppie",
    .verdict = "giudizio",
    .comparison = "confronto",
    .spectraLabel = "A (blu) e B (rosso), pesati rosa, dB",
    .ratioLabel = "B/A, dB",
    .residualLabel = "residuo (rosso) sul livello di A (grigio), dB, blocchi di 3 s",
    .nullDb = "nullo",
    .albumSameLevel = "; album B forte quanto A, DR {} contro {}",
    .figureLabels = true,
};

}  // namespace

// Only Italian selects the Italian table; every other value falls back to English. The reference
// points at a table that lives for the whole program.
const CompareWords& WordsOf(Language language) {
    return language == Language::Italian ? kItalianWords : kEnglishWords;
}

// Copies the table so that the shared table keeps its own separators. Only the pointers to the
// patterns are copied, so the copy still reads the same literals.
CompareWords WordsOf(Language language, const Separators& separators) {
    CompareWords words = WordsOf(language);
    words.separators = separators;
    return words;
}

// Without labels the key comes back unchanged. Otherwise one trailing channel or number is split
// off and the rest is looked up. For example, "counts_sx_3" gives tail " 3", then stem
// "counts_sx", then tail " 3 SX" and stem "counts", so the result is "campioni in fascia 3 SX".
// "crest_dx" gives "fattore di cresta DX".
std::string FigureLabel(const std::string& key, const CompareWords& words) {
    if (!words.figureLabels) return key;
    // The figures of each channel end in _sx or _dx; the eight counts in their number.
    static const std::map<std::string, std::string, std::less<>> kNames{
        {"duration", "durata (s)"},
        {"peak", "picco"},
        {"crest", "fattore di cresta"},
        {"crest_max", "fattore di cresta max"},
        {"rms_volts", "RMS (V)"},
        {"slew_rate_v_us", "pendenza max (V/µs)"},
        {"above_70_ms", "sopra il 70% (ms)"},
        {"at_peak", "campioni al picco"},
        {"counts", "campioni in fascia"},
        {"lufs", "sonorità (LUFS)"},
        {"lu", "gamma di sonorità (LU)"},
        {"sample_peak_dbfs", "picco dei campioni (dBFS)"},
        {"true_peak_dbtp", "picco reale (dBTP)"},
        {"dr", "DR"},
        {"dr_rounded", "DR arrotondato"},
        {"clip_runs", "tratti saturati"},
        {"clip_longest", "saturazione più lunga"},
    };
    // "duration_s" ends in "_s", which is neither a channel nor a number, so it would never reach
    // the "duration" entry without this rename.
    std::string stem = key == "duration_s" ? "duration" : key;
    std::string tail;
    // Only the last underscore counts, so "crest_max" and "dr_rounded" keep their whole stem and
    // are found as they stand.
    if (const std::size_t under = stem.rfind('_'); under != std::string::npos) {
        const std::string last = stem.substr(under + 1);
        // A tail counts as a number only when it is non-empty and made only of digits, as in the 1
        // to 8 of the counts.
        const bool number = !last.empty() && last.find_first_not_of("0123456789") == std::string::npos;
        if (last == "sx" || last == "dx" || number) {
            tail = number ? " " + last : last == "sx" ? " SX" : " DX";
            stem.resize(under);
            // After a number, a channel may stand just before it. The size check leaves room for
            // "_sx" plus at least one character of stem before it is cut off.
            if (number && stem.size() > 3) {  // counts_sx_1: the channel before the number
                const std::string channel = stem.substr(stem.size() - 2);
                if (channel == "sx" || channel == "dx") {
                    tail += channel == "sx" ? " SX" : " DX";
                    stem.resize(stem.size() - 3);
                }
            }
        }
    }
    // A stem missing from the table returns the full original key, tail included, not a
    // half-translated one.
    const auto found = kNames.find(stem);
    return found == kNames.end() ? key : found->second + tail;
}

// Every point is replaced, so "3.1" becomes "3,1" with a comma separator. The check for a point
// separator also keeps the loop from ending: the search restarts at the replaced position, so
// replacing "." with "." would find the same point again forever.
std::string WithDecimal(std::string number, const CompareWords& words) {
    if (words.separators.decimal != ".")
        for (std::size_t k = number.find('.'); k != std::string::npos; k = number.find('.', k))
            number.replace(k, 1, words.separators.decimal);
    return number;
}

// Each "{}" takes the next argument in order. Once the arguments run out, any later "{}" is copied
// literally, and extra arguments are ignored. A lone "{" or "}" passes through. For example,
// Fill("made {} dB louder", {"3.1"}) gives "made 3.1 dB louder".
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args) {
    std::string out;
    const std::string_view* next = args.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '{' && i + 1 < pattern.size() && pattern[i + 1] == '}' && next != args.end()) {
            out += *next++;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

}  // namespace zeva

/*
 * Turns a Provenance result into three outputs: a JSON object, a one-cell summary of the findings,
 * and the Italian text of the window's message. JsonString and JsonNumber do the quoting and the
 * number formatting for the JSON and the cell, and VerdictName and FindingName give the fixed
 * English keys both use. The message keeps one line per finding at or above kAssertedConfidence
 * and then picks a closing text from the verdict, the cut-off and tooShort. Each function reads
 * only the Provenance it is given.
 */
#include <cmath>
#include <cstdio>

#include "core/provenance/provenance.h"
#include "core/state/number_format.h"

namespace zeva {

namespace {

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A number as JSON holds it: no exponent for the values written here, at most three decimals.
std::string JsonNumber(double v, int decimals) {
    // NaN and infinities have no JSON form, so they are written as null.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    // The decimals are fixed first and trimmed after: 16600.0 with 0 decimals gives "16600", 0.930
    // with 2 gives "0.93", and 1.00 with 2 gives "1".
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // Trimming runs only when a point is present, so "100" printed with no decimals keeps its
    // zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value that rounds to zero prints as "-0", which is written as "0".
    return s == "-0" ? "0" : s;
}

}  // namespace

const char* VerdictName(Verdict v) {
    switch (v) {
        case Verdict::Genuine:
            return "genuine";
        case Verdict::Suspect:
            return "suspect";
        case Verdict::Uncertain:
            return "uncertain";
    }
    // Reached only for a value outside the three enumerators, which reads as uncertain.
    return "uncertain";
}

const char* FindingName(FindingKind k) {
    switch (k) {
        case FindingKind::LossySource:
            return "lossy_source";
        case FindingKind::Upsampled:
            return "upsampled";
        case FindingKind::PaddedBits:
            return "padded_bits";
        case FindingKind::MonoAsStereo:
            return "mono_as_stereo";
    }
    // Reached only for a value outside the four enumerators.
    return "lossy_source";
}

std::string ProvenanceJson(const Provenance& p) {
    std::string j = "{\"verdict\":";
    j += JsonString(VerdictName(p.verdict));
    // The track's cut-off is written in whole hertz and effective_bits as an integer; either is
    // null when absent.
    j += ",\"cutoff_hz\":" + (p.cutoffHz ? JsonNumber(*p.cutoffHz, 0) : std::string("null"));
    j += ",\"effective_bits\":" + (p.effectiveBits ? std::to_string(*p.effectiveBits) : std::string("null"));
    j += ",\"findings\":[";
    for (std::size_t i = 0; i < p.findings.size(); ++i) {
        const Finding& f = p.findings[i];
        // A comma goes before every finding except the first.
        if (i) j += ',';
        j += "{\"kind\":" + JsonString(FindingName(f.kind));
        j += ",\"confidence\":" + JsonNumber(f.confidence, 2);
        j += ",\"reason\":" + JsonString(f.reason);
        // Each optional field is written only when set, so a reader must treat a missing key as
        // absent rather than zero. Cut-off and width are in whole hertz, depth has one decimal,
        // and holes has three.
        if (f.cutoffHz) j += ",\"cutoff_hz\":" + JsonNumber(*f.cutoffHz, 0);
        if (f.depthDb) j += ",\"depth_db\":" + JsonNumber(*f.depthDb, 1);
        if (f.widthHz) j += ",\"width_hz\":" + JsonNumber(*f.widthHz, 0);
        if (f.holes) j += ",\"holes\":" + JsonNumber(*f.holes, 3);
        // The grid object depends on gridShare, not gridCodec: a codec name without a share is not
        // written.
        if (f.gridShare) {
            j += ",\"grid\":{\"codec\":" + JsonString(f.gridCodec);
            j += ",\"share\":" + JsonNumber(*f.gridShare, 3) + "}";
        }
        if (!f.matches.empty()) {
            j += ",\"matches\":[";
            for (std::size_t m = 0; m < f.matches.size(); ++m) {
                const CoderMatch& c = f.matches[m];
                j += std::string(m ? "," : "") + "{\"codec\":" + JsonString(c.codec);
                // A kbps of 0 means no rate (a quality setting, or a coder that cuts at every
                // rate) and is left out; an empty quality is also left out.
                if (c.kbps > 0) j += ",\"kbps\":" + std::to_string(c.kbps);
                if (!c.quality.empty()) j += ",\"quality\":" + JsonString(c.quality);
                j += '}';
            }
            j += ']';
        }
        if (!f.codec.empty()) j += ",\"codec\":" + JsonString(f.codec);
        if (f.bitrateKbps > 0) j += ",\"bitrate_kbps\":" + std::to_string(f.bitrateKbps);
        if (f.effectiveBits) j += ",\"effective_bits\":" + std::to_string(*f.effectiveBits);
        // inverted is written for every mono_as_stereo finding, false included, and never for any
        // other kind.
        if (f.kind == FindingKind::MonoAsStereo)
            j += f.inverted ? ",\"inverted\":true" : ",\"inverted\":false";
        j += '}';
    }
    return j + "]}";
}

// Every finding is listed whatever its confidence, joined by ';', with confidences at two
// decimals, e.g. "lossy_source:0.93;mono_as_stereo:1". No findings gives "".
std::string FindingsCell(const Provenance& p) {
    std::string cell;
    for (const Finding& f : p.findings) {
        if (!cell.empty()) cell += ';';
        cell += FindingName(f.kind);
        cell += ':' + JsonNumber(f.confidence, 2);
    }
    return cell;
}

}  // namespace zeva
namespace zeva {

namespace {

// Whole hertz, written by FormatNumber with the grouping pattern and kItalian, followed by " Hz".
std::string Hz(double hz) {
    return FormatNumber(hz, "###,###,##0", kItalian) + " Hz";
}

// The bracketed coder is the match list (its last item joined with " o "), else the single codec,
// else nothing. The body uses the strongest evidence present: the cut-off (with the grid after a
// semicolon), else the grid alone, else the emptied bands.
std::string LossyLine(const Finding& f) {
    const std::string codec = !f.matches.empty() ? " (" + CoderMatchesText(f.matches, " o ") + ")"
                              : !f.codec.empty() ? " (" + f.codec + ")"
                                                 : "";
    std::string line = "Probabile origine con perdita" + codec + ": ";
    std::string gridCodec = f.gridCodec;
    // "AAC or Vorbis" becomes "AAC o Vorbis"; only the first " or " is replaced.
    if (const auto at = gridCodec.find(" or "); at != std::string::npos) gridCodec.replace(at, 4, " o ");
    const std::string grid =
        f.gridCodec == "MP3"
            ? "i coefficienti del banco di filtri MP3 si azzerano sulla griglia dei suoi granuli"
            : "i coefficienti della trasformata " + gridCodec + " si azzerano sulla griglia dei suoi blocchi";
    if (f.cutoffHz)
        line += "taglio netto a " + Hz(*f.cutoffHz) + ", nessun contenuto sopra" +
                (f.gridShare ? "; " + grid : "") + ".";
    else if (f.gridShare)
        line += grid + ".";
    else
        line += "bande svuotate a tratti, come le lascia un codificatore.";
    // The holes sentence is added only beside a cut-off, because without one the holes already
    // form the body. The share is shown as a percentage, so 0.37 becomes 37%.
    if (f.holes && *f.holes > 0 && f.cutoffHz)
        line +=
            " Bande svuotate a tratti nel " + FormatNumber(100 * *f.holes, "#0", kItalian) + "% dei blocchi.";
    return line;
}

std::string FindingLine(const Finding& f) {
    switch (f.kind) {
        case FindingKind::LossySource:
            return LossyLine(f);
        case FindingKind::Upsampled:
            // A missing cut-off is printed as 0 Hz. mirrored chooses the wording about the
            // resampler's images.
            if (f.mirrored)
                return "Sovracampionata: sopra " + Hz(f.cutoffHz.value_or(0)) +
                       " solo le immagini della banda sottostante, riflessa dal ricampionatore.";
            return "Sovracampionata: nessun contenuto sopra " + Hz(f.cutoffHz.value_or(0)) + ".";
        case FindingKind::PaddedBits:
            return "Bit di riempimento: solo " + std::to_string(f.effectiveBits.value_or(0)) +
                   " bit effettivi.";
        case FindingKind::MonoAsStereo:
            return f.inverted ? "Mono in due canali: un canale è l'altro invertito."
                              : "Mono in due canali: i due canali sono identici.";
    }
    // Reached only for a kind outside the enumeration, which gives an empty line.
    return {};
}

}  // namespace

// Asserted findings are joined by `newline`, so a caller can pass "\r\n". A suspect verdict
// returns only those lines, which are empty if none reaches 0.5. Any other verdict discards them
// and returns a single line. tooShort is checked before the cut-off, but only when there is no
// cut-off, so a known cut-off always takes precedence.
std::string ProvenanceMessage(const Provenance& p, std::string_view newline) {
    std::string text;
    for (const Finding& f : p.findings)
        if (f.confidence >= kAssertedConfidence)
            text += (text.empty() ? "" : std::string(newline)) + FindingLine(f);
    if (p.verdict == Verdict::Suspect) return text;
    if (p.verdict == Verdict::Genuine)
        return "Nessun segno di origine con perdita: il contenuto arriva fino al limite della banda.";
    if (p.tooShort && !p.cutoffHz) return "Incerto: traccia troppo breve per giudicare.";
    if (p.cutoffHz)
        return "Incerto: banda limitata a " + Hz(*p.cutoffHz) +
               " senza i vuoti di un codificatore (può essere un master a frequenza più bassa).";
    return "Incerto: troppo poco contenuto acuto per giudicare.";
}

}  // namespace zeva

/*
 * Renders comparison results as text for a terminal-style table, as JSON lines and as CSV rows.
 * Each text form exists per language through CompareWords, whose decimal separator and phrasing
 * are applied by the local formatters. Fmt and Figure format numbers. PaddedRight and PaddedLeft
 * align table columns. FigureNames fixes one list and order of figure names, which
 * CompareCsvHeader and PairCsv both follow so that CSV columns line up. JSON and CSV output keep
 * fixed English keys and verdict text, and the JSON writers emit one object per line.
 */
#include "core/compare/compare_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/state/number_format.h"
#include "core/state/paths.h"

namespace zeva {

namespace {

std::string Csv(const std::string& s) {
    // Only fields containing a comma, quote, CR or LF are quoted, with each inner quote doubled;
    // for example, a"b becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// A number by a printf pattern, with the language's decimal separator.
std::string Fmt(const char* pattern, double v, const CompareWords& w = WordsOf(Language::English)) {
    // Negative infinity becomes the language's null word, not a number; the default words are
    // English.
    if (std::isinf(v) && v < 0) return w.nullDb;
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return WithDecimal(buf, w);
}

// A figure of the table: as printf's %g gives it for the runner; for the window never with an
// exponent, at most six significant digits and six decimals, whole numbers whole and grouped as
// the window's counts are.
std::string Figure(double v, bool sign, const CompareWords& w) {
    // The runner's format (no figureLabels), and any non-finite value, use printf's %g.
    if (!w.figureLabels || !std::isfinite(v)) return Fmt(sign ? "%+.6g" : "%.6g", v, w);
    const double size = std::fabs(v);
    // Whole values below 1e15 are printed whole, with thousands grouped by the language's
    // separators, and the sign added by hand.
    if (std::nearbyint(v) == v && size < 1e15) {
        const std::string whole = FormatNumber(size, "###,###,###,###,##0", w.separators);
        return (v < 0 ? "-" : sign && v > 0 ? "+" : "") + whole;
    }
    const int digits = size >= 1 ? static_cast<int>(std::floor(std::log10(size))) + 1 : 1;
    // Six significant digits in all. For example, 12.3456789 has 2 integer digits and gets 4
    // decimals, giving "12.3457"; 0.5 gets 5 decimals, "0.50000".
    const int decimals = std::clamp(6 - digits, 0, 6);
    char buf[64];
    std::snprintf(buf, sizeof buf, sign ? "%+.*f" : "%.*f", decimals, v);
    std::string text = buf;
    if (text.find('.') != std::string::npos) {
        // Strips trailing zeros and then a bare point, so "0.50000" becomes "0.5".
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    // A tiny value rounds to a signed zero. For example, -0.0000001 with 5 decimals gives
    // "-0.00000", trimmed to "-0", shown as "0".
    if (text == "-0" || text == "+0") text = "0";
    return WithDecimal(text, w);
}

// The columns of the table are counted in characters, not in bytes.
std::string PaddedRight(const std::string& s, std::size_t width) {
    std::size_t chars = 0;
    // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so each multi-byte
    // character counts once.
    for (const char c : s) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return s + std::string(width > chars ? width - chars : 0, ' ');
}
std::string PaddedLeft(const std::string& s, std::size_t width) {
    // Counts bytes, not characters.
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
}

std::string Name(const std::string& path, const CompareWords& w) {
    return path.empty() ? w.missingName : FileNamePart(path);
}

std::string Clock(double seconds) {
    // Rounds to whole seconds and writes m:ss with minutes unbounded; for example, 75.4 gives
    // "1:15".
    const long s = std::lround(seconds);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

}  // namespace

std::string JsonNumber(double v) {
    // NaN and both infinities become JSON null, since JSON has no number for them.
    if (!std::isfinite(v)) return "null";
    char buf[64];
    // to_chars gives the shortest text that reads back to the same double, with '.' whatever the
    // locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

const std::vector<std::string>& FigureNames() {
    // Built once, on first use, from the names that FigureValues returns for an empty state with
    // the measures marked valid. The values are discarded, leaving only the names in their order.
    static const std::vector<std::string> names = [] {
        AnalysisState s;
        StandardMeasures m;
        m.valid = true;
        std::vector<std::string> out;
        for (const auto& [name, value] : FigureValues(s, m)) out.push_back(name);
        return out;
    }();
    return names;
}

std::string BlockTime(int block) {
    // Block k covers k × kResidualBlockSeconds up to one block later, written as two clocks joined
    // by a UTF-8 character.
    const double start = block * kResidualBlockSeconds;
    return Clock(start) + "\xE2\x80\x93" + Clock(start + kResidualBlockSeconds);
}

std::string PairTable(const ComparedPair& p, Language language) {
    return PairTable(p, WordsOf(language));
}

std::string PairTable(const ComparedPair& p, const CompareWords& w) {
    std::string t = "A: " + Name(p.pathA, w) + "   B: " + Name(p.pathB, w) + "\n";
    // A missing pair gives only the names line and which side lacks the file.
    if (p.Missing()) return t + "  " + (p.pathA.empty() ? w.missingFromA : w.missingFromB) + "\n\n";
    const Comparison& c = p.comparison;
    const std::string verdict = Verdict(c, w);
    // Without a valid match only the verdict follows; there is no offset line and no figure table.
    if (!c.match.valid) return t + "  " + verdict + "\n\n";
    const Match& m = c.match;
    t += "  " +
         Fill(w.tableLine, {std::to_string(c.alignment.offset),
                            Fmt("%.1f", static_cast<double>(c.alignment.offset) / c.rate * 1000, w),
                            Fmt("%+.2f", m.gainDb, w),
                            std::isinf(m.residualDb) ? w.nullDb : Fmt("%.1f", m.residualDb, w) + " dB"});
    if (m.worstBlock >= 0) t += Fill(w.worst, {BlockTime(m.worstBlock), Fmt("%.1f", m.worstBlockDb, w)});
    t += std::string("\n") + w.tableHead;
    // The window's names are longer than the runner's keys: the columns move right by the difference.
    const std::size_t nameWidth = w.figureLabels ? 28 : 18;
    for (const FigureDelta& f : c.figures)
        t += "  " + PaddedRight(FigureLabel(f.name, w), nameWidth) + " " +
             PaddedLeft(Figure(f.a, false, w), 14) + " " + PaddedLeft(Figure(f.b, false, w), 14) + " " +
             PaddedLeft(Figure(f.Delta(), true, w), 14) + "\n";
    return t + "  " + verdict + "\n\n";
}

std::string AlbumVerdict(const AlbumSummary& s, Language language) {
    return AlbumVerdict(s, WordsOf(language));
}

std::string AlbumVerdict(const AlbumSummary& s, const CompareWords& w) {
    std::string v = Fill(w.albumPairs, {std::to_string(s.compared), std::to_string(s.sameMaster),
                                        std::to_string(s.differentMixes)});
    if (s.measured) {
        // A positive difference means B has the higher integrated loudness.
        const double db = s.b.integrated - s.a.integrated;
        // B's rounded DR comes first in the fill, then A's.
        const std::string dr[] = {std::to_string(s.b.drRounded), std::to_string(s.a.drRounded)};
        // Below 0.05 dB the difference would print as 0.0 at one decimal, so the sentence for
        // equal levels is used instead.
        if (std::abs(db) < 0.05) {  // no difference in tenths of a dB is claimed
            v += Fill(w.albumSameLevel, {dr[0], dr[1]});
        } else {
            const std::string level =
                Fill(db >= 0 ? w.louderMix : w.quieterMix, {Fmt("%.1f", std::abs(db), w)});
            v += Fill(w.albumLevel, {level, dr[0], dr[1]});
        }
    }
    if (!s.missingInB.empty()) v += Fill(w.albumMissingB, {std::to_string(s.missingInB.size())});
    if (!s.missingInA.empty()) v += Fill(w.albumMissingA, {std::to_string(s.missingInA.size())});
    return v;
}

std::string AlbumTable(const AlbumSummary& s, Language language) {
    return AlbumTable(s, WordsOf(language));
}

std::string AlbumTable(const AlbumSummary& s, const CompareWords& w) {
    std::string t =
        Fill(w.albumLine, {Name(s.folderA, w), Name(s.folderB, w), w.pairedBy[static_cast<int>(s.pairedBy)],
                           std::to_string(s.compared)}) +
        "\n";
    for (const std::string& n : s.missingInB) t += Fill(w.missingFromBName, {n}) + "\n";
    for (const std::string& n : s.missingInA) t += Fill(w.missingFromAName, {n}) + "\n";
    if (s.measured)
        t += Fill(w.loudness, {Fmt("%.1f", s.a.integrated, w), Fmt("%.1f", s.b.integrated, w),
                               std::to_string(s.a.drRounded), std::to_string(s.b.drRounded)}) +
             "\n";
    return t + "  " + AlbumVerdict(s, w) + "\n";
}

std::string PairJson(const ComparedPair& p) {
    std::string j = "{\"a\":" + (p.pathA.empty() ? "null" : JsonString(p.pathA)) +
                    ",\"b\":" + (p.pathB.empty() ? "null" : JsonString(p.pathB)) +
                    ",\"paired_by\":" + JsonString(PairedByName(p.pairedBy));
    // A missing pair records only which side lacks the file, and carries no figures or verdict.
    if (p.Missing()) return j + ",\"missing\":" + JsonString(p.pathA.empty() ? "a" : "b") + "}\n";
    const Comparison& c = p.comparison;
    const Match& m = c.match;
    auto field = [&](const char* name, double v) { j += ",\"" + std::string(name) + "\":" + JsonNumber(v); };
    auto flag = [&](const char* name, bool v) {
        j += ",\"" + std::string(name) + "\":" + (v ? "true" : "false");
    };
    // An error is written whenever one is present, whether or not the match is valid.
    if (!c.error.empty()) j += ",\"error\":" + JsonString(c.error);
    if (c.match.valid) {
        field("offset_samples", static_cast<double>(c.alignment.offset));
        field("offset_ms", static_cast<double>(c.alignment.offset) / c.rate * 1000);
        field("correlation", c.alignment.correlation);
        field("gain_db", m.gainDb);
        // Polarity is read from the sign of the fitted gain, not from the alignment.
        flag("polarity_inverted", m.gain < 0);
        flag("channels_swapped", m.swapped);
        field("null_residual_db", m.residualDb);
        // The residual itself prints as null when it is -infinity, so this flag tells that case
        // apart.
        flag("null", std::isinf(m.residualDb));
        field("unexplained_db", m.unexplainedDb);
        if (m.worstBlock >= 0)
            j += ",\"worst_block\":{\"start_s\":" + JsonNumber(m.worstBlock * kResidualBlockSeconds) +
                 ",\"seconds\":" + JsonNumber(kResidualBlockSeconds) +
                 ",\"residual_db\":" + JsonNumber(m.worstBlockDb) + "}";
        field("tone_change_db", c.tone.largestDb);
        field("tone_change_hz", c.tone.atHz);
        field("band_limit_hz", c.bandLimitHz);
    }
    // The three figure objects are filled in one pass so that their keys share one order; they are
    // written even when the match is invalid.
    std::string a = ",\"figures_a\":{", b = ",\"figures_b\":{", d = ",\"deltas\":{";
    for (std::size_t k = 0; k < c.figures.size(); ++k) {
        const std::string key = (k ? "," : "") + JsonString(c.figures[k].name) + ":";
        a += key + JsonNumber(c.figures[k].a);
        b += key + JsonNumber(c.figures[k].b);
        d += key + JsonNumber(c.figures[k].Delta());
    }
    j += a + "}" + b + "}" + d + "}";
    return j + ",\"verdict\":" + JsonString(c.verdict) + "}\n";
}

std::string AlbumJson(const AlbumSummary& s) {
    auto list = [](const std::vector<std::string>& v) {
        std::string out = "[";
        for (std::size_t k = 0; k < v.size(); ++k) out += (k ? "," : "") + JsonString(v[k]);
        return out + "]";
    };
    // The whole album is one object under "album", ended by a newline like the pair lines.
    std::string j = "{\"album\":{\"a\":" + JsonString(s.folderA) + ",\"b\":" + JsonString(s.folderB) +
                    ",\"paired_by\":" + JsonString(PairedByName(s.pairedBy)) +
                    ",\"compared\":" + std::to_string(s.compared) +
                    ",\"missing_in_a\":" + list(s.missingInA) + ",\"missing_in_b\":" + list(s.missingInB) +
                    ",\"mean_gain_db\":" + JsonNumber(s.meanGainDb) +
                    ",\"worst_residual_db\":" + JsonNumber(s.worstResidualDb);
    if (s.measured)
        j += ",\"lufs_a\":" + JsonNumber(s.a.integrated) + ",\"lufs_b\":" + JsonNumber(s.b.integrated) +
             ",\"dr_a\":" + JsonNumber(s.a.dr) + ",\"dr_b\":" + JsonNumber(s.b.dr) +
             ",\"deltas\":{\"lufs\":" + JsonNumber(s.b.integrated - s.a.integrated) +
             ",\"dr\":" + JsonNumber(s.b.dr - s.a.dr) +
             ",\"dr_rounded\":" + JsonNumber(s.b.drRounded - s.a.drRounded) + "}";
    return j + ",\"verdict\":" + JsonString(s.verdict) + "}}\n";
}

std::string CompareCsvHeader() {
    // Twelve fixed columns, then one delta column per name in FigureNames, then the verdict.
    std::string h =
        "a,b,paired_by,offset_samples,gain_db,null_residual_db,unexplained_db,worst_block_start_s,"
        "worst_block_db,polarity_inverted,channels_swapped,band_limit_hz";
    for (const std::string& n : FigureNames()) h += ",delta_" + n;
    return h + ",verdict\r\n";
}

std::string PairCsv(const ComparedPair& p) {
    std::string line = Csv(p.pathA) + "," + Csv(p.pathB) + "," + PairedByName(p.pairedBy);
    const Comparison& c = p.comparison;
    const Match& m = c.match;
    auto num = [&](double v) { line += "," + (std::isfinite(v) ? JsonNumber(v) : std::string()); };
    if (!p.Missing() && m.valid) {
        num(static_cast<double>(c.alignment.offset));
        num(m.gainDb);
        // An infinite residual is written as the text -inf, whereas other non-finite values leave
        // the cell empty.
        line += std::isinf(m.residualDb) ? ",-inf" : "," + JsonNumber(m.residualDb);
        num(m.unexplainedDb);
        num(m.worstBlock >= 0 ? m.worstBlock * kResidualBlockSeconds : NAN);
        num(m.worstBlockDb);
        line += m.gain < 0 ? ",1" : ",0";
        line += m.swapped ? ",1" : ",0";
        num(c.bandLimitHz);
    } else {
        // Nine empty fields stand in for the nine match columns, so the figure columns stay
        // aligned with the header.
        line += std::string(9, ',');
    }
    for (const std::string& n : FigureNames()) {
        // Figures are looked up by name in FigureNames' order, not in c.figures' order; a figure
        // that is not found leaves its cell empty.
        const FigureDelta* f = p.Missing() ? nullptr : c.Find(n);
        num(f ? f->Delta() : NAN);
    }
    const std::string verdict =
        p.Missing() ? (p.pathA.empty() ? "missing from A" : "missing from B") : c.verdict;
    return line + "," + Csv(verdict) + "\r\n";
}

}  // namespace zeva

/*
 * Turns one track's figures into a table row, a CSV row or a JSON Lines object, all from the
 * single column table kColumns. Each column lists the outputs that show it, the extras it needs,
 * whether it needs an analysed track, a signed width, its decimals and a lambda that reads its
 * value. ColumnsFor picks the columns in table order, and CellValue turns unavailable figures into
 * null. Fixed and TableCell format table cells, PlainText with CsvField formats CSV, and JsonValue
 * formats JSON. A header and its lines must be built with the same extras, or the fields will not
 * line up.
 */
#include "cli/columns.h"

#include <locale.h>
#include <wchar.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "cli/rip_words.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva::cli {

namespace {

// ---- The figures the columns show ----

double Crest(const AnalysisState& s, double crest) {
    // The stored crest divided by FullScale; the CF columns show this ratio and RmsVolts divides
    // by it.
    return crest / s.FullScale;
}
// The RMS of a channel as the amplifier's volts, from its crest factor.
double RmsVolts(const AnalysisState& s, double crest) {
    // A crest of zero gives 0 V instead of a division by zero; otherwise a ratio of 2 gives half
    // of kAmplifierPeakVolts.
    return crest > 0 ? kAmplifierPeakVolts / (crest / s.FullScale) : 0.0;
}
// Milliseconds spent above 70 % of the peak: the two top bands.
double AboveMs(const AnalysisState& s, const std::array<std::int32_t, 8>& c) {
    // Bands 6 and 7 hold sample counts, so dividing by the rate turns them into time: 4410 samples
    // at an effective rate of 44100 give 100 ms.
    return (static_cast<double>(c[6]) + c[7]) / EffectiveRate(s.SampleRate) * 1000;
}

// Copies any sized range (a std::array of counts, a vector of thresholds) into doubles, so it fits
// the list alternative of Value.
template <class T>
std::vector<double> List(const T& values) {
    std::vector<double> out;
    out.reserve(std::size(values));
    for (const auto& v : values) out.push_back(static_cast<double>(v));
    return out;
}

// Selects the int64 alternative explicitly, so the cell prints as a whole number instead of going
// through Fixed or Num as a double.
Value Int(std::int64_t v) {
    return v;
}

// Channels, bits and rate joined by slashes, for example "2/16/44100".
std::string FormatText(const AnalysisState& s) {
    return std::to_string(s.Channels) + "/" + std::to_string(s.BitsPerSample) + "/" +
           std::to_string(s.SampleRate);
}

// Checked in order, so the first that applies wins: a refused track shows its reason, truncation
// hides any MD5 result, and a mismatch adds the damage text after a semicolon. An unknown MD5 is
// an empty optional, which does not equal false, so it falls through to the damage text, which may
// be empty.
std::string Note(const TrackFigures& f) {
    if (!f.analysed) return f.reason;
    if (f.truncated) return "truncated: analysed for the samples the file holds";
    if (f.md5Ok == false) return "MD5 does not match: damaged" + (f.damage.empty() ? "" : "; " + f.damage);
    return f.damage;
}

// An empty text becomes null, so CSV writes an empty field and JSON writes null instead of "".
Value TextOrNull(const std::string& text) {
    if (text.empty()) return {};
    return text;
}

using F = const TrackFigures&;
using C = const RowContext&;

// clang-format off
const std::vector<Column> kColumns = {
    // name               heading        outputs  extra         figure width dec
    {"track",             "track",       kTable,  kBase    , false, -28, 0, [](F f, C) -> Value { return FileNamePart(f.track.path); }},
    {"file",              "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value { return f.track.path; }},
    {"path_bytes",        "",            kJson,   kBase    , false, 0,   0, [](F f, C) -> Value {
        // Set only when the path is not valid UTF-8. JsonString replaces bad bytes with U+FFFD, so
        // this percent-encoded copy is the only way to recover the exact bytes.
        if (IsValidUtf8(f.track.path)) return {};
        return PercentBytes(f.track.path); }},
    {"album",             "album",       kEvery,  kBase    , false, -14, 0, [](F f, C) -> Value { return FileNamePart(f.track.album); }},
    {"container",         "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value { return TextOrNull(f.container); }},
    {"codec",             "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value { return TextOrNull(f.codec); }},
    {"format",            "format",      kTable,  kBase    , true,  -10, 0, [](F f, C) -> Value { return FormatText(f.state); }},
    {"channels",          "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return Int(f.state.Channels); }},
    {"bits",              "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return Int(f.state.BitsPerSample); }},
    {"rate",              "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return Int(f.state.SampleRate); }},
    {"frames",            "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return Int(f.state.SampleCount); }},
    {"peak_sx",           "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return f.state.PeakSX; }},
    {"peak_dx",           "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return f.state.PeakDX; }},
    {"peak_max",          "peak",        kEvery,  kBase    , true,  10,  0, [](F f, C) -> Value { return f.state.PeakMax; }},
    {"crest_sx",          "CF sx",       kEvery,  kBase    , true,  5,   2, [](F f, C) -> Value { return Crest(f.state, f.state.CrestSX); }},
    {"crest_dx",          "CF dx",       kEvery,  kBase    , true,  5,   2, [](F f, C) -> Value { return Crest(f.state, f.state.CrestDX); }},
    {"crest_max",         "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return Crest(f.state, f.state.CrestMax); }},
    {"rms_sx",            "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return f.state.RmsSX; }},
    {"rms_dx",            "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return f.state.RmsDX; }},
    {"rms_volts_sx",      "RMS V sx",    kEvery,  kBase    , true,  8,   2, [](F f, C) -> Value { return RmsVolts(f.state, f.state.CrestSX); }},
    {"rms_volts_dx",      "RMS V dx",    kEvery,  kBase    , true,  8,   2, [](F f, C) -> Value { return RmsVolts(f.state, f.state.CrestDX); }},
    {"max_step",          "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return f.state.MaxStep; }},
    {"slew_rate_v_us",    "slew V/us",   kEvery,  kBase    , true,  9,  2, [](F f, C) -> Value { return f.state.SlewRate / f.state.FullScale; }},
    {"above_70_ms_sx",    ">70% ms sx",  kEvery,  kBase    , true,  10,  1, [](F f, C) -> Value { return AboveMs(f.state, f.state.CountSX); }},
    {"above_70_ms_dx",    ">70% ms dx",  kEvery,  kBase    , true,  10,  1, [](F f, C) -> Value { return AboveMs(f.state, f.state.CountDX); }},
    {"at_peak_sx",        "at peak sx",  kEvery,  kBase    , true,  10,  0, [](F f, C) -> Value { return Int(f.state.FullScaleCountSX); }},
    {"at_peak_dx",        "at peak dx",  kEvery,  kBase    , true,  10,  0, [](F f, C) -> Value { return Int(f.state.FullScaleCountDX); }},
    {"counts_sx",         "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return List(f.state.CountSX); }},
    {"counts_dx",         "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return List(f.state.CountDX); }},
    {"limits",            "",            kJson,   kBase    , true,  0,   0, [](F, C c) -> Value {
        // The eight band limits come from the settings in the row context, not from the track, so
        // every row shows the same list.
        const Settings& o = c.settings;
        return std::vector<double>{o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3, o.Lrange4, o.Lrange5, o.Lrange6, o.Lrange7}; }},
    {"thresholds",        "",            kJson,   kBase    , true,  0,   0, [](F f, C) -> Value { return List(f.state.ThresholdAmplitudes); }},
    {"lufs",              "LUFS",        kEvery,  kMeasures,  true,  7,   1, [](F f, C) -> Value { return f.measures.integrated; }},
    {"lu",                "LU",          kEvery,  kMeasures,  true,  5,   1, [](F f, C) -> Value { return f.measures.range; }},
    {"sample_peak_dbfs",  "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.samplePeak; }},
    {"true_peak_dbtp",    "dBTP",        kEvery,  kMeasures,  true,  6,   2, [](F f, C) -> Value { return f.measures.truePeak; }},
    {"reconstruction_peak_dbfs", "rec dBFS", kEvery, kMeasures, true, 8,  2, [](F f, C) -> Value { return f.measures.reconstructionPeak; }},
    {"isp_overs",         "overs",       kEvery,  kMeasures,  true,  6,   0, [](F f, C) -> Value {
        // The total of both channels' runs; the per-channel counts are in the CSV and JSON columns
        // that follow.
        return Int(f.measures.overs[0].runs + f.measures.overs[1].runs); }},
    {"isp_overs_sx",      "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return Int(f.measures.overs[0].runs); }},
    {"isp_overs_dx",      "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return Int(f.measures.overs[1].runs); }},
    {"isp_longest_sx",    "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.overs[0].longest; }},
    {"isp_longest_dx",    "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.overs[1].longest; }},
    {"isp_first_at_sx",   "",            kJson,   kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.overs[0].firstAt; }},
    {"isp_first_at_dx",   "",            kJson,   kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.overs[1].firstAt; }},
    {"dr_sx",             "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.drChannel[0]; }},
    {"dr_dx",             "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.drChannel[1]; }},
    {"dr",                "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return f.measures.dr; }},
    {"dr_rounded",        "DR",          kEvery,  kMeasures,  true,  4,   0, [](F f, C) -> Value {
        // Not determined (silence, shorter than a block): null, empty, "n.d.".
        return std::isfinite(f.measures.dr) ? Int(f.measures.drRounded) : Value(f.measures.dr); }},
    {"clip_runs_sx",      "clips sx",    kEvery,  kMeasures,  true,  8,   0, [](F f, C) -> Value { return Int(f.measures.clips[0].runs); }},
    {"clip_runs_dx",      "clips dx",    kEvery,  kMeasures,  true,  8,   0, [](F f, C) -> Value { return Int(f.measures.clips[1].runs); }},
    {"clip_longest_sx",   "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return Int(f.measures.clips[0].longest); }},
    {"clip_longest_dx",   "",            kFiles,  kMeasures,  true,  0,   0, [](F f, C) -> Value { return Int(f.measures.clips[1].longest); }},
    {"clips_first_at_sx", "",            kJson,   kMeasures,  true,  0,   0, [](F f, C) -> Value { return List(f.measures.clips[0].firstAt); }},
    {"clips_first_at_dx", "",            kJson,   kMeasures,  true,  0,   0, [](F f, C) -> Value { return List(f.measures.clips[1].firstAt); }},
    {"verdict",           "verdict",     kTable | kCsv, kProvenance, true, -9, 0, [](F f, C) -> Value { return std::string(VerdictName(f.provenance->verdict)); }},
    {"cutoff_hz",         "cutoff Hz",   kTable | kCsv, kProvenance, true, 9, 0, [](F f, C) -> Value {
        // No cutoff found gives null. Otherwise it is rounded to whole hertz, so 16012.6 becomes
        // 16013, and Fixed then prints it with this column's zero decimals.
        if (!f.provenance->cutoffHz) return {};
        return std::round(*f.provenance->cutoffHz); }},
    {"findings",          "findings",    kTable | kCsv, kProvenance, true, -28, 0, [](F f, C) -> Value { return FindingsCell(*f.provenance); }},
    {"provenance",        "",            kJson,   kProvenance, true,  0,   0, [](F f, C) -> Value { return RawJson{ProvenanceJson(*f.provenance)}; }},
    {"rip",               "rip",         kTable,  kRip,        true, -26, 0, [](F f, C) -> Value { return RipCell(f); }},
    {"rip_tracks",        "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "tracks"); }},
    {"rip_crc",           "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "crc"); }},
    {"rip_crc_skip_zero", "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "crc_skip_zero"); }},
    {"rip_accuraterip_v1", "",           kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "ar_v1"); }},
    {"rip_accuraterip_v2", "",           kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "ar_v2"); }},
    {"rip_crc_match",     "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "crc_match"); }},
    {"rip_accuraterip_match", "",        kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "ar_match"); }},
    {"rip_peak_match",    "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "peak_match"); }},
    {"rip_length_match",  "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "length_match"); }},
    {"pre_emphasis",      "",            kCsv,    kRip,        true,  0,   0, [](F f, C) -> Value { return RipCsv(f, "pre_emphasis"); }},
    {"rip",               "",            kJson,   kRip,        true,  0,   0, [](F f, C) -> Value { return RawJson{RipJson(f)}; }},
    {"truncated",         "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value { return f.truncated; }},
    {"md5_ok",            "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value {
        // An empty optional (MD5 not checked) gives null; a present one gives true or false.
        if (!f.md5Ok) return {};
        return *f.md5Ok; }},
    {"damage",            "",            kFiles,  kBase    , true,  0,   0, [](F f, C) -> Value { return TextOrNull(f.damage); }},
    {"refusal",           "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value {
        // Only a refused track has a refusal; an analysed one gives null, and so does the reason
        // column below.
        if (f.analysed) return {};
        return f.refusal; }},
    {"reason",            "",            kFiles,  kBase    , false, 0,   0, [](F f, C) -> Value {
        if (f.analysed) return {};
        return f.reason; }},
    {"note",              "note",        kTable,  kBase    , false, 0,   0, [](F f, C) -> Value { return Note(f); }},
    {"version",           "",            kJson,   kBase    , false, 0,   0, [](F, C) -> Value { return std::string(Version()); }},
};
// clang-format on

// Shortest text that reads back as the same double; null for what JSON cannot hold.
std::string Num(double v) {
    // An infinite or NaN value gives an empty string, which is an empty CSV field. JsonValue
    // checks for these itself and writes null before reaching here.
    if (!std::isfinite(v)) return "";
    char buf[64];
    // Without a precision, to_chars writes the shortest form that reads back exactly, for example
    // 0.1 as "0.1", and it uses a '.' in every locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Table cells only: a non-finite value shows as "n.d.", which is how an undetermined DR appears.
std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "n.d.";
    // to_chars, not printf: the same point and digits whatever the locale.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return "-";
    std::string text(buf, r.ptr);
    // A value that rounds to zero has no sign to show ("-0.00" reads as a figure below zero).
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// The text of a cell in CSV and JSON (JSON quotes its texts itself).
std::string PlainText(const Value& v) {
    struct {
        std::string operator()(std::monostate) const { return ""; }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return Num(d); }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const RawJson& j) const { return j.text; }
        std::string operator()(const std::vector<double>& l) const {
            std::string out;
            for (double d : l) out += (out.empty() ? "" : " ") + Num(d);
            return out;
        }
    } visit;
    return std::visit(visit, v);
}

// A field is quoted only if it holds a comma, a quote, CR or LF, and inner quotes are doubled:
// a"b,c becomes "a""b,c".
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Null, texts, raw JSON, doubles and lists are handled here; integers and bools fall through to
// PlainText, whose output is already valid JSON.
std::string JsonValue(const Value& v) {
    if (std::holds_alternative<std::monostate>(v)) return "null";
    if (const auto* s = std::get_if<std::string>(&v)) return JsonString(*s);
    if (const auto* j = std::get_if<RawJson>(&v)) return j->text;
    if (const auto* d = std::get_if<double>(&v)) return std::isfinite(*d) ? Num(*d) : "null";
    if (const auto* l = std::get_if<std::vector<double>>(&v)) {
        std::string out = "[";
        // A size above 1 means something already follows the "[", so a comma is needed. Non-finite
        // items become null, so the list keeps its length.
        for (double d : *l) out += (out.size() > 1 ? "," : "") + (std::isfinite(d) ? Num(d) : "null");
        return out + "]";
    }
    return PlainText(v);
}

// Doubles use the column's decimals, texts are made valid UTF-8 and then line-safe, and every
// other kind uses PlainText, with null as an empty cell.
std::string TableCell(const Column& c, const Value& v) {
    std::string text;
    const auto* s = std::get_if<std::string>(&v);
    if (const auto* d = std::get_if<double>(&v)) {
        text = Fixed(*d, c.decimals);
    } else if (s) {
        text = LineSafeName(ValidUtf8(*s));
    } else {
        text = PlainText(v);
    }
    // A positive width right-aligns the cell and a negative one left-aligns it. Width 0 leaves the
    // cell as it is, which suits the last column, the note.
    const int width = std::abs(c.width);
    // A name is cut to its column; a number is never cut (the row widens instead).
    if (width == 0 || (!s && DisplayWidth(text) >= width)) return text;
    return FitWidth(text, width, c.width > 0);
}

// Cells are joined by two spaces, and trailing spaces are trimmed. These come from padding a
// left-aligned last cell, and trimming keeps empty tails off each line.
std::string TableRow(const std::vector<const Column*>& columns, const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k) line += "  ";
        line += cells[k];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    (void)columns;
    return line + "\n";
}

// Control characters below 0x20 take no columns and printable ASCII takes one. Other characters
// ask wcwidth, and anything it cannot measure counts as one column.
int CharWidth(char32_t c) {
    // The C library knows the widths of the characters, under a UTF-8 locale (this thread only).
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (c < 0x7F) return c < 0x20 ? 0 : 1;
    if (!utf8) return 1;
    // uselocale switches only this thread, and the old locale is put back at once, so other
    // threads and later formatting keep their own locale.
    const locale_t before = uselocale(utf8);
    const int w = wcwidth(static_cast<wchar_t>(c));
    uselocale(before);
    return w < 0 ? 1 : w;
}

}  // namespace

// The whole table in declaration order, whatever the outputs and extras.
const std::vector<Column>& Columns() {
    return kColumns;
}

// A column is kept if it shows in this output and every extra bit it needs is among those asked
// for. Two columns are both named "rip", but one is table-only and the other JSON-only, so no
// output gets the name twice.
std::vector<const Column*> ColumnsFor(Output output, unsigned extras) {
    std::vector<const Column*> out;
    for (const Column& c : kColumns)
        if ((c.outputs & output) && (c.extra & ~extras) == 0) out.push_back(&c);
    return out;
}

// The gates run before the lambda, so the provenance and rip lambdas can dereference their
// optionals without checking. A track that was not analysed gives null for every figure column,
// while name, path and reason columns still fill.
Value CellValue(const Column& c, const TrackFigures& f, const RowContext& ctx) {
    if (c.figure && !f.analysed) return {};
    if ((c.extra & kMeasures) && !f.measures.valid) return {};
    if ((c.extra & kProvenance) && !f.provenance) return {};
    if ((c.extra & kRip) && !f.ripSums) return {};
    return c.value(f, ctx);
}

std::string TableHeader(unsigned extras) {
    const std::vector<const Column*> columns = ColumnsFor(kTable, extras);
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (const Column* c : columns)
        cells.push_back(c->width == 0 ? c->heading : FitWidth(c->heading, std::abs(c->width), c->width > 0));
    return TableRow(columns, cells);
}

std::string TableLine(const TrackFigures& f, const RowContext& ctx, unsigned extras) {
    const std::vector<const Column*> columns = ColumnsFor(kTable, extras);
    std::vector<std::string> cells;
    cells.reserve(columns.size());
    for (const Column* c : columns) cells.push_back(TableCell(*c, CellValue(*c, f, ctx)));
    return TableRow(columns, cells);
}

std::string CsvHeader(unsigned extras) {
    std::string line;
    // Names are written without CsvField, because no name in the table holds a comma or a quote.
    for (const Column* c : ColumnsFor(kCsv, extras)) line += (line.empty() ? "" : ",") + std::string(c->name);
    // CSV lines end with CRLF, and every line has exactly as many fields as the header built with
    // the same extras.
    return line + "\r\n";
}

std::string CsvLine(const TrackFigures& f, const RowContext& ctx, unsigned extras) {
    std::string line;
    bool first = true;
    for (const Column* c : ColumnsFor(kCsv, extras)) {
        if (!first) line += ',';
        first = false;
        line += CsvField(PlainText(CellValue(*c, f, ctx)));
    }
    return line + "\r\n";
}

// One object per line, with keys in table order. A size above 1 means a key is already written, so
// a comma is needed before the next.
std::string JsonLine(const TrackFigures& f, const RowContext& ctx, unsigned extras) {
    std::string j = "{";
    for (const Column* c : ColumnsFor(kJson, extras)) {
        if (j.size() > 1) j += ',';
        j += "\"" + std::string(c->name) + "\":" + JsonValue(CellValue(*c, f, ctx));
    }
    return j + "}\n";
}

std::string AlbumTableLine(const std::string& album, const AlbumMeasures& a) {
    // For example, "DR 11 (10.87)": the rounded figure, then the measured one to two decimals, or
    // "n.d." when DR could not be determined.
    const std::string dr =
        std::isfinite(a.dr) ? std::to_string(a.drRounded) + " (" + Fixed(a.dr, 2) + ")" : "n.d.";
    return "album " + LineSafeName(ValidUtf8(FileNamePart(album))) + ": " + Fixed(a.integrated, 1) +
           " LUFS, DR " + dr + "\n";
}

std::string AlbumJsonLine(const std::string& album, const AlbumMeasures& a) {
    // Non-finite album figures become null through JsonValue. The rounded DR is tested separately
    // because it is an integer, not a double.
    return "{\"album\":" + JsonString(FileNamePart(album)) + ",\"album_lufs\":" + JsonValue(a.integrated) +
           ",\"album_dr\":" + JsonValue(a.dr) +
           ",\"album_dr_rounded\":" + (std::isfinite(a.dr) ? std::to_string(a.drRounded) : "null") +
           ",\"version\":" + JsonString(Version()) + "}\n";
}

// Each byte that cannot start a valid sequence is replaced by U+FFFD, and decoding moves on by one
// byte. So "a", 0xFF, "b" gives "a", U+FFFD, "b", and valid text comes out unchanged.
std::string ValidUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char d = DecodeUtf8(s, at);
        if (d.length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(s.substr(at, d.length));
            at += d.length;
        }
    }
    return out;
}

// Uses the same decoding rule as ValidUtf8; an empty string counts as valid.
bool IsValidUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char d = DecodeUtf8(s, at);
        if (d.length == 0) return false;
        at += d.length;
    }
    return true;
}

// Printable ASCII stays as it is, except space and '%'. Every other byte becomes %XX in upper-case
// hex: a space gives "%20" and byte 0xE9 gives "%E9".
std::string PercentBytes(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c > 0x20 && c < 0x7F && c != '%') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            (void)std::snprintf(buf, sizeof buf, "%%%02X", c);  // three characters and the zero: it fits
            out += buf;
        }
    }
    return out;
}

std::string JsonString(std::string_view text) {
    // The text is repaired first, so the output is always valid UTF-8. Multi-byte characters then
    // pass through unescaped.
    const std::string s = ValidUtf8(text);
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            (void)std::snprintf(buf, sizeof buf, "\\u%04x", c);  // six characters and the zero: it fits
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// A byte that cannot be decoded counts as one column and one byte, the same way FitWidth steps
// through it, so the two agree on widths.
int DisplayWidth(std::string_view s) {
    int width = 0;
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char d = DecodeUtf8(s, at);
        width += d.length ? CharWidth(d.c) : 1;
        at += d.length ? d.length : 1;
    }
    return width;
}

// Text that fits is padded to exactly the width, on the left when right is set. Text that is too
// long is cut.
std::string FitWidth(std::string_view s, int width, bool right) {
    int w = DisplayWidth(s);
    if (w <= width) {
        const std::string pad(static_cast<std::size_t>(width - w), ' ');
        return right ? pad + std::string(s) : std::string(s) + pad;
    }
    // Whole characters while they fit beside the ellipsis.
    std::string out;
    w = 0;
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char d = DecodeUtf8(s, at);
        const std::size_t n = d.length ? d.length : 1;
        const int cw = d.length ? CharWidth(d.c) : 1;
        // One column is kept for the ellipsis. With width 5, "abcdefg" gives "abcd…", and
        // two-column characters stop sooner.
        if (w + cw > width - 1) break;
        out.append(s.substr(at, n));
        w += cw;
        at += n;
    }
    out += "\xE2\x80\xA6";  // …
    ++w;
    // A wide character can leave a gap: at width 4, two-column characters give one character plus
    // "…", which is three columns, so one space is added to reach four.
    return out + std::string(static_cast<std::size_t>(std::max(0, width - w)), ' ');
}

}  // namespace zeva::cli

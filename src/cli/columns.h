#pragma once
// The columns of the runner's outputs: one list, from which the table's header and rows, the CSV
// header and rows and every JSON object are built. A column says where it appears (table, CSV,
// JSON), whether it comes with --measures, --provenance or --rip only, and how to read its value from a
// track.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/analysis.h"

namespace zeva::cli {

// A JSON value written as it is (an object of its own).
struct RawJson {
    std::string text;
};

// A cell: nothing (a refused track's figures, JSON null), a whole number, a real number, yes/no,
// a text, a list of numbers (JSON only) or an object (JSON only).
using Value =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, std::vector<double>, RawJson>;

// The groups of columns a run may add to the base ones.
enum Extra : unsigned { kBase = 0, kMeasures = 1, kProvenance = 2, kRip = 4 };
inline unsigned ExtrasOf(const Options& o) {
    return (o.measures ? kMeasures : kBase) | (o.provenance ? kProvenance : kBase) | (o.rip ? kRip : kBase);
}

enum Output : unsigned { kTable = 1, kCsv = 2, kJson = 4, kFiles = kCsv | kJson, kEvery = 7 };

// What a row may read besides its track.
struct RowContext {
    const Settings& settings;
};

struct Column {
    const char* name;     // the CSV heading and the JSON key
    const char* heading;  // the table's heading
    unsigned outputs;     // a set of Output
    unsigned extra;       // kBase, or the option it comes with (null when that could not be computed)
    bool figure;          // null for a refused track
    int width;            // the table's width in display columns; negative: aligned left
    int decimals;         // the table's decimals for a real number
    Value (*value)(const TrackFigures&, const RowContext&);
};

// Every column, in the order of the outputs.
const std::vector<Column>& Columns();

// The columns of one output in a run.
std::vector<const Column*> ColumnsFor(Output output, unsigned extras);

// The value of a column for a track (null where the column says so).
Value CellValue(const Column& c, const TrackFigures& f, const RowContext& ctx);

std::string TableHeader(unsigned extras);
std::string TableLine(const TrackFigures& f, const RowContext& ctx, unsigned extras);
std::string CsvHeader(unsigned extras);
std::string CsvLine(const TrackFigures& f, const RowContext& ctx, unsigned extras);
std::string JsonLine(const TrackFigures& f, const RowContext& ctx, unsigned extras);

// The album's line, after its last track, with --measures.
std::string AlbumTableLine(const std::string& album, const AlbumMeasures& a);
std::string AlbumJsonLine(const std::string& album, const AlbumMeasures& a);

// ---- Texts ----

// The text as valid UTF-8: each byte that is not part of a valid sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view s);
bool IsValidUtf8(std::string_view s);
// The bytes of a name, recoverable from a UTF-8 text: printable ASCII but '%' as it is, every
// other byte as %XX.
std::string PercentBytes(std::string_view s);
// A JSON string, valid UTF-8 whatever the bytes.
std::string JsonString(std::string_view s);
// Columns a UTF-8 text takes on a terminal (wide East Asian characters take two, combining
// marks none).
int DisplayWidth(std::string_view s);
// The text made to take exactly `width` columns: padded with spaces (on the left when right is
// set), or cut with "…" when longer.
std::string FitWidth(std::string_view s, int width, bool right = false);

}  // namespace zeva::cli

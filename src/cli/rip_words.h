#pragma once
// The runner's words for --rip: each file's cells, and the album's verdict and contradictions, in
// English.

#include <string>

#include "cli/analysis.h"
#include "core/rip/rip_check.h"

namespace zeva::cli {

// "CRC ok, AR ok" for the table.
std::string RipCell(const TrackFigures& f);
// The file's tracks as a JSON object.
std::string RipJson(const TrackFigures& f);
// One field of the file's tracks, space-separated, for the CSV ("crc", "crc_skip_zero", "ar_v1",
// "ar_v2", "crc_match", "ar_match", "peak_match", "length_match", "tracks", "pre_emphasis").
std::string RipCsv(const TrackFigures& f, const std::string& field);

// "rip verified: 11 of 12 tracks match the log's copy CRCs (AccurateRip confidence 5, per the log)".
std::string RipVerdictText(const rip::AlbumVerdict& v);
// One contradiction in plain words.
std::string FindingText(const rip::AlbumFinding& f);
// The album's lines for the table, and its JSON line.
std::string AlbumRipTableLines(const std::string& album, const rip::AlbumVerdict& v);
std::string AlbumRipJsonLine(const std::string& album, const rip::AlbumVerdict& v);

}  // namespace zeva::cli

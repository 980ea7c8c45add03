#pragma once
// report.txt: the history of every analysed track, one line each, only ever appended to.

#include <string>

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/result.h"

namespace zeva {

// The track's line: name without its extension, peak, crest factor and slew rate, each followed
// by a TAB, and " <<" when a 16-bit track reaches full scale.
std::string TrackLine(const AnalysisState& s, const std::string& fileName, const Separators& seps);

// Appends the track's line to report.txt in the root folder, writing the opening lines when the
// file is new, and returns the line (the album's list keeps it even when the file cannot be written;
// then `error`, when given, says why).
std::string ScriviReport(const AnalysisState& s, const std::string& fileName, const Separators& seps,
                         std::string* error = nullptr);

// The opening lines of a new report.txt: an empty line, the column heads, an empty line.
inline constexpr const char* kReportHeading = "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\n";

// Appends one line (CR LF added) to report.txt in the root folder, opening a new file with its
// heading. The window and the runner both write their lines through it.
Status AppendReportLine(const std::string& rootFolder, const std::string& line);

// The empty line that closes an album, when report.txt exists: true when it was written, false
// when there is no report.txt to close.
Result<bool> SeparaAlbumReport(const std::string& rootFolder);

std::string ReportPath(const std::string& rootFolder);

}  // namespace zeva

/*
 * Builds each analysed track's tab-separated line and appends it to report.txt in the root folder,
 * giving a new file kReportHeading first; SeparaAlbumReport appends the empty line that ends an
 * album. ScriviReport creates the root folder, formats the line with TrackLine and writes it
 * through AppendReportLine, returning the line whether or not the write succeeded.
 */
#include "core/reports/report.h"

#include <filesystem>
#include <system_error>

#include "core/audio/track_formats.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"

namespace zeva {

std::string ReportPath(const std::string& rootFolder) {
    return JoinPath(rootFolder, "report.txt");
}

std::string TrackLine(const AnalysisState& s, const std::string& fileName, const Separators& seps) {
    const std::string name = TrackStem(fileName);
    // Crest factor and slew rate are divided by FullScale, so they are written relative to full
    // scale, while the peak is written as the raw sample value.
    std::string line = name + "\t" + FormatNumber(s.PeakMax, "00000", seps) + "\t" +
                       FormatNumber(s.CrestMax / s.FullScale, "#0.00", seps) + "\t" +
                       FormatNumber(s.SlewRate / s.FullScale, "#0.00", seps) + "\t";
    if (s.PeakMax == 32767) line += " <<";
    return line;
}

std::string ScriviReport(const AnalysisState& s, const std::string& fileName, const Separators& seps,
                         std::string* error) {
    std::error_code ec;
    // The error code is not checked here; if the folder is still missing, the append fails and
    // reports its own reason.
    std::filesystem::create_directories(s.RootFolder, ec);
    std::string line = TrackLine(s, fileName, seps);
    const Status written = AppendReportLine(s.RootFolder, line);
    // The line is returned even after a failed write, so the album's list and page still include
    // the track.
    if (!written && error) *error = written.Err().Text();
    return line;
}

Status AppendReportLine(const std::string& rootFolder, const std::string& line) {
    const std::string path = ReportPath(rootFolder);
    // Another writer may make the file between the look and the write: the heading goes only into a
    // file that is new.
    if (!FileExists(path)) AppendWhole(path, kReportHeading, true);
    std::string reason;
    if (!AppendWhole(path, line + "\r\n", false, &reason)) return Fail(path, reason);
    return {};
}

Result<bool> SeparaAlbumReport(const std::string& rootFolder) {
    const std::string path = ReportPath(rootFolder);
    // With no report.txt there is no album to close, and no file is created just to hold an empty
    // line.
    if (!FileExists(path)) return false;
    std::string reason;
    if (!AppendWhole(path, "\r\n", false, &reason)) return Fail(path, reason);
    return true;
}

}  // namespace zeva

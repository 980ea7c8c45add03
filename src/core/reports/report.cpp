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
    std::string line = name + "\t" + FormatNumber(s.PeakMax, "00000", seps) + "\t" +
                       FormatNumber(s.CrestMax / s.FullScale, "#0.00", seps) + "\t" +
                       FormatNumber(s.SlewRate / s.FullScale, "#0.00", seps) + "\t";
    if (s.PeakMax == 32767) line += " <<";
    return line;
}

std::string ScriviReport(const AnalysisState& s, const std::string& fileName, const Separators& seps,
                         std::string* error) {
    std::error_code ec;
    std::filesystem::create_directories(s.RootFolder, ec);
    const std::string path = ReportPath(s.RootFolder);
    if (!FileExists(path)) AppendWhole(path, s.CrLf + "Trac\tPick\tCrestF\tSlewRate" + s.CrLf + s.CrLf, true);
    const std::string line = TrackLine(s, fileName, seps);
    std::string reason;
    if (!AppendWhole(path, line + s.CrLf, false, &reason) && error) *error = path + ": " + reason;
    return line;
}

void SeparaAlbumReport(const std::string& rootFolder) {
    const std::string path = ReportPath(rootFolder);
    if (FileExists(path)) AppendWhole(path, "\r\n");
}

}  // namespace zeva

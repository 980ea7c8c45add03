/*
 * Appends one line per analysed track to report.txt in the root folder, and writes a tab-separated
 * header first when the file does not exist yet. ScriviReport creates the folder, adds the header
 * only if the file is missing, then appends the line built by TrackLine and returns it.
 * SeparaAlbumReport appends an empty line to an existing report to divide one group of tracks from
 * the next.
 */
#include "reports/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "state/paths.h"

namespace zeva {

namespace {

// One write per call, to the end of the file: a line is never split or interleaved.
bool AppendBytes(const std::string& path, const std::string& bytes, bool mustBeNew = false) {
    // With mustBeNew, O_EXCL lets only the call that creates the file write the header; if the
    // file already exists, open fails and nothing is written.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    // Only EINTR is retried; a short write counts as a failure.
    const bool ok = written == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace

std::string ReportPath(const std::string& rootFolder) { return JoinPath(rootFolder, "report.txt"); }

std::string TrackLine(const AnalysisState& s, const std::string& fileName, const Separators& seps) {
    // Drops the last four characters, so "song.wav" gives "song"; a name shorter than four gives
    // an empty name.
    const std::string name = fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    std::string line = name + "\t" + FormatNumber(s.PeakMax, "00000", seps) + "\t" +
                       FormatNumber(s.CrestMax / s.FullScale, "#0.00", seps) + "\t" +
                       FormatNumber(s.SlewRate / s.FullScale, "#0.00", seps) + "\t";
    // A PeakMax of exactly 32767 adds " <<" after the trailing tab.
    if (s.PeakMax == 32767) line += " <<";
    return line;
}

std::string ScriviReport(const AnalysisState& s, const std::string& fileName, const Separators& seps) {
    std::error_code ec;
    std::filesystem::create_directories(s.RootFolder, ec);
    const std::string path = ReportPath(s.RootFolder);
    if (!FileExists(path)) AppendBytes(path, s.CrLf + "Trac\tPick\tCrestF\tSlewRate" + s.CrLf + s.CrLf, true);
    const std::string line = TrackLine(s, fileName, seps);
    AppendBytes(path, line + s.CrLf);
    return line;
}

void SeparaAlbumReport(const std::string& rootFolder) {
    const std::string path = ReportPath(rootFolder);
    if (FileExists(path)) AppendBytes(path, "\r\n");
}

}  // namespace zeva

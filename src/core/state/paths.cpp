/*
 * Builds, splits and tests slash-separated paths, formats durations, and picks the program folder.
 * JoinPath and the splitters work on text alone. FolderExists and FileExists pass error codes to
 * the filesystem, so a missing or unreadable path gives false and never an exception.
 * ChooseProgramFolder combines splitting and a file check to tell an installed copy from one run
 * in place.
 */
#include "core/state/paths.h"

#include <filesystem>
#include <system_error>

#include "core/state/text_util.h"

namespace zeva {

namespace fs = std::filesystem;

std::string JoinPath(std::string_view folder, std::string_view name) {
    std::string_view f = TrimBlanks(folder);
    std::string_view n = TrimBlanks(name);
    // Only one slash is dropped from each side: "a//" joined with "b" gives "a//b".
    if (!f.empty() && f.back() == '/') f.remove_suffix(1);
    if (!n.empty() && n.front() == '/') n.remove_prefix(1);
    std::string out;
    out.reserve(f.size() + n.size() + 1);
    out.append(f).append("/").append(n);
    return out;
}

bool FolderExists(std::string_view path) {
    std::string p(path);
    // An empty path becomes "/", so the root is listed.
    if (p.empty() || p.back() != '/') p += '/';
    std::error_code ec;
    fs::directory_iterator it(p, ec);  // an existing folder can be listed (its "." entry)
    return !ec;
}

bool FileExists(std::string_view path) {
    if (path.empty()) return false;
    std::error_code ec;
    fs::file_status st = fs::status(fs::path(std::string(path)), ec);
    if (ec) return false;
    return fs::exists(st) && !fs::is_directory(st);
}

std::string ParentFolder(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string FileNamePart(std::string_view path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return std::string(path);
    return std::string(path.substr(slash + 1));
}

std::string DurationText(double seconds, const Separators& seps) {
    if (seconds < 60) return FormatNumber(seconds, "00.00", seps) + " sec.";
    long minutes = 0;
    // Whole minutes come from repeated subtraction: 125.5 seconds gives 2 minutes and 5.5 left,
    // shown "2.06 min." because the pattern "00" rounds 5.5 up.
    while (seconds >= 60) {
        seconds -= 60;
        ++minutes;
    }
    return std::to_string(minutes) + "." + FormatNumber(seconds, "00", seps) + " min.";
}

std::string ChooseProgramFolder(const std::string& exeFolder, bool exeFolderWritable,
                                const std::string& home) {
    const bool installed = FileNamePart(exeFolder) == "bin" &&
                           FileExists(JoinPath(ParentFolder(exeFolder), "share/applications/zeva.desktop"));
    if (exeFolderWritable && !installed) return exeFolder;
    return JoinPath(home, "ZEVA");
}

}  // namespace zeva

/*
 * ListDrives starts from the root, adds the home folder if it is a directory, then folders under
 * the media and mount roots without duplicates; DriveOf maps a path to the longest listed entry
 * containing it.
 */
#include "core/state/drives.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zeva {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // An unreadable or missing folder, or a failure midway, ends the listing with what was
    // gathered; entries whose type cannot be read are skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code dec;
        if (it->is_directory(dec)) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void AddUnique(std::vector<std::string>& list, const std::string& p) {
    if (!p.empty() && std::find(list.begin(), list.end(), p) == list.end()) list.push_back(p);
}

}  // namespace

std::vector<std::string> ListDrives(const std::string& home, const std::string& mediaRoot,
                                    const std::string& mntRoot) {
    std::vector<std::string> drives{"/"};
    std::error_code ec;
    if (!home.empty() && fs::is_directory(home, ec)) AddUnique(drives, home);
    // Desktop systems mount removable media under /media/<user>/<label>.
    for (const std::string& m : SubFolders(mediaRoot)) {
        std::vector<std::string> inner = SubFolders(m);
        if (inner.empty()) AddUnique(drives, m);
        for (const std::string& i : inner) AddUnique(drives, i);
    }
    for (const std::string& m : SubFolders(mntRoot)) AddUnique(drives, m);
    return drives;
}

std::string DriveOf(const std::vector<std::string>& drives, const std::string& path) {
    std::string best = "/";
    for (const std::string& d : drives) {
        // A prefix counts only at a separator: /mnt/a holds /mnt/a/x but not /mnt/ab; the root "/"
        // ends in '/' so it holds every absolute path.
        const bool inside = path == d || (path.size() > d.size() && path.compare(0, d.size(), d) == 0 &&
                                          (d.back() == '/' || path[d.size()] == '/'));
        if (inside && d.size() > best.size()) best = d;
    }
    return best;
}

}  // namespace zeva

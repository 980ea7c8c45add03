#pragma once
// The places the drive lists offer: the file system root, the user's home, and the mount points
// under /media and /mnt.

#include <string>
#include <vector>

namespace zeva {

// `mediaRoot` and `mntRoot` are /media and /mnt outside tests.
std::vector<std::string> ListDrives(const std::string& home, const std::string& mediaRoot = "/media",
                                    const std::string& mntRoot = "/mnt");

// The drive of the list that holds `path` (the longest matching prefix), or "/" when none does.
std::string DriveOf(const std::vector<std::string>& drives, const std::string& path);

}  // namespace zeva

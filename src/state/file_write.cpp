/*
 * Implements both writers. ReplaceFileContents writes a unique temporary file beside the path,
 * syncs it, closes it and renames it over the path, removing the temporary file on any failure.
 * AppendWhole opens with O_APPEND and issues a single write.
 */
#include "state/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace zeva {

namespace {

// Partial writes are continued until every byte is out, and EINTR is retried; a zero or failed
// write returns false.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
    // mkstemp needs a writable, null-terminated template, so "a/b.txt" becomes "a/b.txt.tmpXXXXXX"
    // in the same folder.
    std::vector<char> temp(path.begin(), path.end());
    for (char c : std::string_view(".tmpXXXXXX")) temp.push_back(c);
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // The file keeps its permissions; a new one gets the usual ones rather than mkstemp's private ones.
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // The rename is done only after the data is synced and closed, so the path holds either the
    // old contents or the new ones.
    if (!written || !closed || std::rename(temp.data(), path.c_str()) != 0) {
        std::remove(temp.data());
        return false;
    }
    return true;
}

bool AppendWhole(const std::string& path, std::string_view bytes, bool mustBeNew) {
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return false;
    ssize_t written;
    do {
        written = ::write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    // A single write that falls short returns false, and nothing is retried.
    const bool ok = written == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && ok;
}

}  // namespace zeva

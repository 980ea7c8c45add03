#include "core/state/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/state/seam.h"

namespace zeva {

namespace {

Seam<long(int, const void*, std::size_t)>& WriteSeam() {
    static Seam<long(int, const void*, std::size_t)> seam;
    return seam;
}

long Write(int fd, const void* data, std::size_t size) {
    if (const auto call = WriteSeam().Get()) return (*call)(fd, data, size);
    return static_cast<long>(::write(fd, data, size));
}

std::string Reason(int err) {
    return std::strerror(err);
}

void Fail(std::string* error, const std::string& reason) {
    if (error) *error = reason;
}

bool WriteAll(int fd, std::string_view bytes, int& err) {
    while (!bytes.empty()) {
        const long n = Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a path names, through any symbolic links (a link to nothing names the file it would
// make).
std::string Target(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(p, ec)) break;
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p.string();
}

constexpr std::string_view kTempMark = ".tmp";  // a temporary file: the target's name, ".tmp", six characters

// Whether a file name is one of our temporaries: a file the program replaces whole (an extension it
// writes), ".tmp" and mkstemp's six characters.
bool IsOurTemporary(std::string_view name) {
    if (name.size() < kTempMark.size() + 6) return false;
    const std::string_view tail = name.substr(name.size() - 6);
    for (char c : tail)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    const std::string_view base = name.substr(0, name.size() - 6);
    if (base.substr(base.size() - kTempMark.size()) != kTempMark) return false;
    const std::string_view target = base.substr(0, base.size() - kTempMark.size());
    for (std::string_view ext : {".ini", ".bmp", ".png", ".htm", ".html", ".csv", ".json", ".txt"})
        if (target.size() > ext.size() && target.substr(target.size() - ext.size()) == ext) return true;
    return false;
}

// Removes the temporaries an interrupted save (a killed process) left in the folder: ours by their
// name, untouched for a minute, and locked by no writer (a writer holds its lock until it renames).
void RemoveStaleTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* e = ::readdir(d)) {
        if (!IsOurTemporary(e->d_name)) continue;
        const std::string path = (folder.empty() ? std::string() : folder + "/") + e->d_name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > 60 &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

}  // namespace

WriteCall SetWriteCall(WriteCall call) {
    return WriteSeam().Set(std::move(call));
}

// Why what path names is not a file to replace, or "" for a regular file or nothing yet.
std::string NotAFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder, not a file";
    if (S_ISFIFO(st.st_mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device, not a regular file";
    return "not a regular file";
}

bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string target = Target(path);
    // A device, a FIFO or a folder (or a link to one) is never replaced by a file.
    if (const std::string why = NotAFile(target); !why.empty()) {
        Fail(error, why);
        return false;
    }
    std::vector<char> temp(target.begin(), target.end());
    for (char c : std::string_view(".tmpXXXXXX")) temp.push_back(c);
    temp.push_back('\0');
    RemoveStaleTemporaries(std::filesystem::path(target).parent_path().string());
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        Fail(error, Reason(errno));
        return false;
    }
    // Held until the file is renamed: the next save in the folder leaves a live temporary alone.
    (void)::flock(fd, LOCK_EX);
    // The file keeps its permissions; a new one gets the usual ones rather than mkstemp's private ones.
    struct stat old {};
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
    int err = 0;
    bool ok = WriteAll(fd, bytes, err);
    if (ok && ::fsync(fd) != 0) {
        err = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && std::rename(temp.data(), target.c_str()) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        (void)std::remove(temp.data());  // the write's failure is the one told
        Fail(error, Reason(err));
    }
    return ok;
}

bool AppendWhole(const std::string& path, std::string_view bytes, bool mustBeNew, std::string* error) {
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (mustBeNew ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        Fail(error, Reason(errno));
        return false;
    }
    // The program's writers append one at a time (the lock goes with the file's closing).
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    long written;
    do {
        written = Write(fd, bytes.data(), bytes.size());
    } while (written < 0 && errno == EINTR);
    int err = written < 0 ? errno : ENOSPC;
    bool ok = written == static_cast<long>(bytes.size());
    // A part of a line would glue the next one to it: take it back, but only while the file ends
    // with it. Bytes another writer appended after it are never taken.
    struct stat after {};
    if (!ok && written > 0 && sized && ::fstat(fd, &after) == 0 &&
        after.st_size == before.st_size + written) {
        // Should the file not shrink, the write's failure is still the one told.
        [[maybe_unused]] const int shrunk = ::ftruncate(fd, before.st_size);
    }
    if (::close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (!ok) Fail(error, Reason(err));
    return ok;
}

}  // namespace zeva

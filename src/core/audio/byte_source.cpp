/*
 * Reads bytes for the chunk walk, either from a file through its descriptor or from a span in
 * memory. Opening goes through a replaceable seam, so a test can make it fail. FileSource::Open
 * first closes any earlier file, rejects folders and records the size; ReadAt then reads by
 * offset, and Close resets both fields.
 */
#include "core/audio/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/state/seam.h"

namespace zeva {

namespace {

Seam<int(const std::string&)>& OpenSeam() {
    static Seam<int(const std::string&)> seam;
    return seam;
}

int OpenForReading(const std::string& path) {
    // A call put in place by SetOpenCall takes over. Otherwise a failure of open(2) comes back
    // negated, so one int carries either a descriptor or an error.
    if (const auto call = OpenSeam().Get()) return (*call)(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

}  // namespace

OpenCall SetOpenCall(OpenCall call) {
    return OpenSeam().Set(std::move(call));
}

FileSource::~FileSource() {
    Close();
}

int FileSource::Open(const std::string& path) {
    Close();
    const int opened = OpenForReading(path);
    // Negating turns the result back into the system's error number, so -2 becomes 2.
    if (opened < 0) return -opened;
    fd_ = opened;
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        // st starts zeroed, so a failed fstat is not taken for a folder, and errno is read before
        // close(2) can change it.
        const int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
        Close();
        return err;
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    return 0;
}

void FileSource::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

long long FileSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    if (fd_ < 0) return -1;
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < n) {
        // pread takes its offset directly, so no shared file position moves, and a short read
        // loops for the rest.
        const ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        // At end of file the count read so far is returned, which may be fewer than n.
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long long>(done);
}

long long MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) {
    if (n == 0 || offset >= bytes_.size()) return 0;  // nothing to copy, and perhaps no buffer
    const std::size_t count = std::min<std::uint64_t>(n, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, count);
    return static_cast<long long>(count);
}

}  // namespace zeva

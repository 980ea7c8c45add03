#include "cli/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <utility>

namespace zeva::cli {

OutputFile::OutputFile(OutputFile&& o) noexcept
    : path_(std::move(o.path_)),
      failure_(std::move(o.failure_)),
      fd_(std::exchange(o.fd_, -1)),
      stream_(std::exchange(o.stream_, nullptr)),
      regular_(o.regular_),
      kept_(o.kept_) {}

OutputFile& OutputFile::operator=(OutputFile&& o) noexcept {
    if (this != &o) {
        Close();
        path_ = std::move(o.path_);
        failure_ = std::move(o.failure_);
        fd_ = std::exchange(o.fd_, -1);
        stream_ = std::exchange(o.stream_, nullptr);
        regular_ = o.regular_;
        kept_ = o.kept_;
    }
    return *this;
}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Open(const std::string& path, std::ostream& standardOutput, std::string& reason) {
    path_ = path;
    if (path == "-") {
        stream_ = &standardOutput;
        return true;
    }
    // No O_TRUNC and never a new file in its place: a FIFO or a device is written as it is, a
    // link through to its target, and a regular file is emptied only once it is open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        reason = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    regular_ = S_ISREG(st.st_mode);
    kept_ = 0;
    return true;
}

bool OutputFile::Write(std::string_view text) {
    if (!failure_.empty()) return false;
    if (stream_) {
        stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
        stream_->flush();
        if (!*stream_) failure_ = "write error";
        return failure_.empty();
    }
    if (fd_ < 0) return true;
    const std::size_t whole = text.size();
    while (!text.empty()) {
        const ssize_t n = ::write(fd_, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure_ = n < 0 ? std::strerror(errno) : std::strerror(ENOSPC);
            // The part of the text that went in is taken back: a regular file ends on a whole row.
            if (regular_ && text.size() < whole && ::ftruncate(fd_, static_cast<off_t>(kept_)) != 0)
                failure_ += " (and the row cut short could not be taken back)";
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    kept_ += whole;
    return true;
}

bool OutputFile::Close() {
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && failure_.empty()) failure_ = std::strerror(errno);
        fd_ = -1;
    }
    stream_ = nullptr;
    return failure_.empty();
}

}  // namespace zeva::cli

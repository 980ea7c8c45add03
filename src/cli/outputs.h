#pragma once
// The files the runner writes its rows to, opened before any work: standard output for "-"; a
// regular file truncated in place (its links, owner and permissions kept); a FIFO or a device as it
// is. An output path is never removed or replaced.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zeva::cli {

class OutputFile {
  public:
    OutputFile() = default;  // no output
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&& o) noexcept;
    OutputFile& operator=(OutputFile&& o) noexcept;
    ~OutputFile();

    // Opens path ("-": the stream given). False, with the reason, when it cannot be written.
    bool Open(const std::string& path, std::ostream& standardOutput, std::string& reason);

    bool IsOpen() const { return fd_ >= 0 || stream_; }
    const std::string& Path() const { return path_; }
    // Writes the whole text; false once a write has failed (the reason says why; later writes are
    // not tried). A regular file keeps only the texts written whole: a row cut short is taken back.
    bool Write(std::string_view text);
    // Closes the file; false when its last bytes could not be written.
    bool Close();
    const std::string& Failure() const { return failure_; }

  private:
    std::string path_, failure_;
    int fd_ = -1;
    std::ostream* stream_ = nullptr;
    bool regular_ = false;
    std::uint64_t kept_ = 0;  // the bytes of the texts written whole
};

}  // namespace zeva::cli

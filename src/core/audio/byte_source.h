#pragma once
// Where the chunk walk reads its bytes from: a file, or memory (tests).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>

namespace zeva {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes at offset; the count read (fewer at the end), or -1 on a read error.
    virtual long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
};

// How FileSource opens a file for reading: open(2), or what a test puts in its place to fail as a
// locked or damaged file does, whoever runs the test. The call gives a descriptor, or minus the
// system's error number. Safe to replace while other threads read; empty restores open(2); gives
// back the old one.
using OpenCall = std::function<int(const std::string& path)>;
OpenCall SetOpenCall(OpenCall call);

// Puts an open call in place for as long as it lives, then the one that was there before.
class ScopedOpenCall {
  public:
    explicit ScopedOpenCall(OpenCall call) : previous_(SetOpenCall(std::move(call))) {}
    ~ScopedOpenCall() { SetOpenCall(std::move(previous_)); }
    ScopedOpenCall(const ScopedOpenCall&) = delete;
    ScopedOpenCall& operator=(const ScopedOpenCall&) = delete;

  private:
    OpenCall previous_;
};

class FileSource : public ByteSource {
  public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens a file for reading: 0, or the system's error number.
    int Open(const std::string& path);
    void Close();
    std::uint64_t Size() const override { return size_; }
    long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class MemorySource : public ByteSource {
  public:
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override;

  private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace zeva

#pragma once
// Where the chunk walk reads its bytes from: a file, or memory (tests).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zeva {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes at offset; the count read (fewer at the end), or -1 on a read error.
    virtual long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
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

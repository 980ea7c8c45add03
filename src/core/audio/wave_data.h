#pragma once
// The data chunk of a WAVE track left in its file: the loader finds where its bytes lie, and the
// extraction reads them a run at a time straight into the channel arrays, so the whole chunk is
// never held in memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/audio/byte_source.h"

namespace zeva {

// The bytes of a run the extraction reads at a time (the channel arrays take them frame by frame).
inline constexpr std::size_t kWaveRunBytes = std::size_t{1} << 20;

class WaveData {
  public:
    // The `bytes` bytes from `offset` of a source, which must stay open while this lives (a file
    // the loader opened is owned by the pointer; a borrowed source gets a pointer that owns nothing).
    WaveData(std::shared_ptr<ByteSource> source, std::uint64_t offset, std::uint64_t bytes);

    std::uint64_t Bytes() const { return bytes_; }
    // Reads n bytes of the data from byte `at`; false when the source gives fewer (a read error or a
    // file cut short since it was opened), which Failed() then remembers.
    bool Read(std::uint64_t at, std::uint8_t* buffer, std::size_t n);
    bool Failed() const { return failed_; }
    // The same read for a reader of its own (the content hash of a track not being extracted): no
    // watcher sees it and no failure is remembered. The bytes read, or -1.
    long long ReadAside(std::uint64_t at, std::uint8_t* buffer, std::size_t n) const;

    // Whoever must see every byte of the data once and in order (the content hash): each read
    // shows it what it has not seen yet. EndWatch reads and shows it the rest, then lets it go.
    using Watcher = std::function<void(const std::uint8_t*, std::size_t)>;
    void Watch(Watcher watcher);
    void EndWatch();

  private:
    void ShowUpTo(std::uint64_t end);

    std::shared_ptr<ByteSource> source_;
    std::uint64_t offset_, bytes_;
    bool failed_ = false;
    Watcher watcher_;
    std::uint64_t seen_ = 0;  // the bytes the watcher has seen
};

}  // namespace zeva

#pragma once
// The RIFF chunk walk: descend into the RIFF chunk of a form type, descend into a sub-chunk by id
// (skipping other chunks, odd sizes padded to even), read, ascend. Sizes read from the file are
// never trusted past the bytes the file really holds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/audio/byte_source.h"
#include "core/state/analysis_state.h"

namespace zeva {

// A text of up to four characters as a FOURCC, blank-padded ("fmt" is "fmt ").
std::uint32_t Fourcc(std::string_view text);

// Little-endian fields read from a byte span; 0 for a field that does not lie inside it.
std::uint16_t ReadLE16(std::span<const std::uint8_t> bytes, std::size_t offset);
std::uint32_t ReadLE32(std::span<const std::uint8_t> bytes, std::size_t offset);

class ChunkWalker {
  public:
    explicit ChunkWalker(ByteSource& source) : source_(source) {}

    // Finds, from the current position, a RIFF chunk of the form type and enters it.
    bool DescendRiff(std::uint32_t formType, ChunkInfo& riff);
    // Finds, from the current position inside the parent, the sub-chunk with the id and enters it.
    bool Descend(std::uint32_t id, const ChunkInfo& parent, ChunkInfo& chunk);
    // Reads n bytes from the current position: the count read, or -1 on a read error.
    long long Read(void* buffer, std::size_t n);
    // Moves past the end of a chunk (and its pad byte).
    void Ascend(const ChunkInfo& chunk);

    // Every sub-chunk of the parent from the current position on, in file order, without moving:
    // id, size as the file claims it and data offset. Stops where a header can no longer be read.
    std::vector<ChunkInfo> List(const ChunkInfo& parent);

    std::uint64_t Position() const { return position_; }
    // The chunk as far as the file goes, when its size says less than the file holds after it (a
    // RIFF size that was never brought up to date): its sub-chunks are looked for in all of it.
    ChunkInfo ToTheEnd(const ChunkInfo& chunk) const;
    // The bytes of a chunk's data that the file really holds.
    std::uint64_t HeldBytes(const ChunkInfo& chunk) const;

  private:
    bool ReadHeader(std::uint64_t at, std::uint32_t& id, std::uint32_t& size);

    ByteSource& source_;
    std::uint64_t position_ = 0;
};

}  // namespace zeva

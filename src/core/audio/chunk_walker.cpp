/*
 * Reads RIFF chunk headers through a ByteSource at an absolute position that the walker keeps.
 * DescendRiff scans top-level chunks for a RIFF of one form type. Descend and List scan the
 * sub-chunks from the current position up to the parent's declared end. Read moves the position
 * forward by what it got, and Ascend jumps past a chunk. Each hop from one header to the next is 8
 * + size + (size & 1), computed in 64 bits so that a size near 2^32 does not wrap.
 */
#include "core/audio/chunk_walker.h"

#include <algorithm>

namespace zeva {

// The first character goes in the low byte, so the code equals what ReadLE32 reads from the file's
// id bytes; characters past the fourth are ignored.
std::uint32_t Fourcc(std::string_view text) {
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto c = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
        code |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return code;
}

std::uint16_t ReadLE16(std::span<const std::uint8_t> bytes, std::size_t offset) {
    // Testing offset > size first keeps size - offset from wrapping in unsigned arithmetic; for
    // example, a 3-byte span read at offset 2 gives 0.
    if (offset > bytes.size() || bytes.size() - offset < 2) return 0;
    return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

std::uint32_t ReadLE32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    if (offset > bytes.size() || bytes.size() - offset < 4) return 0;
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

bool ChunkWalker::ReadHeader(std::uint64_t at, std::uint32_t& id, std::uint32_t& size) {
    std::uint8_t header[8];
    if (source_.ReadAt(at, header, sizeof header) != static_cast<long long>(sizeof header)) return false;
    id = ReadLE32(header, 0);
    size = ReadLE32(header, 4);
    return true;
}

bool ChunkWalker::DescendRiff(std::uint32_t formType, ChunkInfo& riff) {
    const std::uint32_t riffId = Fourcc("RIFF");
    for (std::uint64_t at = position_;;) {
        std::uint32_t id = 0, size = 0;
        if (!ReadHeader(at, id, size)) return false;
        std::uint8_t form[4];
        // A chunk that is not RIFF, or a RIFF of another form type, is skipped whole.
        if (id == riffId && source_.ReadAt(at + 8, form, 4) == 4 && ReadLE32(form, 0) == formType) {
            // The data offset points at the form type, so the RIFF size counts those four bytes;
            // the position moves past them to the first sub-chunk.
            riff = ChunkInfo{id, size, formType, static_cast<std::uint32_t>(at + 8), 0};
            position_ = at + 12;
            return true;
        }
        // Example: a chunk of size 5 at offset 12 is followed by the next header at 12 + 8 + 5 + 1
        // = 26.
        at += 8 + std::uint64_t{size} + (size & 1);
    }
}

bool ChunkWalker::Descend(std::uint32_t id, const ChunkInfo& parent, ChunkInfo& chunk) {
    const std::uint64_t end = parent.dataOffset + std::uint64_t{parent.size};
    // A header must fit whole before the parent's declared end; ToTheEnd is what widens that end.
    for (std::uint64_t at = position_; at + 8 <= end;) {
        std::uint32_t found = 0, size = 0;
        if (!ReadHeader(at, found, size)) return false;
        if (found == id) {
            chunk = ChunkInfo{found, size, 0, static_cast<std::uint32_t>(at + 8), 0};
            position_ = at + 8;
            return true;
        }
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    return false;
}

std::vector<ChunkInfo> ChunkWalker::List(const ChunkInfo& parent) {
    std::vector<ChunkInfo> chunks;
    const std::uint64_t end = parent.dataOffset + std::uint64_t{parent.size};
    // This uses a local cursor only, so position_ stays where it was.
    for (std::uint64_t at = position_; at + 8 <= end;) {
        std::uint32_t id = 0, size = 0;
        if (!ReadHeader(at, id, size)) break;
        chunks.push_back(ChunkInfo{id, size, 0, static_cast<std::uint32_t>(at + 8), 0});
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    return chunks;
}

long long ChunkWalker::Read(void* buffer, std::size_t n) {
    const long long got = source_.ReadAt(position_, buffer, n);
    // Only a positive count moves the position; 0 at the end and -1 on an error leave it in place.
    if (got > 0) position_ += static_cast<std::uint64_t>(got);
    return got;
}

void ChunkWalker::Ascend(const ChunkInfo& chunk) {
    position_ = chunk.dataOffset + std::uint64_t{chunk.size} + (chunk.size & 1);
}

ChunkInfo ChunkWalker::ToTheEnd(const ChunkInfo& chunk) const {
    ChunkInfo whole = chunk;
    const std::uint64_t size = source_.Size();
    if (chunk.dataOffset < size)
        whole.size = static_cast<std::uint32_t>(
            std::clamp<std::uint64_t>(size - chunk.dataOffset, chunk.size, 0xFFFFFFFF));
    return whole;
}

std::uint64_t ChunkWalker::HeldBytes(const ChunkInfo& chunk) const {
    const std::uint64_t size = source_.Size();
    if (chunk.dataOffset >= size) return 0;
    // Example: a chunk declared as 1000 bytes with 600 left in the file gives 600.
    return std::min<std::uint64_t>(chunk.size, size - chunk.dataOffset);
}

}  // namespace zeva

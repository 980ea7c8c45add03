#pragma once
// Builds small WAVE files in memory for the tests: any rate, sample size and channel count, extra
// chunks before, between and after, and sizes that lie.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zeva::test {

struct ExtraChunk {
    std::string id;  // four characters
    std::vector<std::uint8_t> data;
};

struct WavBuilder {
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
    std::uint16_t channels = 2;
    std::vector<std::int32_t> samples;  // interleaved

    std::vector<ExtraChunk> beforeFmt, beforeData, afterData;
    bool withFmt = true, withData = true;
    std::optional<std::uint32_t> riffSize, dataSize;  // lying sizes
    std::optional<std::uint16_t> blockAlign;
    std::optional<std::uint32_t> fmtSize;     // the declared size of the fmt chunk
    std::optional<std::uint16_t> fmtBits;     // the bits per sample the fmt chunk claims
    std::uint16_t formatTag = 1;              // 1 integer PCM, 3 float
    std::optional<std::uint16_t> extensible;  // WAVE_FORMAT_EXTENSIBLE with this sub-format

    std::vector<std::uint8_t> Build() const;
    // Writes the file; the byte offset of the first sample byte is returned.
    std::size_t Write(const std::string& path) const;
    // Offset of the first sample byte in what Build() gives (0 without a data chunk).
    std::size_t DataOffset() const;
    std::uint32_t DataBytes() const;
};

}  // namespace zeva::test

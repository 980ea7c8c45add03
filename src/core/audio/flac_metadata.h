#pragma once
// The metadata blocks of a FLAC stream, for the header inspector: each block's header as the file
// holds it (its length checked against the file before libFLAC reads it), and what libFLAC reads
// from the blocks the inspector lists (STREAMINFO, VORBIS_COMMENT, PICTURE, CUESHEET, ...).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/audio/byte_source.h"

namespace zeva {

struct FlacStreamInfo {
    std::uint32_t minBlock = 0, maxBlock = 0;  // samples per frame
    std::uint32_t minFrame = 0, maxFrame = 0;  // bytes per frame; 0 when unknown
    std::uint32_t rate = 0, channels = 0, bits = 0;
    std::uint64_t totalSamples = 0;  // per channel; 0 when unknown
    std::string md5;                 // 32 hexadecimal digits
};

struct FlacBlock {
    int type = 0;
    std::string name;          // "STREAMINFO", "PADDING", ... or "tipo N"
    std::uint32_t length = 0;  // as its header declares it
    std::uint64_t offset = 0;  // of its header in the file
    std::vector<std::string> details;
};

struct FlacMetadata {
    std::uint64_t start = 0;  // where "fLaC" stands (after an ID3 tag, if any)
    std::optional<FlacStreamInfo> info;
    std::vector<FlacBlock> blocks;
    std::string problem;  // why the listing stops early, if it does
};

// Reads the metadata of the FLAC stream in source; no block is read whose declared length runs
// past the end of the file.
FlacMetadata ReadFlacMetadata(ByteSource& source);

}  // namespace zeva

#pragma once
// The checksums a CD ripper writes into its log, computed again from the samples: the CRC-32 of a
// track's PCM bytes (zlib's), the same leaving out every 16-bit sample equal to zero, and the
// AccurateRip sums v1 and v2. The samples are the channel arrays of a 16-bit stereo track: a frame
// is the left sample in its low 16 bits and the right in its high 16 bits, little-endian bytes.

#include <cstddef>
#include <cstdint>
#include <span>

namespace zeva::rip {

// The frames AccurateRip leaves out at the start of a disc's first track (five sectors less one
// frame) and at the end of its last (five sectors).
inline constexpr std::int64_t kFramesPerSector = 588;
inline constexpr std::int64_t kSkippedFrames = 5 * kFramesPerSector;

// The CRCs and the peak of frames [begin, end).
struct CrcSums {
    std::uint32_t crc = 0;          // all the bytes
    std::uint32_t crcSkipZero = 0;  // the bytes of the samples that are not 0
    std::int32_t peak = 0;          // the largest magnitude of a sample
};
CrcSums ComputeCrcs(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                    std::size_t begin, std::size_t end);

// Where a track lies on its disc, for the frames AccurateRip leaves out.
struct DiscPlace {
    bool first = false, last = false;
    // The track's length on the disc in frames (its TOC length); what the samples hold when 0. The
    // frames left out at the end of the last track count back from it.
    std::int64_t tocFrames = 0;
};

struct AccurateRipSums {
    std::uint32_t v1 = 0, v2 = 0;
};
// Frames [begin, end) counted from i = 1 (frames beyond the arrays are not there); the frames past
// `end` up to the TOC length count as silence (they add nothing).
AccurateRipSums ComputeAccurateRip(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                                   std::size_t begin, std::size_t end, const DiscPlace& place);

}  // namespace zeva::rip

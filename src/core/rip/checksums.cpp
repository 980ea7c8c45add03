#include "core/rip/checksums.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zeva::rip {

namespace {

// A sample as the 16 bits a CD holds (a wider value keeps its low bits).
std::uint16_t Bits16(std::int32_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
}

std::int32_t Sample(std::span<const std::int32_t> channel, std::size_t i) {
    return i < channel.size() ? channel[i] : 0;
}

}  // namespace

CrcSums ComputeCrcs(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                    std::size_t begin, std::size_t end) {
    CrcSums s;
    uLong all = crc32(0L, Z_NULL, 0), skip = all;
    constexpr std::size_t kChunk = 4096;  // frames a pass
    std::array<unsigned char, kChunk * 4> bytes{}, kept{};
    std::int32_t peak = 0;
    for (std::size_t at = begin; at < end;) {
        const std::size_t n = std::min(kChunk, end - at);
        std::size_t k = 0, m = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            const std::int32_t l = Sample(left, i), r = Sample(right, i);
            peak = std::max(peak, std::max(std::abs(l), std::abs(r)));
            const std::uint16_t lv = Bits16(l), rv = Bits16(r);
            // Every sample into `bytes`; into `kept` too, where the write stays unless it is 0.
            for (const std::uint16_t v : {lv, rv}) {
                const auto lo = static_cast<unsigned char>(v & 0xFF), hi = static_cast<unsigned char>(v >> 8);
                bytes[k] = lo;
                bytes[k + 1] = hi;
                kept[m] = lo;
                kept[m + 1] = hi;
                k += 2;
                m += v != 0 ? 2 : 0;
            }
        }
        all = crc32(all, bytes.data(), static_cast<uInt>(k));
        skip = crc32(skip, kept.data(), static_cast<uInt>(m));
        at += n;
    }
    s.crc = static_cast<std::uint32_t>(all);
    s.crcSkipZero = static_cast<std::uint32_t>(skip);
    s.peak = peak;
    return s;
}

AccurateRipSums ComputeAccurateRip(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                                   std::size_t begin, std::size_t end, const DiscPlace& place) {
    const auto held = static_cast<std::int64_t>(end > begin ? end - begin : 0);
    const std::int64_t n = place.tocFrames > 0 ? place.tocFrames : held;
    // The frames that count, 1-based: [from, to].
    const std::int64_t from = place.first ? kSkippedFrames : 1;
    const std::int64_t to = std::min(held, place.last ? n - kSkippedFrames : n);
    std::uint32_t lo = 0, hi = 0;
    for (std::int64_t i = from; i <= to; ++i) {
        const std::size_t at = begin + static_cast<std::size_t>(i - 1);
        const std::uint64_t frame =
            static_cast<std::uint64_t>(Bits16(Sample(right, at))) << 16 | Bits16(Sample(left, at));
        const std::uint64_t p = frame * static_cast<std::uint64_t>(i);
        lo += static_cast<std::uint32_t>(p);
        hi += static_cast<std::uint32_t>(p >> 32);
    }
    return {lo, lo + hi};
}

}  // namespace zeva::rip

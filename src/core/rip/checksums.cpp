#include "core/rip/checksums.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>

namespace zeva::rip {

namespace {

// A sample as the 16 bits a CD holds (a wider value keeps its low bits).
std::uint16_t Bits16(std::int32_t v) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu);
}

// The frames both channels hold, of [begin, end).
std::size_t Held(std::span<const std::int32_t> left, std::span<const std::int32_t> right, std::size_t end) {
    return std::min({end, left.size(), right.size()});
}

}  // namespace

CrcSums ComputeCrcs(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                    std::size_t begin, std::size_t end) {
    CrcSums s;
    end = Held(left, right, end);
    uLong all = crc32(0L, Z_NULL, 0), skip = all;
    constexpr std::size_t kChunk = 4096;  // frames a pass
    static const uLong kWholeChunk = crc32_combine_gen(static_cast<z_off_t>(4 * kChunk));
    std::array<std::uint32_t, kChunk> frames{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(frames.data());
    std::int32_t peak = 0;
    for (std::size_t at = begin; at < end;) {
        const std::size_t n = std::min(kChunk, end - at);
        const std::int32_t* l = left.data() + at;
        const std::int32_t* r = right.data() + at;
        std::size_t nulls = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t lv = Bits16(l[i]), rv = Bits16(r[i]);
            nulls += static_cast<std::size_t>(lv == 0) + static_cast<std::size_t>(rv == 0);
            std::uint32_t frame = rv << 16 | lv;
            if constexpr (std::endian::native == std::endian::big)
                frame = (frame >> 24) | ((frame >> 8) & 0xFF00u) | ((frame << 8) & 0xFF0000u) | (frame << 24);
            frames[i] = frame;  // little-endian bytes: left low, left high, right low, right high
            peak = std::max(peak, std::max(std::abs(l[i]), std::abs(r[i])));
        }
        // The chunk's CRC once, joined to both sums (zlib's combination: a CRC from another start).
        const uLong chunk = crc32(0L, bytes, static_cast<uInt>(4 * n));
        const auto join = [&](uLong sum) {
            return n == kChunk ? crc32_combine_op(sum, chunk, kWholeChunk)
                               : crc32_combine(sum, chunk, static_cast<z_off_t>(4 * n));
        };
        all = join(all);
        // Without the null samples: the runs of the others, as they lie in the bytes.
        if (nulls == 0) {
            skip = join(skip);
            at += n;
            continue;
        }
        std::size_t run = 0;
        for (std::size_t k = 0; k < 2 * n; ++k) {
            if ((bytes[2 * k] | bytes[2 * k + 1]) != 0) continue;
            if (k > run) skip = crc32(skip, bytes + 2 * run, static_cast<uInt>(2 * (k - run)));
            run = k + 1;
        }
        if (2 * n > run) skip = crc32(skip, bytes + 2 * run, static_cast<uInt>(2 * (2 * n - run)));
        at += n;
    }
    s.crc = static_cast<std::uint32_t>(all);
    s.crcSkipZero = static_cast<std::uint32_t>(skip);
    s.peak = peak;
    return s;
}

AccurateRipSums ComputeAccurateRip(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                                   std::size_t begin, std::size_t end, const DiscPlace& place) {
    end = Held(left, right, end);
    const auto held = static_cast<std::int64_t>(end > begin ? end - begin : 0);
    const std::int64_t n = place.tocFrames > 0 ? place.tocFrames : held;
    // The frames that count, 1-based: [from, to].
    const std::int64_t from = place.first ? kSkippedFrames : 1;
    const std::int64_t to = std::min(held, place.last ? n - kSkippedFrames : n);
    std::uint32_t lo = 0, hi = 0;
    for (std::int64_t i = from; i <= to; ++i) {
        const std::size_t at = begin + static_cast<std::size_t>(i - 1);
        const std::uint64_t frame = static_cast<std::uint64_t>(Bits16(right[at])) << 16 | Bits16(left[at]);
        const std::uint64_t p = frame * static_cast<std::uint64_t>(i);
        lo += static_cast<std::uint32_t>(p);
        hi += static_cast<std::uint32_t>(p >> 32);
    }
    return {lo, lo + hi};
}

}  // namespace zeva::rip

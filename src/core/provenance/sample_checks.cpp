/*
 * Exact checks on raw samples, with no spectral work. CheckBitDepth ORs and ANDs every sample of
 * both channels, masked to the stored width, to find the low bits that never change.
 * CompareChannels walks the two channels side by side to tell whether one is a copy or the
 * negation of the other.
 */
#include "core/provenance/sample_checks.h"

#include <algorithm>
#include <bit>

namespace zeva {

namespace {

// any collects the bits set in some sample and all the bits set in every sample; all starts at all
// ones so the first sample alone sets it.
struct OrAnd {
    std::uint32_t any = 0;    // OR of every sample
    std::uint32_t all = ~0u;  // AND of every sample
};

void Accumulate(std::span<const std::int32_t> samples, std::uint32_t mask, OrAnd& acc) {
    std::uint32_t any = acc.any, all = acc.all;
    for (const std::int32_t v : samples) {
        // The mask keeps only the stored bits: a negative 16-bit sample held in an int32 has its
        // upper 16 bits set, and these would otherwise look like varying bits.
        const std::uint32_t u = static_cast<std::uint32_t>(v) & mask;
        any |= u;
        all &= u;
    }
    acc.any = any;
    acc.all = all;
}

}  // namespace

BitDepthCheck CheckBitDepth(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                            int storedBits) {
    BitDepthCheck out;
    out.storedBits = std::clamp(storedBits, 1, 32);
    // A shift by 32 is undefined, so a 32-bit width takes the full mask directly.
    const std::uint32_t mask = out.storedBits == 32 ? ~0u : (1u << out.storedBits) - 1u;
    OrAnd acc;
    Accumulate(left, mask, acc);
    Accumulate(right, mask, acc);
    // A bit that is 1 in some sample and 0 in another varies; below the lowest such bit, all are fixed.
    const std::uint32_t varying = acc.any ^ acc.all;
    // An empty left channel, or samples that never change, is reported as constant with 0
    // effective bits. This holds even when the right channel has samples.
    if (left.empty() || varying == 0) {
        out.constant = true;
        out.effectiveBits = 0;
        return out;
    }
    // For example, 16-bit audio in 24 bits gives samples that are multiples of 256. The lowest
    // varying bit is 8, so effectiveBits is 24 - 8 = 16 and lowBits is all & 0xFF = 0.
    const int fixedLow = std::countr_zero(varying);
    out.effectiveBits = out.storedBits - fixedLow;
    out.lowBits = fixedLow == 0 ? 0 : (acc.all & ((1u << fixedLow) - 1u));
    return out;
}

ChannelRelation CompareChannels(std::span<const std::int32_t> left, std::span<const std::int32_t> right) {
    const std::size_t n = std::min(left.size(), right.size());
    // Empty or mismatched channels are reported as Silent, the same as a one-channel track.
    if (n == 0 || left.size() != right.size()) return ChannelRelation::Silent;
    bool same = true, inverted = true, silent = true;
    // The loop stops once neither relation can hold. silent may be left unfinished then, but it is
    // read only while same is still true.
    for (std::size_t i = 0; i < n && (same || inverted); ++i) {
        const std::int64_t l = left[i], r = right[i];
        same = same && l == r;
        inverted = inverted && l == -r;
        silent = silent && l == 0 && r == 0;
    }
    // All-zero channels are both identical and inverted, so they are caught here first as Silent.
    if (silent && same) return ChannelRelation::Silent;
    if (same) return ChannelRelation::Identical;
    if (inverted) return ChannelRelation::Inverted;
    return ChannelRelation::Distinct;
}

}  // namespace zeva

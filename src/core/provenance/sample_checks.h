#pragma once
// What the samples alone say exactly: how many of the stored bits carry the audio, and whether the
// two channels are one signal.

#include <cstdint>
#include <span>

namespace zeva {

struct BitDepthCheck {
    int storedBits = 0;
    int effectiveBits = 0;      // storedBits less the low bits that never change
    std::uint32_t lowBits = 0;  // the value those constant low bits hold (0 for plain padding)
    bool constant = false;      // every sample is the same value: nothing to judge
};

// The low bits that hold one value in every sample of both channels (right may be empty) are
// padding: a 16-bit recording in a 24-bit file leaves eight of them zero or at one pattern.
BitDepthCheck CheckBitDepth(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                            int storedBits);

enum class ChannelRelation { Distinct, Identical, Inverted, Silent };

// Identical when every right sample equals its left one, Inverted when every one is its negative;
// Silent when both channels hold only zeros (or there is one channel).
ChannelRelation CompareChannels(std::span<const std::int32_t> left, std::span<const std::int32_t> right);

}  // namespace zeva

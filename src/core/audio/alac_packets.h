#pragma once
// A second look at ALAC packets, which carry no checksum and which libsndfile decodes without a word
// whatever they hold: the coding of each packet (its elements and the adaptive Golomb codes of its
// residuals) is walked without computing a sample, and a sound packet's last element ends where the
// packet does. A damaged byte sends the walk astray, off the end of its packet or short of it.

#include <cstdint>
#include <span>

namespace zeva {

// What the configuration (the "magic cookie") of an ALAC stream says.
struct AlacConfig {
    std::uint32_t frameLength = 0;  // samples per packet and channel
    int bitDepth = 0;
    int pb = 0, mb = 0, kb = 0;  // the adaptive Golomb coder's parameters
    int channels = 0;
};

// Whether the packet's coding is whole: its elements are those of the stream's channels, each
// within the packet, and the closing element ends in its last byte.
bool AlacPacketWhole(std::span<const std::uint8_t> packet, const AlacConfig& config);

}  // namespace zeva

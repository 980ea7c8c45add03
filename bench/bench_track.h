#pragma once
// The benchmarks' track: five minutes of stereo at 44100 Hz, written once into the temporary folder.

#include <cstdint>
#include <string>

namespace zeva::bench {

inline constexpr std::uint32_t kFrames = 13230000;

// The path of the track with 16- or 24-bit samples, written on first use.
std::string TrackFile(int bits);

}  // namespace zeva::bench

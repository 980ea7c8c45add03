#pragma once
// The benchmarks' track: five minutes of stereo at 44100 Hz, written once into the temporary folder.

#include <cstdint>
#include <string>

#include "core/state/analysis_state.h"

namespace zeva::bench {

inline constexpr std::uint32_t kFrames = 13230000;

// The path of the track with 16- or 24-bit samples, written on first use.
std::string TrackFile(int bits);

// The 16-bit track loaded into a state, as the header summary and the loader leave it.
void Load16(AnalysisState& state);

// The application the window code needs, on the offscreen platform, made once.
void OffscreenApp();

}  // namespace zeva::bench

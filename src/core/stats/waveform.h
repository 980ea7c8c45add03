#pragma once
// The waveform window: which samples it shows, and its drawing (left channel above, right below,
// one picked sample per column, with the peak lines and the sample-count labels).

#include <cstdint>

#include "core/state/analysis_state.h"
#include "core/state/surface.h"

namespace zeva {

struct ViewWindow {
    std::int32_t start = 0, end = 0;
};

// The window of 2^(lengthIndex + minExponent) samples at the scroll position (0 to 1024), moved
// back to end at the track's end; a track shorter than the window is shown whole.
ViewWindow ComputeViewWindow(std::int32_t samples, int scroll, int lengthIndex, int minExponent);

// Draws the window s.ViewStart .. s.ViewEnd on the surface; `labels` prints the sample count.
// False (and nothing drawn) until the track's analysis has finished, and once its channel arrays
// have been given back.
bool DrawWaveform(Surface& surface, const AnalysisState& s, bool labels);

}  // namespace zeva

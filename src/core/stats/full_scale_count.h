#pragma once
// The full-scale count: how many samples of each channel reach the channel's peak.

#include <cstddef>
#include <cstdint>

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"

namespace zeva {

// The samples of a block whose magnitude equals the peak (a whole number below 2^31; 0 for any
// other peak).
std::int32_t CountAtPeak(const std::int32_t* x, std::size_t n, double peak);

// ContaSaturazioni: the samples of each channel whose magnitude equals the channel's peak. A track
// whose channels were not kept has had them counted by its statistics, which read it again.
void ContaSaturazioni(AnalysisState& s, const Progress& progress, const Separators& seps);

}  // namespace zeva

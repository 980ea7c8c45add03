#pragma once
// A track as the loader leaves it once extracted: the channel arrays and their peaks.

#include <cstdint>
#include <vector>

#include "core/state/analysis_state.h"

namespace zeva {

// A mono track when `right` is empty.
AnalysisState Extracted(const std::vector<std::int32_t>& left, const std::vector<std::int32_t>& right,
                        int bits = 16, int rate = 44100);

}  // namespace zeva

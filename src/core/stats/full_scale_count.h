#pragma once
// The full-scale count: how many samples of each channel reach the channel's peak.

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"

namespace zeva {

// ContaSaturazioni: the samples of each channel whose magnitude equals the channel's peak.
void ContaSaturazioni(AnalysisState& s, const Progress& progress, const Separators& seps);

}  // namespace zeva

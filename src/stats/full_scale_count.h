#pragma once
// The full-scale count: how many samples of each channel reach the channel's peak.

#include "state/analysis_state.h"
#include "state/number_format.h"
#include "state/progress.h"

namespace zeva {

// ContaSaturazioni: the samples of each channel whose magnitude equals the channel's peak.
void ContaSaturazioni(AnalysisState& s, const Progress& progress, const Separators& seps);

}  // namespace zeva

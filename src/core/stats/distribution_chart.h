#pragma once
// The distribution chart: one row per band, the left channel's count as a red bar, the right
// channel's as a green bar under it, the counts on the bars and each band's range beside them.

#include <string>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

// Draws the chart of the current counts; returns the picture's new height in twips (eight whole
// rows), or 0 when there was nothing to draw (no samples). Counts the samples at the peak first
// when the setting asks for it.
int DisegnaDistribuzione(Surface& picture, AnalysisState& s, const Settings& o, const Progress& progress,
                         const Separators& seps);

// The range label of row k (1 to 8), from the limits' plain texts.
std::string RangeLabel(int row, const Settings& o, const Separators& seps);

// A bar's length in twips: a band holding every sample reaches half the width.
double BarLength(std::int32_t count, std::int32_t samples, double width);

}  // namespace zeva

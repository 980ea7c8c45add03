#pragma once
// The ZEVA statistics: the amplitude distribution of each channel between eight limits taken from
// the track's peak, the mean, RMS and crest factor, the slew rate a 100 W / 8 ohm amplifier needs,
// the time above the sixth limit, and the samples that reach the peak.

#include <array>
#include <cstdint>
#include <string>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

struct StatTexts {
    std::string label4;   // lines 1 to 7, each ending CR LF
    std::string label2;   // the crest factors
    int chartHeight = 0;  // twips, when the chart was drawn (0 otherwise)
};

// The eight limits of a track in sample units, from the larger peak.
std::array<double, 8> ThresholdLimits(const Settings& o, double peakMax);

// ContaFascia: puts one sample into its amplitude band: the first limit (in the fixed order) that
// its magnitude does not exceed; a magnitude above every limit counts nowhere.
void ContaFascia(std::int32_t sample, const std::array<double, 8>& limits,
                 std::array<std::int32_t, 8>& counts);

// One pass over both channels: counts, peaks (limited to 2^(bits-1) - 1), means, RMS, crest
// factors, largest step and slew rate; then the chart on `chart` (when given) and the result
// texts. `progress` shows the progress texts (the track-data label). A track whose channels were
// not kept (ChannelsStreamed) is read again through `reread`, and its samples at the peak are
// counted on the way.
StatTexts a_CalcolaStat(AnalysisState& s, const Settings& o, const Progress& progress, Surface* chart,
                        const Separators& seps, const FrameReader& reread = {});

// a_CalcolaStat in two steps, so that a window can paint the chart without holding its events for
// the pass: first the pass, which lets the window's events run between its blocks (false when the
// amplitude limits cannot be computed and the distribution is left uncounted); then the chart and
// the texts from what the pass found.
bool StatisticsPass(AnalysisState& s, const Settings& o, const Progress& progress, const Separators& seps,
                    const FrameReader& reread = {});
StatTexts StatisticsChartAndTexts(AnalysisState& s, const Settings& o, const Progress& progress,
                                  Surface* chart, const Separators& seps, bool limitsValid);

// The result texts of the track-data label and of the crest-factor label.
StatTexts ResultTexts(AnalysisState& s, const Progress& progress, const Separators& seps);

}  // namespace zeva

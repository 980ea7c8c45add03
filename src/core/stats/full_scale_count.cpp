#include "core/stats/full_scale_count.h"

#include <algorithm>
#include <cmath>

#include "core/state/simd.h"

namespace zeva {

// Samples whose magnitude equals the peak (a whole number below 2^31, as the limited peaks are).
ZEVA_AVX2_CLONES std::int32_t CountAtPeak(const std::int32_t* x, std::size_t n, double peak) {
    if (peak != std::floor(peak) || peak < 0 || peak > 2147483647.0) return 0;
    const auto p = static_cast<std::int32_t>(peak);
    std::int32_t c = 0;
    // |x| == p as x == p or x == -p, which never forms the magnitude of -2^31.
    for (std::size_t i = 0; i < n; ++i) c += ((x[i] == p) | (x[i] == -p)) ? 1 : 0;
    return c;
}

void ContaSaturazioni(AnalysisState& s, const Progress& progress, const Separators& seps) {
    progress.Show("Conteggio saturazioni...Attendere.." + FormatNumber(0, "#0.00", seps) + "%");
    if (s.ChannelsStreamed) {
        progress.Show("");
        return;
    }
    s.FullScaleCountSX = s.FullScaleCountDX = 0;
    auto count = [&](const HugeArray<std::int32_t>& x, double peak) {
        const auto n = std::min<std::size_t>(x.size(), static_cast<std::size_t>(std::max(0, s.SampleCount)));
        return CountAtPeak(x.data(), n, peak);
    };
    s.FullScaleCountSX = count(s.ChannelSX, s.PeakSX);
    if (s.Channels == 2) s.FullScaleCountDX = count(s.ChannelDX, s.PeakDX);
    progress.Show("");
}

}  // namespace zeva

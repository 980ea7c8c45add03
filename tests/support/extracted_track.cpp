/*
 * Fills an AnalysisState from two integer sample vectors, as the loader would after extraction:
 * the format fields, each channel's array and each channel's largest absolute sample.
 */
#include "extracted_track.h"

#include <algorithm>
#include <cmath>

namespace zeva {

AnalysisState Extracted(const std::vector<std::int32_t>& left, const std::vector<std::int32_t>& right,
                        int bits, int rate) {
    AnalysisState s;
    s.BitsPerSample = static_cast<std::int16_t>(bits);
    // Full scale is 2^(bits-1): 32768 for 16 bits, 8388608 for 24.
    s.FullScale = std::ldexp(1.0, bits - 1);
    s.SampleRate = rate;
    s.Channels = right.empty() ? 1 : 2;
    s.SampleCount = static_cast<std::int32_t>(left.size());
    s.ChannelSX.Assign(left.size());
    s.ChannelDX.Assign(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        s.ChannelSX[i] = left[i];
        s.PeakSX = std::max(s.PeakSX, std::fabs(static_cast<double>(left[i])));
        // When right is not empty it must be at least as long as left; a mono track leaves
        // ChannelDX sized but unwritten here.
        if (!right.empty()) {
            s.ChannelDX[i] = right[i];
            s.PeakDX = std::max(s.PeakDX, std::fabs(static_cast<double>(right[i])));
        }
    }
    return s;
}

}  // namespace zeva

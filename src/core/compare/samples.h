#pragma once
// A track's two channels as the comparison reads them: the extracted arrays, their length, their
// full scale and rate. Every figure of the comparison is taken relative to full scale, so that a
// 16-bit release and a 24-bit one compare sample for sample.

#include <cstddef>
#include <cstdint>

#include "core/state/analysis_state.h"

namespace zeva {

struct StereoView {
    const std::int32_t* left = nullptr;
    const std::int32_t* right = nullptr;  // the left channel again for a mono track
    std::size_t frames = 0;
    double fullScale = kFullScale16;
    double rate = kDefaultSampleRate;

    // The mean of the two channels at frame i, over full scale.
    double Mono(std::size_t i) const { return (0.5 * left[i] + 0.5 * right[i]) / fullScale; }
};

// The view of an analysed track's channel arrays (a mono track reads its left channel twice).
StereoView ViewOf(const AnalysisState& s);

}  // namespace zeva

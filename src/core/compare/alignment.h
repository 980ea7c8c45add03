#pragma once
// Where release B stands against release A: the shift in samples, found by cross-correlating the
// two whole tracks, and whether B's polarity is inverted or its channels swapped.
//
// The search is coarse to fine, so that it stays exact and its memory small on long tracks: the
// mono sums, averaged over blocks of kAlignDecimation samples, are cross-correlated whole through
// one FFT (both tracks packed in one complex transform, the cross spectrum phase-weighted so that
// the peak is sharp whatever the music's spectrum); then the few best coarse lags are refined at
// the full rate, sample by sample, in a window around each, over the loudest stretches of A.

#include <cstdint>

#include "core/compare/samples.h"
#include "core/state/progress.h"

namespace zeva {

inline constexpr int kAlignDecimation = 32;

struct Alignment {
    bool found = false;       // false when either track is silent or too short
    std::int64_t offset = 0;  // B[n + offset] matches A[n]: positive when B starts later
    bool inverted = false;    // B matches A with its sign turned
    double correlation = 0;   // the normalised correlation of the mono sums at the offset (0..1)
};

Alignment AlignTracks(const StereoView& a, const StereoView& b, const Progress& progress = {});

// The coarse correlation alone: the lag of B against A in blocks, for the tests and the refinement.
// Empty when a track holds fewer than four blocks.
struct CoarseLags {
    std::int64_t lags[3] = {0, 0, 0};  // the three strongest, best first, in decimated samples
    int count = 0;
};
CoarseLags CoarseCorrelation(const StereoView& a, const StereoView& b, const Progress& progress = {});

}  // namespace zeva

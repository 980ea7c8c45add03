#pragma once
// B matched to A once aligned: the gain (least squares over the overlap), whether the channels are
// swapped, the null residual B - gain A and its level over time, and the two spectra with what no
// change of level or tone of A can explain in B.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/compare/alignment.h"
#include "core/compare/samples.h"
#include "core/state/progress.h"

namespace zeva {

inline constexpr double kResidualBlockSeconds = 3;
inline constexpr std::size_t kWelchPoints = 8192;  // frame of the averaged spectra, samples

struct Match {
    bool valid = false;    // false when the tracks do not overlap or A is silent there
    bool swapped = false;  // B's left channel matches A's right, and the other way round
    double gain = 1;       // B ≈ gain · A over the overlap (negative: inverted polarity)
    double gainDb = 0;     // 20 log10 |gain|
    double residualDb = -std::numeric_limits<double>::infinity();  // B - gain A against A, dB
    // The overlap in A's frames, and the residual block by block from its start.
    std::int64_t overlapFirst = 0, overlapFrames = 0;
    std::vector<double> blockResidualDb;  // each 3-second block's residual against A's whole RMS
    std::vector<double> blockLevelDb;     // A's level in the same block, same reference
    int worstBlock = -1;                  // the block of the largest residual (-1: all null)
    double worstBlockDb = -std::numeric_limits<double>::infinity();
    // The spectra of the mono sums over the overlap: mean power per bin (kWelchPoints / 2 bins).
    std::vector<double> powerA, powerB;
    double binHz = 0;
    // The part of B that no gain and no equalisation of A explains (1 - coherence, power-weighted),
    // against B's power, dB; -inf when B is wholly explained.
    double unexplainedDb = -std::numeric_limits<double>::infinity();
};

Match MatchTracks(const StereoView& a, const StereoView& b, const Alignment& alignment,
                  const Progress& progress = {});

// Decibels of a power ratio, -inf for 0.
inline double PowerDb(double ratio) {
    return ratio > 0 ? 10 * std::log10(ratio) : -std::numeric_limits<double>::infinity();
}

// B's level against A's (gain-matched) in the bands of octaves from 31.5 Hz to 16 kHz where A has
// something: the largest departure and where it is; 0 when the tone is the same.
struct ToneChange {
    double largestDb = 0;
    double atHz = 0;
};
ToneChange LargestToneChange(const Match& m);

// The frequency above which B holds nothing of what A holds (20 dB down or more, gain-matched, in
// every third octave up to 20 kHz where A has content): a low-pass like a lossy encoder's; 0 if none.
double BandLimitHz(const Match& m);

}  // namespace zeva

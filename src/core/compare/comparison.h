#pragma once
// The comparison of two releases of a track: each analysed as the program analyses any track (the
// statistics and the standard measures), aligned, gain-matched, their null residual, every figure
// side by side with its difference, and a verdict a reader can take in at once.

#include <string>
#include <utility>
#include <vector>

#include "core/compare/alignment.h"
#include "core/compare/compare_words.h"
#include "core/compare/match.h"
#include "core/settings/settings.h"
#include "core/state/analysis_state.h"
#include "core/state/progress.h"
#include "core/stats/measures.h"

namespace zeva {

// One release of the track, analysed, its channel arrays kept for the comparison.
struct CompareSide {
    std::string path;
    bool analysed = false;
    std::string error;  // why the track was refused
    AnalysisState state;
    StandardMeasures measures;
    double Seconds() const;
};

// The statistics of the track at path, its channels kept and its raw data given back.
CompareSide AnalyseSide(const std::string& path, const Settings& settings);

// Both releases' statistics side by side, one on each core, then (when `measure`) their measures,
// side by side too.
std::pair<CompareSide, CompareSide> AnalyseSides(const std::string& pathA, const std::string& pathB,
                                                 const Settings& settings, bool measure = true);

// A figure of both releases; its delta is B - A.
struct FigureDelta {
    std::string name;
    double a = 0, b = 0;
    double Delta() const { return b - a; }
};

// The figures of a track under their names: ZEVA's own, then the standard measures when valid.
std::vector<std::pair<std::string, double>> FigureValues(const AnalysisState& s, const StandardMeasures& m);

struct Comparison {
    std::string pathA, pathB;
    std::string error;  // why the two could not be compared (empty when they were)
    double rate = 0, secondsA = 0, secondsB = 0;
    std::int32_t rateA = 0, rateB = 0;  // set only when they differ: not compared
    Alignment alignment;
    Match match;
    ToneChange tone;
    double bandLimitHz = 0;
    // What B holds before and after A, in samples (negative: A's start or end missing from B), and
    // whether it is silent (nothing above -60 dBFS).
    std::int64_t extraBefore = 0, extraAfter = 0;
    bool silentBefore = true, silentAfter = true;
    std::vector<FigureDelta> figures;
    std::string verdict;
    const FigureDelta* Find(const std::string& name) const;
};

// Compares two analysed and measured releases whose channels are still held.
Comparison CompareSides(const CompareSide& a, const CompareSide& b, const Progress& progress = {});

// Measures two analysed releases and compares them, the measures of both beside the alignment and
// the match. The same comparison as measuring first.
Comparison MeasureAndCompare(CompareSide& a, CompareSide& b, const Progress& progress = {});

// How B differs from A, in one line.
std::string Verdict(const Comparison& c, Language language = Language::English);
std::string Verdict(const Comparison& c, const CompareWords& words);

// Where B stops sharing A's master: what gain and tone leave unexplained, against B's power. Under
// kSameMasterDb the rest is the kind of error processing adds (a codec's noise, a limiter's
// distortion: a tenth of the amplitude or less); over kDifferentMixDb it is a third of the
// amplitude or more, which only different content leaves. Under kIdenticalDb the residual itself is
// below anything a codec leaves, at the level of requantisation.
inline constexpr double kSameMasterDb = -20, kDifferentMixDb = -10, kIdenticalDb = -50;

// Gives back the channel arrays of both sides, keeping their figures.
void ReleaseChannels(CompareSide& side);

}  // namespace zeva

#pragma once
// What a comparison is asked to compare: two tracks, or two album folders whose tracks are paired;
// each pair compared in turn, and the album summed up.

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/compare/compare_text.h"
#include "core/compare/comparison.h"
#include "core/compare/pairing.h"
#include "core/settings/settings.h"
#include "core/state/progress.h"

namespace zeva {

struct ComparePlan {
    bool albums = false;
    std::string folderA, folderB;
    PairedBy pairedBy = PairedBy::Order;
    std::vector<ComparedPair> pairs;  // the comparisons not yet made
    std::string error;                // why nothing can be compared
};

// The tracks of an album folder: the files whose extension is a track's (the formats the runner lists,
// the refused ones too, so that they are named), in the track list's order.
std::vector<std::string> AlbumTracks(const std::string& folder);

// Two files: one pair. Two folders: their tracks paired (forced: positions from 0, A's then B's).
// The error, when nothing can be compared, is said in the language given.
ComparePlan PlanComparison(const std::string& a, const std::string& b,
                           const std::vector<std::pair<int, int>>& forced = {},
                           Language language = Language::English);

// Compares a planned pair: both tracks analysed, aligned and matched, their channels given back. The
// sides stay with the caller for the pictures and the album's loudness.
std::pair<CompareSide, CompareSide> ComparePlannedPair(ComparedPair& p, const Settings& settings,
                                                       const Progress& progress = {});

// Compares every pair of the plan in order; `each` sees each pair once compared, with its sides (or
// a missing pair, with empty sides). Stops before the next pair when `stop` is set. The album's
// summary is made when the plan compares albums.
using PairDone = std::function<void(int index, const ComparedPair&, std::pair<CompareSide, CompareSide>&)>;
AlbumSummary CompareAll(ComparePlan& plan, const Settings& settings, const PairDone& each,
                        const std::atomic<bool>* stop = nullptr);

// The album's figures and verdict from its compared pairs and the measures of their sides.
AlbumSummary SummariseAlbum(const ComparePlan& plan, const std::vector<StandardMeasures>& a,
                            const std::vector<StandardMeasures>& b);

}  // namespace zeva

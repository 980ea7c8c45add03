#pragma once
// The measures everyone publishes, beside ZEVA's own: integrated loudness and loudness range
// (EBU R128 / ITU-R BS.1770, through libebur128), sample and true peak, the DR value of the DR
// meters, and the runs of clipped samples. They read the channel arrays the analysis already has.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"

namespace zeva {

struct ClipRuns {
    int runs = 0;                       // runs of three or more samples at full scale
    int longest = 0;                    // samples in the longest run
    std::vector<std::int32_t> firstAt;  // the frames where the first few runs start
};

struct StandardMeasures {
    bool valid = false;
    std::string error;                  // why they are not valid, when they could not be taken
    double integrated = 0;              // LUFS
    double range = 0;                   // LU
    double samplePeak = 0;              // dBFS
    double truePeak = 0;                // dBTP
    std::array<double, 2> drChannel{};  // dB, unrounded
    double dr = 0;                      // the mean of the channels
    int drRounded = 0;
    std::array<ClipRuns, 2> clips;
    // The loudness state, kept for the album's loudness.
    std::shared_ptr<void> loudness;  // the library's state
};

// The measures of the track whose channels the state holds. Not valid without channels, nor when
// the loudness meter or the memory fails (then `error` says so).
StandardMeasures MeasureTrack(const AnalysisState& s);

// The true peak of one channel (samples over full scale), 4x oversampled below 96 kHz; only the
// stretches whose bound can exceed the peak found so far are oversampled.
double TruePeak(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate);

// The DR value of one channel, as the DR meters compute it: 3-second blocks, the RMS of the loudest
// 20% against the second-highest block peak.
double DrChannel(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate);

ClipRuns FindClipRuns(const std::int32_t* x, std::size_t n, double fullScale);

// The album: the loudness of its tracks together, and the mean of their DR values.
struct AlbumMeasures {
    double integrated = 0, dr = 0;
    int drRounded = 0;
};
AlbumMeasures MeasureAlbum(const std::vector<StandardMeasures>& tracks);

// The measures as the window's box shows them.
std::string MeasuresText(const StandardMeasures& m, const Separators& seps);

}  // namespace zeva

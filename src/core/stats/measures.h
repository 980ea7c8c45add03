#pragma once
// The measures everyone publishes, beside ZEVA's own: integrated loudness and loudness range
// (EBU R128 / ITU-R BS.1770), sample and true peak, the DR value of the DR
// meters, the runs of clipped samples, and the peak of the ideal reconstruction with its runs over
// full scale. They read the channel arrays the analysis already has.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/stats/loudness.h"

namespace zeva {

struct ClipRuns {
    int runs = 0;                       // runs of three or more samples at full scale
    int longest = 0;                    // samples in the longest run
    std::vector<std::int32_t> firstAt;  // the frames where the first few runs start
};

// The runs of the reconstructed waveform above full scale (points a sixteenth of a sample apart).
struct OverRuns {
    int runs = 0;                 // runs of consecutive points above full scale
    double longest = 0;           // the longest run, in samples
    std::vector<double> firstAt;  // where the first few runs start, in samples from the first one
};

// The peak of the reconstructed waveform of one channel, and its runs above full scale.
struct Reconstruction {
    double peak = 0;  // samples over full scale
    OverRuns overs;
};

struct StandardMeasures {
    bool valid = false;
    std::string error;              // why they are not valid, when they could not be taken
    double integrated = 0;          // LUFS
    double range = 0;               // LU
    double samplePeak = 0;          // dBFS
    double truePeak = 0;            // dBTP
    double reconstructionPeak = 0;  // dBFS, the ideal reconstruction's peak
    // DR, unrounded; not a number when not determined (silence, a track shorter than one block).
    std::array<double, 2> drChannel{};
    double dr = 0;      // the mean of the channels that have one
    int drRounded = 0;  // 0 when not determined
    std::array<ClipRuns, 2> clips;
    std::array<OverRuns, 2> overs;  // inter-sample overs
    // The loudness blocks, kept for the album's loudness.
    std::shared_ptr<const LoudnessBlocks> loudness;
};

// Every measure, or all but the ideal reconstruction (reconstructionPeak and overs stay 0), for a
// caller that reports none of it.
enum class MeasureSet { All, WithoutReconstruction };

// The measures of the track whose channels the state holds. Not valid without channels, nor when
// the loudness meter or the memory fails (then `error` says so). With two threads or more, the
// right channel is measured beside the left one; the figures are the same.
StandardMeasures MeasureTrack(const AnalysisState& s, int threads = 2, MeasureSet set = MeasureSet::All);

// The true peak of one channel (samples over full scale), 4x oversampled below 96 kHz with the
// BS.1770 filter, the track taken between silences so that its first and last inter-sample values
// count; only the stretches whose bound can exceed the peak found so far are oversampled.
double TruePeak(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate);

// The ideal reconstruction of one channel between silences, 16x oversampled: its peak and its runs
// above full scale. Only the stretches whose bound can reach the peak found so far (or full scale)
// are reconstructed.
Reconstruction ReconstructChannel(const std::int32_t* x, std::size_t n, double fullScale);

// The DR value of one channel: 3-second blocks (the last one as long as it is), the RMS (times
// sqrt 2) of the loudest fifth of them against the second-highest block peak. Not a number for
// silence or a track shorter than one block.
double DrChannel(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate);

ClipRuns FindClipRuns(const std::int32_t* x, std::size_t n, double fullScale);

// The album: the loudness of its tracks together, and the mean of the DR values its tracks have
// (not a number when none has one).
struct AlbumMeasures {
    double integrated = 0, dr = 0;
    int drRounded = 0;
};
AlbumMeasures MeasureAlbum(const std::vector<StandardMeasures>& tracks);

// The measures as the window's box shows them.
std::string MeasuresText(const StandardMeasures& m, const Separators& seps);

}  // namespace zeva

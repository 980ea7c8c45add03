#pragma once
// Integrated loudness and loudness range as ITU-R BS.1770-4 and EBU Tech 3342 define them: the
// K-weighting filter, the mean square of 400 ms blocks every 100 ms gated at -70 LUFS and 10 LU under
// their mean, and of 3-second blocks every second for the range. The blocks are timed as libebur128
// times them, so that both read the same to a hundredth of a LU.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zeva {

// The K-weighted mean squares (the channels summed) of a track's blocks at or above -70 LUFS.
struct LoudnessBlocks {
    std::vector<double> momentary;  // 400 ms blocks, every 100 ms
    std::vector<double> shortTerm;  // 3-second blocks, every second
};

// The blocks of one or two channels of n samples each, at the given rate.
LoudnessBlocks MeasureLoudnessBlocks(const std::int32_t* const* channels, unsigned count, std::size_t n,
                                     double fullScale, std::int32_t rate);

// The integrated loudness (LUFS) of the tracks' blocks together; minus infinity without a block.
double IntegratedLoudness(const std::vector<const LoudnessBlocks*>& tracks);

// The loudness range (LU); 0 without a block.
double LoudnessRange(const LoudnessBlocks& blocks);

}  // namespace zeva

#pragma once
// The mark a transform coder's decoder leaves in its output, whatever the bit rate and whether or not
// the coder cut the band: the decoder builds its output from the coefficients of a fixed transform,
// block by block on a fixed grid, and the coder quantised those coefficients, many of them to zero.
// Analysed again with the same kind of transform on the same grid, the decoded track shows those
// zeros: a large share of its coefficients stand near zero beside their neighbours, at one offset of
// the grid and at none other. A recording analysed the same way has about as many near zero at every
// offset (as many as its bands' statistics give), and so does a track from another coder, whose
// transform and grid are not these. The offset must be the same wherever the track is looked at: a
// stream's blocks follow one another without a gap (but for Vorbis's, below). The grid is found when
// three looks in two segments agree on it, or two in two segments that stand twice as far out.
//
// MP3: 32 subbands, each split into 18 lines by a transform over 36 subband samples, on a grid of
// 576-sample granules. AAC: a transform of 2048 samples under a Kaiser-Bessel-derived window to 1024
// lines, on a grid of 1024 samples; Vorbis's long blocks are the same transform under another
// window, on a grid that its short blocks shift.

#include <cstdint>
#include <span>

namespace zeva {

struct GridEvidence {
    bool found = false;
    int looked = 0;         // (segment, signal) pairs with enough sound in the bands looked at
    int agreeing = 0;       // of them, those whose coefficients fall to zero at the offset found
    int segments = 0;       // the segments those agreeing pairs lie in
    int offset = 0;         // the grid's offset in samples, modulo its period (moved: the first look's)
    double share = 0;       // the share of the coefficients near zero at that offset (agreeing pairs)
    double usualShare = 0;  // the share at the other offsets (the median, over every pair looked at)
    // The 1024-sample grid is Vorbis's: it moved, or Vorbis's window fits it better than AAC's.
    bool vorbisWindow = false;
    // Neither window fits the 1024-sample grid clearly better: AAC's or Vorbis's.
    bool windowUnclear = false;
    bool moved = false;  // the grid moves between looks by multiples of 128 samples (Vorbis's short blocks)
};

// Looks at a few short segments spread over the track, between about 10 and 21 kHz at 44.1 kHz, in
// the left channel and in the difference of the two (joint stereo codes the sum and the
// difference). `step` is the size of one effective bit in sample units: bands whose sound is not
// well above the rounding to that bit are not looked at. right is empty for one signal.
GridEvidence FindMp3Grid(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                         double step);
// The grid of 1024 samples, the same way: a stereo coder (AAC's mid and side, Vorbis's coupling of a
// magnitude and an angle) leaves the difference of the two channels at zero wherever it quantised
// the side or the angle to zero, whatever the sum holds.
GridEvidence FindAacGrid(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                         double step);

}  // namespace zeva

#pragma once
// Short-time power spectra of a track: Hann-windowed frames of about 21.5 Hz resolution, spread
// evenly over the whole track, both channels' powers added, in units of the rounding floor.
//
// The unit: rounding to the track's last effective bit adds white noise of variance step^2 / 12 to
// each channel, so a bin of a windowed frame expects step^2 / 12 * sum(w^2) from it. A spectrum in
// these units reads 1 where only that rounding is left, about 3 where TPDF dither was added, and far
// more wherever a recording's own noise or music is.

#include <cstdint>
#include <span>
#include <vector>

namespace zeva {

struct SpectraInput {
    std::span<const std::int32_t> left;
    std::span<const std::int32_t> right;  // empty for a one-channel track
    int sampleRate = 0;
    double step = 1;  // the size of one effective bit, in sample units
};

struct ShortTimeSpectra {
    int frameSize = 0;  // samples per frame (a power of two)
    int bins = 0;       // frameSize / 2: bin k is at k * binHz
    double binHz = 0;
    int frameCount = 0;              // frames kept (those not silent)
    std::vector<float> power;        // frameCount rows of `bins` values, floor units
    std::vector<double> average;     // the mean of the kept frames, bin by bin
    std::vector<std::int64_t> peak;  // each kept frame's largest magnitude, both channels
    std::span<const float> Frame(int t) const {
        return {power.data() + static_cast<std::size_t>(t) * static_cast<std::size_t>(bins),
                static_cast<std::size_t>(bins)};
    }
};

// At most maxFrames frames, evenly spread; frames of digital silence are left out. A track shorter
// than one frame gives no frames.
ShortTimeSpectra ComputeShortTimeSpectra(const SpectraInput& in, int maxFrames = 2000);

// The same frames up to `hz` only (the bins below it), read as the spectra of a track whose band
// ends there: the band a high-rate track was resampled from.
ShortTimeSpectra BandBelow(const ShortTimeSpectra& s, double hz);

// A whole-track spectrum other than the average: bin by bin, the power that the share q of the
// frames do not exceed. With q = 0.9, a few frames of clipping or a click no longer fill a band that
// is empty everywhere else.
std::vector<double> QuantileSpectrum(const ShortTimeSpectra& s, double q);

// The mean of the frames whose `skip` is false, bin by bin (zeros when none is left).
std::vector<double> AverageWithout(const ShortTimeSpectra& s, const std::vector<bool>& skip);

}  // namespace zeva

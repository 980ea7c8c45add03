/*
 * Computes Hann-windowed power spectra of frames spread evenly over the track, in units of the
 * rounding floor. Silent frames are skipped; each kept frame becomes a row of `bins` values with
 * its peak, and is added to a running mean. Stereo frames go through a single complex FFT and are
 * split by symmetry. BandBelow cuts every row at a frequency, QuantileSpectrum ranks each bin
 * across the rows, and AverageWithout averages a chosen subset. All of them rely on Frame(t)
 * reading row t at offset t * bins.
 */
#include "core/provenance/short_time_spectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/spectrum/fft.h"

namespace zeva {

namespace {

// About 21.5 Hz per bin at every rate: 2048 samples up to 48 kHz, 4096 up to 96 kHz, and so on.
int FrameSizeFor(int sampleRate) {
    // Doubles n while the rate exceeds 48000 * n / 2048, capped at 32768. At 44100 this gives 2048
    // (21.5 Hz per bin); 96000 gives 4096 (23.4 Hz); 192000 gives 8192.
    int n = 2048;
    while (n < (1 << 15) && sampleRate > 48000 * (n / 2048)) n *= 2;
    return n;
}

bool Silent(std::span<const std::int32_t> x, std::size_t start, std::size_t n) {
    // An empty channel counts as silent. The caller keeps start + n within the channel.
    if (x.empty()) return true;
    return std::all_of(x.begin() + static_cast<std::ptrdiff_t>(start),
                       x.begin() + static_cast<std::ptrdiff_t>(start + n),
                       [](std::int32_t v) { return v == 0; });
}

}  // namespace

ShortTimeSpectra ComputeShortTimeSpectra(const SpectraInput& in, int maxFrames) {
    ShortTimeSpectra out;
    const int n = FrameSizeFor(in.sampleRate);
    out.frameSize = n;
    out.bins = n / 2;
    out.binHz = static_cast<double>(in.sampleRate) / n;
    // right is used only when its length equals left's; otherwise the track is analysed as one
    // channel.
    const bool stereo = !in.right.empty() && in.right.size() == in.left.size();
    const std::size_t length = in.left.size();
    const std::size_t available = length / static_cast<std::size_t>(n);
    out.average.assign(static_cast<std::size_t>(out.bins), 0.0);
    // Fewer samples than one frame, or a maxFrames of zero or less, gives no rows and an all-zero
    // average of `bins` values.
    if (available == 0 || maxFrames <= 0) return out;
    const std::size_t count = std::min<std::size_t>(available, static_cast<std::size_t>(maxFrames));
    // Frame i starts at i * (length - n) / (count - 1): the first and the last frame touch the ends.
    std::vector<float> window(static_cast<std::size_t>(n));
    double windowPower = 0;
    for (int i = 0; i < n; ++i) {
        // A periodic Hann window. windowPower is the sum of w^2 that the unit needs.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        window[static_cast<std::size_t>(i)] = static_cast<float>(w);
        windowPower += w * w;
    }
    const double channels = stereo ? 2.0 : 1.0;
    // The two channels go into one complex transform (left real, right imaginary) and are told apart
    // by the symmetry of real signals' spectra; the 1/4 of that separation is folded into the unit.
    const double unit = 4.0 * channels * in.step * in.step / 12.0 * windowPower;
    std::vector<float> z(2 * static_cast<std::size_t>(n));
    out.power.reserve(count * static_cast<std::size_t>(out.bins));
    const std::size_t bins = static_cast<std::size_t>(out.bins);
    for (std::size_t f = 0; f < count; ++f) {
        // With a length of 10000, n of 2048 and count of 3, the starts are 0, 3976 and 7952, and
        // the last frame ends exactly at 10000. A count of 1 starts at 0.
        const std::size_t start = count == 1 ? 0 : f * (length - static_cast<std::size_t>(n)) / (count - 1);
        // A silent frame adds no row, peak or count, so frameCount may fall below count, and a row
        // index is not a fixed time position.
        if (Silent(in.left, start, static_cast<std::size_t>(n)) &&
            (!stereo || Silent(in.right, start, static_cast<std::size_t>(n))))
            continue;
        std::int64_t peak = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            const std::int64_t l = in.left[start + i], r = stereo ? in.right[start + i] : 0;
            // The peak is taken in 64 bits so that negating INT32_MIN does not overflow.
            peak = std::max({peak, l < 0 ? -l : l, r < 0 ? -r : r});
            z[2 * i] = static_cast<float>(in.left[start + i]) * window[i];
            z[2 * i + 1] = stereo ? static_cast<float>(in.right[start + i]) * window[i] : 0.0f;
        }
        out.peak.push_back(peak);
        ComplexTransformBlocked(z, std::numbers::pi, {});
        const std::size_t row = out.power.size();
        out.power.resize(row + bins);
        for (std::size_t k = 0; k < bins; ++k) {
            // Bin k pairs with bin n - k; the modulo makes bin 0 pair with itself.
            const std::size_t m = (static_cast<std::size_t>(n) - k) % static_cast<std::size_t>(n);
            const double ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * m], bi = z[2 * m + 1];
            // Left: (Z[k] + conj Z[n-k]), right: (Z[k] - conj Z[n-k]) / i, each twice the true value.
            const double lr = ar + br, li = ai - bi, rr = ai + bi, ri = br - ar;
            // A stereo bin holds the sum of both channels' powers. A mono bin uses Z[k] directly,
            // scaled by 4 to stay in the same unit.
            const double p =
                stereo ? (lr * lr + li * li + rr * rr + ri * ri) / unit : (ar * ar + ai * ai) * 4.0 / unit;
            out.power[row + k] = static_cast<float>(p);
            out.average[k] += p;
        }
        ++out.frameCount;
    }
    if (out.frameCount > 0)
        for (double& a : out.average) a /= out.frameCount;
    return out;
}

ShortTimeSpectra BandBelow(const ShortTimeSpectra& s, double hz) {
    ShortTimeSpectra out;
    out.frameSize = s.frameSize;
    out.binHz = s.binHz;
    // The bin count is hz / binHz rounded down and clamped to [0, bins]. For example, 22050 Hz at
    // 23.4375 Hz per bin keeps 940 bins.
    out.bins = std::clamp(static_cast<int>(hz / s.binHz), 0, s.bins);
    out.frameCount = s.frameCount;
    // Peaks and frameCount are carried over unchanged, because every row is kept, only shortened.
    out.peak = s.peak;
    out.average.assign(s.average.begin(), s.average.begin() + out.bins);
    out.power.reserve(static_cast<std::size_t>(s.frameCount) * static_cast<std::size_t>(out.bins));
    for (int t = 0; t < s.frameCount; ++t) {
        const std::span<const float> f = s.Frame(t);
        out.power.insert(out.power.end(), f.begin(), f.begin() + out.bins);
    }
    return out;
}

std::vector<double> QuantileSpectrum(const ShortTimeSpectra& s, double q) {
    std::vector<double> out(static_cast<std::size_t>(s.bins), 0.0);
    if (s.frameCount == 0) return out;
    const auto frames = static_cast<std::size_t>(s.frameCount);
    // rank is q * (frames - 1) rounded down: q = 0.9 over 101 frames gives 90. q must lie in 0..1
    // for rank to fall inside a column.
    const auto rank = static_cast<std::ptrdiff_t>(q * static_cast<double>(frames - 1));
    // The frames are rows: a tile of bins is gathered into columns, frame by frame, then each column
    // is ranked.
    constexpr std::size_t kTile = 16;
    // A single buffer of 16 columns is reused for each tile, so rows are read in order instead of
    // striding through power once per bin.
    std::vector<float> columns(kTile * frames);
    for (std::size_t k0 = 0; k0 < out.size(); k0 += kTile) {
        const std::size_t width = std::min(kTile, out.size() - k0);
        for (std::size_t t = 0; t < frames; ++t) {
            const std::span<const float> f = s.Frame(static_cast<int>(t));
            for (std::size_t j = 0; j < width; ++j) columns[j * frames + t] = f[k0 + j];
        }
        for (std::size_t j = 0; j < width; ++j) {
            const auto column = columns.begin() + static_cast<std::ptrdiff_t>(j * frames);
            // nth_element reorders only the copied column; power stays as it was.
            std::nth_element(column, column + rank, column + static_cast<std::ptrdiff_t>(frames));
            out[k0 + j] = column[rank];
        }
    }
    return out;
}

// skip must have at least frameCount entries, indexed by row.
std::vector<double> AverageWithout(const ShortTimeSpectra& s, const std::vector<bool>& skip) {
    std::vector<double> out(static_cast<std::size_t>(s.bins), 0.0);
    int kept = 0;
    for (int t = 0; t < s.frameCount; ++t) {
        if (skip[static_cast<std::size_t>(t)]) continue;
        const std::span<const float> f = s.Frame(t);
        for (std::size_t k = 0; k < out.size(); ++k) out[k] += f[k];
        ++kept;
    }
    if (kept > 0)
        for (double& a : out) a /= kept;
    return out;
}

}  // namespace zeva

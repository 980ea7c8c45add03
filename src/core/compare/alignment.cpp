#include "core/compare/alignment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "core/spectrum/fft.h"

namespace zeva {

StereoView ViewOf(const AnalysisState& s) {
    StereoView v;
    v.frames =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(s.SampleCount, 0)), s.ChannelSX.size());
    v.left = s.ChannelSX.data();
    const bool stereo = s.Channels == 2 && s.ChannelDX.size() >= v.frames;
    v.right = stereo ? s.ChannelDX.data() : v.left;
    v.fullScale = s.FullScale > 0 ? s.FullScale : kFullScale16;
    v.rate = EffectiveRate(s.SampleRate);
    return v;
}

namespace {

// The refinement looks this many blocks either side of a coarse lag: a shift of q blocks and r
// samples puts the coarse peak at q or q + 1, so two blocks would do; three leave a margin.
constexpr std::int64_t kWindowBlocks = 3;
constexpr std::size_t kSegment = 4096;  // samples of one stretch the refinement correlates
constexpr std::size_t kSegments = 16;   // stretches, one in each sixteenth of the overlap

// The mono sum averaged over blocks of kAlignDecimation samples, its mean taken away, into every
// other float from `out` on.
void Decimate(const StereoView& v, float* out) {
    const std::size_t blocks = v.frames / kAlignDecimation;
    double total = 0;
    for (std::size_t j = 0; j < blocks; ++j) {
        // Whole numbers: the sum is exact, in any order.
        std::int64_t sum = 0;
        const std::size_t first = j * kAlignDecimation;
        for (std::size_t i = first; i < first + kAlignDecimation; ++i)
            sum += static_cast<std::int64_t>(v.left[i]) + v.right[i];
        const double mean = static_cast<double>(sum) / (2.0 * kAlignDecimation * v.fullScale);
        out[2 * j] = static_cast<float>(mean);
        total += mean;
    }
    const float dc = blocks ? static_cast<float>(total / static_cast<double>(blocks)) : 0.0f;
    for (std::size_t j = 0; j < blocks; ++j) out[2 * j] -= dc;
}

// The cross spectrum conj(A) B of the two real signals packed as a + i b in the transform d, in d.
void CrossSpectrum(std::vector<float>& d, std::size_t n) {
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const std::size_t m = (n - k) % n;
        const double zr = d[2 * k], zi = d[2 * k + 1], wr = d[2 * m], wi = d[2 * m + 1];
        // A_k = (Z_k + conj Z_m) / 2, B_k = (Z_k - conj Z_m) / 2i; C_k = conj(A_k) B_k, C_m = conj(C_k).
        const double ar = 0.5 * (zr + wr), ai = 0.5 * (zi - wi);
        const double br = 0.5 * (zi + wi), bi = -0.5 * (zr - wr);
        const double cr = ar * br + ai * bi, ci = ar * bi - ai * br;
        d[2 * k] = static_cast<float>(cr);
        d[2 * k + 1] = static_cast<float>(ci);
        d[2 * m] = static_cast<float>(cr);
        d[2 * m + 1] = static_cast<float>(-ci);
    }
}

// Brings each bin of a cross spectrum near unit magnitude, so that every frequency votes for the lag
// alike (the floor keeps the bins where neither track has anything from voting at all), and leaves
// it conjugated: the direct transform then gives the correlation, conj(F(conj C)), in its real parts.
void PhaseWeight(std::vector<float>& d, std::size_t n) {
    double magnitudes = 0;
    // Single-precision values squared in double can neither overflow nor underflow: no hypot needed.
    auto magnitude = [&](std::size_t k) {
        const double cr = d[2 * k], ci = d[2 * k + 1];
        return std::sqrt(cr * cr + ci * ci);
    };
    for (std::size_t k = 0; k < n; ++k) magnitudes += magnitude(k);
    const double floor = 1e-3 * magnitudes / static_cast<double>(n) + 1e-30;
    for (std::size_t k = 0; k < n; ++k) {
        const double cr = d[2 * k], ci = d[2 * k + 1];
        const double w = 1 / (magnitude(k) + floor);
        d[2 * k] = static_cast<float>(cr * w);
        d[2 * k + 1] = static_cast<float>(-ci * w);
    }
}

struct Score {
    std::int64_t lag = 0;
    double correlation = 0;  // signed, normalised
};

// The loudest whole segment of A in [start, start + length), on a grid of half segments.
std::size_t Loudest(const StereoView& a, std::size_t start, std::size_t length, std::size_t segment) {
    std::size_t pick = start;
    double loudest = -1;
    for (std::size_t s = start; s + segment <= start + length; s += std::max<std::size_t>(segment / 2, 1)) {
        double e = 0;
        for (std::size_t i = s; i < s + segment; i += 4) e += a.Mono(i) * a.Mono(i);
        if (e > loudest) loudest = e, pick = s;
    }
    return pick;
}

// The full-rate correlation of the lags centre ± window over the loudest stretch of A in each
// sixteenth of the overlap that every lag of the window shares: the stretches' cross spectra summed,
// phase-weighted as the coarse one (an equaliser's phase shift in the bass, where most of the power
// is, would otherwise pull the peak), and brought back through the inverse transform.
Score Refine(const StereoView& a, const StereoView& b, std::int64_t centre, std::int64_t window,
             const Progress& progress) {
    const auto la = static_cast<std::int64_t>(a.frames), lb = static_cast<std::int64_t>(b.frames);
    const std::int64_t lo = std::max<std::int64_t>(0, -(centre - window));
    const std::int64_t hi = std::min(la, lb - (centre + window));
    Score best;
    if (hi - lo < 64) return best;
    const std::size_t span = static_cast<std::size_t>(hi - lo);
    const std::size_t segment = std::min(kSegment, span);
    const std::size_t parts = std::max<std::size_t>(1, std::min(kSegments, span / segment));
    const std::size_t part = span / parts;
    const std::size_t lags = static_cast<std::size_t>(2 * window + 1);
    // y[n + l] against x[n] for l < lags never wraps round a transform this long.
    const std::size_t n = std::bit_ceil(segment + lags);
    std::vector<float> d(2 * n);
    std::vector<double> cross(2 * n, 0.0);
    std::vector<std::size_t> picks;
    for (std::size_t p = 0; p < parts; ++p) {
        const std::size_t pick = Loudest(a, static_cast<std::size_t>(lo) + p * part, part, segment);
        picks.push_back(pick);
        const auto bFirst = static_cast<std::size_t>(static_cast<std::int64_t>(pick) + centre - window);
        std::fill(d.begin(), d.end(), 0.0f);
        for (std::size_t i = 0; i < segment; ++i) d[2 * i] = static_cast<float>(a.Mono(pick + i));
        for (std::size_t i = 0; i < segment + lags - 1; ++i)
            d[2 * i + 1] = static_cast<float>(b.Mono(bFirst + i));
        ComplexTransformBlocked(d, std::numbers::pi, progress);
        CrossSpectrum(d, n);
        for (std::size_t k = 0; k < 2 * n; ++k) cross[k] += d[k];
    }
    for (std::size_t k = 0; k < 2 * n; ++k) d[k] = static_cast<float>(cross[k]);
    PhaseWeight(d, n);
    ComplexTransformBlocked(d, std::numbers::pi, progress);
    std::size_t at = 0;
    for (std::size_t l = 1; l < lags; ++l)
        if (std::fabs(d[2 * l]) > std::fabs(d[2 * at])) at = l;
    // The normalised correlation of the stretches at that lag: how well B matches A there.
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t pick : picks) {
        const auto bFirst = static_cast<std::size_t>(static_cast<std::int64_t>(pick) + centre - window) + at;
        for (std::size_t i = 0; i < segment; ++i) {
            const double x = a.Mono(pick + i), y = b.Mono(bFirst + i);
            xy += x * y, xx += x * x, yy += y * y;
        }
    }
    best.lag = centre - window + static_cast<std::int64_t>(at);
    best.correlation = xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0;
    return best;
}

}  // namespace

CoarseLags CoarseCorrelation(const StereoView& a, const StereoView& b, const Progress& progress) {
    CoarseLags out;
    const std::size_t blocksA = a.frames / kAlignDecimation, blocksB = b.frames / kAlignDecimation;
    if (blocksA < 4 || blocksB < 4) return out;
    // The transform covers both tracks end to end, so no lag wraps onto another; A's blocks are its
    // real parts, B's its imaginary parts.
    const std::size_t n = std::bit_ceil(blocksA + blocksB);
    std::vector<float> d(2 * n, 0.0f);
    Decimate(a, d.data());
    Decimate(b, d.data() + 1);
    ComplexTransformBlocked(d, std::numbers::pi, progress);
    CrossSpectrum(d, n);
    PhaseWeight(d, n);
    // The inverse transform through the direct one: conj(F(conj C)); the real part is the correlation.
    ComplexTransformBlocked(d, std::numbers::pi, progress);
    const auto ca = static_cast<std::int64_t>(blocksA), cb = static_cast<std::int64_t>(blocksB);
    auto at = [&](std::int64_t lag) {
        const std::size_t k = static_cast<std::size_t>(lag >= 0 ? lag : static_cast<std::int64_t>(n) + lag);
        return std::fabs(static_cast<double>(d[2 * k]));
    };
    // The three strongest lags at least a window apart, among the lags where the tracks overlap.
    for (int pick = 0; pick < 3; ++pick) {
        double best = -1;
        std::int64_t lag = 0;
        for (std::int64_t t = -(ca - 1); t < cb; ++t) {
            bool near = false;
            for (int q = 0; q < pick; ++q) near = near || std::llabs(t - out.lags[q]) <= 2 * kWindowBlocks;
            if (!near && at(t) > best) best = at(t), lag = t;
        }
        if (best <= 0) break;
        out.lags[out.count++] = lag;
    }
    return out;
}

Alignment AlignTracks(const StereoView& a, const StereoView& b, const Progress& progress) {
    Alignment out;
    const CoarseLags coarse = CoarseCorrelation(a, b, progress);
    Score best;
    for (int k = 0; k < coarse.count; ++k) {
        const Score s =
            Refine(a, b, coarse.lags[k] * kAlignDecimation, kWindowBlocks * kAlignDecimation, progress);
        if (std::fabs(s.correlation) > std::fabs(best.correlation)) best = s;
    }
    if (best.correlation == 0) return out;
    out.found = true;
    out.offset = best.lag;
    out.inverted = best.correlation < 0;
    out.correlation = std::fabs(best.correlation);
    return out;
}

}  // namespace zeva

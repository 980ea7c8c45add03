#include "core/compare/match.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "core/spectrum/fft.h"
#include "core/state/simd.h"

namespace zeva {

namespace {

// The sums of one pass over the overlap, channels over full scale.
struct Sums {
    double aa = 0, bb = 0;   // energies of A and B (both channels)
    double ab = 0, abx = 0;  // A·B straight, and with A's channels crossed
};

struct Overlap {
    std::int64_t first = 0, frames = 0, offset = 0;
};

// Sums over frames are kept in kLanes interleaved accumulators (frame n in lane n % kLanes), so
// that the loops need not wait on one addition after another and vectorise; the lanes are added
// at the end.
constexpr std::size_t kLanes = 8;

ZEVA_WIDE_CLONES Sums Accumulate(const StereoView& a, const StereoView& b, const Overlap& o) {
    const double fa = 1 / a.fullScale, fb = 1 / b.fullScale;
    double aa[kLanes] = {}, bb[kLanes] = {}, ab[kLanes] = {}, abx[kLanes] = {};
    const std::int32_t *pal = a.left + o.first, *par = a.right + o.first;
    const std::int32_t *pbl = b.left + o.first + o.offset, *pbr = b.right + o.first + o.offset;
    const auto frames = static_cast<std::size_t>(o.frames);
    for (std::size_t n0 = 0; n0 < frames; n0 += kLanes) {
        const std::size_t lanes = std::min(kLanes, frames - n0);
        for (std::size_t k = 0; k < lanes; ++k) {
            const std::size_t n = n0 + k;
            const double al = pal[n] * fa, ar = par[n] * fa, bl = pbl[n] * fb, br = pbr[n] * fb;
            aa[k] += al * al + ar * ar;
            bb[k] += bl * bl + br * br;
            ab[k] += al * bl + ar * br;
            abx[k] += ar * bl + al * br;
        }
    }
    Sums s;
    for (std::size_t k = 0; k < kLanes; ++k) s.aa += aa[k], s.bb += bb[k], s.ab += ab[k], s.abx += abx[k];
    return s;
}

// The residual power r and A's power e of frames [first, first + count) of the overlap, A's
// channels taken as given (crossed beforehand when the channels are swapped).
ZEVA_WIDE_CLONES void BlockPowers(const std::int32_t* al, const std::int32_t* ar, const std::int32_t* bl,
                                  const std::int32_t* br, std::size_t count, double fa, double fb, double g,
                                  double& r, double& e) {
    double rs[kLanes] = {}, es[kLanes] = {};
    for (std::size_t n0 = 0; n0 < count; n0 += kLanes) {
        const std::size_t lanes = std::min(kLanes, count - n0);
        for (std::size_t k = 0; k < lanes; ++k) {
            const std::size_t n = n0 + k;
            const double l = al[n] * fa, rr = ar[n] * fa;
            const double dl = bl[n] * fb - g * l, dr = br[n] * fb - g * rr;
            rs[k] += dl * dl + dr * dr;
            es[k] += l * l + rr * rr;
        }
    }
    r = 0, e = 0;
    for (std::size_t k = 0; k < kLanes; ++k) r += rs[k], e += es[k];
}

// The residual of each block, with A's own level beside it.
void Residual(const StereoView& a, const StereoView& b, const Overlap& o, double aEnergy, Match& m) {
    const double fa = 1 / a.fullScale, fb = 1 / b.fullScale;
    const auto block = std::max<std::int64_t>(1, static_cast<std::int64_t>(kResidualBlockSeconds * a.rate));
    const double meanA = aEnergy / static_cast<double>(o.frames);  // A's power per frame
    const std::int32_t* al = m.swapped ? a.right : a.left;
    const std::int32_t* ar = m.swapped ? a.left : a.right;
    double total = 0;
    for (std::int64_t start = o.first; start < o.first + o.frames; start += block) {
        const std::int64_t end = std::min(start + block, o.first + o.frames);
        const auto i = static_cast<std::size_t>(start), j = static_cast<std::size_t>(start + o.offset);
        double r = 0, e = 0;
        BlockPowers(al + i, ar + i, b.left + j, b.right + j, static_cast<std::size_t>(end - start), fa, fb,
                    m.gain, r, e);
        total += r;
        const double frames = static_cast<double>(end - start);
        m.blockResidualDb.push_back(PowerDb(r / frames / meanA));
        m.blockLevelDb.push_back(PowerDb(e / frames / meanA));
        if (r > 0 && m.blockResidualDb.back() > m.worstBlockDb) {
            m.worstBlockDb = m.blockResidualDb.back();
            m.worstBlock = static_cast<int>(m.blockResidualDb.size()) - 1;
        }
    }
    m.residualDb = PowerDb(total / aEnergy);
}

// The averaged spectra of the two mono sums (Hann frames, every other frame), and the part of B's
// power that the best filter of A leaves unexplained.
void Spectra(const StereoView& a, const StereoView& b, const Overlap& o, Match& m, const Progress& progress) {
    constexpr std::size_t n = kWelchPoints;
    m.binHz = a.rate / static_cast<double>(n);
    m.powerA.assign(n / 2, 0.0);
    m.powerB.assign(n / 2, 0.0);
    std::vector<double> crossRe(n / 2, 0.0), crossIm(n / 2, 0.0), window(n);
    for (std::size_t i = 0; i < n; ++i)
        window[i] =
            0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    std::vector<float> d(2 * n);
    int frames = 0;
    for (std::int64_t s = o.first; s + static_cast<std::int64_t>(n) <= o.first + o.frames;
         s += 2 * static_cast<std::int64_t>(n)) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(s) + i;
            d[2 * i] = static_cast<float>(window[i] * a.Mono(k));
            d[2 * i + 1] = static_cast<float>(window[i] * b.Mono(k + static_cast<std::size_t>(o.offset)));
        }
        ComplexTransformBlocked(d, std::numbers::pi, progress);
        for (std::size_t k = 1; k < n / 2; ++k) {
            const std::size_t q = n - k;
            const double zr = d[2 * k], zi = d[2 * k + 1], wr = d[2 * q], wi = d[2 * q + 1];
            const double xr = 0.5 * (zr + wr), xi = 0.5 * (zi - wi);
            const double yr = 0.5 * (zi + wi), yi = -0.5 * (zr - wr);
            m.powerA[k] += xr * xr + xi * xi;
            m.powerB[k] += yr * yr + yi * yi;
            crossRe[k] += xr * yr + xi * yi;
            crossIm[k] += xr * yi - xi * yr;
        }
        ++frames;
    }
    if (frames == 0) return;
    double unexplained = 0, powerB = 0;
    for (std::size_t k = 1; k < n / 2; ++k) {
        m.powerA[k] /= frames;
        m.powerB[k] /= frames;
        crossRe[k] /= frames;
        crossIm[k] /= frames;
        const double pa = m.powerA[k], pb = m.powerB[k];
        const double explained = pa > 0 ? (crossRe[k] * crossRe[k] + crossIm[k] * crossIm[k]) / pa : 0;
        unexplained += std::max(0.0, pb - explained);
        powerB += pb;
    }
    m.unexplainedDb = powerB > 0 ? PowerDb(unexplained / powerB) : -std::numeric_limits<double>::infinity();
}

// The summed power of the bins between two frequencies.
double BandPower(const std::vector<double>& p, double binHz, double lo, double hi) {
    double sum = 0;
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f >= lo && f < hi) sum += p[k];
    }
    return sum;
}

}  // namespace

Match MatchTracks(const StereoView& a, const StereoView& b, const Alignment& al, const Progress& progress) {
    Match m;
    if (!al.found) return m;
    Overlap o;
    o.offset = al.offset;
    o.first = std::max<std::int64_t>(0, -al.offset);
    const std::int64_t end =
        std::min(static_cast<std::int64_t>(a.frames), static_cast<std::int64_t>(b.frames) - al.offset);
    o.frames = end - o.first;
    if (o.frames <= 0) return m;
    const Sums s = Accumulate(a, b, o);
    if (s.aa <= 0) return m;
    // The least-squares fit of B by g A leaves bb - ab^2 / aa; crossing A's channels must halve
    // what is left (3 dB) before the channels are called swapped, so a track near mono never is.
    const double left = s.bb - s.ab * s.ab / s.aa, leftCrossed = s.bb - s.abx * s.abx / s.aa;
    m.swapped = leftCrossed < 0.5 * left;
    m.gain = (m.swapped ? s.abx : s.ab) / s.aa;
    m.gainDb = 20 * std::log10(std::fabs(m.gain) > 0 ? std::fabs(m.gain) : 1e-300);
    m.overlapFirst = o.first;
    m.overlapFrames = o.frames;
    progress.Yield();
    Residual(a, b, o, s.aa, m);
    Spectra(a, b, o, m, progress);
    // B wholly A times the gain: what the spectra's single-precision rounding leaves is nothing.
    if (std::isinf(m.residualDb)) m.unexplainedDb = m.residualDb;
    m.valid = true;
    return m;
}

ToneChange LargestToneChange(const Match& m) {
    ToneChange t;
    if (m.powerA.empty()) return t;
    const double g2 = m.gain * m.gain;
    double loudest = 0;
    for (double f = 31.25; f < 20000; f *= 2)
        loudest = std::max(loudest, BandPower(m.powerA, m.binHz, f / std::sqrt(2.0), f * std::sqrt(2.0)));
    for (double f = 31.25; f < 20000; f *= 2) {
        const double pa = BandPower(m.powerA, m.binHz, f / std::sqrt(2.0), f * std::sqrt(2.0));
        const double pb = BandPower(m.powerB, m.binHz, f / std::sqrt(2.0), f * std::sqrt(2.0));
        // A band 60 dB under A's loudest holds too little to judge a tone by.
        if (pa <= loudest * 1e-6 || pb <= 0) continue;
        const double db = 10 * std::log10(pb / (pa * g2));
        if (std::fabs(db) > std::fabs(t.largestDb)) t = {db, f};
    }
    return t;
}

double BandLimitHz(const Match& m) {
    if (m.powerA.empty()) return 0;
    const double g2 = m.gain * m.gain, top = 0.98 * m.binHz * static_cast<double>(m.powerA.size());
    const double total = BandPower(m.powerA, m.binHz, 20, top);
    const double step = std::pow(2.0, 1.0 / 12);
    // Twelfths of an octave from 5 kHz to the top: the cut starts above the highest band where B still
    // holds A's content (B 20 dB or less under A), and must span a sixth of an octave at least.
    double limit = 0;
    for (double f = 5000; f * step <= top; f *= step) {
        const double pa = BandPower(m.powerA, m.binHz, f, f * step);
        const double pb = BandPower(m.powerB, m.binHz, f, f * step);
        if (pa <= total * 1e-7) continue;  // A itself is empty here (70 dB under its whole power)
        if (pb >= 0.01 * pa * g2)
            limit = 0;
        else if (limit == 0)
            limit = f;
    }
    return limit > 0 && top >= limit * step * step ? limit : 0;
}

}  // namespace zeva

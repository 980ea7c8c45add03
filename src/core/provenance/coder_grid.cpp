#include "core/provenance/coder_grid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "core/provenance/band_evidence.h"
#include "core/spectrum/fft.h"
#include "core/state/simd.h"

namespace zeva {

namespace {

// ---- The evidence of a grid, whatever the transform ----

// A coefficient is near zero below this share of its band's root mean square in its block: about
// 2.4 % of a band's coefficients are, were they Gaussian noise; those a coder quantised to zero are
// zero but for the rounding of the decoded samples.
constexpr float kNearZero = 0.03F;
// A band is looked at when its sound stands this far over the rounding to the last bit (40 dB):
// there that rounding moves a zero coefficient by about a third of the limit above.
constexpr double kOverRounding = 100;
// Enough coefficients for a share to mean something, at every offset.
constexpr int kEnoughCoefficients = 400;
// The share near zero of Gaussian noise's coefficients (2 Phi(0.03) - 1). A look whose usual share
// is well under it holds sound that is not noise-like at all: clicks in silence, whose coefficients
// are cosines of their position and seldom near zero, while at the offsets a click lands on they all
// are; such a look says nothing of a coder.
constexpr double kNoiseShare = 0.0239;
constexpr double kLeastUsualShare = 0.8 * kNoiseShare;
// A look agrees when its share at the offset stands this many spreads (a robust standard deviation
// over the offsets) above its usual share, and by at least this much.
constexpr double kAgreeSpreads = 5;
constexpr double kAgreeExcess = 0.02;
// Looks that must agree, in at least two segments; or two, in two segments, that stand twice as far
// out.
constexpr int kAgreeingLooks = 3;
constexpr double kFarSpreads = 2 * kAgreeSpreads;
constexpr int kMaxSegments = 8;
// Vorbis's long blocks follow one another 1024 samples apart, but a run of its short blocks (256
// samples at 44.1 kHz) moves the next by a multiple of 128 samples.
constexpr int kShortStep = 128;

// One segment of one signal: the share of near-zero coefficients at each offset of the grid (from
// the track's first sample; not a number where the look did not measure it), its median over the
// offsets measured and its spread.
struct Look {
    int segment = 0;
    std::vector<double> share;
    double usual = 0, spread = 0;
};

// The look's shares from the counts at each offset (counted below zero: not measured); false when
// too few coefficients are looked at, or when they are not noise-like.
bool Shares(const std::vector<int>& zeros, const std::vector<int>& counted, int segment, Look& look) {
    std::vector<double> measured;
    look.segment = segment;
    look.share.assign(zeros.size(), std::nan(""));
    for (std::size_t o = 0; o < zeros.size(); ++o) {
        if (counted[o] < 0) continue;
        if (counted[o] < kEnoughCoefficients) return false;
        look.share[o] = static_cast<double>(zeros[o]) / counted[o];
        measured.push_back(look.share[o]);
    }
    if (measured.empty()) return false;
    look.usual = Median(measured);
    if (look.usual < kLeastUsualShare) return false;
    for (double& m : measured) m = std::fabs(m - look.usual);
    look.spread = 1.4826 * Median(measured) + 1e-4;
    return true;
}

// How far the look's share at the offset stands above its usual share, in spreads.
double Spreads(const Look& l, int offset) {
    return (l.share[static_cast<std::size_t>(offset)] - l.usual) / l.spread;
}

// Whether the look's share at the offset stands out of its usual share.
bool Agrees(const Look& l, int offset) {
    return Spreads(l, offset) >= kAgreeSpreads &&
           l.share[static_cast<std::size_t>(offset)] - l.usual >= kAgreeExcess;
}

// The evidence of the looks, each at its own offset (below zero: none): those that agree there, the
// segments they lie in, and whether enough of them agree.
GridEvidence Tally(const std::vector<Look>& looks, const std::vector<int>& offsets) {
    GridEvidence e;
    e.looked = static_cast<int>(looks.size());
    if (looks.empty()) return e;
    std::vector<double> usual;
    std::array<bool, kMaxSegments> segmentAgrees{}, segmentStandsOut{};
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const Look& l = looks[i];
        usual.push_back(l.usual);
        if (offsets[i] < 0 || !Agrees(l, offsets[i])) continue;
        ++e.agreeing;
        e.share += l.share[static_cast<std::size_t>(offsets[i])];
        segmentAgrees[static_cast<std::size_t>(l.segment)] = true;
        if (Spreads(l, offsets[i]) >= kFarSpreads)
            segmentStandsOut[static_cast<std::size_t>(l.segment)] = true;
    }
    e.usualShare = Median(usual);
    e.segments = static_cast<int>(std::count(segmentAgrees.begin(), segmentAgrees.end(), true));
    if (e.agreeing > 0) e.share /= e.agreeing;
    e.found = (e.agreeing >= kAgreeingLooks && e.segments >= 2) ||
              std::count(segmentStandsOut.begin(), segmentStandsOut.end(), true) >= 2;
    return e;
}

// The offset, of those every look measured, where the looks together stand highest above their usual
// shares, and whether enough of them agree there.
GridEvidence Combine(const std::vector<Look>& looks) {
    if (looks.empty()) return {};
    double best = -1e300;
    int offset = 0;
    for (std::size_t o = 0; o < looks.front().share.size(); ++o) {
        double sum = 0;
        for (const Look& l : looks) sum += Spreads(l, static_cast<int>(o));
        if (!std::isnan(sum) && sum > best) best = sum, offset = static_cast<int>(o);
    }
    GridEvidence e = Tally(looks, std::vector<int>(looks.size(), offset));
    e.offset = offset;
    return e;
}

// As Combine, but each look may stand out at an offset of its own, of one class modulo kShortStep
// (`residue`): the grid of a coder whose blocks move by that step. `offsets` gets each look's offset
// where it agrees (-1 elsewhere); the evidence's offset is the first look's that agrees, and `moved`
// says whether the agreeing looks' offsets differ. `farApart`: two looks that stand far out do so at
// different offsets. One look a little out at another offset may be a coder's short blocks, which
// AAC has too (eight to a block, 128 samples apart), though its grid never moves.
GridEvidence CombineMoved(const std::vector<Look>& looks, int residue, std::vector<int>& offsets,
                          bool& farApart) {
    offsets.assign(looks.size(), -1);
    for (std::size_t i = 0; i < looks.size(); ++i) {
        const std::vector<double>& share = looks[i].share;
        int best = -1;
        for (int o = residue; o < static_cast<int>(share.size()); o += kShortStep)
            if (!std::isnan(share[static_cast<std::size_t>(o)]) &&
                (best < 0 || share[static_cast<std::size_t>(o)] > share[static_cast<std::size_t>(best)]))
                best = o;
        if (best >= 0 && Agrees(looks[i], best)) offsets[i] = best;
    }
    GridEvidence e = Tally(looks, offsets);
    int first = -1, farOffset = -1;
    farApart = false;
    for (std::size_t i = 0; i < looks.size(); ++i) {
        if (offsets[i] < 0) continue;
        if (first < 0) first = e.offset = offsets[i];
        e.moved = e.moved || offsets[i] != first;
        if (Spreads(looks[i], offsets[i]) < kFarSpreads) continue;
        farApart = farApart || (farOffset >= 0 && offsets[i] != farOffset);
        farOffset = offsets[i];
    }
    return e;
}

// The starts of up to `most` segments of `length` samples that do not overlap, spread evenly over the
// track (none when fewer than two fit).
std::vector<std::size_t> SegmentStarts(std::size_t frames, int length, int most) {
    const std::size_t fit = frames / static_cast<std::size_t>(length);
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(most), fit > 1 ? fit - 1 : 0);
    std::vector<std::size_t> starts;
    if (count < 2) return starts;
    for (std::size_t s = 0; s < count; ++s) starts.push_back(frames * (s + 1) / (count + 1));
    return starts;
}

// The left channel, or half the difference of the two, as floats.
void SignalAt(std::span<const std::int32_t> left, std::span<const std::int32_t> right, int signal,
              std::size_t at, float& out) {
    out = signal == 0 ? static_cast<float>(left[at])
                      : static_cast<float>(0.5 * (static_cast<double>(left[at]) - right[at]));
}

// ---- MP3 ----

constexpr int kGranule = 576;  // samples: 32 subbands of 18 lines
constexpr int kBands = 32;
constexpr int kLines = 18;
constexpr int kTaps = 512;      // the analysis window of the subband filters
constexpr int kFirstBand = 14;  // the bands looked at: 14 .. 29 (9.6 to 20.7 kHz at 44.1 kHz)
constexpr int kLanes = 16;
constexpr int kGranules = 8;     // granules per segment and offset
constexpr int kMp3Segments = 4;  // each looked at in two signals
// Subband samples a segment needs: kGranules transforms of 36 samples, 18 apart, from any of the
// 18 starting points.
constexpr int kSubbandSamples = kLines * kGranules + kLines + kLines - 1;
constexpr int kSegmentSamples = (kBands - 1) + kBands * (kSubbandSamples - 1) + kTaps;

// Sixteen bands side by side, in the vector units wherever there are some.
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
using Counts = int __attribute__((vector_size(kLanes * sizeof(int))));

// The filter bank: a low-pass prototype of 512 taps cut at a quarter of a subband's width on each
// side (a Kaiser-windowed sinc), cosine-modulated to the 32 bands, and the transform of 36 subband
// samples to 18 lines under a sine window. The prototype is not the decoder's own window, only one
// like it: within a band, the decoded coefficients come back with an error far below the share
// counted here.
// Aligned as the wide clones load its vectors: without AVX a 64-byte vector is aligned to 16 bytes
// only, and the plain code builds the bank.
struct alignas(kLanes * sizeof(float)) Bank {
    std::array<float, kTaps> window{};  // the prototype, with the signs of the folding
    alignas(kLanes * sizeof(float)) std::array<Lanes, 64> modulation{};          // [j][band - kFirstBand]
    std::array<std::array<float, std::size_t{2} * kLines>, kLines> transform{};  // [line][n], windowed
    double roundingGain = 0;  // a coefficient's variance for white input of unit variance

    Bank() {
        const double pi = std::numbers::pi;
        std::array<double, kTaps> p{};
        double sum = 0;
        const double beta = 9.0, i0beta = std::cyl_bessel_i(0.0, beta);
        for (int n = 0; n < kTaps; ++n) {
            const double x = (n - 255.5) / 64.0;
            const double r = (2.0 * n) / (kTaps - 1) - 1.0;
            p[n] = (x == 0 ? 1.0 : std::sin(pi * x) / (pi * x)) *
                   std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1 - r * r))) / i0beta;
            sum += p[n];
        }
        for (int n = 0; n < kTaps; ++n) {
            p[n] /= sum;
            // cos((2k+1)(n-16)pi/64) changes sign every 64 taps: folded into the window.
            window[n] = static_cast<float>((n / 64) % 2 ? -p[n] : p[n]);
        }
        for (int j = 0; j < 64; ++j)
            for (int b = 0; b < kLanes; ++b)
                modulation[static_cast<std::size_t>(j)][b] =
                    static_cast<float>(std::cos((2 * (b + kFirstBand) + 1) * (j - 16) * pi / 64));
        for (int k = 0; k < kLines; ++k)
            for (int n = 0; n < 2 * kLines; ++n)
                transform[k][n] = static_cast<float>(std::sin(pi / 36 * (n + 0.5)) *
                                                     std::cos(pi / 72 * (2 * n + 1 + 18) * (2 * k + 1)));
        // The response of one line of a middle band to each input sample, and its energy.
        const int band = 21;
        std::array<double, kTaps> h{};
        for (int i = 0; i < kTaps; ++i) h[i] = p[i] * std::cos((2 * band + 1) * (i - 16) * pi / 64);
        double energy = 0;
        for (int k = 0; k < kLines; ++k) {
            std::vector<double> r(static_cast<std::size_t>(kBands * 2 * kLines + kTaps), 0.0);
            for (int n = 0; n < 2 * kLines; ++n)
                for (int i = 0; i < kTaps; ++i)
                    r[static_cast<std::size_t>(kBands * n + kTaps - 1 - i)] += transform[k][n] * h[i];
            for (double v : r) energy += v * v;
        }
        roundingGain = energy / kLines;
    }
};

const Bank& TheBank() {
    static const Bank bank;
    return bank;
}

// The subband samples of bands kFirstBand .. +15 of a segment from sample `phase` on,
// kSubbandSamples of them, one every 32 samples. `reversed` holds the segment's samples last first,
// so that each window of 512 samples is read forwards.
ZEVA_WIDE_CLONES
void Subbands(const float* reversed, int phase, const Bank& bank, Lanes* out) {
    for (int t = 0; t < kSubbandSamples; ++t) {
        const float* frame = reversed + (kSegmentSamples - kTaps - phase - kBands * t);
        std::array<float, 64> folded{};
        for (int m = 0; m < kTaps / 64; ++m)
            for (int j = 0; j < 64; ++j) folded[j] += frame[64 * m + j] * bank.window[64 * m + j];
        Lanes o = {};
        for (int j = 0; j < 64; ++j) o += folded[j] * bank.modulation[j];
        out[t] = o;
    }
}

// For each of the 18 starting points g: over kGranules granules, the coefficients near zero and the
// coefficients looked at (those of bands above the gate). `even` and `odd` hold the subband samples
// with the odd samples of odd bands negated, counted from an even start and from an odd one.
ZEVA_WIDE_CLONES
void CountNearZero(const Lanes* even, const Lanes* odd, const Bank& bank, float gate, int zeros[kLines],
                   int counted[kLines]) {
    for (int g = 0; g < kLines; ++g) {
        const Lanes* s = g % 2 ? odd : even;
        Counts z = {}, c = {};
        for (int i = 0; i < kGranules; ++i) {
            const Lanes* at = s + static_cast<std::ptrdiff_t>(g + kLines * i);
            Lanes lines[kLines];
            Lanes power = {};
            for (int k = 0; k < kLines; ++k) {
                Lanes acc = {};
                for (int n = 0; n < 2 * kLines; ++n) acc += bank.transform[k][n] * at[n];
                lines[k] = acc * acc;
                power += lines[k];
            }
            const Lanes mean = power * (1.0F / kLines);
            const Counts on = mean >= gate;  // -1 in the lanes looked at
            const Lanes limit = mean * (kNearZero * kNearZero);
            for (int k = 0; k < kLines; ++k) z += (lines[k] < limit) & on;
            c += on;
        }
        int zs = 0, cs = 0;
        for (int b = 0; b < kLanes; ++b) zs -= z[b], cs -= c[b];
        zeros[g] = zs;
        counted[g] = cs * kLines;
    }
}

// Whether the bands repeat themselves, but for a trace, after some multiple of 32 samples: a sound
// with such a period (a click every 1024 samples, a buzz at exactly 76.5625 Hz at 44.1 kHz) meets
// the grid at the same few places over and over, so its coefficients, zeros included, follow the
// grid as a coder's would. A coder's zeros differ from granule to granule, as the music it
// quantised does; a sound whose period is no such multiple meets the grid everywhere in turn.
bool RepeatsItself(const Lanes* sub) {
    constexpr int kSpan = kSubbandSamples / 2;
    double energy = 0;
    for (int t = 0; t < kSpan; ++t)
        for (int b = 0; b < kLanes; ++b) energy += static_cast<double>(sub[t][b]) * sub[t][b];
    for (int lag = 1; lag + kSpan <= kSubbandSamples; ++lag) {
        double change = 0;
        for (int t = 0; t < kSpan; ++t) {
            const Lanes d = sub[t + lag] - sub[t];
            for (int b = 0; b < kLanes; ++b) change += static_cast<double>(d[b]) * d[b];
        }
        if (change < 0.01 * energy) return true;
    }
    return false;
}

// x: the segment's samples, last first.
bool Mp3Look(const std::vector<float>& x, std::size_t start, int segment, double gate, const Bank& bank,
             Look& look) {
    static_assert(kGranule == kBands * kLines);
    // The wide clones store these aligned to their own size, whatever alignment the plain build
    // gives a 64-byte vector.
    alignas(kLanes * sizeof(float)) Lanes even[kSubbandSamples], odd[kSubbandSamples];
    Lanes flip;  // -1 in the odd bands
    for (int b = 0; b < kLanes; ++b) flip[b] = (b + kFirstBand) % 2 ? -1.0F : 1.0F;
    std::vector<int> zeros(kGranule), counted(kGranule);
    for (int phase = 0; phase < kBands; ++phase) {
        Subbands(x.data(), phase, bank, even);
        if (phase == 0 && RepeatsItself(even)) return false;
        for (int t = 0; t < kSubbandSamples; ++t) {
            const Lanes v = even[t];
            odd[t] = t % 2 ? v : v * flip;
            even[t] = t % 2 ? v * flip : v;
        }
        int z[kLines], c[kLines];
        CountNearZero(even, odd, bank, static_cast<float>(gate), z, c);
        for (int g = 0; g < kLines; ++g) {
            const auto o =
                static_cast<std::size_t>((start + static_cast<std::size_t>(phase + kBands * g)) % kGranule);
            zeros[o] = z[g];
            counted[o] = c[g];
        }
    }
    return Shares(zeros, counted, segment, look);
}

// ---- A transform of 2048 samples to 1024 lines: AAC's, and Vorbis's long blocks ----

constexpr int kBlock = 1024;         // lines per block, and the grid's period
constexpr int kWindow = 2 * kBlock;  // samples per transform
constexpr int kLookBlocks = 2;       // blocks per offset in a look that measures every offset
constexpr int kLaterBlocks = 4;      // in the looks that measure a few
constexpr int kLongSegments = 8;     // one signal
constexpr int kLongSegmentSamples = (kBlock - 1) + kBlock * (kLaterBlocks - 1) + kWindow;
constexpr int kCellLines = 16;   // lines that make one band of a block
constexpr int kFirstLine = 464;  // 9.99 kHz at 44.1 kHz
constexpr int kCells = 31;       // to line 960, 20.7 kHz
static_assert(kFirstLine + kCells * kCellLines <= kBlock);
// The first look with enough sound measures every offset, and so does the second when the first
// stood out at none (its sound may have been one the coder left few zeros in); the others measure
// only the best few offsets of those and every kReferenceStep-th offset, which give their usual share
// and spread.
constexpr int kCandidates = 4;
constexpr std::size_t kFullLooks = 2;
constexpr int kReferenceStep = 16;
// A window fits the coder's transform clearly better when it leaves a quarter more lines near zero
// than the other: the other leaks each line into its neighbours, where the coder left zeros.
constexpr double kClearlyMore = 1.25;

// The windows: AAC's long blocks (Kaiser-Bessel-derived, alpha 4) and Vorbis's (the sine of a sine
// squared); and the rotations of the transform through a complex FFT of kBlock / 2 points.
struct LongBank {
    std::vector<float> kbd, vorbis;
    std::vector<float> preRe, preIm, postRe, postIm;

    LongBank()
        : kbd(kWindow),
          vorbis(kWindow),
          preRe(kBlock / 2),
          preIm(kBlock / 2),
          postRe(kBlock / 2),
          postIm(kBlock / 2) {
        const double pi = std::numbers::pi;
        const double alpha = 4;
        std::vector<double> kernel(kBlock + 1);
        double total = 0;
        for (int j = 0; j <= kBlock; ++j) {
            const double r = 2.0 * j / kBlock - 1.0;
            kernel[static_cast<std::size_t>(j)] =
                std::cyl_bessel_i(0.0, pi * alpha * std::sqrt(std::max(0.0, 1 - r * r)));
            total += kernel[static_cast<std::size_t>(j)];
        }
        double running = 0;
        for (int n = 0; n < kBlock; ++n) {
            running += kernel[static_cast<std::size_t>(n)];
            const auto w = static_cast<float>(std::sqrt(running / total));
            kbd[static_cast<std::size_t>(n)] = kbd[static_cast<std::size_t>(kWindow - 1 - n)] = w;
        }
        for (int n = 0; n < kWindow; ++n) {
            const double s = std::sin(pi * (n + 0.5) / kWindow);
            vorbis[static_cast<std::size_t>(n)] = static_cast<float>(std::sin(pi / 2 * s * s));
        }
        for (int m = 0; m < kBlock / 2; ++m) {
            const auto i = static_cast<std::size_t>(m);
            preRe[i] = static_cast<float>(std::cos(pi * (m + 0.25) / kBlock));
            preIm[i] = static_cast<float>(-std::sin(pi * (m + 0.25) / kBlock));
            postRe[i] = static_cast<float>(std::cos(pi * m / kBlock));
            postIm[i] = static_cast<float>(-std::sin(pi * m / kBlock));
        }
    }
};

const LongBank& TheLongBank() {
    static const LongBank bank;
    return bank;
}

struct LongWork {
    std::vector<float> folded = std::vector<float>(kBlock);
    std::vector<float> pairs = std::vector<float>(kBlock);  // kBlock / 2 complex values
    std::vector<float> lines = std::vector<float>(kBlock);
};

// The kBlock lines of the transform of the kWindow samples at x under `win`: folded into a transform
// of type IV of kBlock values, which a complex FFT of half that size computes between two rotations.
// The engine's FFT turns the other way (e^{+i}): it is given the conjugate and its result conjugated.
void LongLines(const float* x, const float* win, const LongBank& b, LongWork& w) {
    constexpr std::ptrdiff_t q = kBlock / 2;
    float* u = w.folded.data();
    for (std::ptrdiff_t n = 0; n < q; ++n) {
        u[n] = -x[3 * q - 1 - n] * win[3 * q - 1 - n] - x[3 * q + n] * win[3 * q + n];
        u[q + n] = x[n] * win[n] - x[2 * q - 1 - n] * win[2 * q - 1 - n];
    }
    float* v = w.pairs.data();
    for (std::ptrdiff_t m = 0; m < q; ++m) {
        const float re = u[2 * m], im = u[kBlock - 1 - 2 * m];
        const auto i = static_cast<std::size_t>(m);
        v[2 * m] = re * b.preRe[i] - im * b.preIm[i];
        v[2 * m + 1] = -(re * b.preIm[i] + im * b.preRe[i]);
    }
    ComplexTransformBlocked(std::span<float>(w.pairs), std::numbers::pi, Progress{});
    float* lines = w.lines.data();
    for (std::ptrdiff_t m = 0; m < q; ++m) {
        const float re = v[2 * m], im = -v[2 * m + 1];
        const auto i = static_cast<std::size_t>(m);
        lines[2 * m] = re * b.postRe[i] - im * b.postIm[i];
        lines[kBlock - 1 - 2 * m] = -(re * b.postIm[i] + im * b.postRe[i]);
    }
}

// The near-zero lines and the lines looked at, over `blocks` blocks, with the first at `offset`
// samples into the segment x.
void CountLong(const std::vector<float>& x, int offset, int blocks, const float* win, double gate,
               const LongBank& bank, LongWork& work, int& zeros, int& counted) {
    const auto limit = static_cast<double>(kNearZero) * kNearZero;
    zeros = counted = 0;
    for (int block = 0; block < blocks; ++block) {
        LongLines(x.data() + offset + std::ptrdiff_t{kBlock} * block, win, bank, work);
        const float* lines = work.lines.data() + kFirstLine;
        for (int cell = 0; cell < kCells; ++cell, lines += kCellLines) {
            double power = 0;
            for (int k = 0; k < kCellLines; ++k) power += static_cast<double>(lines[k]) * lines[k];
            const double mean = power / kCellLines;
            if (mean < gate) continue;
            counted += kCellLines;
            for (int k = 0; k < kCellLines; ++k)
                zeros += static_cast<double>(lines[k]) * lines[k] < limit * mean;
        }
    }
}

// The same for a segment's samples, after a multiple of 32 samples up to half the segment, in their
// second differences (which leave the treble and drop the bass, whose slow change would pass for
// a repetition at short lags).
bool RepeatsItself(const std::vector<float>& x) {
    std::vector<double> d(x.size() - 2);
    for (std::size_t t = 0; t < d.size(); ++t) d[t] = static_cast<double>(x[t + 2]) - 2.0 * x[t + 1] + x[t];
    const std::size_t span = d.size() / 2;
    double energy = 0;
    for (std::size_t t = 0; t < span; ++t) energy += d[t] * d[t];
    for (std::size_t lag = 32; lag + span <= d.size(); lag += 32) {
        double change = 0;
        for (std::size_t t = 0; t < span; ++t) change += (d[t + lag] - d[t]) * (d[t + lag] - d[t]);
        if (change < 0.01 * energy) return true;
    }
    return false;
}

}  // namespace

GridEvidence FindMp3Grid(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                         double step) {
    const std::size_t frames = right.empty() ? left.size() : std::min(left.size(), right.size());
    const std::vector<std::size_t> starts = SegmentStarts(frames, kSegmentSamples, kMp3Segments);
    const Bank& bank = TheBank();
    const double gate = kOverRounding * kOverRounding * step * step / 12.0 * bank.roundingGain;
    std::vector<Look> looks;
    std::vector<float> x(kSegmentSamples);
    for (std::size_t s = 0; s < starts.size(); ++s)
        for (int signal = 0; signal < (right.empty() ? 1 : 2); ++signal) {
            for (int i = 0; i < kSegmentSamples; ++i)
                SignalAt(left, right, signal, starts[s] + static_cast<std::size_t>(i),
                         x[static_cast<std::size_t>(kSegmentSamples - 1 - i)]);
            Look look;
            if (Mp3Look(x, starts[s], static_cast<int>(s), gate, bank, look))
                looks.push_back(std::move(look));
        }
    return Combine(looks);
}

GridEvidence FindAacGrid(std::span<const std::int32_t> left, std::span<const std::int32_t> right,
                         double step) {
    const std::size_t frames = right.empty() ? left.size() : std::min(left.size(), right.size());
    const std::vector<std::size_t> starts = SegmentStarts(frames, kLongSegmentSamples, kLongSegments);
    const LongBank& bank = TheLongBank();
    // White rounding noise of variance step^2 / 12 gives each line sum(w^2 cos^2) of it: half the
    // window's energy, which is kBlock.
    const double gate = kOverRounding * kOverRounding * step * step / 12.0 * (kBlock / 2.0);
    // Segment s's samples of signal g at s * signals + g.
    const int signals = right.empty() ? 1 : 2;
    std::vector<std::vector<float>> segments(starts.size() * static_cast<std::size_t>(signals),
                                             std::vector<float>(kLongSegmentSamples));
    for (std::size_t s = 0; s < starts.size(); ++s)
        for (int g = 0; g < signals; ++g)
            for (int i = 0; i < kLongSegmentSamples; ++i)
                SignalAt(left, right, g, starts[s] + static_cast<std::size_t>(i),
                         segments[s * static_cast<std::size_t>(signals) + static_cast<std::size_t>(g)]
                                 [static_cast<std::size_t>(i)]);
    LongWork work;
    std::vector<Look> looks;
    std::vector<std::size_t> lookSamples;      // each look's entry in segments
    std::vector<bool> measure(kBlock, false);  // by offset from the track's first sample
    std::size_t fullLooks = 0;
    bool outlier = false;
    int residue = 0;
    for (std::size_t entry = 0; entry < segments.size(); ++entry) {
        const std::size_t s = entry / static_cast<std::size_t>(signals);
        const std::vector<float>& x = segments[entry];
        if (RepeatsItself(x)) continue;
        int z = 0, c = 0;
        CountLong(x, 0, kLookBlocks, bank.kbd.data(), gate, bank, work, z, c);
        if (c < kEnoughCoefficients / 2) continue;  // too little sound in the bands: not looked at
        std::vector<int> zeros(kBlock, 0), counted(kBlock, -1);
        // Every offset is measured until a look stands out at one (or kFullLooks have not).
        const bool full = looks.size() == fullLooks && fullLooks < kFullLooks && !outlier;
        for (int offset = 0; offset < kBlock; ++offset) {
            const auto o = (starts[s] + static_cast<std::size_t>(offset)) % kBlock;
            if (!full && !measure[o]) continue;
            CountLong(x, offset, full ? kLookBlocks : kLaterBlocks, bank.kbd.data(), gate, bank, work,
                      zeros[o], counted[o]);
        }
        Look look;
        if (!Shares(zeros, counted, static_cast<int>(s), look)) continue;
        if (full) {
            // The offsets the later looks measure: the best few of each full look, and the references.
            ++fullLooks;
            std::vector<int> order(kBlock);
            for (int o = 0; o < kBlock; ++o) order[static_cast<std::size_t>(o)] = o;
            std::partial_sort(order.begin(), order.begin() + kCandidates, order.end(), [&](int a, int b) {
                return look.share[static_cast<std::size_t>(a)] > look.share[static_cast<std::size_t>(b)];
            });
            for (int i = 0; i < kCandidates; ++i)
                measure[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])] = true;
            for (int o = 0; o < kBlock; o += kReferenceStep) measure[static_cast<std::size_t>(o)] = true;
            outlier = Agrees(look, order.front());
            if (outlier) {
                // Where Vorbis's long blocks may lie in the other looks, after its short blocks.
                residue = order.front() % kShortStep;
                for (int o = residue; o < kBlock; o += kShortStep)
                    measure[static_cast<std::size_t>(o)] = true;
            }
        }
        looks.push_back(std::move(look));
        lookSamples.push_back(entry);
    }
    // The shares of near-zero lines the two windows leave, over the looks, each at its offset (from
    // the track's first sample; below zero: not counted).
    auto windowShares = [&](const std::vector<int>& offsets, double& kbd, double& vorbis) {
        kbd = vorbis = 0;
        for (std::size_t i = 0; i < looks.size(); ++i) {
            if (offsets[i] < 0) continue;
            const auto s = static_cast<std::size_t>(looks[i].segment);
            const int offset = static_cast<int>(
                (static_cast<std::size_t>(offsets[i]) + kBlock - starts[s] % kBlock) % kBlock);
            int z = 0, c = 0;
            const std::vector<float>& x = segments[lookSamples[i]];
            CountLong(x, offset, kLookBlocks, bank.kbd.data(), gate, bank, work, z, c);
            kbd += c > 0 ? static_cast<double>(z) / c : 0;
            CountLong(x, offset, kLookBlocks, bank.vorbis.data(), gate, bank, work, z, c);
            vorbis += c > 0 ? static_cast<double>(z) / c : 0;
        }
    };
    GridEvidence e = Combine(looks);
    if (outlier) {
        // An AAC stream's blocks never move, Vorbis's do, by multiples of 128 samples. A grid that more
        // looks agree on when each may have it at an offset of its own in that class is Vorbis's when
        // two looks standing far out have it at different offsets, or when Vorbis's window leaves more
        // lines near zero there than AAC's.
        std::vector<int> own;
        bool farApart = false;
        const GridEvidence moved = CombineMoved(looks, residue, own, farApart);
        if (moved.found && moved.moved && moved.agreeing > e.agreeing) {
            double kbd = 0, vorbis = 0;
            if (!farApart) windowShares(own, kbd, vorbis);
            if (farApart || vorbis > kbd) {
                e = moved;
                e.vorbisWindow = true;
                return e;
            }
        }
    }
    if (!e.found) return e;
    // Vorbis's long blocks lie on a grid of AAC's period: the window that leaves more lines near zero
    // at the offset found, in the looks that agree on it, is the coder's.
    std::vector<int> agreeing(looks.size(), -1);
    for (std::size_t i = 0; i < looks.size(); ++i)
        if (Agrees(looks[i], e.offset)) agreeing[i] = e.offset;
    double kbd = 0, vorbis = 0;
    windowShares(agreeing, kbd, vorbis);
    // Where both leave about as many (the zeros of bands emptied whole, which any window sees), the
    // grid does not say whose it is.
    e.vorbisWindow = vorbis > kClearlyMore * kbd;
    e.windowUnclear = !e.vorbisWindow && kbd <= kClearlyMore * vorbis;
    return e;
}

}  // namespace zeva

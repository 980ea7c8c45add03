#include "core/stats/measures.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "core/state/number_format.h"
#include "extracted_track.h"
#include "memory_limit.h"

namespace zeva {
namespace {

using Samples = std::vector<std::int32_t>;

// A sine of the given amplitude (in steps of the sample size) and length.
Samples Sine(double hz, double amplitude, double seconds, int rate = 44100, double phase = 0) {
    Samples x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int32_t>(std::lround(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase)));
    return x;
}

double Db(double v) {
    return 20 * std::log10(v);
}

// libebur128's true peak of one 16-bit channel, in dBTP.
double LibraryTruePeak(const Samples& x, int rate) {
    ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<short> v;
    for (std::int32_t s : x) v.push_back(static_cast<short>(s));
    ebur128_add_frames_short(st, v.data(), v.size());
    double tp = 0;
    ebur128_true_peak(st, 0, &tp);
    ebur128_destroy(&st);
    return Db(tp);
}

// An in-place radix-2 transform (inverse: positive exponent, unscaled).
void Transform(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<std::complex<double>> w(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k)
        w[k] = std::polar(
            1.0, (inverse ? 2 : -2) * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
    for (std::size_t len = 2; len <= n; len <<= 1)
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w[k * (n / len)];
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
}

// The ideal reconstruction of a short track between silences, 32 points per sample: the spectrum of
// the zero-padded track, itself padded with zeros above half the rate. Its peak, and the runs of its
// sixteenths (every other point) above 16-bit full scale.
struct Ideal {
    double peak = 0;
    int overs = 0;
};
Ideal IdealReconstruction(const Samples& x) {
    constexpr std::size_t kFactor = 32;
    std::size_t n = 1;
    while (n < 4 * x.size()) n <<= 1;
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < x.size(); ++i) a[n / 4 + i] = static_cast<double>(x[i]);
    Transform(a, false);
    std::vector<std::complex<double>> up(n * kFactor);
    for (std::size_t k = 0; k < n / 2; ++k) up[k] = a[k];
    for (std::size_t k = n / 2 + 1; k < n; ++k) up[n * kFactor - n + k] = a[k];
    up[n / 2] = a[n / 2] / 2.0;
    up[n * kFactor - n / 2] = a[n / 2] / 2.0;
    Transform(up, true);
    Ideal r;
    bool in = false;
    for (std::size_t i = 0; i < up.size(); ++i) {
        const double v = std::abs(up[i].real()) / static_cast<double>(n);
        r.peak = std::max(r.peak, v);
        if (i % 2) continue;
        r.overs += v > 32768 && !in;
        in = v > 32768;
    }
    return r;
}

Samples ClippedMaster(std::size_t n, double gain) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, 3000);
    Samples x(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto t = static_cast<double>(i);
        const double v = 9000 * std::sin(0.031 * t) + 7000 * std::sin(0.43 * t) + 5000 * std::sin(1.7 * t) +
                         4000 * std::sin(2.9 * t) + noise(rng);
        x[i] = static_cast<std::int32_t>(std::clamp(gain * v, -32767.0, 32767.0));
    }
    return x;
}

TEST(Measures, TheEbuStereoSineReadsMinus23) {
    // EBU Tech 3341, case 1: a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS.
    const Samples x = Sine(1000, 32768 * std::pow(10.0, -23 / 20.0), 30);
    const StandardMeasures m = MeasureTrack(Extracted(x, x));
    ASSERT_TRUE(m.valid);
    EXPECT_NEAR(m.integrated, -23.0, 0.1);
    EXPECT_NEAR(m.samplePeak, -23.0, 0.05);
    EXPECT_NEAR(m.dr, 0.0, 0.005);
    EXPECT_EQ(m.overs[0].runs, 0);
}

TEST(Measures, TheSameFiguresOnOneCoreOrTwo) {
    // Different channels, with clipped runs and overs on the right only: each channel's figures
    // stay its own when the right one is measured beside the left.
    const Samples left = Sine(440, 12000, 7);
    const Samples right = ClippedMaster(7 * 44100, 3);
    const AnalysisState s = Extracted(left, right);
    const StandardMeasures one = MeasureTrack(s, 1), two = MeasureTrack(s, 2);
    ASSERT_TRUE(one.valid && two.valid);
    EXPECT_EQ(one.integrated, two.integrated);
    EXPECT_EQ(one.range, two.range);
    EXPECT_EQ(one.samplePeak, two.samplePeak);
    EXPECT_EQ(one.truePeak, two.truePeak);
    EXPECT_EQ(one.reconstructionPeak, two.reconstructionPeak);
    EXPECT_EQ(one.drChannel, two.drChannel);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(one.clips[c].runs, two.clips[c].runs);
        EXPECT_EQ(one.clips[c].firstAt, two.clips[c].firstAt);
        EXPECT_EQ(one.overs[c].runs, two.overs[c].runs);
        EXPECT_EQ(one.overs[c].firstAt, two.overs[c].firstAt);
    }
    EXPECT_EQ(one.clips[0].runs, 0);
    EXPECT_GT(two.clips[1].runs, 0);
    EXPECT_GT(two.overs[1].runs, 0);

    // Without the reconstruction every other figure stays; the reconstruction's are left at 0.
    const StandardMeasures lean = MeasureTrack(s, 2, MeasureSet::WithoutReconstruction);
    ASSERT_TRUE(lean.valid);
    EXPECT_EQ(lean.integrated, two.integrated);
    EXPECT_EQ(lean.truePeak, two.truePeak);
    EXPECT_EQ(lean.drChannel, two.drChannel);
    EXPECT_EQ(lean.clips[1].runs, two.clips[1].runs);
    EXPECT_EQ(lean.overs[1].runs, 0);
}

TEST(Measures, TruePeakIsTheLibrarysFilterOverTheWholeTrack) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 4000);
    std::vector<Samples> tracks = {Sine(997, 32767, 2), Sine(11025, 32000, 2), Sine(19000, 30000, 1)};
    Samples music(88200);
    for (std::size_t i = 0; i < music.size(); ++i) {
        const auto t = static_cast<double>(i);
        music[i] = static_cast<std::int32_t>(std::clamp(
            noise(rng) + 20000 * std::sin(0.05 * t) + 9000 * std::sin(1.9 * t), -32768.0, 32767.0));
    }
    tracks.push_back(music);
    // Ending on a loud pair: the values after the last sample are where the peak is.
    Samples pair = music;
    for (auto& v : pair) v /= 8;
    pair.push_back(32767);
    pair.push_back(32767);
    tracks.push_back(pair);
    for (const Samples& x : tracks) {
        // The library leaves out the last few inter-sample values; followed by silence it has them all.
        Samples flushed = x;
        flushed.resize(x.size() + 64, 0);
        const double mine = Db(TruePeak(x.data(), x.size(), 32768, 44100));
        EXPECT_NEAR(mine, LibraryTruePeak(flushed, 44100), 0.001);
    }
    const double end = Db(TruePeak(pair.data(), pair.size(), 32768, 44100));
    EXPECT_GT(end, LibraryTruePeak(pair, 44100) + 1.5);
    // A full-scale 997 Hz sine peaks at 0 dBTP between its samples.
    EXPECT_NEAR(Db(TruePeak(tracks[0].data(), tracks[0].size(), 32768, 44100)), 0.0, 0.1);
}

TEST(Measures, TheReconstructionPeakIsTheIdealOne) {
    const double fs = 32767;
    Samples loudPair = ClippedMaster(3000, 0.3);
    loudPair.push_back(32767);
    loudPair.push_back(32767);
    // (A square whose half period is an odd number of samples holds a line at exactly half the
    // rate, which has no one reconstruction; this one has none.)
    Samples square(3000), square1k(3000);
    for (std::size_t i = 0; i < square.size(); ++i) {
        square[i] = (i / 50) % 2 ? -32767 : 32767;
        square1k[i] =
            std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 44100 + 0.1) < 0 ? -32767 : 32767;
    }
    const struct {
        const char* name;
        Samples x;
    } cases[] = {
        {"a quarter-rate sine at 45 degrees",
         Sine(11025, fs * std::numbers::sqrt2, 0.06, 44100, std::numbers::pi / 4)},
        {"a full-scale square", square},
        {"a full-scale 1 kHz square", square1k},
        {"a dense clipped master", ClippedMaster(3000, 3)},
        {"a track ending on a loud pair", loudPair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Reconstruction r = ReconstructChannel(c.x.data(), c.x.size(), 32768);
        const Ideal ideal = IdealReconstruction(c.x);
        EXPECT_NEAR(Db(r.peak), Db(ideal.peak / 32768), 0.1);
        EXPECT_NEAR(r.overs.runs, ideal.overs, 2 + ideal.overs / 50);
    }
    // The quarter-rate sine's samples sit at 32767, a hair under full scale: every crest between two
    // of them is over full scale for the fifteen sixteenths between them.
    const Samples& sine = cases[0].x;
    const Reconstruction r = ReconstructChannel(sine.data(), sine.size(), 32768);
    EXPECT_DOUBLE_EQ(r.overs.longest, 15 / 16.0);
    ASSERT_FALSE(r.overs.firstAt.empty());
    EXPECT_DOUBLE_EQ(r.overs.firstAt[0], 1 / 16.0);
    // Well under full scale there is nothing over it, and the peak is still found.
    Samples quiet = cases[2].x;
    for (auto& v : quiet) v /= 4;
    const Reconstruction q = ReconstructChannel(quiet.data(), quiet.size(), 32768);
    EXPECT_EQ(q.overs.runs, 0);
    EXPECT_NEAR(Db(q.peak), Db(IdealReconstruction(quiet).peak / 32768), 0.1);
}

TEST(Measures, DrIsTheFormulaWithTheLoudestFifthOverItsOwnCount) {
    // A sine's DR is 0 at every length: whole blocks, and a last partial block measured on its own.
    const Samples sine = Sine(1000, 20000, 61.5);
    for (std::size_t n = 3 * 44100; n <= sine.size(); n += 44100 / 2)
        EXPECT_NEAR(DrChannel(sine.data(), n, 32768, 44100), 0.0, 0.005) << n << " samples";
    // Blocks of sines at known amplitudes, some with a click: DR = 20 log10(second peak / RMS of the
    // loudest max(1, floor(B / 5)) blocks), the RMS times sqrt 2 being the sine's amplitude.
    const struct {
        std::vector<double> amplitudes, clicks;  // per 3-second block, of full scale (0: no click)
        double dr;
    } cases[] = {
        {{0.5}, {0}, 0.0},                                    // one block: its own peak
        {{0.5, 0.25}, {0, 0}, Db(0.25 / 0.5)},                // two: the second peak is the quieter
        {{0.1, 0.2, 0.4}, {0.9, 0.9, 0}, Db(0.9 / 0.4)},      // three, two sharing the top peak
        {{0.1, 0.2, 0.4}, {0.9, 0, 0}, Db(0.4 / 0.4)},        // a single top peak is passed over
        {{0.2, 0.2, 0.2, 0.2, 0.4, 0.3, 0.2, 0.2, 0.2, 0.2},  // ten blocks: the loudest two
         {0.8, 0, 0, 0, 0, 0, 0, 0, 0, 0.8},
         Db(0.8 / std::sqrt((0.4 * 0.4 + 0.3 * 0.3) / 2))},
    };
    for (const auto& c : cases) {
        Samples x;
        for (std::size_t b = 0; b < c.amplitudes.size(); ++b) {
            Samples block = Sine(441, 32768 * c.amplitudes[b], 3);
            if (c.clicks[b] > 0) block[1000] = static_cast<std::int32_t>(32768 * c.clicks[b]);
            x.insert(x.end(), block.begin(), block.end());
        }
        EXPECT_NEAR(DrChannel(x.data(), x.size(), 32768, 44100), c.dr, 0.01)
            << c.amplitudes.size() << " blocks";
    }
    // The block values are exact: a 24-bit sine at -50 dBFS still reads 0.
    const Samples faint = Sine(1000, 8388608 * std::pow(10.0, -50 / 20.0), 10);
    EXPECT_NEAR(DrChannel(faint.data(), faint.size(), 8388608, 44100), 0.0, 0.005);
    // Blocks are three seconds at any rate.
    const Samples hires = Sine(1000, 20000, 4, 96000);
    EXPECT_NEAR(DrChannel(hires.data(), hires.size(), 32768, 96000), 0.0, 0.005);
}

TEST(Measures, NoDrForSilenceOrATrackShorterThanABlock) {
    const Samples silence(5 * 44100, 0), shortTrack = Sine(1000, 20000, 2.9), tone = Sine(1000, 20000, 6);
    EXPECT_TRUE(std::isnan(DrChannel(silence.data(), silence.size(), 32768, 44100)));
    EXPECT_TRUE(std::isnan(DrChannel(shortTrack.data(), shortTrack.size(), 32768, 44100)));
    const StandardMeasures none = MeasureTrack(Extracted(shortTrack, shortTrack));
    ASSERT_TRUE(none.valid);
    EXPECT_TRUE(std::isnan(none.dr));
    EXPECT_NE(MeasuresText(none, Separators{}).find("DR: n.d.\r\n"), std::string::npos);
    // A silent channel has none; the track's DR is the other channel's.
    const StandardMeasures half = MeasureTrack(Extracted(tone, Samples(tone.size(), 0)));
    EXPECT_TRUE(std::isnan(half.drChannel[1]));
    EXPECT_NEAR(half.dr, 0.0, 0.005);
    EXPECT_EQ(half.drRounded, 0);
    // The album's DR is the mean of the tracks that have one.
    const AlbumMeasures album = MeasureAlbum({none, half});
    EXPECT_DOUBLE_EQ(album.dr, half.dr);
    EXPECT_TRUE(std::isnan(MeasureAlbum({none}).dr));
}

TEST(Measures, ClippedRunsAndTheAlbum) {
    Samples c(1000, 100);
    for (int i = 200; i < 205; ++i) c[static_cast<std::size_t>(i)] = 32767;
    for (int i = 600; i < 602; ++i) c[static_cast<std::size_t>(i)] = -32768;  // two samples: not a run
    for (int i = 800; i < 803; ++i) c[static_cast<std::size_t>(i)] = -32768;
    const ClipRuns r = FindClipRuns(c.data(), c.size(), 32768);
    EXPECT_EQ(r.runs, 2);
    EXPECT_EQ(r.longest, 5);
    EXPECT_EQ(r.firstAt, (std::vector<std::int32_t>{200, 800}));

    const StandardMeasures one = MeasureTrack(Extracted(Sine(1000, 10000, 6), {}));
    const StandardMeasures two = MeasureTrack(Extracted(Sine(1000, 20000, 6), {}));
    const AlbumMeasures album = MeasureAlbum({one, two});
    EXPECT_GT(album.integrated, one.integrated);
    EXPECT_LT(album.integrated, two.integrated);
    EXPECT_NEAR(album.dr, (one.dr + two.dr) / 2, 1e-12);
}

// Short of memory, the measures say they could not be taken: no crash, no figure of a half-fed meter.
TEST(Measures, ShortOfMemoryTheyAreNotTaken) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's own allocator hangs when an address-space limit makes it fail: the plain
    // and debug runs hold this case.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    const std::vector<std::int32_t> x = Sine(1000, 10000, 30);
    const AnalysisState s = Extracted(x, x);
    for (const std::uint64_t extra : {0ull, 64ull << 10, 512ull << 10, 2ull << 20}) {
        SCOPED_TRACE(extra);
        const int status = test::WithLittleMemory(extra, [&] {
            const StandardMeasures m = MeasureTrack(s);
            if (m.valid) return m.error.empty() && std::isfinite(m.integrated) ? 0 : 1;
            return m.error.empty() ? 2 : 0;
        });
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
}  // namespace zeva

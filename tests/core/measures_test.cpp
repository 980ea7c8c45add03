#include "core/stats/measures.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "extracted_track.h"
#include "memory_limit.h"

namespace zeva {
namespace {

// A 16-bit sine of the given amplitude and length.
std::vector<std::int32_t> Sine(double hz, double amplitude, double seconds, int rate = 44100) {
    std::vector<std::int32_t> x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<std::int32_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
    return x;
}

// The reference implementation's true peak of one channel, in dBTP.
double LibraryTruePeak(const std::vector<std::int32_t>& x, int rate) {
    ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK);
    std::vector<short> v;
    for (std::int32_t s : x) v.push_back(static_cast<short>(s));
    ebur128_add_frames_short(st, v.data(), v.size());
    double tp = 0;
    ebur128_true_peak(st, 0, &tp);
    ebur128_destroy(&st);
    return 20 * std::log10(tp);
}

TEST(Measures, TheEbuStereoSineReadsMinus23) {
    // EBU Tech 3341, case 1: a stereo 1 kHz sine at -23 dBFS reads -23.0 LUFS.
    const std::vector<std::int32_t> x = Sine(1000, 32768 * std::pow(10.0, -23 / 20.0), 30);
    const StandardMeasures m = MeasureTrack(Extracted(x, x));
    ASSERT_TRUE(m.valid);
    EXPECT_NEAR(m.integrated, -23.0, 0.1);
    EXPECT_NEAR(m.samplePeak, -23.0, 0.05);
    // A steady sine in ten blocks: the second peak is the loudest blocks' level.
    EXPECT_NEAR(m.drChannel[0], 0.0, 0.05);
}

TEST(Measures, TruePeakAgreesWithTheReference) {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 4000);
    std::vector<std::vector<std::int32_t>> tracks = {Sine(997, 32767, 2), Sine(11025, 32000, 2),
                                                     Sine(19000, 30000, 1)};
    std::vector<std::int32_t> music(88200);
    for (std::size_t i = 0; i < music.size(); ++i)
        music[i] = static_cast<std::int32_t>(std::clamp(noise(rng) +
                                                            20000 * std::sin(0.05 * static_cast<double>(i)) +
                                                            9000 * std::sin(1.9 * static_cast<double>(i)),
                                                        -32768.0, 32767.0));
    tracks.push_back(music);
    for (const auto& x : tracks) {
        const double mine = 20 * std::log10(TruePeak(x.data(), x.size(), 32768, 44100));
        EXPECT_NEAR(mine, LibraryTruePeak(x, 44100), 0.05);
    }
    // A full-scale 997 Hz sine peaks at 0 dBTP between its samples.
    EXPECT_NEAR(20 * std::log10(TruePeak(tracks[0].data(), tracks[0].size(), 32768, 44100)), 0.0, 0.1);
}

TEST(Measures, DrOfAKnownSignalAndClippedRuns) {
    // Ten 3-second blocks of a sine at half scale, two of them with a click at full scale: the second
    // peak is full scale, the loudest blocks' RMS is half scale, DR = 20 log10(2) = 6.02 dB.
    std::vector<std::int32_t> x = Sine(441, 16384, 30);
    x[1000] = 32767;
    x[5 * 132300 + 7] = -32767;
    EXPECT_NEAR(DrChannel(x.data(), x.size(), 32768, 44100), 6.02, 0.05);
    // With one click only, the second-highest block peak is the sine's own: DR 0 dB.
    x[5 * 132300 + 7] = 0;
    EXPECT_NEAR(DrChannel(x.data(), x.size(), 32768, 44100), 0.0, 0.05);

    std::vector<std::int32_t> c(1000, 100);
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

/*
 * Checks the loudness code against libebur128. MeasureLoudnessBlocks turns channels of 24-bit
 * samples into LoudnessBlocks, and IntegratedLoudness over one or more block sets, together with
 * LoudnessRange over one, must match the library fed the same samples. Tones builds the EBU test
 * signals, Music builds seeded, swelling material, and Library holds an ebur128 state for the same
 * input. A last test covers silence, a blip shorter than a block, and no tracks at all.
 */
#include "core/stats/loudness.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace zeva {
namespace {

using Samples = std::vector<std::int32_t>;

// Stretches of a 1 kHz sine, each (seconds, dBFS), as 24-bit samples.
Samples Tones(const std::vector<std::pair<double, double>>& parts, int rate) {
    Samples x;
    for (const auto& [seconds, db] : parts) {
        // 8388608 is 2^23, the 24-bit full scale, so at -23 dB the amplitude is 2^23 *
        // 10^(-23/20), about 594,000.
        const double a = 8388608 * std::pow(10.0, db / 20);
        const auto n = static_cast<std::size_t>(seconds * rate);
        for (std::size_t i = 0; i < n; ++i)
            x.push_back(static_cast<std::int32_t>(std::lround(
                a * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(x.size()) / rate))));
    }
    return x;
}

// Something like music: a few tones and noise under a slow, uneven swell.
Samples Music(double seconds, int rate, unsigned seed, double level) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 0.15);
    Samples x(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Each sine product stays within [0, 1], so the swell moves between 0.2 and 1 and never
        // falls to silence.
        const double swell = 0.2 + 0.8 * std::abs(std::sin(0.21 * t) * std::sin(0.057 * t + 1));
        const double v = 0.4 * std::sin(2 * std::numbers::pi * 110 * t) +
                         0.2 * std::sin(2 * std::numbers::pi * 2300 * t) +
                         0.1 * std::sin(2 * std::numbers::pi * 9000 * t) + noise(rng);
        // The clamp keeps noise peaks inside the 24-bit range before scaling.
        x[i] = static_cast<std::int32_t>(std::clamp(level * swell * v, -1.0, 1.0) * 8388607);
    }
    return x;
}

struct Library {
    ebur128_state* st;
    Library(const Samples& l, const Samples& r, int rate) {
        // An empty right channel means mono.
        const unsigned channels = r.empty() ? 1 : 2;
        st = ebur128_init(channels, static_cast<unsigned long>(rate), EBUR128_MODE_I | EBUR128_MODE_LRA);
        std::vector<int> frames;
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Shifting left by 8 puts each 24-bit sample at the top of a 32-bit int, so 2^23 full
            // scale becomes 2^31. Shifting the unsigned value keeps the result defined for
            // negative samples.
            frames.push_back(static_cast<int>(static_cast<std::uint32_t>(l[i]) << 8));
            // Frames are interleaved as left, right.
            if (channels == 2) frames.push_back(static_cast<int>(static_cast<std::uint32_t>(r[i]) << 8));
        }
        ebur128_add_frames_int(st, frames.data(), l.size());
    }
    ~Library() { ebur128_destroy(&st); }
    double Integrated() const {
        double v = 0;
        ebur128_loudness_global(st, &v);
        return v;
    }
    double Range() const {
        double v = 0;
        ebur128_loudness_range(st, &v);
        return v;
    }
};

LoudnessBlocks Blocks(const Samples& l, const Samples& r, int rate) {
    // For mono the second pointer repeats the left, but only one channel is passed; 8388608 is the
    // 24-bit full scale.
    const std::int32_t* ch[2] = {l.data(), r.empty() ? l.data() : r.data()};
    return MeasureLoudnessBlocks(ch, r.empty() ? 1 : 2, l.size(), 8388608, rate);
}

TEST(Loudness, TheEbuCasesAndMusicReadAsTheLibraryDoes) {
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> parts;
        double integrated, range;  // the expected values; NAN where the case does not say
    } cases[] = {
        // EBU Tech 3341, cases 1 to 5 (stereo, 48 kHz), and Tech 3342, cases 1 to 4.
        {"3341/1", {{20, -23}}, -23, NAN},
        {"3341/2", {{20, -33}}, -33, NAN},
        {"3341/3", {{10, -36}, {60, -23}, {10, -36}}, -23, NAN},
        {"3341/4", {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}, -23, NAN},
        {"3341/5", {{20, -26}, {20.1, -20}, {20, -26}}, -23, NAN},
        {"3342/1", {{20, -20}, {20, -30}}, NAN, 10},
        {"3342/2", {{20, -20}, {20, -15}}, NAN, 5},
        {"3342/3", {{20, -40}, {20, -20}}, NAN, 20},
        {"3342/4", {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}, NAN, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples x = Tones(c.parts, 48000);
        // The same signal feeds both channels, since the EBU cases are stereo.
        const LoudnessBlocks b = Blocks(x, x, 48000);
        const Library lib(x, x, 48000);
        const double integrated = IntegratedLoudness({&b}), range = LoudnessRange(b);
        // Agreement with the library is held to 0.01 LU in every case. The published figures are
        // held only to 0.1 LU for integrated loudness and 1 LU for range.
        EXPECT_NEAR(integrated, lib.Integrated(), 0.01);
        EXPECT_NEAR(range, lib.Range(), 0.01);
        if (!std::isnan(c.integrated)) {
            EXPECT_NEAR(integrated, c.integrated, 0.1);
        }
        if (!std::isnan(c.range)) {
            EXPECT_NEAR(range, c.range, 1);
        }
    }
    // Music at 44.1 kHz stereo, 48 kHz mono and 96 kHz; and two tracks as an album.
    const Samples a = Music(47.3, 44100, 1, 0.9), b = Music(47.3, 44100, 2, 0.9);
    const Samples m = Music(31, 48000, 3, 0.3), h = Music(20, 96000, 4, 0.6), h2 = Music(20, 96000, 5, 0.5);
    const LoudnessBlocks stereo = Blocks(a, b, 44100), mono = Blocks(m, {}, 48000),
                         hires = Blocks(h, h2, 96000);
    const Library libStereo(a, b, 44100), libMono(m, {}, 48000), libHires(h, h2, 96000);
    EXPECT_NEAR(IntegratedLoudness({&stereo}), libStereo.Integrated(), 0.01);
    EXPECT_NEAR(LoudnessRange(stereo), libStereo.Range(), 0.01);
    EXPECT_NEAR(IntegratedLoudness({&mono}), libMono.Integrated(), 0.01);
    EXPECT_NEAR(LoudnessRange(mono), libMono.Range(), 0.01);
    EXPECT_NEAR(IntegratedLoudness({&hires}), libHires.Integrated(), 0.01);
    EXPECT_NEAR(LoudnessRange(hires), libHires.Range(), 0.01);
    // The library gates both tracks' blocks together, as IntegratedLoudness does for two block
    // sets, here at 44.1 and 96 kHz.
    ebur128_state* both[2] = {libStereo.st, libHires.st};
    double album = 0;
    ebur128_loudness_global_multiple(both, 2, &album);
    EXPECT_NEAR(IntegratedLoudness({&stereo, &hires}), album, 0.01);
}

TEST(Loudness, SilenceAndShortTracksHaveNone) {
    const Samples silence(48000 * 5, 0), blip = Tones({{0.3, -20}}, 48000);
    const LoudnessBlocks s = Blocks(silence, silence, 48000), b = Blocks(blip, blip, 48000);
    EXPECT_TRUE(std::isinf(IntegratedLoudness({&s})));
    EXPECT_EQ(LoudnessRange(s), 0);
    // 0.3 s of tone is shorter than one 400 ms block, so no block exists to gate.
    EXPECT_TRUE(std::isinf(IntegratedLoudness({&b})));  // shorter than one 400 ms block
    // No block sets at all also give an infinite result.
    EXPECT_TRUE(std::isinf(IntegratedLoudness({})));
}

}  // namespace
}  // namespace zeva

/*
 * Checks the statistics pass against hand-worked signals, a sine, odd band limits, a zero divisor
 * and a plain double-precision loop. It also checks the pass's Italian and English texts, its
 * progress calls, the full-scale count and the decibel helpers. Each test builds an AnalysisState
 * with Extracted, where the first vector becomes the SX channel and an empty second vector leaves
 * DX silent. It then runs a_CalcolaStat, mostly through Analyse, and reads the figures left in the
 * state. ContaSaturazioni reads the peaks that a_CalcolaStat leaves, so it runs after it.
 */
#include "core/stats/statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/stats/decibel.h"
#include "core/stats/full_scale_count.h"
#include "extracted_track.h"

namespace zeva {
namespace {

// Runs the pass with an empty Progress and a null fourth argument, using English separators unless
// told otherwise.
StatTexts Analyse(AnalysisState& s, const Settings& o = Settings{}, const Separators& seps = kEnglish) {
    return a_CalcolaStat(s, o, Progress{}, nullptr, seps);
}

using Counts = std::array<std::int32_t, 8>;

TEST(Statistics, HandCheckedSignals) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> left, right;
        Counts countSX, countDX;
        // peakMax and maxStep are in raw sample units and rmsSX is relative to full scale 32768.
        // crestMaxOverFs works out as peak over RMS: the square gives 32767 / 32767 = 1 and the
        // impulse gives 1000 / sqrt(1000² / 4) = 2.
        double peakMax, rmsSX, crestMaxOverFs, maxStep, meanSX;
    } cases[] = {
        {"full-scale square",
         {32767, -32767, 32767, -32767},
         {-32767, 32767, -32767, 32767},
         {0, 0, 0, 0, 0, 0, 0, 4},
         {0, 0, 0, 0, 0, 0, 0, 4},
         32767,
         32767.0 / 32768,
         1.0,
         65534,
         0},
        {"silence", {0, 0, 0}, {0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 0, 0},
        {"single impulse",
         {0, 0, 1000, 0},
         {0, 0, 0, 0},
         {3, 0, 0, 0, 0, 0, 0, 1},
         {4, 0, 0, 0, 0, 0, 0, 0},
         1000,
         500.0 / 32768,
         2.0,
         1000,
         250},
        {"mono",
         {100, -200, 400},
         {},
         {0, 0, 0, 1, 1, 0, 0, 1},
         {},
         400,
         std::sqrt(210000.0 / 3) / 32768,
         400 / std::sqrt(210000.0 / 3),
         600,
         100},
        {"-32768 counts nowhere",
         {-32768, 100, 32767},
         {},
         {1, 0, 0, 0, 0, 0, 0, 1},
         {},
         32767,
         std::sqrt((32768.0 * 32768 + 10000 + 32767.0 * 32767) / 3) / 32768,
         32767 / std::sqrt((32768.0 * 32768 + 10000 + 32767.0 * 32767) / 3),
         32868,
         0},
        {"on a limit: the lower band",
         {32000, 1000, 2000, -16000},
         {},
         {1, 1, 0, 0, 1, 0, 0, 1},
         {},
         32000,
         std::sqrt((32000.0 * 32000 + 1000000 + 4000000 + 256000000) / 4) / 32768,
         32000 / std::sqrt((32000.0 * 32000 + 1000000 + 4000000 + 256000000) / 4),
         32000,
         4750},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisState s = Extracted(c.left, c.right);
        Analyse(s);
        // The band is chosen by magnitude. With the default limits, the mono case puts 100 in band
        // 3, -200 in band 4 and 400 in band 7. In the last case, 1000 and 2000 lie exactly on
        // limits at peak 32000 and fall in bands 0 and 1.
        EXPECT_EQ(s.CountSX, c.countSX);
        // A mono track's DX counts must stay all zero.
        EXPECT_EQ(s.CountDX, c.right.empty() ? Counts{} : c.countDX);
        // PeakMax is held to FullScale - 1, so the '-32768' case shows 32767, although its RMS
        // still squares 32768.
        EXPECT_EQ(s.PeakMax, c.peakMax);
        EXPECT_NEAR(s.RmsSX, c.rmsSX, 1e-12);
        EXPECT_NEAR(s.CrestMax / s.FullScale, c.crestMaxOverFs, 1e-9);
        // Steps are taken from the previous sample, starting at 0. The square's largest step is
        // 32767 - (-32767) = 65534, and in the '-32768' case 100 - (-32768) = 32868 beats 32767 -
        // 100.
        EXPECT_EQ(s.MaxStep, c.maxStep);
        // The slew rate is linear in MaxStep: a step of 1000 gives 40 * 1000 * 44100 / 1e6 = 1764.
        EXPECT_NEAR(s.SlewRate, 40 * c.maxStep * 44100 / 1e6, 1e-9);
        EXPECT_EQ(s.MeanSX, 0);  // shown, then cleared
    }
}

TEST(Statistics, ASineSpendsHalfItsTimeAbove70Percent) {
    std::vector<std::int32_t> sine(44100);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<std::int32_t>(
            std::lround(32767 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 100)));
    AnalysisState s = Extracted(sine, sine);
    Analyse(s);
    // A sine's peak over its RMS is √2.
    EXPECT_NEAR(s.CrestMax / s.FullScale, std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(s.RmsSX, 32767 / std::sqrt(2.0) / 32768, 1e-4);
    const int above = s.CountSX[6] + s.CountSX[7];  // |sin| > 0.707 for half of every period
    // With 100 samples a period, 44100 samples hold 441 whole periods, so the tolerance allows one
    // sample per period.
    EXPECT_NEAR(above, 22050, 441);
    EXPECT_EQ(s.CountSX, s.CountDX);
    // The largest step of a sampled sine is about its amplitude times 2π/100, roughly 2059.
    EXPECT_NEAR(s.MaxStep, 32767 * 2 * std::numbers::pi / 100, 10);
}

TEST(Statistics, NonAscendingLimitsTakeTheFirstThatHolds) {
    Settings o;
    o.Lrange0 = 2;  // the first limit is already half the peak
    AnalysisState s = Extracted({1000, 250, 100, 450}, {});
    Analyse(s, o);
    // 250, 100 and 450 are all within 1000 / 2: band 1, although later limits are smaller.
    EXPECT_EQ(s.CountSX, (Counts{3, 0, 0, 0, 0, 0, 0, 1}));
    std::array<std::int32_t, 8> counts{};
    // Alone, -500 against limits from peak 1000 with Lrange0 = 2 lands in band 0: its magnitude
    // equals the first limit, and a sample on a limit takes the lower band.
    ContaFascia(-500, ThresholdLimits(o, 1000), counts);
    EXPECT_EQ(counts, (Counts{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Statistics, ADivisorOfZeroLeavesTheDistributionUncountedAndSaysSo) {
    Settings o;
    // A zero divisor makes the limits invalid, so every band count is skipped and label4 carries
    // the warning.
    o.Lrange2 = 0;
    AnalysisState s = Extracted({1000, 250}, {});
    const StatTexts t = Analyse(s, o);
    EXPECT_EQ(s.CountSX, Counts{});
    EXPECT_NE(t.label4.find("ATTENZIONE: limiti di ampiezza non validi"), std::string::npos);
    EXPECT_GT(s.CrestSX, 0);  // the other figures are still there
}

// The plain per-sample loop in double precision that the fast pass must agree with.
struct Reference {
    Counts countSX{}, countDX{};
    double meanSX = 0, meanDX = 0, rmsSX = 0, rmsDX = 0, maxStep = 0;
};
// Walks both channels once. It sums and squares each sample over full scale, counts bands against
// limits built from the larger of the two held peaks, and keeps the largest step from the previous
// sample, which starts at 0. Means are scaled back to sample units; RMS stays relative to full
// scale.
Reference Plain(const AnalysisState& s, const Settings& o) {
    Reference r;
    // Each peak is held to FullScale - 1 before the larger is chosen, so a lone -full sample does
    // not raise the limits.
    const double peak = std::max(std::min(s.PeakSX, s.FullScale - 1), std::min(s.PeakDX, s.FullScale - 1));
    const std::array<double, 8> limits = ThresholdLimits(o, peak);
    double sumS = 0, sumD = 0, sqS = 0, sqD = 0, prevS = 0, prevD = 0;
    for (std::int32_t i = 0; i < s.SampleCount; ++i) {
        const double d = s.ChannelDX[static_cast<std::size_t>(i)] / s.FullScale;
        const double x = s.ChannelSX[static_cast<std::size_t>(i)] / s.FullScale;
        sumS += x;
        sumD += d;
        sqS += x * x;
        sqD += d * d;
        ContaFascia(s.ChannelDX[static_cast<std::size_t>(i)], limits, r.countDX);
        ContaFascia(s.ChannelSX[static_cast<std::size_t>(i)], limits, r.countSX);
        r.maxStep = std::max({r.maxStep, std::fabs(prevD - s.ChannelDX[static_cast<std::size_t>(i)]),
                              std::fabs(prevS - s.ChannelSX[static_cast<std::size_t>(i)])});
        prevS = s.ChannelSX[static_cast<std::size_t>(i)];
        prevD = s.ChannelDX[static_cast<std::size_t>(i)];
    }
    const double n = s.SampleCount;
    r.meanSX = sumS * s.FullScale / n;
    r.meanDX = sumD * s.FullScale / n;
    r.rmsSX = std::sqrt(sqS / n);
    r.rmsDX = std::sqrt(sqD / n);
    return r;
}

TEST(Statistics, AgreesWithThePlainDoubleLoop) {
    // For each bit depth, a seeded generator gives repeatable gaussian noise with a standard
    // deviation of a sixth of full scale, clamped into the signed range. The right channel is half
    // as loud, so the left channel sets the peak.
    for (const int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        std::mt19937 rng(static_cast<unsigned>(bits));
        const double full = std::ldexp(1.0, bits - 1);
        std::normal_distribution<double> dist(0, full / 6);
        std::vector<std::int32_t> l(1000003), r(l.size());
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = static_cast<std::int32_t>(std::clamp(dist(rng), -full, full - 1));
            r[i] = static_cast<std::int32_t>(std::clamp(dist(rng) * 0.5, -full, full - 1));
        }
        l[17] = static_cast<std::int32_t>(-full);  // one sample beyond the limited peak
        AnalysisState s = Extracted(l, r, bits);
        Settings o;
        const Reference ref = Plain(s, o);
        std::vector<double> means;
        AnalysisState again = Extracted(l, r, bits);
        // The means are cleared once the texts are made, so this callback copies them from the
        // second state at the moment the text starting with MediaSX= is sent.
        Progress capture{[&](std::string_view text) {
                             if (text.rfind("MediaSX=", 0) == 0) means = {again.MeanSX, again.MeanDX};
                         },
                         {}};
        // The first run has no callback; the second run, on an identical state, is there only to
        // capture the means.
        a_CalcolaStat(s, o, Progress{}, nullptr, kEnglish);
        EXPECT_EQ(s.CountSX, ref.countSX);
        EXPECT_EQ(s.CountDX, ref.countDX);
        EXPECT_NEAR(s.RmsSX, ref.rmsSX, 1e-9 * ref.rmsSX);
        EXPECT_NEAR(s.RmsDX, ref.rmsDX, 1e-9 * ref.rmsDX);
        // Steps are differences of integers, so they must match exactly; the sums may differ only
        // by rounding order.
        EXPECT_EQ(s.MaxStep, ref.maxStep);
        a_CalcolaStat(again, o, capture, nullptr, kEnglish);
        ASSERT_EQ(means.size(), 2u);
        // The absolute 1e-9 term keeps the check usable when a mean lies near zero, where a
        // relative bound alone would demand exact equality.
        EXPECT_NEAR(means[0], ref.meanSX, 1e-9 * std::fabs(ref.meanSX) + 1e-9);
        EXPECT_NEAR(means[1], ref.meanDX, 1e-9 * std::fabs(ref.meanDX) + 1e-9);
    }
}

// The texts hold no grouped numbers: the English form is the Italian one with points for commas.
std::string English(std::string italian) {
    for (char& c : italian)
        if (c == ',') c = '.';
    return italian;
}

TEST(Statistics, ResultTextsInItalianAndEnglish) {
    // Left {0, 0, 16384, 0} gives mean 4096, a peak of 50% of 32768 and RMS 8192, so crest is 2.
    // Right {0, -8192, 0, 0} gives mean -2048 and peak 25%.
    const std::string stereoText =
        "MediaSX=4096,00  MediaDX=-2048,00\r\n"
        "pk__left=50,00% (16384)  pk_right=25,00% (8192)\r\n"
        "SX Supera il 70% per 1 volte: pari a 0,0 milli sec\r\n"
        "DX Supera il 70% per 0 volte: pari a 0,0 milli sec\r\n"
        "Slew_Rate minimo per ampli da 100 Watt/8ohm = 0,9 V/us\r\n"
        "RMS sx = 20,00 Vrms (100 Watt)\r\n"
        "RMS dx = 20,00 Vrms (100 Watt)\r\n";
    // Without a right channel, the peak line keeps its two trailing spaces and the DX exceedance
    // line is left out.
    const std::string monoText =
        "MediaSX=4096,00\r\n"
        "pk__left=50,00% (16384)  \r\n"
        "SX Supera il 70% per 1 volte: pari a 0,0 milli sec\r\n"
        "Slew_Rate minimo per ampli da 100 Watt/8ohm = 0,9 V/us\r\n"
        "RMS sx = 20,00 Vrms (100 Watt)\r\n"
        "RMS dx = 0,00 Vrms (100 Watt)\r\n";  // a silent channel: its true RMS, 0
    for (const bool italian : {true, false}) {
        SCOPED_TRACE(italian ? "Italian" : "English");
        const Separators& seps = italian ? kItalian : kEnglish;
        auto form = [&](const std::string& t) { return italian ? t : English(t); };
        AnalysisState stereo = Extracted({0, 0, 16384, 0}, {0, -8192, 0, 0});
        StatTexts t = Analyse(stereo, Settings{}, seps);
        EXPECT_EQ(t.label4, form(stereoText));
        EXPECT_EQ(t.label2, form("CF__Left=2,00\r\nCF_Right=2,00"));
        AnalysisState mono = Extracted({0, 0, 16384, 0}, {});
        t = Analyse(mono, Settings{}, seps);
        EXPECT_EQ(t.label4, form(monoText));
        EXPECT_EQ(t.label2, form("CF__Left=2,00\r\nCF_Right=0,00"));
    }
}

TEST(Statistics, ProgressEvery441000Samples) {
    // With 882001 samples, progress fires at sample 0, at 441000 (441000 / 882001 = 49.9997%,
    // shown as 50,00%) and at the end.
    AnalysisState s = Extracted(std::vector<std::int32_t>(882001, 5), {});
    std::vector<std::string> texts;
    a_CalcolaStat(s, Settings{}, Progress{[&](std::string_view t) { texts.emplace_back(t); }, {}}, nullptr,
                  kItalian);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Statistica: Attendere..0,00%");
    EXPECT_EQ(texts[1], "Statistica: Attendere..50,00%");
    EXPECT_EQ(texts[2], "Statistica: Attendere..100,00%");
}

TEST(FullScaleCount, SamplesAtThePeakOfEachChannel) {
    // The left peak is held to 32767, which is matched by 32767, -32767 and 32767. The right peak
    // 7 is matched by 7, -7 and 7, so matching compares magnitudes.
    AnalysisState s = Extracted({32767, -32767, 5, -32768, 32767}, {7, -7, 7, 0, 1});
    Analyse(s);
    ContaSaturazioni(s, Progress{}, kEnglish);
    EXPECT_EQ(s.FullScaleCountSX, 3);  // -32768 is beyond the limited peak
    EXPECT_EQ(s.FullScaleCountDX, 3);
    AnalysisState silent = Extracted({0, 0, 0}, {});
    Analyse(silent);
    // The value is set beforehand to show that a mono track's DX count is written as 0, not left
    // as it was.
    silent.FullScaleCountDX = 99;
    ContaSaturazioni(silent, Progress{}, kEnglish);
    EXPECT_EQ(silent.FullScaleCountSX, 3);  // peak 0: every sample counts
    EXPECT_EQ(silent.FullScaleCountDX, 0);
}

TEST(Decibels, RatiosAndFloors) {
    // dB10 and dB20 are 10 and 20 times log10 of the ratio. Zero or negative ratios give fixed
    // floors, -999999 and -1000, but a tiny positive ratio is not floored: 1e-60 gives -1200,
    // below dB20's floor.
    EXPECT_DOUBLE_EQ(dB10(1), 0);
    EXPECT_DOUBLE_EQ(dB20(1), 0);
    EXPECT_DOUBLE_EQ(dB10(10), 10);
    EXPECT_DOUBLE_EQ(dB20(10), 20);
    EXPECT_NEAR(dB20(0.5), -6.0206, 1e-4);
    EXPECT_EQ(dB10(0), -999999);
    EXPECT_EQ(dB20(0), -1000);
    EXPECT_EQ(dB10(-3), -999999);
    EXPECT_EQ(dB20(-3), -1000);
    EXPECT_NEAR(dB20(1e-60), -1200, 1e-9);
}

}  // namespace
}  // namespace zeva

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/state/chart_placeholder.h"
#include "core/stats/distribution_chart.h"
#include "core/stats/statistics.h"
#include "core/stats/waveform.h"
#include "recording_surface.h"

namespace zeva {
namespace {

bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}
bool HasPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
    return std::any_of(calls.begin(), calls.end(),
                       [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
}
int CountSuffix(const std::vector<std::string>& calls, const std::string& suffix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.size() >= suffix.size() && c.compare(c.size() - suffix.size(), suffix.size(), suffix) == 0;
    }));
}

AnalysisState Counted(std::int32_t n, bool stereo) {
    AnalysisState s;
    s.SampleCount = n;
    s.Channels = stereo ? 2 : 1;
    s.PeakMax = 32767;
    s.CountSX = {0, 0, 0, 0, 0, 0, 0, n};
    if (stereo) s.CountDX = {n - 1234, 1234, 0, 0, 0, 0, 0, 0};
    s.FullScaleCountSX = 12;
    s.FullScaleCountDX = 3;
    return s;
}

TEST(DistributionChart, StereoRowsBarsAndLabels) {
    test::RecordingSurface picture(2955, 3855);
    AnalysisState s = Counted(5000, true);
    Settings o;
    o.FlagContaSaturazioni = kFalse;  // keep the counts given here
    EXPECT_EQ(DisegnaDistribuzione(picture, s, o, Progress{}, kItalian), 8 * 481);  // shortened to eight rows
    const auto& calls = picture.calls;
    // Every sample in band 8: the left bar reaches half the width, in the upper half of row 8.
    EXPECT_TRUE(Has(calls, "box 0,3367 1477.5,3607.5 #ff0000"));
    EXPECT_TRUE(Has(calls, "box 0,0 0,240.5 #e10000"));         // an empty band: a bar of no length
    EXPECT_TRUE(Has(calls, "box 0,240.5 1112.9,481 #00e100"));  // 3766 of 5000, row 1
    EXPECT_TRUE(Has(calls, "text 120,3367 5.000"));             // grouped with the user's separator
    EXPECT_TRUE(Has(calls, "text 120,3607.5 0"));
    EXPECT_TRUE(Has(calls, "text 120,721.5 1.234"));
    EXPECT_TRUE(Has(calls, "text 1773,0 0<x<=1/32%"));
    EXPECT_TRUE(Has(calls, "text 1773,481 1/32<x<1/16%"));
    EXPECT_TRUE(Has(calls, "text 1773,2405 1/2<x<0,707%"));
    EXPECT_TRUE(Has(calls, "text 1773,2886 0,707<x<0,85%"));
    EXPECT_TRUE(Has(calls, "text 1773,3367 0,85<x<100%"));
    EXPECT_TRUE(Has(calls, "text 1773,3607.5  Max=32767"));
    EXPECT_EQ(CountSuffix(calls, "#00ff00") + CountSuffix(calls, "#00e100"), 8);
}

TEST(DistributionChart, MonoFillsTheRowAndCountsAtThePeak) {
    test::RecordingSurface picture(2955, 3848);
    AnalysisState s = Counted(3, false);
    s.ChannelSX = {32767, -32767, 100};
    s.PeakSX = 32767;
    Settings o;  // counting the samples at the peak is on
    DisegnaDistribuzione(picture, s, o, Progress{}, kEnglish);
    const auto& calls = picture.calls;
    EXPECT_TRUE(Has(calls, "box 0,3367 1477.5,3848 #ff0000"));  // the whole row
    EXPECT_EQ(CountSuffix(calls, "#00ff00") + CountSuffix(calls, "#00e100"), 0);
    EXPECT_TRUE(Has(calls, "text 120,3367 3 n.max=2"));  // the single channel is counted
    EXPECT_TRUE(Has(calls, "text 1773,3607.5  Max=32767"));
    EXPECT_FALSE(HasPrefix(calls, "text 120,3607.5"));
}

TEST(DistributionChart, NoSamplesNothingDrawn) {
    test::RecordingSurface picture(2955, 3855);
    AnalysisState s = Counted(0, true);
    Settings o;
    EXPECT_EQ(DisegnaDistribuzione(picture, s, o, Progress{}, kEnglish), 0);
    EXPECT_TRUE(picture.calls.empty());
}

TEST(Waveform, ViewWindow) {
    struct Case {
        std::int32_t samples;
        int scroll, index;
        std::int32_t start, end;
    } cases[] = {
        {100000, 0, 3, 0, 1023},
        {100000, 512, 0, 50000, 50127},
        {100000, 1024, 3, 98976, 100000},  // moved back to end at the track's end
        {500, 300, 3, 0, 499},             // shorter than the window: shown whole
        {1000, 1, 0, 1, 128},
    };
    for (const Case& c : cases) {
        const ViewWindow v = ComputeViewWindow(c.samples, c.scroll, c.index, 7);
        EXPECT_EQ(v.start, c.start) << c.samples << " " << c.scroll;
        EXPECT_EQ(v.end, c.end) << c.samples << " " << c.scroll;
    }
}

AnalysisState Analysed(bool stereo, double peak) {
    AnalysisState s;
    s.FlagWaveReady = kTrue;
    s.FlagCaricato = kTrue;
    s.Channels = stereo ? 2 : 1;
    s.SampleCount = 2048;
    s.ChannelSX.Assign(2048);
    s.ChannelDX.Assign(2048);
    for (std::size_t i = 0; i < 2048; ++i) {
        s.ChannelSX[i] = static_cast<std::int32_t>(i % 2 ? peak : -peak);
        s.ChannelDX[i] = static_cast<std::int32_t>(i % 2 ? -peak / 2 : peak / 2);
    }
    s.PeakSX = peak;
    s.PeakDX = peak / 2;
    s.ViewStart = 0;
    s.ViewEnd = 1023;
    return s;
}

TEST(Waveform, DrawingPeaksTraceAndLabels) {
    AnalysisState s = Analysed(true, 16384);
    test::RecordingSurface w(10065, 1875);
    ASSERT_TRUE(DrawWaveform(w, s, true));
    // r = 469: at "x 1" the half-scale peak lies a quarter of r from the zero line.
    EXPECT_TRUE(Has(w.calls, "line 0,249.5 10065,249.5"));
    EXPECT_TRUE(Has(w.calls, "line 0,718.5 10065,718.5"));
    EXPECT_EQ(w.calls[1], "pen #ff0000 1");
    EXPECT_TRUE(Has(w.calls, "line 0,469 0,235"));  // the first stroke starts on the zero line
    EXPECT_TRUE(Has(w.calls, "text 15,15 1023 campioni"));
    EXPECT_TRUE(Has(w.calls, "text 15,1635 1023 campioni"));

    test::RecordingSurface quiet(10065, 1875);
    ASSERT_TRUE(DrawWaveform(quiet, s, false));
    EXPECT_FALSE(HasPrefix(quiet.calls, "text"));

    s.ScaleNow = s.Scale4;  // a loud track magnified leaves its half: no peak lines
    s.PeakSX = 32767;
    test::RecordingSurface loud(10065, 1875);
    DrawWaveform(loud, s, true);
    EXPECT_FALSE(Has(loud.calls, "pen #ff0000 1"));

    s.FlagWaveReady = kFalse;
    test::RecordingSurface none(10065, 1875);
    EXPECT_FALSE(DrawWaveform(none, s, true));
    EXPECT_TRUE(none.calls.empty());
}

TEST(Waveform, MonoPeakLinesOnlyAtX1) {
    AnalysisState s = Analysed(false, 16384);
    test::RecordingSurface w(10065, 1875);
    DrawWaveform(w, s, true);
    // r = 938 (1875 / 2, halves to even): the half-scale peak lies half of r from the middle.
    EXPECT_TRUE(Has(w.calls, "line 0,469 10065,469"));
    EXPECT_TRUE(Has(w.calls, "line 0,1407 10065,1407"));
    EXPECT_TRUE(Has(w.calls, "pen #ff0000 1"));
    EXPECT_TRUE(Has(w.calls, "pen #ffff00 1"));  // the zero line over the trace
    s.ScaleNow = s.Scale2;
    test::RecordingSurface x2(10065, 1875);
    DrawWaveform(x2, s, true);
    EXPECT_FALSE(Has(x2.calls, "pen #ff0000 1"));
}

TEST(Waveform, ColumnsNeverReadPastTheArrays) {
    AnalysisState s = Analysed(true, 1000);
    s.ViewStart = 1900;
    s.ViewEnd = 2048;  // the window may end one past the last sample
    test::RecordingSurface w(10065, 1875);
    ASSERT_TRUE(DrawWaveform(w, s, true));
    // The last column picks the last sample (index 2047: +1000 left, -500 right), not one past the
    // arrays: r = 469, and 1000 x 469 / 32768 rounds to 14, -500 x 469 / 32768 to -7.
    auto endsAt = [&](const std::string& point) {
        return std::any_of(w.calls.begin(), w.calls.end(), [&](const std::string& c) {
            return c.rfind("line", 0) == 0 && c.size() > point.size() &&
                   c.substr(c.size() - point.size()) == point;
        });
    };
    EXPECT_TRUE(endsAt(" 10064,483"));
    EXPECT_TRUE(endsAt(" 10064,1400"));
}

TEST(ChartPlaceholder, RedAndGreenBandsOverTheTopEighth) {
    test::RecordingSurface surface(2955, 3855);
    DrawChartPlaceholder(surface, false);
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"clear", "box 0,0 2955,240.5 #e10000",
                                                       "box 0,240.5 2955,481 #00e100"}));
    DrawChartPlaceholder(surface, true);
    EXPECT_EQ(surface.calls.back(), "text 0,962 Automatico....");
}

}  // namespace
}  // namespace zeva

/*
 * Checks several small start-up and layout helpers, each against exact expected results. The chart
 * placeholder's drawing calls are recorded as text by a test surface. The main window's size in
 * twips is checked at two screen scales. The analysis state's start-up values, the parsing of
 * typed option text, and the listing of drives under made-up home and mount folders built in a
 * temporary folder are also covered.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "mainwindow/window_geometry.h"
#include "recording_surface.h"
#include "state/drives.h"
#include "settings/options_rules.h"
#include "state/analysis_state.h"
#include "state/chart_placeholder.h"
#include "temp_dir.h"

namespace zeva {
namespace {

// The first call clears, then draws two full-width boxes that split a height of 481 at 240.5. With
// true it also writes text at y 962, twice that height.
TEST(ChartPlaceholder, RedAndGreenBandsOverTheTopEighth) {
    test::RecordingSurface surface(2955, 3855);
    DrawChartPlaceholder(surface, false);
    EXPECT_EQ(surface.calls, (std::vector<std::string>{"clear", "box 0,0 2955,240.5 #e10000",
                                                        "box 0,240.5 2955,481 #00e100"}));
    DrawChartPlaceholder(surface, true);
    EXPECT_EQ(surface.calls.back(), "text 0,962 Automatico....");
}

// At 15 twips per pixel, 10290 and 9165 twips are 686 by 611 pixels. At 12 the same 686 by 611
// give 8232 and 7332, which the last two checks divide back.
TEST(MainWindowTwips, SameOuterSizeInPixelsOnAnyScreen) {
    const WindowTwips at15 = MainWindowTwips(15, 15);
    EXPECT_EQ(at15.fixedWidth, 10290);
    EXPECT_EQ(at15.fullHeight, 9165);
    const WindowTwips at12 = MainWindowTwips(12, 12);
    EXPECT_EQ(at12.fixedWidth, 8232);
    EXPECT_EQ(at12.fullHeight, 7332);
    EXPECT_EQ(at12.fixedWidth / 12, 686);
    EXPECT_EQ(at12.fullHeight / 12, 611);
}

TEST(AnalysisState, StartUpValues) {
    AnalysisState s;
    // Set to true first, so the check shows InitialiseConstants resets it rather than finding a
    // default.
    s.FlagInterrompi = kTrue;
    InitialiseConstants(s);
    EXPECT_EQ(s.FlagInterrompi, kFalse);
    EXPECT_EQ(s.MainCaption, "ZEVA.exe - Versione 12 di talbrek");
    EXPECT_EQ(s.Scale1, 0.000030517578125);
    EXPECT_EQ(s.Scale4, 4 * s.Scale1);
    EXPECT_EQ(s.FlagNoTrack, kTrue);
    EXPECT_EQ(s.FftChannel, "SX");
    EXPECT_DOUBLE_EQ(s.Pi, 3.14159265358979323846);
    EXPECT_DOUBLE_EQ(s.InvLn10, 0.43429448190325182765);
    EXPECT_EQ(s.CrLf, "\r\n");
}

// The same text feeds both parsers with different fallbacks. Empty text, "abc" and "0" give 500
// and 44100. "32768" falls back only for dim, and "100" likewise, so dim accepts just a narrower
// range. " 600.5 " gives 600 and "601.5" gives 602, halves going to the even neighbour.
TEST(OptionsRules, TypedValues) {
    struct Case {
        const char* text;
        int dim;
        int rate;
    } cases[] = {
        {"100", 500, 100},   {"181", 181, 181},     {"", 500, 44100},       {"abc", 500, 44100},
        {"32767", 32767, 32767}, {"32768", 500, 32768}, {"0", 500, 44100},   {" 600.5 ", 600, 600}, {"601.5", 602, 602},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DimZevaFromText(c.text), c.dim);
        EXPECT_EQ(SampleRateFromText(c.text), c.rate);
    }
}

TEST(Drives, RootHomeAndMountPoints) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "home");
    fs::create_directories(dir.Path() / "media/user/USBKEY");
    fs::create_directories(dir.Path() / "media/cdrom");
    fs::create_directories(dir.Path() / "mnt/backup");
    const std::vector<std::string> drives =
        ListDrives(dir.File("home"), dir.File("media"), dir.File("mnt"));
    EXPECT_EQ(drives, (std::vector<std::string>{"/", dir.File("home"), dir.File("media/cdrom"),
                                                 dir.File("media/user/USBKEY"), dir.File("mnt/backup")}));
    EXPECT_EQ(DriveOf(drives, dir.File("media/user/USBKEY/album")), dir.File("media/user/USBKEY"));
    // Drives match at folder boundaries only, so "homework" is not under "home" and falls back to
    // the root.
    EXPECT_EQ(DriveOf(drives, dir.File("homework")), "/");
    EXPECT_EQ(DriveOf(drives, "/etc"), "/");
}

}  // namespace
}  // namespace zeva

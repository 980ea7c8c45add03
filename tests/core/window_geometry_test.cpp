#include "mainwindow/window_geometry.h"

#include <gtest/gtest.h>

namespace zeva {
namespace {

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

TEST(MainWindowTwips, TheClientAreaIsWhatTheControlsAreLaidOutIn) {
    // The bottom bar spans the client area and ends at its bottom, with the spectrum area shown...
    EXPECT_EQ(ClientArea(10290, 9165).width, 10245);
    EXPECT_EQ(ClientArea(10290, 9165).height, 7770 + 705);
    // ...and, without it, right under the waveform.
    EXPECT_EQ(ClientArea(10290, 9165 - kScopeFftHeightTwips).height, 7770 + 705 - 1875);
}

}  // namespace
}  // namespace zeva

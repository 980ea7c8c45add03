#pragma once
// The main window's fixed outer size: 10290 × 9165 twips as designed at 15 twips per pixel,
// that is 686 × 611 pixels on any screen.

#include <cstdint>

namespace zeva {

struct WindowTwips {
    std::int16_t fixedWidth;
    std::int16_t fullHeight;
};

WindowTwips MainWindowTwips(double twipsPerPixelX, double twipsPerPixelY);

// The layout's sizes are those of the outer window, frame, title and menu bar included. The controls
// are placed in the client area under the menu bar: as wide as the bottom bar that spans it (10245
// twips), and as high as the bottom bar's top (7770) plus its own height (705). The rest is the
// frame, title and menu bar of the platform the layout was drawn on.
inline constexpr int kClientWidthTwips = 10245;
inline constexpr int kClientHeightTwips = 7770 + 705;
inline constexpr int kNonClientWidthTwips = 10290 - kClientWidthTwips;
inline constexpr int kNonClientHeightTwips = 9165 - kClientHeightTwips;

// The client area for an outer size, twips.
struct ClientTwips {
    int width;
    int height;
};
inline ClientTwips ClientArea(int outerWidth, int outerHeight) {
    return {outerWidth - kNonClientWidthTwips, outerHeight - kNonClientHeightTwips};
}

}  // namespace zeva

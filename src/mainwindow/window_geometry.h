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

inline constexpr int kScopeFftHeightTwips = 1875;

}  // namespace zeva

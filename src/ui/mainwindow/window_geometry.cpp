/*
 * Scales the designed outer size, 10290 × 9165 twips at 15 twips per pixel, to the screen's twips
 * per pixel, rounded to nearest.
 */
#include "ui/mainwindow/window_geometry.h"

#include <cmath>

namespace zeva {

WindowTwips MainWindowTwips(double twipsPerPixelX, double twipsPerPixelY) {
    return {static_cast<std::int16_t>(std::nearbyint(twipsPerPixelX / 15 * 10290)),
            static_cast<std::int16_t>(std::nearbyint(twipsPerPixelY / 15 * 9165))};
}

}  // namespace zeva

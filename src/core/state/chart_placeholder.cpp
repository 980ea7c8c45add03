/*
 * Clears the chart surface, paints a red band above a green one near the top, and labels automatic
 * mode below.
 */
#include "core/state/chart_placeholder.h"

namespace zeva {

void DrawChartPlaceholder(Surface& picture2, bool automatic) {
    const int a = picture2.Height() / 8;
    const double w = picture2.Width();
    picture2.Clear();
    picture2.FillBox(0, 0, w, a / 2.0, Rgb{225, 0, 0});
    picture2.FillBox(0, a / 2.0, w, a, Rgb{0, 225, 0});
    if (automatic) picture2.Text(0, 2.0 * a, "Automatico....");
}

}  // namespace zeva

#pragma once

#include "core/state/surface.h"

namespace zeva {

// The idle face of the distribution chart: a red and a green band across the top eighth, and
// "Automatico...." under them in automatic mode.
void DrawChartPlaceholder(Surface& picture2, bool automatic);

}  // namespace zeva

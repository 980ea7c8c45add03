#pragma once
// The program's one copy of each record.

#include <string>

#include "settings/settings.h"
#include "spectrum/spectrum_state.h"
#include "state/analysis_state.h"

namespace zeva {

struct Zeva {
    AnalysisState state;
    Settings settings;
    SpectrumState spectrum;
    std::string programFolder;
};

}  // namespace zeva

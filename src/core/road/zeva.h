#pragma once
// The program's one copy of each record.

#include <string>
#include <vector>

#include "core/settings/settings.h"
#include "core/spectrum/spectrum_state.h"
#include "core/state/analysis_state.h"

namespace zeva {

struct Zeva {
    AnalysisState state;
    Settings settings;
    SpectrumState spectrum;
    std::string programFolder;
    // ListaBuffa: the report lines of the album in progress, in the order of analysis; the album's
    // page reads them.
    std::vector<std::string> ListaBuffa;
    // A failed append to report.txt has been shown in a message box (once per run is enough).
    bool reportFailureShown = false;
    // A figure or an album page that could not be saved has been shown in a message box.
    bool saveFailureShown = false;
    // Whether the road appends the track's line to report.txt itself (a caller that orders the
    // lines of several tracks writes them on its own).
    bool writeReport = true;
};

}  // namespace zeva

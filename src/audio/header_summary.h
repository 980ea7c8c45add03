#pragma once
// The header summary: a track's format read at fixed offsets when it is selected, the one-glance
// text shown for it, and the transform lengths offered for it.

#include <string>
#include <vector>

#include "spectrum/spectrum_state.h"
#include "state/analysis_state.h"
#include "state/number_format.h"

namespace zeva {

struct HeaderSummary {
    std::string text;                  // empty: the file could not be read as RIFF/WAVE
    bool foreign = false;              // not RIFF/WAVE: "Formato sconosciuto"
    std::vector<std::string> lengths;  // the entries of the transform-length list
};

// How many bytes at the start of a file the summary looks at.
inline constexpr std::size_t kHeaderScanBytes = 5000;

// Reads the summary from the first bytes of a file, setting the track's format fields of the state
// and the provisional resolution of the spectrum.
HeaderSummary SummariseHeader(const std::vector<std::uint8_t>& head, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps);

// The same for the file at path.
HeaderSummary ReadHeaderSummary(const std::string& path, AnalysisState& s, SpectrumState& sp,
                                const Separators& seps);

}  // namespace zeva

#pragma once
// The spectrum plot: the magnitude spectrum, pink-weighted, as one vertical line per frequency bin on
// four decades from 2 Hz to 20 kHz, with its frequency and level grids and texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"
#include "core/spectrum/spectrum_state.h"
#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

inline constexpr const char* kMaxZeroWarning = "Sub MostraSpettro: Max=0 errore....";

// The read-out's start exponent for a bin spacing: -4 below 0.002 Hz, ... 0 from 2 Hz.
std::int16_t StartDecade(double risoluzione);

// Where the line of bin k stands, twips: W/4 log10 of the bin's frequency in units of 2 Hz,
// rounded to a whole number first.
double FrequencyX(std::int64_t k, double risoluzione, double W);
// Where a level v (relative to the reference) stands: 0 dB at the top, -rangeDB at the bottom.
double LevelY(double v, double H, double rangeDB);

enum class PlotOutcome {
    Drawn,      // the picture can take the image
    NoMaximum,  // nothing to draw: the caller shows kMaxZeroWarning
    Stopped,    // "INTERROMPI": the picture keeps what it had
};

// MostraSpettro: draws the spectrum of sp on the surface, with `label` at the top left. Sets
// RiferimentoDB and DecadeIniziale. Lines sharing a column all start at the bottom edge in the same
// pen, so only the longest of each is drawn: the same image as every line in turn (lineByLine draws
// them all, for comparison). Yields often and stops at a yield when FlagInterrompi is set.
PlotOutcome MostraSpettro(Surface& surface, SpectrumState& sp, const Settings& o, const AnalysisState& s,
                          std::string_view label, const Progress& progress, bool lineByLine = false);

// The last whole plot drawn again at sp.RangeDB from its columns: the picture MostraSpettro gives at
// that range. False (nothing drawn) when there is none, or the surface's size is not the plot's.
bool RidisegnaSpettro(Surface& surface, const SpectrumState& sp);

// The frequency under the mouse at x of a picture W wide (both twips), as the caption shows it
// ("freq = 200.00 Hz"); nothing for a start exponent outside -4..0.
std::optional<std::string> FrequencyReadout(std::int16_t decadeIniziale, double x, double W,
                                            const Separators& seps);

// The range button's next span: 90, 60, 36, 12, 240, 150, 120, then 90 again; any other stays.
double NextRange(double rangeDB);

}  // namespace zeva

#pragma once
// The comparison seen: the pictures of a pair (both spectra, pink-weighted as the program's plot,
// with B/A beneath them; the residual's level over time) drawn against the program's surface, and
// the HTML pages that show them with the two distribution charts and the table of deltas.

#include <string>
#include <vector>

#include "core/compare/album_compare.h"
#include "core/compare/compare_text.h"
#include "core/compare/match.h"
#include "core/state/surface.h"

namespace zeva {

// Pixel sizes of the pictures.
inline constexpr int kSpectraWidth = 900, kSpectraHeight = 460;
inline constexpr int kResidualWidth = 900, kResidualHeight = 220;

// The averaged spectra of A (blue) and B (red), each bin's power times its number (pink weighting:
// every octave then weighs the same, as in the program's plot), on 20 Hz to 20 kHz; under them
// B/A in dB over frequency, with B's overall gain as a green line.
void DrawSpectra(Surface& s, const Match& m, Language language = Language::English);

// The residual's level block by block (red) over A's own level (grey), dB against A's RMS.
void DrawResidual(Surface& s, const Match& m, Language language = Language::English);

// The file names of a pair's pictures and page, from its position (from 1) in the comparison.
struct PageFiles {
    std::string page, chartA, chartB, spectra, residual;
};
PageFiles PageFilesOf(int index);

// The page of one pair, in UTF-8 with CR LF line ends.
std::string ComparisonPage(const ComparedPair& p, const PageFiles& files,
                           Language language = Language::English);
// The page that lists every pair with its verdict and links to its page.
std::string IndexPage(const std::vector<ComparedPair>& pairs, const AlbumSummary* album,
                      Language language = Language::English);

}  // namespace zeva

/*
 * Draws the magnitude spectrum on a Surface, with a logarithmic frequency axis over four decades
 * and a decibel level axis, then overlays the grids and labels. MostraSpettro takes as its
 * reference twice the largest sqrt(k)-weighted bin and places each chosen bin at x by FrequencyX
 * and at y by LevelY. It either draws every line and yields after each one, or merges the lines
 * sharing an x through Columns and yields every 65536 lines; the stop flag is checked at each
 * yield. FrequencyReadout turns an x back into a frequency text, and NextRange steps the dB range.
 */
#include "spectrum/spectrum_plot.h"

#include <array>
#include <cmath>

#include "stats/decibel.h"

namespace zeva {

namespace {

constexpr Rgb kLineBlue{0, 0, 200}, kGridGreen{0, 255, 0}, kDecadeGreen{0, 150, 0}, kLevelBlue{0, 0, 255};
// Spectral lines between two yields: the window never waits long, and a stop is seen at once.
constexpr std::int64_t kLinesPerYield = 1 << 16;

// nearbyint uses the current rounding mode, which by default rounds halves to even: 2.5 gives 2.
double Round(double v) {
    return std::nearbyint(v);
}

// The bins of decade j (2 10^j to 2 10^(j+1) Hz) and the step that thins them in music mode.
struct Decade {
    std::int64_t first, last, step;
};

// With ris = 1 Hz, decade 0 runs from bin Round(2.5) = 2 to bin Round(20.5) = 20. In music mode
// decade 1 starts at 20 Hz and gets step 3, and decade 2 gets step 9. Decade 3 starts at exactly
// 2000 Hz, so it also keeps step 9.
Decade DecadeBins(int j, double ris, bool music) {
    const double lo = 2 * std::pow(10.0, j), hi = 2 * std::pow(10.0, j + 1);
    Decade d{static_cast<std::int64_t>(Round(0.5 + lo / ris)),
             static_cast<std::int64_t>(Round(0.5 + hi / ris)), 1};
    if (music) {
        const double fw = static_cast<double>(d.first) * ris;
        if (fw >= 20) d.step = 3;
        if (fw >= 200) d.step = 9;
        if (fw > 2000) d.step = 13;
    }
    return d;
}

// Draws the tallest line of each column: the lines of one column come one after the other, as x
// never decreases along the bins.
class Columns {
  public:
    Columns(Surface& surface, double W, double H) : surface_(surface), W_(W), H_(H) {}
    // y grows downward and each line runs from H up to y, so the smallest y is kept because it is
    // the tallest line.
    void Add(double x, double y) {
        if (x != x_) {
            Flush();
            x_ = x;
            y_ = y;
        } else if (y < y_) {
            y_ = y;
        }
    }
    void Flush() {
        // A line wholly off the surface leaves no pixel on it.
        constexpr double kMargin = 2 * kTwipsPerPixel;
        // The first Flush sees the NaN x and draws nothing.
        if (!std::isnan(x_) && x_ >= -kMargin && x_ <= W_ + kMargin) surface_.Line(x_, H_, x_, y_);
        x_ = std::nan("");
    }

  private:
    Surface& surface_;
    double W_, H_;
    double x_ = std::nan(""), y_ = 0;
};

void FrequencyGrid(Surface& surface, double W, double H) {
    surface.SetPen(kGridGreen, 1);
    surface.SetMaskMode(true);
    for (int l = 0; l <= 3; ++l) {
        const double p = std::pow(10.0, l);
        for (double m : {3, 4, 5, 6, 7, 8, 9, 10, 15}) {
            // By the labels' scale, where 2·10^i Hz sits at i·W/4, this marks the frequency p·m.
            // For l = 0 that gives lines at 3 to 10 Hz and at 15 Hz; the darker decade line at 10p
            // falls on (l+1)·W/4.
            const double x = Round(W / 4 * std::log10(p * m / 2));
            surface.Line(x, H, x, 0);
        }
        surface.SetPen(kDecadeGreen, 2);
        const double x = Round(W / 4 * std::log10(p * 20 / 2));
        surface.Line(x, H, x, 0);
        surface.SetPen(kGridGreen, 1);
    }
}

void LevelGridAndTexts(Surface& surface, double W, double H, double range, std::string_view label) {
    const Separators plain{".", ""};
    surface.SetPen(kLevelBlue, 1);
    surface.Line(0, H / 3, W, H / 3);
    surface.Line(0, 2 * H / 3, W, 2 * H / 3);
    surface.Line(0, 96 * H / range, W, 96 * H / range);
    // Texts are printed, not drawn: the raster mode does not touch them.
    surface.SetMaskMode(false);
    // A range of 90 gives "-24dB" here and "-54dB" for the lower line; a range of 12 shows "2 dB"
    // instead.
    const std::string first = range == 12 ? "2 dB" : "-" + PlainNumber(range / 3 - 6, plain) + "dB";
    surface.Text(120, H / 3 - 180, first);
    surface.Text(120, 2 * H / 3 - 180, "-" + PlainNumber(2 * range / 3 - 6, plain) + "dB");
    surface.Text(30, 30, label);
    for (int i = 0; i <= 3; ++i)
        surface.Text(i * W / 4, H - 240, PlainNumber(2 * std::pow(10.0, i), plain) + "Hz");
}

}  // namespace

// A resolution of 0.5 gives -1, and anything from 2 upward gives 0.
std::int16_t StartDecade(double r) {
    if (r < 0.002) return -4;
    if (r < 0.02) return -3;
    if (r < 0.2) return -2;
    if (r < 2) return -1;
    return 0;
}

// The bin frequency is rounded before dB10, so k = 3 with ris = 1 uses Round(1.5) = 2.
double FrequencyX(std::int64_t k, double risoluzione, double W) {
    const double r = Round(static_cast<double>(k) * risoluzione / 2);
    return Round(dB10(r) * 0.1 * W / 4);
}

// A dB20 of 0 maps to y = 0 at the top, and one of -rangeDB maps to y = H at the bottom.
double LevelY(double v, double H, double rangeDB) {
    return H - (dB20(v) + rangeDB) * H / rangeDB;
}

PlotOutcome MostraSpettro(Surface& surface, SpectrumState& sp, const Settings& o, const AnalysisState& s,
                          std::string_view label, const Progress& progress, bool lineByLine) {
    const double ris = sp.Risoluzione;
    sp.DecadeIniziale = StartDecade(ris);
    surface.Clear();
    surface.SetPen(kColorBlack, 1);
    const double W = surface.Width(), H = surface.Height();
    const float* mod = sp.ModuloSpettro.data();
    const auto bins = static_cast<std::int64_t>(sp.ModuloSpettro.size());
    double M = -1;
    // M starts at -1, so an all-zero spectrum gives a reference of 0 and the NoMaximum return.
    for (std::int64_t k = 0; k < bins; ++k) M = std::max(M, std::sqrt(static_cast<double>(k)) * mod[k]);
    sp.RiferimentoDB = 2 * M;
    if (!(sp.RiferimentoDB > 0)) {
        sp.RiferimentoDB = 1;
        return PlotOutcome::NoMaximum;
    }
    surface.SetPen(kLineBlue, 1);
    surface.SetPen(kLineBlue, 2);
    sp.DecadeIniziale = 0;
    Columns columns(surface, W, H);
    std::int64_t sinceYield = 0;
    for (int j = 0; j <= 3; ++j) {
        const Decade d = DecadeBins(j, ris, IsTrue(o.Flag_Musica));
        // Bins past the end of ModuloSpettro are skipped, since a decade can reach beyond them.
        for (std::int64_t k = std::max<std::int64_t>(d.first, 0); k <= d.last && k < bins; k += d.step) {
            const double y =
                LevelY(std::sqrt(static_cast<double>(k)) * mod[k] / sp.RiferimentoDB, H, sp.RangeDB);
            const double x = FrequencyX(k, ris, W);
            if (lineByLine) {
                surface.Line(x, H, x, y);
            } else {
                columns.Add(x, y);
            }
            if (lineByLine || ++sinceYield == kLinesPerYield) {
                sinceYield = 0;
                progress.Yield();
                if (s.FlagInterrompi == kTrue) return PlotOutcome::Stopped;
            }
        }
    }
    // The last column is still pending in Columns and is drawn only here.
    columns.Flush();
    FrequencyGrid(surface, W, H);
    LevelGridAndTexts(surface, W, H, sp.RangeDB, label);
    surface.SetPen(kColorBlack, 1);
    surface.SetMaskMode(false);
    return PlotOutcome::Drawn;
}

// With decade 0, x = W/4 gives 2·10^(4·0.25) = 20 Hz.
std::optional<std::string> FrequencyReadout(std::int16_t decade, double x, double W, const Separators& seps) {
    struct Row {
        double decades, left;
        const char* format;
    };
    static constexpr std::array<Row, 5> rows = {{
        {8, 0.0002, "#0.000"},
        {7, 0.002, "#0.000"},
        {6, 0.02, "#0.00"},
        {5, 0.2, "#0.00"},
        {4, 2, "#0.00"},
    }};
    // The decade selects a row from -4 to 0; any other decade, or a width of zero or less, gives
    // no text.
    if (decade < -4 || decade > 0 || W <= 0) return std::nullopt;
    const Row& r = rows[static_cast<std::size_t>(decade + 4)];
    const double f = r.left * std::pow(10.0, x * r.decades / W);
    return "freq = " + FormatNumber(f, r.format, seps) + " Hz";
}

// The range cycles 90, 60, 36, 12, 240, 150, 120 and back to 90; a value outside the list is
// returned unchanged.
double NextRange(double range) {
    static constexpr std::array<double, 7> cycle = {90, 60, 36, 12, 240, 150, 120};
    for (std::size_t i = 0; i < cycle.size(); ++i)
        if (range == cycle[i]) return cycle[(i + 1) % cycle.size()];
    return range;
}

}  // namespace zeva

#include "core/spectrum/spectrum_plot.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/spectrum/weighted_max.h"
#include "core/stats/decibel.h"

namespace zeva {

namespace {

constexpr Rgb kLineBlue{0, 0, 200}, kGridGreen{0, 255, 0}, kDecadeGreen{0, 150, 0}, kLevelBlue{0, 0, 255};
// Spectral lines between two yields: the window never waits long, and a stop is seen at once.
constexpr std::int64_t kLinesPerYield = 1 << 16;

double Round(double v) {
    return std::nearbyint(v);
}

// The bins of decade j (2 10^j to 2 10^(j+1) Hz) and the step that thins them in music mode.
struct Decade {
    std::int64_t first, last, step;
};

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
// never decreases along the bins, and the tallest is the one of the largest level (the level-to-y
// mapping only falls as the level rises), so one logarithm per column is enough.
class Columns {
  public:
    Columns(Surface& surface, double W, double H, double range, SpectrumColumns* record = nullptr)
        : surface_(surface), W_(W), H_(H), range_(range), record_(record) {}
    void Add(double x, double v) {
        if (x != x_) {
            Flush();
            x_ = x;
            v_ = v;
        } else if (v > v_) {
            v_ = v;
        }
    }
    void Flush() {
        // A line wholly off the surface leaves no pixel on it.
        constexpr double kMargin = 2 * kTwipsPerPixel;
        if (!std::isnan(x_) && x_ >= -kMargin && x_ <= W_ + kMargin) {
            surface_.Line(x_, H_, x_, LevelY(v_, H_, range_));
            if (record_) record_->lines.emplace_back(x_, v_);
        }
        x_ = std::nan("");
    }

  private:
    Surface& surface_;
    double W_, H_, range_;
    SpectrumColumns* record_;
    double x_ = std::nan(""), v_ = 0;
};

// The x of a bin, one logarithm per whole frequency (in units of 2 Hz) rather than per bin.
class BinX {
  public:
    BinX(double ris, double W) : ris_(ris), W_(W) {}
    double operator()(std::int64_t k) {
        const double r = Round(static_cast<double>(k) * ris_ / 2);
        if (r != r_) {
            r_ = r;
            x_ = Round(dB10(r) * 0.1 * W_ / 4);
        }
        return x_;
    }

    // The last bin of first, first + step, ... <= last whose whole frequency is that of first.
    std::int64_t LastOfColumn(std::int64_t first, std::int64_t step, std::int64_t last) const {
        const double r = R(first);
        // A guess from the next half-unit boundary, then set right where the rounding decides.
        auto guess = static_cast<std::int64_t>(std::floor((r + 0.5) * 2 / ris_));
        guess = std::clamp(guess, first, last);
        std::int64_t end = first + (guess - first) / step * step;
        while (end > first && R(end) != r) end -= step;
        while (end + step <= last && R(end + step) == r) end += step;
        return end;
    }

  private:
    double R(std::int64_t k) const { return Round(static_cast<double>(k) * ris_ / 2); }

    double ris_, W_;
    double r_ = std::nan(""), x_ = 0;
};

void FrequencyGrid(Surface& surface, double W, double H) {
    surface.SetPen(kGridGreen, 1);
    surface.SetMaskMode(true);
    for (int l = 0; l <= 3; ++l) {
        const double p = std::pow(10.0, l);
        for (double m : {3, 4, 5, 6, 7, 8, 9, 10, 15}) {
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
    const std::string first = range == 12 ? "2 dB" : "-" + PlainNumber(range / 3 - 6, plain) + "dB";
    surface.Text(120, H / 3 - 180, first);
    surface.Text(120, 2 * H / 3 - 180, "-" + PlainNumber(2 * range / 3 - 6, plain) + "dB");
    surface.Text(30, 30, label);
    for (int i = 0; i <= 3; ++i)
        surface.Text(i * W / 4, H - 240, PlainNumber(2 * std::pow(10.0, i), plain) + "Hz");
}

void GridsAndTexts(Surface& surface, double W, double H, double range, std::string_view label) {
    FrequencyGrid(surface, W, H);
    LevelGridAndTexts(surface, W, H, range, label);
    surface.SetPen(kColorBlack, 1);
    surface.SetMaskMode(false);
}

}  // namespace

std::int16_t StartDecade(double r) {
    if (r < 0.002) return -4;
    if (r < 0.02) return -3;
    if (r < 0.2) return -2;
    if (r < 2) return -1;
    return 0;
}

double FrequencyX(std::int64_t k, double risoluzione, double W) {
    const double r = Round(static_cast<double>(k) * risoluzione / 2);
    return Round(dB10(r) * 0.1 * W / 4);
}

double LevelY(double v, double H, double rangeDB) {
    return H - (dB20(v) + rangeDB) * H / rangeDB;
}

PlotOutcome MostraSpettro(Surface& surface, SpectrumState& sp, const Settings& o, const AnalysisState& s,
                          std::string_view label, const Progress& progress, bool lineByLine) {
    const double ris = sp.Risoluzione;
    sp.Colonne.ready = false;
    sp.DecadeIniziale = StartDecade(ris);
    surface.Clear();
    surface.SetPen(kColorBlack, 1);
    const double W = surface.Width(), H = surface.Height();
    const float* mod = sp.ModuloSpettro.data();
    const auto bins = static_cast<std::int64_t>(sp.ModuloSpettro.size());
    double M = -1;
    for (std::int64_t first = 0; first < bins; first += kLinesPerYield * 16) {
        M = std::max(M, MaxWeighted(mod, first, std::min(bins, first + kLinesPerYield * 16) - 1, 1));
        progress.Yield();
    }
    sp.RiferimentoDB = 2 * M;
    if (!(sp.RiferimentoDB > 0)) {
        sp.RiferimentoDB = 1;
        return PlotOutcome::NoMaximum;
    }
    surface.SetPen(kLineBlue, 1);
    surface.SetPen(kLineBlue, 2);
    sp.DecadeIniziale = 0;
    sp.Colonne = SpectrumColumns{false, W, H, std::string(label), {}};
    Columns columns(surface, W, H, sp.RangeDB, lineByLine ? nullptr : &sp.Colonne);
    BinX binX(ris, W);
    std::int64_t sinceYield = 0;
    for (int j = 0; j <= 3; ++j) {
        const Decade d = DecadeBins(j, ris, IsTrue(o.Flag_Musica));
        const std::int64_t last = std::min(d.last, bins - 1);
        for (std::int64_t k = std::max<std::int64_t>(d.first, 0); k <= last;) {
            // The run of bins from k that share its column (or k alone, line by line).
            const std::int64_t end = lineByLine ? k : binX.LastOfColumn(k, d.step, last);
            const double v = MaxWeighted(mod, k, end, d.step) / sp.RiferimentoDB;
            const double x = binX(k);
            if (lineByLine) {
                surface.Line(x, H, x, LevelY(v, H, sp.RangeDB));
            } else {
                columns.Add(x, v);
            }
            const std::int64_t lines = (end - k) / d.step + 1;
            k = end + d.step;
            sinceYield += lines;
            if (lineByLine || sinceYield >= kLinesPerYield) {
                sinceYield = 0;
                progress.Yield();
                if (s.FlagInterrompi == kTrue) return PlotOutcome::Stopped;
            }
        }
    }
    columns.Flush();
    sp.Colonne.ready = !lineByLine;
    GridsAndTexts(surface, W, H, sp.RangeDB, label);
    return PlotOutcome::Drawn;
}

bool RidisegnaSpettro(Surface& surface, const SpectrumState& sp) {
    const SpectrumColumns& c = sp.Colonne;
    const double W = surface.Width(), H = surface.Height();
    if (!c.ready || W != c.width || H != c.height) return false;
    // The pens in the order the whole plot sets them.
    surface.Clear();
    surface.SetPen(kColorBlack, 1);
    surface.SetPen(kLineBlue, 1);
    surface.SetPen(kLineBlue, 2);
    for (const auto& [x, v] : c.lines) surface.Line(x, H, x, LevelY(v, H, sp.RangeDB));
    GridsAndTexts(surface, W, H, sp.RangeDB, c.label);
    return true;
}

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
    if (decade < -4 || decade > 0 || W <= 0) return std::nullopt;
    const Row& r = rows[static_cast<std::size_t>(decade + 4)];
    const double f = r.left * std::pow(10.0, x * r.decades / W);
    return "freq = " + FormatNumber(f, r.format, seps) + " Hz";
}

double NextRange(double range) {
    static constexpr std::array<double, 7> cycle = {90, 60, 36, 12, 240, 150, 120};
    for (std::size_t i = 0; i < cycle.size(); ++i)
        if (range == cycle[i]) return cycle[(i + 1) % cycle.size()];
    return range;
}

}  // namespace zeva

/*
 * Draws a pair's comparison pictures onto a Surface and writes the HTML pages that show them.
 * DrawSpectra bins each averaged power spectrum into pixel columns on a log-frequency axis and
 * plots both tracks in dB below their common peak. Beneath that it plots B/A per column.
 * DrawResidual draws one bar per residual block, the residual in red over A's level in grey.
 * ComparisonPage and IndexPage build the pages as strings, with CR LF line ends. They link to the
 * picture and page names that PageFilesOf derives from a pair's position, so the pages and the
 * drawn files must use the same index.
 */
#include "core/compare/compare_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva {

namespace {

// Pens and fills of the drawings; kBlue is A and kRed is B.
constexpr Rgb kBlue{0, 0, 200}, kRed{220, 0, 0}, kGreen{0, 150, 0}, kGrid{200, 200, 200}, kBlack{0, 0, 0},
    kGrey{170, 170, 170}, kWhite{255, 255, 255};
// The spectrum axis spans three decades, and levels more than 90 dB below the common peak are
// clamped to the floor.
constexpr double kLowHz = 20, kHighHz = 20000, kSpectrumRangeDb = 90;
constexpr double kMargin = 40 * kTwipsPerPixel;  // room for the level texts on the left

// Where a frequency stands across [x0, x1], on three decades.
double FrequencyToX(double f, double x0, double x1) {
    // The fraction is log10(f/20)/3, so 20 Hz falls at x0, 20 kHz at x1, and 2 kHz two thirds of
    // the way across.
    return x0 + (x1 - x0) * std::log10(f / kLowHz) / std::log10(kHighHz / kLowHz);
}

// The level of each pixel column from the bins that fall in it: the largest pink-weighted power.
std::vector<double> Columns(const std::vector<double>& p, double binHz, int columns) {
    // Columns that no bin reaches keep 0, which the level lambda in DrawSpectra turns into NaN, so
    // Polyline skips them.
    std::vector<double> out(static_cast<std::size_t>(columns), 0.0);
    // Bin 0 (DC) is skipped, which also keeps FrequencyToX away from log10(0).
    for (std::size_t k = 1; k < p.size(); ++k) {
        const double f = static_cast<double>(k) * binHz;
        if (f < kLowHz || f > kHighHz) continue;
        // The clamp keeps 20 kHz, which maps exactly to `columns`, inside the last column.
        const auto c = std::clamp(static_cast<int>(FrequencyToX(f, 0, columns)), 0, columns - 1);
        out[static_cast<std::size_t>(c)] =
            std::max(out[static_cast<std::size_t>(c)], p[k] * static_cast<double>(k));
    }
    return out;
}

// Joins the columns that have a value (in the bass, where bins are fewer than columns, across the
// columns without one).
void Polyline(Surface& s, const std::vector<double>& y, double x0, double dx) {
    // y.size() marks that no earlier point has been drawn, so the first valid column only sets
    // `last`.
    std::size_t last = y.size();
    for (std::size_t c = 0; c < y.size(); ++c) {
        // NaN marks a column with no value; the next valid column is joined straight to the
        // previous one, bridging the gap.
        if (std::isnan(y[c])) continue;
        if (last < y.size())
            s.Line(x0 + static_cast<double>(last) * dx, y[last], x0 + static_cast<double>(c) * dx, y[c]);
        last = c;
    }
}

// Vertical lines at the round frequencies between 50 Hz and 10 kHz; only the lower panel gets
// labels.
void FrequencyGrid(Surface& s, double x0, double x1, double top, double bottom, bool labels) {
    s.SetPen(kGrid, 1);
    for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0}) {
        const double x = FrequencyToX(f, x0, x1);
        s.Line(x, top, x, bottom);
        if (labels) {
            s.SetPen(kBlack, 1);
            s.Text(x + 30, bottom - 220,
                   f >= 1000 ? std::to_string(static_cast<int>(f / 1000)) + " kHz"
                             : std::to_string(static_cast<int>(f)) + " Hz");
            // Restores the grid pen after each label, because the next line is drawn in grid
            // colour.
            s.SetPen(kGrid, 1);
        }
    }
}

// Formats one number through snprintf into a 64-byte buffer, which truncates longer output.
std::string Fmt(const char* pattern, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

}  // namespace

void DrawSpectra(Surface& s, const Match& m, Language language) {
    const CompareWords& w = WordsOf(language);
    s.Clear();
    const double W = s.Width(), H = s.Height(), x0 = kMargin, x1 = W - 10 * kTwipsPerPixel;
    // The spectra take the top 62% of the height; the B/A panel starts 10 pixels below that.
    const double split = std::round(H * 0.62), lowTop = split + 10 * kTwipsPerPixel;
    // At least two columns, so max_element below always has an element to return.
    const int columns = std::max(2, static_cast<int>((x1 - x0) / kTwipsPerPixel));
    const std::vector<double> a = Columns(m.powerA, m.binHz, columns),
                              b = Columns(m.powerB, m.binHz, columns);
    // The common reference is the largest column of either track, so both curves share one 0 dB
    // line.
    const double top = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    FrequencyGrid(s, x0, x1, 0, split, false);
    FrequencyGrid(s, x0, x1, lowTop, H, true);
    s.SetPen(kBlack, 1);
    s.Text(x0 + 60, 30, w.spectraLabel);
    const double dx = (x1 - x0) / columns;
    auto level = [&](double p) {
        if (p <= 0 || top <= 0) return std::nan("");
        const double db = std::max(-kSpectrumRangeDb, 10 * std::log10(p / top));
        // 0 dB lands at y = 0 and -90 dB at `split`. For example, a column at a thousandth of
        // `top` is -30 dB and lands a third of the way down.
        return split * (-db / kSpectrumRangeDb);
    };
    for (int db = 0; db <= 90; db += 30) {
        s.SetPen(kGrid, 1);
        const double y = split * db / kSpectrumRangeDb;
        s.Line(x0, y, x1, y);
        s.SetPen(kBlack, 1);
        // Labels are held 220 twips above `split`, so the -90 label stays inside the upper panel.
        s.Text(30, std::min(y, split - 220), (db ? "-" : "") + std::to_string(db));
    }
    std::vector<double> ya, yb;
    for (int c = 0; c < columns; ++c) {
        ya.push_back(level(a[static_cast<std::size_t>(c)]));
        yb.push_back(level(b[static_cast<std::size_t>(c)]));
    }
    s.SetPen(kBlue, 1);
    Polyline(s, ya, x0 + dx / 2, dx);
    s.SetPen(kRed, 1);
    Polyline(s, yb, x0 + dx / 2, dx);
    // B/A: the ratio of the columns' powers, on a scale wide enough for the largest departure.
    std::vector<double> diff(static_cast<std::size_t>(columns), NAN);
    double widest = 6;
    for (std::size_t c = 0; c < diff.size(); ++c)
        if (a[c] > top * 1e-9 && b[c] > 0) {
            diff[c] = 10 * std::log10(b[c] / a[c]);
            // Each column widens the scale by at most 48 dB, and the scale is never narrower than
            // ±6 dB.
            widest = std::max(widest, std::min(48.0, std::fabs(diff[c])));
        }
    // The span rounds up to a multiple of 6 dB. For example, a largest departure of 14 dB gives
    // widest 14 and a span of ±18 dB, with +span at lowTop and -span at H.
    const double span = std::ceil(widest / 6) * 6, mid = (lowTop + H) / 2, half = (H - lowTop) / 2;
    auto diffY = [&](double db) { return mid - std::clamp(db, -span, span) / span * half; };
    s.SetPen(kGrid, 1);
    s.Line(x0, lowTop, x1, lowTop);
    s.SetPen(kBlack, 1);
    s.Line(x0, mid, x1, mid);
    s.Text(30, mid - 100, "0");
    s.Text(30, lowTop, "+" + std::to_string(static_cast<int>(span)));
    s.Text(30, H - 220, "-" + std::to_string(static_cast<int>(span)));
    s.Text(x0 + 60, lowTop + 20, w.ratioLabel);
    s.SetPen(kGreen, 1);
    // B's overall gain is drawn as a flat green line on the same scale as the per-column ratio.
    s.Line(x0, diffY(m.gainDb), x1, diffY(m.gainDb));
    std::vector<double> yd;
    for (double d : diff) yd.push_back(std::isnan(d) ? NAN : diffY(d));
    s.SetPen(kRed, 1);
    Polyline(s, yd, x0 + dx / 2, dx);
}

void DrawResidual(Surface& s, const Match& m, Language language) {
    const CompareWords& w = WordsOf(language);
    s.Clear();
    // Leaves 20 pixels at the bottom for the time axis.
    const double W = s.Width(), H = s.Height() - 20 * kTwipsPerPixel, x0 = kMargin,
                 x1 = W - 10 * kTwipsPerPixel;
    constexpr double kFloorDb = -100;
    // 0 dB maps to the top and -100 dB to the baseline H. Anything lower, including -infinity,
    // sits on the baseline, so that bar has no height.
    auto y = [&](double db) { return std::isinf(db) ? H : H * std::clamp(db, kFloorDb, 0.0) / kFloorDb; };
    for (int db = 0; db >= -100; db -= 25) {
        s.SetPen(kGrid, 1);
        s.Line(x0, y(db), x1, y(db));
        s.SetPen(kBlack, 1);
        s.Text(30, std::min(y(db), H - 220), std::to_string(db));
    }
    const std::size_t n = m.blockResidualDb.size();
    if (n == 0) return;
    // One bar per block across the full width. blockLevelDb must hold at least as many entries as
    // blockResidualDb.
    const double bw = (x1 - x0) / static_cast<double>(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double left = x0 + static_cast<double>(k) * bw,
                     right = left + std::max(bw - kTwipsPerPixel, 1.0 * kTwipsPerPixel);
        // A's level is drawn first, so the red residual bar covers its lower part.
        s.FillBox(left, y(m.blockLevelDb[k]), right, H, kGrey);
        s.FillBox(left, y(m.blockResidualDb[k]), right, H,
                  static_cast<int>(k) == m.worstBlock ? Rgb{255, 90, 0} : kRed);
    }
    s.SetPen(kBlack, 1);
    s.Text(x0 + 60, 30, w.residualLabel);
    const double seconds = static_cast<double>(n) * kResidualBlockSeconds;
    // The tick step is 120 s for tracks over 10 minutes, 30 s over 2 minutes, and 10 s otherwise.
    // For example, 300 s gives ticks at 0, 30, …, 270.
    for (double t = 0; t<seconds; t += seconds> 600 ? 120 : seconds > 120 ? 30 : 10) {
        const double x = x0 + t / seconds * (x1 - x0);
        s.Line(x, H, x, H + 60);
        s.Text(x + 20, H + 40, Fmt("%.0f s", t));
    }
    (void)kWhite;
}

PageFiles PageFilesOf(int index) {
    // "%02.0f" pads to two digits: 3 gives "pair03", 12 gives "pair12", and 100 gives "pair100".
    const std::string n = Fmt("%02.0f", index);
    return {"pair" + n + ".html", "pair" + n + "_a.png", "pair" + n + "_b.png", "pair" + n + "_spectra.png",
            "pair" + n + "_residual.png"};
}

namespace {

// The page stylesheet is inlined in each page, so a page needs no separate file.
const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#111}table{border-collapse:collapse}"
    "td,th{border:1px solid #bbb;padding:2px "
    "8px;text-align:right}td:first-child,th:first-child{text-align:left}"
    ".side{display:flex;gap:2em;flex-wrap:wrap}.verdict{font-size:1.15em;font-weight:bold}"
    "img{border:1px solid #ccc;max-width:100%}";

// Opens a page with the language's lang attribute and the escaped title; the caller closes body
// and html.
std::string Head(const std::string& title, const CompareWords& w) {
    return "<!DOCTYPE html>\r\n<html lang=\"" + std::string(w.htmlLang) +
           "\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>" + HtmlEscape(title) +
           "</title>\r\n<style>" + kStyle + "</style>\r\n</head>\r\n<body>\r\n";
}

std::string Number(double v, const char* pattern, const CompareWords& w) {
    // Negative infinity prints as the word null, any other non-finite value as an empty cell, and
    // finite values with the language's decimal separator.
    if (std::isinf(v) && v < 0) return "null";
    if (!std::isfinite(v)) return "";
    return WithDecimal(Fmt(pattern, v), w);
}

// The head and the value go in as given, so callers escape what needs escaping.
std::string Row(const char* head, const std::string& value) {
    return "<tr><th>" + std::string(head) + "</th><td>" + value + "</td></tr>\r\n";
}

// An empty path A means the file is missing from A; otherwise it is missing from B.
std::string Missing(const ComparedPair& p, const CompareWords& w) {
    return p.pathA.empty() ? w.missingFromA : w.missingFromB;
}

}  // namespace

std::string ComparisonPage(const ComparedPair& p, const PageFiles& f, Language language) {
    const CompareWords& w = WordsOf(language);
    const std::string nameA = FileNamePart(p.pathA), nameB = FileNamePart(p.pathB);
    std::string h = Head(nameA + " / " + nameB, w);
    h += "<h1>" + HtmlEscape(nameA) + " / " + HtmlEscape(nameB) + "</h1>\r\n";
    h += "<p>A: " + HtmlEscape(p.pathA) + "<br>B: " + HtmlEscape(p.pathB) + "</p>\r\n";
    const Comparison& c = p.comparison;
    h += "<p class=\"verdict\">" + HtmlEscape(Verdict(c, language)) + "</p>\r\n";
    const Match& m = c.match;
    // The offset and level table appears only for a valid match.
    if (m.valid) {
        h += "<table>\r\n" +
             Row(w.offset,
                 Fill(w.offsetValue,
                      {std::to_string(c.alignment.offset),
                       Number(static_cast<double>(c.alignment.offset) / c.rate * 1000, "%.1f", w)})) +
             Row(w.gain, Number(m.gainDb, "%+.2f", w) + " dB") +
             Row(w.nullResidual, Number(m.residualDb, "%.1f", w) + " dB") +
             Row(w.unexplained, Number(m.unexplainedDb, "%.1f", w) + " dB");
        // A negative worstBlock means no worst block was found, so the row is left out.
        if (m.worstBlock >= 0)
            h += Row(w.worstBlock,
                     HtmlEscape(BlockTime(m.worstBlock)) + ", " + Number(m.worstBlockDb, "%.1f", w) + " dB");
        h += "</table>\r\n";
    }
    // The two distribution charts appear even when there is no valid match.
    h += "<h2>" + std::string(w.distribution) + "</h2>\r\n<div class=\"side\"><figure><img src=\"" +
         f.chartA + "\" alt=\"" + Fill(w.distributionOf, {"A"}) +
         "\"><figcaption>A</figcaption></figure><figure><img src=\"" + f.chartB + "\" alt=\"" +
         Fill(w.distributionOf, {"B"}) + "\"><figcaption>B</figcaption></figure></div>\r\n";
    // The spectra and residual pictures appear only for a valid match.
    if (m.valid) {
        h += "<h2>" + std::string(w.spectra) + "</h2>\r\n<img src=\"" + f.spectra + "\" alt=\"" +
             w.spectraAlt + "\">\r\n";
        h += "<h2>" + std::string(w.residualOverTime) + "</h2>\r\n<img src=\"" + f.residual + "\" alt=\"" +
             w.residualAlt + "\">\r\n";
    }
    h += "<h2>" + std::string(w.figures) + "</h2>\r\n<table>\r\n<tr><th>" + w.figure +
         "</th><th>A</th><th>B</th><th>B &minus; A</th></tr>\r\n";
    // One row per figure, with B minus A in the last column, signed.
    for (const FigureDelta& d : c.figures)
        h += "<tr><td>" + HtmlEscape(d.name) + "</td><td>" + Number(d.a, "%.6g", w) + "</td><td>" +
             Number(d.b, "%.6g", w) + "</td><td>" + Number(d.Delta(), "%+.6g", w) + "</td></tr>\r\n";
    // Links back to index.html, which is where IndexPage's output is expected to be saved.
    return h + "</table>\r\n<p><a href=\"index.html\">" + w.allPairs + "</a></p>\r\n</body>\r\n</html>\r\n";
}

// Without an album, the title is the generic comparison word and there is no heading or album
// verdict.
std::string IndexPage(const std::vector<ComparedPair>& pairs, const AlbumSummary* album, Language language) {
    const CompareWords& w = WordsOf(language);
    std::string h =
        Head(album ? FileNamePart(album->folderA) + " / " + FileNamePart(album->folderB) : w.comparison, w);
    if (album)
        h += "<h1>" + HtmlEscape(FileNamePart(album->folderA)) + " / " +
             HtmlEscape(FileNamePart(album->folderB)) + "</h1>\r\n<p class=\"verdict\">" +
             HtmlEscape(AlbumVerdict(*album, language)) + "</p>\r\n";
    h += "<table>\r\n<tr><th>A</th><th>B</th><th>" + std::string(w.verdict) + "</th></tr>\r\n";
    int index = 0;
    for (const ComparedPair& p : pairs) {
        // Counts from 1 and counts missing pairs too, so each link's number matches the pair's
        // position given to PageFilesOf.
        ++index;
        const std::string a = p.pathA.empty() ? w.missingName : HtmlEscape(FileNamePart(p.pathA));
        const std::string b = p.pathB.empty() ? w.missingName : HtmlEscape(FileNamePart(p.pathB));
        const std::string v = p.Missing() ? Missing(p, w) : Verdict(p.comparison, language);
        // A missing pair has no page, so its verdict is shown without a link.
        const std::string link =
            p.Missing() ? HtmlEscape(v)
                        : "<a href=\"" + PageFilesOf(index).page + "\">" + HtmlEscape(v) + "</a>";
        h += "<tr><td>" + a + "</td><td>" + b + "</td><td style=\"text-align:left\">" + link +
             "</td></tr>\r\n";
    }
    return h + "</table>\r\n</body>\r\n</html>\r\n";
}

}  // namespace zeva

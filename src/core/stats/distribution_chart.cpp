/*
 * Draws the band distribution chart as eight rows, each an eighth of the picture's height. Each
 * row holds a bar for the left channel's count and, in stereo, a second bar for the right channel
 * in the row's lower half, so the left bar keeps only the upper half. The counts are printed from
 * a fixed left offset, and the band ranges start at 60% of the width. Any text too wide for its
 * room is shrunk to fit.
 */
#include "core/stats/distribution_chart.h"

#include <cmath>

#include "core/stats/full_scale_count.h"

namespace zeva {

namespace {

// Odd rows take the darker shade, so neighbouring bars stay apart.
Rgb LeftColour(int row) {
    return row % 2 ? Rgb{225, 0, 0} : Rgb{255, 0, 0};
}
Rgb RightColour(int row) {
    return row % 2 ? Rgb{0, 225, 0} : Rgb{0, 255, 0};
}

std::string Grouped(double v, const Separators& seps) {
    return FormatNumber(v, "###,###,###,###,##0", seps);
}

std::string CountLabel(int row, std::int32_t count, std::int32_t atPeak, bool withPeakCount,
                       const Separators& seps) {
    std::string text = Grouped(count, seps);
    if (row == 8 && withPeakCount) text += " n.max=" + Grouped(atPeak, seps);
    return text;
}

// Prints a text that must end before `right`: one too long for its room (a count with " n.max=" on
// a long track, a range label in a wide face) is printed in a smaller face.
void FittedText(Surface& picture, double x, double y, double right, const std::string& text) {
    constexpr double kGap = 60;
    const double width = picture.TextWidth(text);
    // With x = 120 and right = 3000, a text 3525 wide gets fit = (3000 - 60 - 120) / 3525 = 0.8.
    // An empty text keeps scale 1, which avoids dividing by zero.
    const double fit = width > 0 ? (right - kGap - x) / width : 1;
    if (fit < 1) picture.SetTextScale(fit);
    picture.Text(x, y, text);
    // The scale is restored, so the next text starts at full size.
    if (fit < 1) picture.SetTextScale(1);
}

constexpr double kCountLeft = 120;

}  // namespace

double BarLength(std::int32_t count, std::int32_t samples, double width) {
    // With width 6000, a band holding every sample gives 0.5 * 6000 / n * n = 3000.
    return 0.5 * width / samples * count;
}

std::string RangeLabel(int row, const Settings& o, const Separators& seps) {
    const double l[] = {o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3, o.Lrange4, o.Lrange5, o.Lrange6};
    auto L = [&](int i) { return PlainNumber(l[i], seps); };
    switch (row) {
        case 1:
            return "0<x<=1/" + L(0) + "%";
        case 6:
            return "1/" + L(4) + "<x<" + L(5) + "%";
        case 7:
            return L(5) + "<x<" + L(6) + "%";
        case 8:
            return L(6) + "<x<100%";
        default:
            // Rows 2 to 5 use neighbouring limits, so row 3 reads "1/L(1)<x<1/L(2)%".
            return "1/" + L(row - 2) + "<x<1/" + L(row - 1) + "%";
    }
}

int DisegnaDistribuzione(Surface& picture, AnalysisState& s, const Settings& o, const Progress& progress,
                         const Separators& seps) {
    const bool stereo = s.Channels == 2;
    const bool peakCounts = IsTrue(o.FlagContaSaturazioni);
    if (peakCounts) ContaSaturazioni(s, progress, seps);
    const double W = picture.Width();
    const int b = picture.Height() / 8;
    const std::int32_t n = s.SampleCount;
    // The saturation count above has already run by this point. Returning here keeps BarLength
    // from dividing by zero.
    if (n <= 0) return 0;
    picture.Clear();
    const double h = stereo ? b / 2.0 : 0;
    for (int k = 1; k <= 8; ++k)
        picture.FillBox(0, (k - 1) * b, BarLength(s.CountSX[k - 1], n, W), k * b - h, LeftColour(k));
    picture.SetPen(s.ColorBlack, 1);
    // The counts end at x0 and the range labels begin there.
    const double x0 = std::nearbyint(0.6 * W);
    for (int k = 1; k <= 8; ++k)
        FittedText(picture, kCountLeft, (k - 1) * b, x0,
                   CountLabel(k, s.CountSX[k - 1], s.FullScaleCountSX, peakCounts, seps));
    if (stereo) {
        for (int k = 1; k <= 8; ++k)
            picture.FillBox(0, (k - 0.5) * b, BarLength(s.CountDX[k - 1], n, W), k * b, RightColour(k));
        for (int k = 1; k <= 8; ++k)
            FittedText(picture, kCountLeft, (k - 0.5) * b, x0,
                       CountLabel(k, s.CountDX[k - 1], s.FullScaleCountDX, peakCounts, seps));
    }
    for (int k = 1; k <= 8; ++k) FittedText(picture, x0, (k - 1) * b, W, RangeLabel(k, o, seps));
    FittedText(picture, x0, 7.5 * b, W, " Max=" + PlainNumber(std::trunc(s.PeakMax), seps));
    // b is whole, so a height of 1003 gives b = 125 and a returned height of 1000.
    return 8 * b;
}

}  // namespace zeva

/*
 * Draws an analysed track's waveform onto a Surface and works out which span of samples that view
 * covers. DrawWaveform checks the analysis flags and the channel arrays' sizes, clears the surface
 * and calls DrawStereo or DrawMono. Each of those draws its peak lines and then a polyline whose
 * points come from Columns, which maps each drawn column to one sample index. ComputeViewWindow
 * works on its own: it turns a scroll position and a length exponent into the ViewStart/ViewEnd
 * pair that the drawing later reads from AnalysisState.
 */
#include "core/stats/waveform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zeva {

namespace {

constexpr Rgb kYellow{255, 255, 0};

int Round(double v) {
    return static_cast<int>(std::nearbyint(v));
}

// Samples are picked, not averaged: column x shows the sample at ViewStart + spt × x, never one
// outside the channel arrays.
class Columns {
  public:
    // spt_ is samples per column, spread over width + 30 columns. When it is below 1 the loop
    // skips columns so that each sample gets about one: a 100-sample view on a 970-wide surface
    // gives spt_ 0.1 and step_ 10. At 1 or more, or with an empty view (spt_ 0), the step is 1.
    Columns(const AnalysisState& s, double width) : s_(s) {
        spt_ = (s.ViewEnd - s.ViewStart) / (width + 30);
        const double step = spt_ > 0 && spt_ < 1 ? 1 / spt_ : 1;
        step_ = std::max(1, Round(step));
    }
    int Step() const { return step_; }
    std::int32_t Sample(const HugeArray<std::int32_t>& channel, int x) const {
        if (channel.empty()) return 0;
        const double index = std::nearbyint(s_.ViewStart + spt_ * x);
        const double last = static_cast<double>(channel.size() - 1);
        return channel[static_cast<std::size_t>(std::clamp(index, 0.0, last))];
    }

  private:
    const AnalysisState& s_;
    double spt_ = 0;
    int step_ = 1;
};

void HorizontalLine(Surface& surface, double y, double width, Rgb colour) {
    surface.SetPen(colour, 1);
    surface.Line(0, y, width, y);
}

void DrawStereo(Surface& surface, const AnalysisState& s, double W, double H) {
    // The left trace is centred a quarter of the way down (r) and the right one three quarters
    // down (3r), each swinging by r scaled by ScaleNow.
    const int r = Round(H / 4);
    const double k = s.ScaleNow * r;
    // The four peak lines appear only when this test on the left peak holds against half the
    // height; the right peak is not tested.
    if (H / 2 >= r + (r * s.PeakSX * s.ScaleNow - 15)) {
        HorizontalLine(surface, r - s.PeakSX * k + 15, W, s.ColorRed);
        HorizontalLine(surface, r + s.PeakSX * k + 15, W, s.ColorRed);
        HorizontalLine(surface, 3 * r - s.PeakDX * k + 15, W, s.ColorBlue);
        HorizontalLine(surface, 3 * r + s.PeakDX * k + 15, W, s.ColorBlue);
    }
    const Columns columns(s, W);
    // Each channel's line starts at its own centre at x = 0, and every step joins the previous
    // point to the new one.
    double px = 0, pl = r, pr = 3 * r;
    for (int x = 0; x <= W; x += columns.Step()) {
        const double yl = r + Round(k * columns.Sample(s.ChannelSX, x));
        const double yr = 3 * r + Round(k * columns.Sample(s.ChannelDX, x));
        surface.SetPen(s.ColorBlack, 1);
        surface.Line(px, pl, x, yl);
        surface.SetPen(s.ColorGrey, 1);
        surface.Line(px, pr, x, yr);
        px = x;
        pl = yl;
        pr = yr;
    }
}

void DrawMono(Surface& surface, const AnalysisState& s, double W, double H) {
    const int r = Round(H / 2);
    // Peak lines are drawn only at the first scale, placed by PeakSX as a fraction of FullScale
    // rather than by ScaleNow.
    if (s.ScaleNow == s.Scale1) {
        HorizontalLine(surface, r * (1 - s.PeakSX / s.FullScale), W, s.ColorRed);
        HorizontalLine(surface, r * (1 + s.PeakSX / s.FullScale), W, s.ColorRed);
    }
    const Columns columns(s, W);
    surface.SetPen(s.ColorBlack, 1);
    double px = 0, pl = r;
    for (int x = 0; x <= W; x += columns.Step()) {
        const double yl = r + Round(s.ScaleNow * columns.Sample(s.ChannelSX, x) * r);
        surface.Line(px, pl, x, yl);
        px = x;
        pl = yl;
    }
    // The centre line is drawn after the trace, so it lies on top of it.
    HorizontalLine(surface, r, W, kYellow);
    surface.SetPen(s.ColorBlack, 1);  // the labels take the trace's colour
}

}  // namespace

ViewWindow ComputeViewWindow(std::int32_t samples, int scroll, int lengthIndex, int minExponent) {
    const double length = std::ldexp(1.0, lengthIndex + minExponent);
    // Example: 10000 samples, scroll 1024 and length 4096 give start 10000 and end 14095. That
    // passes the track, so end becomes 10000 and start 5904. With only 1000 samples start would go
    // negative, so the whole track, 0..999, is shown.
    double start = std::nearbyint(static_cast<double>(samples) * scroll / 1024);
    double end = start + length - 1;
    if (end > samples) {
        end = samples;
        start = samples - length;
        if (start < 0) {
            start = 0;
            end = samples - 1;
        }
    }
    return {static_cast<std::int32_t>(start), static_cast<std::int32_t>(end)};
}

bool DrawWaveform(Surface& surface, const AnalysisState& s, bool labels) {
    if (s.FlagWaveReady != kTrue) return false;
    // Channels given back (to make room for a spectrum) leave the picture as it is, never drawn
    // from what is no longer there.
    const auto frames = static_cast<std::size_t>(std::max(0, s.SampleCount));
    if (s.FlagCaricato == kTrue &&
        (s.ChannelSX.size() < frames || (s.Channels == 2 && s.ChannelDX.size() < frames)))
        return false;
    const double W = surface.Width(), H = surface.Height();
    surface.Clear();
    // When the track is not loaded, the surface is still cleared and true is returned, with only
    // the pen reset.
    if (s.FlagCaricato == kTrue) {
        if (s.Channels == 2) {
            DrawStereo(surface, s, W, H);
        } else {
            DrawMono(surface, s, W, H);
        }
        if (labels) {
            // The label shows ViewEnd − ViewStart. It is written once near the top and once 16
            // pixels above the bottom, with positions given in twips.
            const std::string text = std::to_string(s.ViewEnd - s.ViewStart) + " campioni";
            surface.Text(kTwipsPerPixel, kTwipsPerPixel, text);
            surface.Text(kTwipsPerPixel, H - 16 * kTwipsPerPixel, text);
        }
    }
    surface.SetPen(s.ColorBlack, 1);
    return true;
}

}  // namespace zeva

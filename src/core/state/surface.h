#pragma once
// The drawing surface charts are laid out against, in twips (15 twips make one pixel at 96 dpi);
// the Lissajous figure alone is drawn in pixels.

#include <string_view>

#include "core/state/rgb.h"

namespace zeva {

struct Surface {
    virtual int Width() const = 0;  // twips
    virtual int Height() const = 0;
    virtual void Clear() = 0;
    virtual void SetPen(Rgb colour, int widthPixels) = 0;
    virtual void SetMaskMode(bool mask) = 0;  // result = pen AND background
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    virtual void FillBox(double x1, double y1, double x2, double y2, Rgb colour) = 0;
    // Prints at (x, y), the top-left corner of the text.
    virtual void Text(double x, double y, std::string_view text) = 0;
    virtual void Pixel(int x, int y, Rgb colour) = 0;  // pixels
    // A finer copy of the picture that a high-density screen shows: how many of its pixels span one
    // of the picture's each way (1: there is none). Dots are plotted on it at its own resolution:
    virtual double Density() const { return 1; }
    // a dot on the picture alone (Pixel covers a whole pixel of the picture on the finer copy too),
    virtual void PicturePixel(int x, int y, Rgb colour) { Pixel(x, y, colour); }
    // and one on the finer copy alone, in its own pixels.
    virtual void DensePixel(int, int, Rgb) {}
    // The width of a text in the face in use, twips.
    virtual double TextWidth(std::string_view text) const = 0;
    // The face's size for the texts that follow, relative to the picture's own (1 restores it).
    virtual void SetTextScale(double scale) = 0;
    virtual ~Surface() = default;
};

inline constexpr int kTwipsPerPixel = 15;

// The pictures both programs draw, in twips as the window lays them out: the distribution chart
// (Picture2), and the waveform and the spectrum (Picture1, ScopeFFT).
inline constexpr int kChartWidthTwips = 2955;
inline constexpr int kChartHeightTwips = 3855;
inline constexpr int kSpectrumWidthTwips = 10065;
inline constexpr int kSpectrumHeightTwips = 1875;

// A surface that keeps nothing: for a caller that wants a figure's numbers but not its picture.
class NullSurface : public Surface {
  public:
    explicit NullSurface(int widthTwips = kSpectrumWidthTwips, int heightTwips = kSpectrumHeightTwips)
        : w_(widthTwips), h_(heightTwips) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void Clear() override {}
    void SetPen(Rgb, int) override {}
    void SetMaskMode(bool) override {}
    void Line(double, double, double, double) override {}
    void FillBox(double, double, double, double, Rgb) override {}
    void Text(double, double, std::string_view) override {}
    void Pixel(int, int, Rgb) override {}
    double TextWidth(std::string_view text) const override { return 90.0 * static_cast<double>(text.size()); }
    void SetTextScale(double) override {}

  private:
    int w_, h_;
};

}  // namespace zeva

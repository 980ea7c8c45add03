#pragma once
// A surface for the fuzz targets: draws nothing, but stops the run at a pixel outside it.

#include <string_view>

#include "core/state/surface.h"

namespace zeva::fuzz {

class BoundedSurface : public Surface {
  public:
    BoundedSurface(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void Clear() override {}
    void SetPen(Rgb, int) override {}
    void SetMaskMode(bool) override {}
    void Line(double, double, double, double) override {}
    void FillBox(double, double, double, double, Rgb) override {}
    void Text(double, double, std::string_view) override {}
    void Pixel(int x, int y, Rgb) override {
        if (x < 0 || y < 0 || x * kTwipsPerPixel >= w_ || y * kTwipsPerPixel >= h_) __builtin_trap();
    }
    double TextWidth(std::string_view text) const override { return 90.0 * static_cast<double>(text.size()); }
    void SetTextScale(double) override {}

  private:
    int w_, h_;
};

}  // namespace zeva::fuzz

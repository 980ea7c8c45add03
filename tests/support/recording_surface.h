#pragma once
// A drawing surface that writes one text line per call, for checking charts without a display:
// "box 0,0 1200,210 #e10000", "line 0,0 10,10", "text 0,962 Automatico....", "clear".

#include <string>
#include <vector>

#include "core/state/surface.h"

namespace zeva::test {

class RecordingSurface : public Surface {
  public:
    RecordingSurface(int widthTwips, int heightTwips) : width_(widthTwips), height_(heightTwips) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Clear() override;
    void SetPen(Rgb colour, int widthPixels) override;
    void SetMaskMode(bool mask) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void FillBox(double x1, double y1, double x2, double y2, Rgb colour) override;
    void Text(double x, double y, std::string_view text) override;
    void Pixel(int x, int y, Rgb colour) override;
    // Every character is kCharTwips wide at scale 1.
    double TextWidth(std::string_view text) const override;
    void SetTextScale(double scale) override;

    static constexpr double kCharTwips = 90;
    double textScale = 1;

    std::vector<std::string> calls;

  private:
    int width_, height_;
};

std::string Hex(Rgb c);

}  // namespace zeva::test

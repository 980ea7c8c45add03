#pragma once
// The drawing surface on an image: what the window shows and both programs save.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/state/surface.h"

namespace zeva::render {

// Whole pixels of a length in twips.
inline int Px(int twips) {
    return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel)));
}

// Draws on a QImage in twips (15 to the pixel); the drawing is done when the surface goes.
class ImageSurface : public Surface {
  public:
    // `busy` counts the surfaces drawing on the image, so that it is not replaced meanwhile.
    // `sharp`, when given, takes every drawing too: an image of the same size in device-independent
    // pixels at a higher device pixel ratio, which a high-density screen shows without blowing up.
    ImageSurface(QImage& image, QColor background, const QFont& font, int* busy = nullptr,
                 QImage* sharp = nullptr);
    ~ImageSurface() override;
    ImageSurface(const ImageSurface&) = delete;
    ImageSurface& operator=(const ImageSurface&) = delete;
    int Width() const override;
    int Height() const override;
    void Clear() override;
    void SetPen(Rgb colour, int widthPixels) override;
    void SetMaskMode(bool mask) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void FillBox(double x1, double y1, double x2, double y2, Rgb colour) override;
    void Text(double x, double y, std::string_view text) override;
    void Pixel(int x, int y, Rgb colour) override;
    double Density() const override;
    void PicturePixel(int x, int y, Rgb colour) override;
    void DensePixel(int x, int y, Rgb colour) override;
    double TextWidth(std::string_view text) const override;
    void SetTextScale(double scale) override;

  private:
    // Runs a drawing step on the image and on the sharp image.
    template <class Step>
    void Each(Step&& step) {
        step(painter_);
        if (sharp_) step(sharpPainter_);
    }

    QImage& image_;
    QColor background_;
    int* busy_;
    QImage* sharp_;
    QPainter painter_;
    QPainter sharpPainter_;
    QFont font_;
    QColor pen_{Qt::black};
};

}  // namespace zeva::render

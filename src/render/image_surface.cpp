/*
 * Implements the twip surface used for saved and shown pictures. One QPainter stays open on the
 * image for the surface's whole life, and an optional second one on a high-density "sharp" copy.
 * Each replays every drawing step on both. The constructor raises the busy counter and the
 * destructor lowers it after ending the painters, so a caller can tell that drawing is still going
 * on. Pixel calls choose between pixels of the picture and device pixels of the sharp image.
 */
#include "render/image_surface.h"

#include <algorithm>

namespace zeva::render {

namespace {
QColor ToQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}
double Px(double twips) {
    return twips / kTwipsPerPixel;
}
}  // namespace

ImageSurface::ImageSurface(QImage& image, QColor background, const QFont& font, int* busy, QImage* sharp)
    : image_(image),
      background_(background),
      busy_(busy),
      sharp_(sharp && !sharp->isNull() ? sharp : nullptr),
      painter_(&image),
      font_(font) {
    if (busy_) ++*busy_;
    if (sharp_) sharpPainter_.begin(sharp_);
    // Both painters start with the given font and a one-pixel black pen.
    Each([&](QPainter& p) {
        p.setFont(font);
        p.setPen(QPen(pen_, 1));
    });
}

ImageSurface::~ImageSurface() {
    painter_.end();
    if (sharp_) sharpPainter_.end();
    if (busy_) --*busy_;
}

int ImageSurface::Width() const {
    return image_.width() * kTwipsPerPixel;
}
int ImageSurface::Height() const {
    return image_.height() * kTwipsPerPixel;
}

void ImageSurface::Clear() {
    // The sharp painter draws in the same device-independent pixels.
    const QRect all(QPoint(0, 0), image_.size());
    Each([&](QPainter& p) {
        p.save();
        // CompositionMode_Source makes the background replace pixels even in mask mode.
        // save/restore keeps the mode and pen that were set before.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(all, background_);
        p.restore();
    });
}

void ImageSurface::SetPen(Rgb colour, int widthPixels) {
    pen_ = ToQColor(colour);
    Each([&](QPainter& p) { p.setPen(QPen(pen_, widthPixels, Qt::SolidLine, Qt::SquareCap)); });
}

void ImageSurface::SetMaskMode(bool mask) {
    Each([&](QPainter& p) {
        // Leaving mask mode returns to SourceOver, QPainter's default blending.
        p.setCompositionMode(mask ? QPainter::RasterOp_SourceAndDestination
                                  : QPainter::CompositionMode_SourceOver);
    });
}

void ImageSurface::Line(double x1, double y1, double x2, double y2) {
    Each([&](QPainter& p) { p.drawLine(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2))); });
}

void ImageSurface::FillBox(double x1, double y1, double x2, double y2, Rgb colour) {
    const QRectF box = QRectF(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2))).normalized();
    Each([&](QPainter& p) { p.fillRect(box, ToQColor(colour)); });
}

void ImageSurface::Text(double x, double y, std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    Each([&](QPainter& p) { p.drawText(QPointF(Px(x), Px(y) + p.fontMetrics().ascent()), s); });
}

double ImageSurface::TextWidth(std::string_view text) const {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Measured with the main painter's current font and returned in twips: 40 pixels gives 600.
    return painter_.fontMetrics().horizontalAdvance(s) * double{kTwipsPerPixel};
}

void ImageSurface::SetTextScale(double scale) {
    QFont f = font_;
    // Scaling always starts from font_, so calls do not compound: SetTextScale(2) twice gives 2×,
    // not 4×. Pixel sizes are truncated with a minimum of 1, so 12 × 1.5 = 18 and 12 × 0.05
    // becomes 1. Point sizes scale fractionally.
    if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
    } else {
        f.setPointSizeF(f.pointSizeF() * scale);
    }
    Each([&](QPainter& p) { p.setFont(f); });
}

void ImageSurface::Pixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    // x and y are picture pixels here, not twips.
    PicturePixel(x, y, colour);
    // On the sharp image the pixel covers its whole device-independent pixel.
    if (sharp_) sharpPainter_.fillRect(QRect(x, y, 1, 1), ToQColor(colour));
}

double ImageSurface::Density() const {
    // Without a sharp image the density is 1.0.
    return sharp_ ? sharp_->devicePixelRatio() : 1.0;
}

void ImageSurface::PicturePixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    // The pen is saved and restored so that a pixel does not change the pen later lines use. Only
    // the main image is touched.
    const QPen pen = painter_.pen();
    painter_.setPen(QPen(ToQColor(colour), 1));
    painter_.drawPoint(x, y);
    painter_.setPen(pen);
}

void ImageSurface::DensePixel(int x, int y, Rgb colour) {
    if (!sharp_ || x < 0 || y < 0 || x >= sharp_->width() || y >= sharp_->height()) return;
    // The sharp painter works in device-independent pixels: one device pixel is 1 / ratio of one.
    const qreal unit = 1 / sharp_->devicePixelRatio();
    sharpPainter_.fillRect(QRectF(x * unit, y * unit, unit, unit), ToQColor(colour));
}

}  // namespace zeva::render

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

ImageSurface::ImageSurface(QImage& image, QColor background, const QFont& font, int* busy)
    : image_(image), background_(background), busy_(busy), painter_(&image), font_(font) {
    if (busy_) ++*busy_;
    painter_.setFont(font);
    painter_.setPen(QPen(pen_, 1));
}

ImageSurface::~ImageSurface() {
    painter_.end();
    if (busy_) --*busy_;
}

int ImageSurface::Width() const {
    return image_.width() * kTwipsPerPixel;
}
int ImageSurface::Height() const {
    return image_.height() * kTwipsPerPixel;
}

void ImageSurface::Clear() {
    painter_.save();
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(image_.rect(), background_);
    painter_.restore();
}

void ImageSurface::SetPen(Rgb colour, int widthPixels) {
    pen_ = ToQColor(colour);
    painter_.setPen(QPen(pen_, widthPixels, Qt::SolidLine, Qt::SquareCap));
}

void ImageSurface::SetMaskMode(bool mask) {
    painter_.setCompositionMode(mask ? QPainter::RasterOp_SourceAndDestination
                                     : QPainter::CompositionMode_SourceOver);
}

void ImageSurface::Line(double x1, double y1, double x2, double y2) {
    painter_.drawLine(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2)));
}

void ImageSurface::FillBox(double x1, double y1, double x2, double y2, Rgb colour) {
    painter_.fillRect(QRectF(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2))).normalized(),
                      ToQColor(colour));
}

void ImageSurface::Text(double x, double y, std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    painter_.drawText(QPointF(Px(x), Px(y) + painter_.fontMetrics().ascent()), s);
}

double ImageSurface::TextWidth(std::string_view text) const {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return painter_.fontMetrics().horizontalAdvance(s) * double{kTwipsPerPixel};
}

void ImageSurface::SetTextScale(double scale) {
    QFont f = font_;
    if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, static_cast<int>(f.pixelSize() * scale)));
    } else {
        f.setPointSizeF(f.pointSizeF() * scale);
    }
    painter_.setFont(f);
}

void ImageSurface::Pixel(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    const QPen pen = painter_.pen();
    painter_.setPen(QPen(ToQColor(colour), 1));
    painter_.drawPoint(x, y);
    painter_.setPen(pen);
}

}  // namespace zeva::render

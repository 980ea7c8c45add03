/*
 * Implements a widget that keeps its own QImage and a surface that draws on it in twips. Each
 * drawing call of ImageSurface opens a short-lived QPainter on the widget's image. paintEvent only
 * copies that image to the screen, so drawings show after update() or repaint(). The image follows
 * the widget's size through FollowSize, which runs on resize and each time a surface is taken. It
 * keeps what was drawn and fills any new area with the background.
 */
#include "mainwindow/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace zeva::ui {

namespace {
QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }
// Twips become pixels at 15 to one: 1500 twips is 100 pixels.
double Px(double twips) { return twips / kTwipsPerPixel; }
}  // namespace

ImageSurface::ImageSurface(QImage& image, QColor background, QFont font)
    : image_(image), background_(background), font_(std::move(font)) {}

// Sizes are reported in twips: a 200-pixel-wide image gives 3000.
int ImageSurface::Width() const { return image_.width() * kTwipsPerPixel; }
int ImageSurface::Height() const { return image_.height() * kTwipsPerPixel; }

void ImageSurface::Clear() { image_.fill(background_); }

void ImageSurface::SetPen(Rgb colour, int widthPixels) {
    pen_ = ToQColor(colour);
    penWidth_ = widthPixels;
}

void ImageSurface::SetMaskMode(bool mask) { mask_ = mask; }

void ImageSurface::Line(double x1, double y1, double x2, double y2) {
    QPainter p(&image_);
    // In mask mode the pen colour is ANDed with the pixels already there instead of painted over
    // them. Text does not use this mode.
    if (mask_) p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    p.setPen(QPen(pen_, penWidth_));
    p.drawLine(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2)));
}

void ImageSurface::FillBox(double x1, double y1, double x2, double y2, Rgb colour) {
    QPainter p(&image_);
    if (mask_) p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    // normalized() lets the two corners come in any order.
    p.fillRect(QRectF(QPointF(Px(x1), Px(y1)), QPointF(Px(x2), Px(y2))).normalized(), ToQColor(colour));
}

void ImageSurface::Text(double x, double y, std::string_view text) {
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(pen_);
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // y is taken as the top of the text. The ascent is added because drawText places its point on
    // the baseline.
    p.drawText(QPointF(Px(x), Px(y) + p.fontMetrics().ascent()), s);
}

void ImageSurface::Pixel(int x, int y, Rgb colour) {
    // Coordinates are in pixels, not twips, and points outside the image are ignored.
    if (x >= 0 && y >= 0 && x < image_.width() && y < image_.height()) image_.setPixelColor(x, y, ToQColor(colour));
}

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    // A 1×1 placeholder, until FollowSize gives the image the widget's size.
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(background_);
}

// Filling the whole image erases anything already drawn.
void PictureBox::SetBackground(QColor colour) {
    background_ = colour;
    image_.fill(colour);
    update();
}

ImageSurface PictureBox::Surface() {
    FollowSize();
    return ImageSurface(image_, background_, font());
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent*) { FollowSize(); }

// The image keeps the widget's size, hidden or not, and what was drawn on it.
void PictureBox::FollowSize() {
    // Nothing happens when the size is unchanged or the widget has no area, so a zero-size widget
    // keeps its last image.
    if (image_.size() == size() || width() <= 0 || height() <= 0) return;
    QImage next(size(), QImage::Format_RGB32);
    next.fill(background_);
    QPainter p(&next);
    // The old image is drawn at the top-left. Shrinking crops the right and bottom, and growing
    // leaves the background in the new area.
    p.drawImage(0, 0, image_);
    p.end();
    image_ = next;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // onClick runs only for the left button and only when it is set. The event still goes on to
    // QWidget.
    if (event->button() == Qt::LeftButton && onClick) onClick();
    QWidget::mousePressEvent(event);
}

}  // namespace zeva::ui

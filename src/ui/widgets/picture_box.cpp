#include "ui/widgets/picture_box.h"

#include <QMouseEvent>
#include <algorithm>

namespace zeva::ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    image_ = QImage(1, 1, QImage::Format_RGB32);
    image_.fill(background_);
}

void PictureBox::SetBackground(QColor colour) {
    background_ = colour;
    if (drawing_ == 0) {
        image_.fill(colour);
        if (!sharp_.isNull()) sharp_.fill(colour);
    }
    update();
}

ImageSurface PictureBox::Surface() {
    FollowSize();
    return ImageSurface(image_, background_, font(), &drawing_, sharp_.isNull() ? nullptr : &sharp_);
}

void PictureBox::SetImage(const QImage& image) {
    if (drawing_ > 0) return;
    image_ = image.copy();
    sharp_ = QImage();
    FollowSize();
    update();
}

void PictureBox::SetImage(const PictureBox& other) {
    if (drawing_ > 0) return;
    image_ = other.image_.copy();
    sharp_ = other.sharp_.copy();
    FollowSize();
    update();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mouseMoveEvent(event);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // A high-density target shows the sharp copy; any other (a figure rendered at scale 1) the image.
    if (!sharp_.isNull() && p.device()->devicePixelRatioF() > 1 &&
        sharp_.deviceIndependentSize().toSize() == image_.size()) {
        p.drawImage(QRectF(QPointF(0, 0), sharp_.deviceIndependentSize()), sharp_);
        return;
    }
    p.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent*) {
    FollowSize();
}

namespace {

// An image of `size` device-independent pixels at `ratio`, holding what `old` held.
QImage Grown(const QImage& old, QSize size, qreal ratio, QColor background) {
    QImage next(size * ratio, QImage::Format_RGB32);
    next.setDevicePixelRatio(ratio);
    next.fill(background);
    if (!old.isNull()) {
        QPainter p(&next);
        p.drawImage(QPointF(0, 0), old);
    }
    return next;
}

}  // namespace

// The images keep the widget's size, hidden or not, and what was drawn on them; the sharp one
// follows the screen's device pixel ratio.
void PictureBox::FollowSize() {
    if (drawing_ > 0 || width() <= 0 || height() <= 0) return;
    if (image_.size() != size()) image_ = Grown(image_, size(), 1, background_);
    const qreal ratio = devicePixelRatioF();
    if (ratio <= 1) {
        sharp_ = QImage();
    } else if (sharp_.devicePixelRatio() != ratio || sharp_.deviceIndependentSize().toSize() != size()) {
        // First drawn from the plain image, so that nothing shown is lost until the next drawing.
        sharp_ = Grown(sharp_.isNull() ? image_ : sharp_, size(), ratio, background_);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) onClick();
    QWidget::mousePressEvent(event);
}

}  // namespace zeva::ui

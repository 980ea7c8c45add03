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
    if (drawing_ == 0) image_.fill(colour);
    update();
}

ImageSurface PictureBox::Surface() {
    FollowSize();
    return ImageSurface(image_, background_, font(), &drawing_);
}

void PictureBox::SetImage(const QImage& image) {
    if (drawing_ > 0) return;
    image_ = image.copy();
    update();
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (onMouseMove) onMouseMove(event->position().toPoint().x(), event->position().toPoint().y());
    QWidget::mouseMoveEvent(event);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

void PictureBox::resizeEvent(QResizeEvent*) {
    FollowSize();
}

// The image keeps the widget's size, hidden or not, and what was drawn on it.
void PictureBox::FollowSize() {
    if (drawing_ > 0 || image_.size() == size() || width() <= 0 || height() <= 0) return;
    QImage next(size(), QImage::Format_RGB32);
    next.fill(background_);
    QPainter p(&next);
    p.drawImage(0, 0, image_);
    p.end();
    image_ = next;
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && onClick) onClick();
    QWidget::mousePressEvent(event);
}

}  // namespace zeva::ui

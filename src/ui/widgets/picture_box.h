#pragma once
// A picture box: a widget that keeps its image (drawn on, then shown), and the drawing surface on it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "render/image_surface.h"

namespace zeva::ui {

using render::ImageSurface;

class PictureBox : public QWidget {
  public:
    explicit PictureBox(QWidget* parent = nullptr);
    void SetBackground(QColor colour);
    QColor Background() const { return background_; }
    // The surface to draw on; call Show() when the drawing is complete and the surface is gone.
    ImageSurface Surface();
    void Show() { update(); }
    const QImage& Image() const { return image_; }
    // Takes a copy of another picture's image as its own.
    void SetImage(const QImage& image);

    std::function<void()> onClick;
    // The mouse over the picture, pixels (set it and the picture follows the mouse unpressed too).
    std::function<void(int x, int y)> onMouseMove;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void FollowSize();

    QImage image_;
    QColor background_{Qt::white};
    int drawing_ = 0;  // surfaces open on the image
};

}  // namespace zeva::ui

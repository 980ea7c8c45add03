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
    // On a high-density screen it draws a sharp copy at the device pixel ratio as well.
    ImageSurface Surface();
    void Show() { update(); }
    // The picture at one pixel per device-independent pixel: what is saved as a figure.
    const QImage& Image() const { return image_; }
    // What a high-density screen shows (empty at a ratio of 1).
    const QImage& SharpImage() const { return sharp_; }
    // Takes a copy of an image as its own.
    void SetImage(const QImage& image);
    // Takes a copy of another picture's images as its own.
    void SetImage(const PictureBox& other);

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
    QImage sharp_;  // image_ drawn again at the screen's device pixel ratio, when above 1
    QColor background_{Qt::white};
    int drawing_ = 0;  // surfaces open on the image
};

}  // namespace zeva::ui

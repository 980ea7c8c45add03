#pragma once
// A picture box: a widget that keeps its image (drawn on, then shown), and the drawing surface on it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>

#include "state/surface.h"

namespace zeva::ui {

// Draws on a QImage in twips (15 to the pixel); the drawing is done when the surface goes.
class ImageSurface : public Surface {
  public:
    // `busy` counts the surfaces drawing on the image, so that it is not replaced meanwhile.
    ImageSurface(QImage& image, QColor background, const QFont& font, int* busy = nullptr);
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
    double TextWidth(std::string_view text) const override;
    void SetTextScale(double scale) override;

  private:
    QImage& image_;
    QColor background_;
    int* busy_;
    QPainter painter_;
    QFont font_;
    QColor pen_{Qt::black};
};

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

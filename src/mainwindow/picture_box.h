#pragma once
// A picture box: a widget that keeps its image (drawn on, then shown), and the drawing surface on it.

#include <functional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QWidget>

#include "state/surface.h"

namespace zeva::ui {

// Draws on a QImage in twips (15 to the pixel).
class ImageSurface : public Surface {
public:
    ImageSurface(QImage& image, QColor background, QFont font);
    int Width() const override;
    int Height() const override;
    void Clear() override;
    void SetPen(Rgb colour, int widthPixels) override;
    void SetMaskMode(bool mask) override;
    void Line(double x1, double y1, double x2, double y2) override;
    void FillBox(double x1, double y1, double x2, double y2, Rgb colour) override;
    void Text(double x, double y, std::string_view text) override;
    void Pixel(int x, int y, Rgb colour) override;

private:
    QImage& image_;
    QColor background_;
    QFont font_;
    QColor pen_{Qt::black};
    int penWidth_ = 1;
    bool mask_ = false;
};

class PictureBox : public QWidget {
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void SetBackground(QColor colour);
    QColor Background() const { return background_; }
    // The surface to draw on; call Show() when the drawing is complete.
    ImageSurface Surface();
    void Show() { update(); }
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

public:
    std::function<void()> onClick;

private:
    void FollowSize();

    QImage image_;
    QColor background_{Qt::white};
};

}  // namespace zeva::ui

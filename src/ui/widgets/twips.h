#pragma once
// Windows are laid out in twips as designed: 15 twips make one pixel.

#include <QString>
#include <QWidget>
#include <cmath>
#include <string>

#include "render/image_surface.h"

namespace zeva::ui {

using render::Px;
inline int Twips(int pixels) {
    return pixels * kTwipsPerPixel;
}

// Places a control at its designed position and size.
inline void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Px(left), Px(top), Px(width), Px(height));
}

inline QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace zeva::ui

/*
 * Helpers that create controls at layout positions given in twips, converted to pixels by Place
 * and Px, and owned by the given parent. They also draw a line, make a text label, widen a label
 * to its text and set a palette colour.
 */
#include "widgets/controls.h"

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "widgets/twips.h"

namespace zeva::ui {

QCheckBox* MakeCheck(QWidget* parent, const char* caption, int left, int top, int width, int height, const char* tip) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    // The extra 60 twips are 4 pixels at 15 twips per pixel.
    Place(c, left, top, width, height + 60);  // room for the platform's check mark
    if (tip) c->setToolTip(QString::fromUtf8(tip));
    return c;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height,
                        const char* tip) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    Place(b, left, top, width, height);
    // The button does not become a dialog's default when it takes the focus, so Enter does not
    // press it.
    b->setAutoDefault(false);
    if (tip) b->setToolTip(QString::fromUtf8(tip));
    return b;
}

QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2) {
    auto* line = new QFrame(parent);
    line->setStyleSheet("background-color: rgb(0,0,255);");
    // Each extent is at least 2 pixels, so a horizontal or vertical line with zero extent on one
    // axis still shows. Taking the smaller coordinate lets the ends be given in either order.
    line->setGeometry(Px(std::min(x1, x2)), Px(std::min(y1, y2)), std::max(2, Px(std::abs(x2 - x1))),
                      std::max(2, Px(std::abs(y2 - y1))));
    return line;
}

QLabel* MakeTextLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    return label;
}

// The label only grows to its size hint and is never made narrower than designed.
void FitWidth(QLabel* label) { label->resize(std::max(label->width(), label->sizeHint().width()), label->height()); }

void SetBackground(QWidget* w, QColor colour, QPalette::ColorRole role) {
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

}  // namespace zeva::ui

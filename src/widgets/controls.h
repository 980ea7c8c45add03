#pragma once
// Controls made as the windows' layouts describe them: a caption, a place and a size in twips, a
// tool tip.

#include <QColor>
#include <QPalette>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace zeva::ui {

QCheckBox* MakeCheck(QWidget* parent, const char* caption, int left, int top, int width, int height,
                     const char* tip = nullptr);
QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height,
                        const char* tip = nullptr);
// A blue line from (x1, y1) to (x2, y2), at least two pixels thick.
QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2);
// A label that wraps its text from the top left over a background of its own.
QLabel* MakeTextLabel(QWidget* parent);

// A label may run past its designed width when the face is wider than the one it was designed for.
void FitWidth(QLabel* label);
void SetBackground(QWidget* w, QColor colour, QPalette::ColorRole role = QPalette::Window);

}  // namespace zeva::ui

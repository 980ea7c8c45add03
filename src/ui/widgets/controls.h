#pragma once
// Controls made as the windows' layouts describe them: a caption, a place and a size in twips, a
// tool tip.

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <vector>

class QCheckBox;
class QFrame;
class QWidget;

namespace zeva::ui {

// A button whose caption wraps onto as many lines as the button's height holds, so that a caption
// wider than its button is never cut.
class CaptionButton : public QPushButton {
  public:
    using QPushButton::QPushButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label whose lines are never broken: when a line is wider than the label, the whole text takes
// the largest smaller face (down to a legible floor) in which every line fits; only when none does
// are the words wrapped. The text itself is unchanged.
class FitLabel : public QLabel {
  public:
    explicit FitLabel(QWidget* parent = nullptr);
    // The pixel size the text is drawn at, 0 when it is word-wrapped at the label's own face.
    int FittedPixelSize() const;
    // A sibling control that lies over part of the label while it is shown: no text goes under it
    // (the lines beside it are kept to its left).
    void SetCoveredBy(QWidget* sibling) { covered_ = sibling; }
    // The part of the label's contents that the covering control hides, in the label's pixels.
    QRect CoveredRect() const;
    // A running account (the status): when the whole text cannot be shown at a legible face, its
    // latest lines are, whole, and the earlier ones left out.
    void SetLatestFirst(bool on) { latestFirst_ = on; }

    // What the label draws: each line with the box it takes, at one face.
    struct Line {
        QRect box;
        QString text;
    };
    struct Drawn {
        int pixelSize = 0;
        std::vector<Line> lines;
    };
    Drawn Layout() const;
    // Whether the whole text is drawn inside the label, clear of the covered corner, at `face`
    // pixels or more.
    bool ShownWhole(int face) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* covered_ = nullptr;
    bool latestFirst_ = false;
};

QCheckBox* MakeCheck(QWidget* parent, const char* caption, int left, int top, int width, int height,
                     const char* tip = nullptr);
QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height,
                        const char* tip = nullptr);
// A blue line from (x1, y1) to (x2, y2), at least two pixels thick.
QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2);
// A text label over a background of its own, from the top left, its lines kept whole.
FitLabel* MakeTextLabel(QWidget* parent);

// A check box's or a one-line label's caption that is wider than its place takes the largest
// smaller face that fits.
void FitCaption(QCheckBox* box);
void FitCaption(QLabel* label);

// A label may run past its designed width when the face is wider than the one it was designed for.
void FitWidth(QLabel* label);
void SetBackground(QWidget* w, QColor colour, QPalette::ColorRole role = QPalette::Window);

}  // namespace zeva::ui

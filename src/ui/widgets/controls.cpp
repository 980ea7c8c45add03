#include "ui/widgets/controls.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ui/widgets/twips.h"

namespace zeva::ui {

namespace {
constexpr int kSmallestFace = 8;  // pixels: the smallest face a caption or a text is shrunk to
constexpr int kLegibleFace = 9;   // pixels: the smallest a running account is shown at
}  // namespace

QCheckBox* MakeCheck(QWidget* parent, const char* caption, int left, int top, int width, int height,
                     const char* tip) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    Place(c, left, top, width, height + 60);  // room for the platform's check mark
    if (tip) c->setToolTip(QString::fromUtf8(tip));
    FitCaption(c);
    return c;
}

namespace {
// A smaller face, a pixel at a time, until the control's caption fits its width.
void ShrinkToFit(QWidget* w) {
    QFont f = w->font();
    int px = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    while (w->sizeHint().width() > w->width() && px > kSmallestFace) {
        f.setPixelSize(--px);
        w->setFont(f);
    }
}
}  // namespace

void FitCaption(QCheckBox* box) {
    ShrinkToFit(box);
}
void FitCaption(QLabel* label) {
    ShrinkToFit(label);
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int left, int top, int width, int height,
                        const char* tip) {
    auto* b = new CaptionButton(QString::fromUtf8(caption), parent);
    Place(b, left, top, width, height);
    b->setAutoDefault(false);
    if (tip) b->setToolTip(QString::fromUtf8(tip));
    return b;
}

QFrame* MakeLine(QWidget* parent, int x1, int y1, int x2, int y2) {
    auto* line = new QFrame(parent);
    line->setStyleSheet("background-color: rgb(0,0,255);");
    line->setGeometry(Px(std::min(x1, x2)), Px(std::min(y1, y2)), std::max(2, Px(std::abs(x2 - x1))),
                      std::max(2, Px(std::abs(y2 - y1))));
    return line;
}

FitLabel* MakeTextLabel(QWidget* parent) {
    auto* label = new FitLabel(parent);
    label->setAutoFillBackground(true);
    return label;
}

namespace {

QStringList Lines(const QString& text) {
    return text.split(QRegularExpression("\\r?\\n"));
}

// The width a line from y to y + height may take: the room's, or up to a covered part beside it.
int LineWidth(const QRect& room, const QRect& covered, int y, int height) {
    if (covered.isEmpty() || y + height <= covered.top() || y > covered.bottom()) return room.width();
    return std::max(0, covered.left() - room.left());
}

bool LinesFit(const QStringList& lines, const QFont& font, const QRect& room, const QRect& covered) {
    const QFontMetrics fm(font);
    if (lines.size() * fm.lineSpacing() > room.height()) return false;
    int y = room.top();
    for (const QString& line : lines) {
        if (fm.horizontalAdvance(line) > LineWidth(room, covered, y, fm.lineSpacing())) return false;
        y += fm.lineSpacing();
    }
    return true;
}

// The text broken at word boundaries (anywhere inside a word too long for its line) into lines as
// wide as each may be; the lines with where each starts, and the height they take.
struct WrappedText {
    std::vector<std::pair<int, QString>> lines;  // y of the line's top, its text
    int height = 0;
};
WrappedText Wrap(const QString& text, const QFont& font, const QRect& room, const QRect& covered) {
    WrappedText out;
    const QFontMetrics fm(font);
    int y = room.top();
    for (const QString& paragraph : Lines(text)) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, LineWidth(room, covered, y, fm.lineSpacing())));
            out.lines.emplace_back(y, paragraph.mid(line.textStart(), line.textLength()));
            y += fm.lineSpacing();
        }
        layout.endLayout();
    }
    out.height = y - room.top();
    return out;
}

}  // namespace

void CaptionButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap;
    if (fontMetrics().horizontalAdvance(QString(text()).remove('&')) <= room.width()) {
        p.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // Too wide for one line: the bevel, then the caption wrapped over the button's height.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    p.drawItemText(room, flags, palette(), isEnabled(), text(), QPalette::ButtonText);
}

FitLabel::FitLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
}

QRect FitLabel::CoveredRect() const {
    if (!covered_ || !covered_->isVisible() || covered_->parentWidget() != parentWidget()) return {};
    return covered_->geometry().translated(-pos()).intersected(contentsRect());
}

int FitLabel::FittedPixelSize() const {
    const QStringList lines = Lines(text());
    const QRect covered = CoveredRect();
    QFont f = font();
    const int base = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    for (int px = base; px >= kSmallestFace; --px) {
        f.setPixelSize(px);
        if (LinesFit(lines, f, contentsRect(), covered)) return px;
    }
    return 0;
}

FitLabel::Drawn FitLabel::Layout() const {
    Drawn out;
    const QRect room = contentsRect();
    const QRect covered = CoveredRect();
    QFont f = font();
    const int base = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
    auto take = [&](int px, const WrappedText& wrapped) {
        out.pixelSize = px;
        const QFontMetrics fm(f);
        for (const auto& [y, line] : wrapped.lines) {
            // A wrapped line ends in the blank it was broken at, which takes no room.
            QString shown = line;
            while (shown.endsWith(' ')) shown.chop(1);
            out.lines.push_back(
                {QRect(room.left(), y, fm.horizontalAdvance(shown), fm.lineSpacing()), shown});
        }
    };
    // Every line whole, at the largest face in which each fits.
    if (const int px = FittedPixelSize(); px > 0) {
        f.setPixelSize(px);
        const QFontMetrics fm(f);
        WrappedText lines;
        int y = room.top();
        for (const QString& line : Lines(text())) {
            lines.lines.emplace_back(y, line);
            y += fm.lineSpacing();
        }
        take(px, lines);
        return out;
    }
    // The words wrapped, around the covered corner, at the largest face whose lines fit the height.
    const QStringList paragraphs = Lines(text());
    const int floor = latestFirst_ ? kLegibleFace : kSmallestFace;
    for (qsizetype first = 0; first < paragraphs.size(); ++first) {
        const QString shown = QStringList(paragraphs.mid(first)).join('\n');
        for (int size = base; size >= floor; --size) {
            f.setPixelSize(size);
            const WrappedText wrapped = Wrap(shown, f, room, covered);
            if (wrapped.height <= room.height()) {
                take(size, wrapped);
                return out;
            }
        }
        if (!latestFirst_) break;  // only a running account leaves its earlier lines out
    }
    if (!latestFirst_) {
        // None does: the smallest face, the lines past the bottom edge cut.
        f.setPixelSize(kSmallestFace);
        take(kSmallestFace, Wrap(text(), f, room, covered));
        return out;
    }
    // Even the last paragraph alone is too long: its last lines, as narrow as the covered corner
    // leaves the lowest, from the top.
    f.setPixelSize(floor);
    const QFontMetrics fm(f);
    const QRect narrow =
        covered.isEmpty() ? covered : QRect(covered.left(), room.top(), covered.width(), room.height());
    WrappedText wrapped = Wrap(paragraphs.back(), f, room, narrow);
    const auto fit = static_cast<std::size_t>(std::max(1, room.height() / fm.lineSpacing()));
    if (wrapped.lines.size() > fit)
        wrapped.lines.erase(wrapped.lines.begin(), wrapped.lines.end() - static_cast<std::ptrdiff_t>(fit));
    int y = room.top();
    for (auto& line : wrapped.lines) {
        line.first = y;
        y += fm.lineSpacing();
    }
    take(floor, wrapped);
    return out;
}

bool FitLabel::ShownWhole(int face) const {
    const Drawn drawn = Layout();
    if (drawn.pixelSize < face) return false;
    QString all;
    for (const Line& line : drawn.lines) {
        if (line.text.isEmpty()) continue;
        if (!contentsRect().contains(line.box) || line.box.intersects(CoveredRect())) return false;
        all += line.text;
    }
    const QRegularExpression blank("\\s");
    return QString(all).remove(blank) == text().remove(blank);
}

void FitLabel::paintEvent(QPaintEvent*) {
    const Drawn drawn = Layout();
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(std::max(1, drawn.pixelSize));
    p.setFont(f);
    p.setPen(palette().color(foregroundRole()));
    const QFontMetrics fm(f);
    for (const Line& line : drawn.lines) p.drawText(line.box.left(), line.box.top() + fm.ascent(), line.text);
}

void FitWidth(QLabel* label) {
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

void SetBackground(QWidget* w, QColor colour, QPalette::ColorRole role) {
    QPalette pal = w->palette();
    pal.setColor(role, colour);
    w->setPalette(pal);
}

}  // namespace zeva::ui

#include "ui/tools/tool_windows.h"

#include <QLabel>
#include <QMenuBar>
#include <QPainter>

#include "core/tools/header_inspector.h"
#include "core/tools/help_texts.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

AnalizzaWave::AnalizzaWave(const std::string& path, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Analisi Header");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    Menu = new QMenuBar(this);
    connect(Menu->addAction("Chiudi"), &QAction::triggered, this, &QDialog::accept);
    const int bar = Menu->sizeHint().height();
    setFixedSize(Px(4530), bar + Px(6810));
    Menu->setGeometry(0, 0, width(), bar);
    move(Px(120), Px(120));
    Label1 = new QLabel(this);
    Label1->setGeometry(Px(30), bar + Px(30), Px(4455), Px(6735));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAutoFillBackground(true);
    Label1->setFrameStyle(QFrame::Box | QFrame::Plain);
    QPalette pal = Label1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    Label1->setPalette(pal);
    Label2 = new QLabel(this);
    Label2->setGeometry(Px(90), bar + Px(5880), Px(4275), Px(435));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAttribute(Qt::WA_TranslucentBackground);
    Label2->setStyleSheet("color: rgb(255,0,0);");
    QFont big = Label2->font();
    big.setPixelSize(32);  // 24 points
    big.setBold(true);
    Label2->setFont(big);
    const HeaderListing listing = AnalyzeWaveFile(path, UserSeparators());
    Label1->setText(Q(listing.listing));
    ElidePathLine(path);
    if (listing.summary) Label2->setText(Q(*listing.summary));
}

// The listing opens with the file's path: a path wider than the box loses its middle, never its
// ends (the folder's start and the file's name), and the whole path is the box's tool tip.
void AnalizzaWave::ElidePathLine(const std::string& path) {
    const QString text = Label1->text();
    const QString whole = Q(path);
    if (!text.startsWith(whole + "\r\n")) return;
    // A framed label indents its text by half an "x" unless told otherwise.
    const int indent = Label1->indent() >= 0      ? Label1->indent()
                       : Label1->frameWidth() > 0 ? Label1->fontMetrics().horizontalAdvance('x') / 2
                                                  : 0;
    const int room = Label1->contentsRect().width() - 2 * (Label1->margin() + indent);
    const QString shown = Label1->fontMetrics().elidedText(whole, Qt::ElideMiddle, room);
    Label1->setToolTip(whole);
    if (shown != whole) Label1->setText(shown + text.mid(whole.size()));
}

Form3::Form3(QWidget* parent) : QDialog(parent), picture_(Illustration()) {
    setWindowTitle(kForm3Caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Px(8805), Px(7200));
}

void Form3::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, picture_);
    // The arrow over the picture points left at the file-name format: the shaft and the lower barb
    // start where the upper barb does.
    p.setPen(QPen(QColor(255, 0, 0), 3));
    p.drawLine(QPointF(5310 / 15.0, 2310 / 15.0), QPointF(6840 / 15.0, 2310 / 15.0));
    p.drawLine(QPointF(5310 / 15.0, 2310 / 15.0), QPointF(5640 / 15.0, 2130 / 15.0));
    p.drawLine(QPointF(5310 / 15.0, 2310 / 15.0), QPointF(5670 / 15.0, 2490 / 15.0));
}

QImage Form3::Illustration() {
    QImage img(592, 483, QImage::Format_RGB888);
    img.fill(QColor(0, 128, 128));
    QPainter p(&img);
    QFont f("Liberation Sans");
    f.setPixelSize(11);
    p.setFont(f);
    const QColor face(212, 208, 200), title(10, 36, 106);
    // The ripper's main window, its menu bar and the open options menu.
    p.fillRect(10, 10, 420, 300, face);
    p.fillRect(10, 10, 420, 20, title);
    p.setPen(Qt::white);
    p.drawText(16, 24, "CD ripper - main window");
    p.setPen(Qt::black);
    p.drawText(16, 44, "File   Edit   View   Options   Help");
    p.fillRect(150, 48, 150, 90, Qt::white);
    p.drawRect(150, 48, 150, 90);
    p.drawText(158, 66, "Read CD");
    p.drawText(158, 86, "Settings...        F4");
    p.drawText(158, 106, "Select language");
    p.drawText(158, 126, "Profiles");
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawEllipse(148, 72, 156, 22);
    p.setPen(Qt::black);
    p.fillRect(20, 150, 400, 150, Qt::white);
    for (int i = 0; i < 6; ++i) p.drawText(28, 170 + 20 * i, QString("Track %1").arg(i + 1));
    // In front, its settings dialog on the file names; the format field ends where the arrow's
    // point stands.
    p.fillRect(120, 90, 450, 370, face);
    p.drawRect(120, 90, 450, 370);
    p.fillRect(120, 90, 450, 20, title);
    p.setPen(Qt::white);
    p.drawText(126, 104, "Settings");
    p.setPen(Qt::black);
    p.drawText(134, 128, "General | Filenames | Encoder | CD drive | Local CDDB");
    auto field = [&](int x, int y, int w, const char* label, const char* value) {
        p.drawText(134, y + 14, label);
        p.fillRect(x, y, w, 20, Qt::white);
        p.drawRect(x, y, w, 20);
        p.drawText(x + 6, y + 14, value);
    };
    field(240, 144, 110, "Filename format", "nome_%7");
    field(240, 236, 300, "Recorded tracks dir", "c:\\musica.cd\\");
    field(240, 276, 300, "Converted tracks dir", "c:\\musica.cd\\");
    p.drawText(134, 190, "%1 artist  %2 album  %7 track number");
    p.drawRect(380, 420, 80, 24);
    p.drawText(408, 436, "OK");
    p.drawRect(470, 420, 80, 24);
    p.drawText(490, 436, "Cancel");
    return img;
}

}  // namespace zeva::ui

/*
 * Window-layer services backed by function-local statics: a replaceable message handler, a
 * program-folder override and a throttle clock for yielding events. ShowMessage builds a request
 * and passes it to the handler if one is set. Otherwise a modal QMessageBox is made by
 * MakeMessageBox, owned by the current modal or active window. The other functions stand alone:
 * choosing and creating the program folder, the locale's separators, the application font, Italian
 * Qt translations installed once, opening a path through xdg-open, and progress shown in a label.
 */
#include "ui/widgets/ui_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>
#include <memory>

#include "core/state/paths.h"

namespace zeva::ui {

namespace {

// Function-local statics are built on first use, so no order of static initialisation across files
// matters.
MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

// The window the box belongs to: the modal dialog or the active window, else the program's main window.
QWidget* MessageOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    // Only a visible main window counts. With none, the box gets no owner and MakeMessageBox does
    // not centre it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow")) return w;
    return nullptr;
}

void Fill(QMessageBox& box, const MessageRequest& r) {
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text));
    switch (r.icon) {
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MsgIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        // Without an icon the box keeps its default of none.
        case MsgIcon::None:
            break;
    }
    switch (r.buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
    }
}

MsgAnswer RealMessageBox(const MessageRequest& r) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(r, MessageOwner());
    switch (box->exec()) {
        case QMessageBox::Cancel:
            return MsgAnswer::Cancel;
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        // Ok, and any result other than Cancel, Yes or No, is reported as Ok.
        default:
            return MsgAnswer::Ok;
    }
}

}  // namespace

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageRequest& request, QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(owner);
    Fill(*box, request);
    if (owner) {
        // Centred on the window that shows it, frame included, whatever the window manager does.
        box->adjustSize();
        const QRect frame = owner->window()->frameGeometry();
        box->move(frame.center() - QPoint(box->width() / 2, box->height() / 2));
    }
    return box;
}

MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons) {
    MessageRequest request{text, title, icon, buttons};
    // An empty std::function tests false, so the real box is shown.
    if (Handler()) return Handler()(request);
    return RealMessageBox(request);
}

void SetMessageHandler(MessageHandler handler) {
    Handler() = std::move(handler);
}

std::string ProgramFolder() {
    // An override is returned as given and is not created here.
    if (!FolderOverride().empty()) return FolderOverride();
    const QString exeDir = QDir::cleanPath(QCoreApplication::applicationDirPath());
    const std::string folder = ChooseProgramFolder(exeDir.toStdString(), QFileInfo(exeDir).isWritable(),
                                                   QDir::cleanPath(QDir::homePath()).toStdString());
    // mkpath runs on every call and does nothing when the folder already exists.
    QDir().mkpath(QString::fromStdString(folder));
    return folder;
}

void SetProgramFolder(const std::string& folder) {
    FolderOverride() = folder;
}

Separators UserSeparators() {
    const QLocale locale = QLocale::system();
    return Separators{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

void ApplyProgramFont() {
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    // The size is set in pixels, matching layouts fixed in twips at 15 per pixel.
    font.setPixelSize(11);
    QApplication::setFont(font);
}

bool InstallItalianTranslations() {
    // After installing, the translator is parented to qApp and kept in the static, so later calls
    // return true without loading again. On a failed load or install the unique_ptr deletes it,
    // and a later call tries again.
    static QTranslator* installed = nullptr;
    if (installed) return true;
    auto translator = std::make_unique<QTranslator>(qApp);
    if (!translator->load(QLocale(QLocale::Italian, QLocale::Italy), "qtbase", "_",
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (!QCoreApplication::installTranslator(translator.get())) return false;
    installed = translator.release();
    return true;
}

Opened OpenWithDesktop(const std::string& path) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // Without xdg-open, success from QDesktopServices only means the request was handed on, so it
    // counts as Unknown.
    if (opener.isEmpty()) return QDesktopServices::openUrl(url) ? Opened::Unknown : Opened::No;
    auto process = std::make_unique<QProcess>();
    process->setProgram(opener);
    process->setArguments({url.toLocalFile()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    // An opener that has not started within 3 seconds counts as No.
    if (!process->waitForStarted(3000)) return Opened::No;
    // An opener without a program for the path ends at once, with a status that says so; one whose
    // program keeps it running has found one, and is left to end by itself.
    if (!process->waitForFinished(3000)) {
        // Destroying the QProcess here would end the opener while it runs. It is handed to qApp
        // instead and deletes itself when it finishes.
        QProcess* running = process.release();
        running->setParent(qApp);
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return Opened::Unknown;
    }
    // An opener that finished within 3 seconds counts as Yes only on a normal exit with code 0.
    return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 ? Opened::Yes
                                                                                     : Opened::No;
}

namespace {
QElapsedTimer& YieldClock() {
    static QElapsedTimer clock;
    return clock;
}
}  // namespace

void YieldEvents() {
    // The clock is invalid before the first yield, so the first call always runs events. Example:
    // calls at 0, 4, 9 and 12 ms run events at 0 and 12.
    if (YieldClock().isValid() && YieldClock().elapsed() < 10) return;
    YieldEventsNow();
}

void YieldEventsNow() {
    // The clock restarts before the events run, so the 10 ms count from the start of this yield.
    YieldClock().start();
    QCoreApplication::processEvents();
}

Progress LabelProgress(QLabel* label) {
    Progress p;
    p.show = [label](std::string_view text) {
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        // repaint draws at once rather than waiting for a yield. The label must outlive the
        // returned callbacks, which hold it by pointer.
        label->repaint();
    };
    p.yield = [] { YieldEvents(); };
    p.yieldNow = [] { YieldEventsNow(); };
    return p;
}

}  // namespace zeva::ui

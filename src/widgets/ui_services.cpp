/*
 * Gathers the program's services that live outside its windows: message boxes that a handler can
 * take over, the folder the program keeps its files in, the user's number separators, the
 * application font, and a throttled event pump with a Progress built on it. Handler() and
 * FolderOverride() return function-local statics, so a handler or folder, once set, serves every
 * later call until it is set again. ShowMessage goes to the handler when one is set and to a modal
 * QMessageBox otherwise. LabelProgress writes text on a label and yields through YieldEvents.
 */
#include "widgets/ui_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>

namespace zeva::ui {

namespace {

// Built on first use, so it exists before any caller sets it; while it is empty, ShowMessage shows
// the real box.
MessageHandler& Handler() {
    static MessageHandler handler;
    return handler;
}

// Empty means no override, and ProgramFolder then works the folder out from the executable's
// place.
std::string& FolderOverride() {
    static std::string folder;
    return folder;
}

MsgAnswer RealMessageBox(const MessageRequest& r) {
    QMessageBox box;
    box.setWindowTitle(QString::fromStdString(r.title));
    box.setText(QString::fromStdString(r.text));
    switch (r.icon) {
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        // With no icon asked for, the box is left as QMessageBox builds it.
        case MsgIcon::None: break;
    }
    switch (r.buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    }
    // exec() blocks until the box is closed; any result not matched below, Ok included, comes back
    // as MsgAnswer::Ok.
    switch (box.exec()) {
        case QMessageBox::Cancel: return MsgAnswer::Cancel;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return MsgAnswer::Ok;
    }
}

}  // namespace

MsgAnswer ShowMessage(const std::string& text, const std::string& title, MsgIcon icon, MsgButtons buttons) {
    MessageRequest request{text, title, icon, buttons};
    // A handler that is set answers every request, and no QMessageBox is built.
    if (Handler()) return Handler()(request);
    return RealMessageBox(request);
}

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

std::string ProgramFolder() {
    if (!FolderOverride().empty()) return FolderOverride();
    const QString exeDir = QCoreApplication::applicationDirPath();
    // The executable's folder is used only when it is writable; otherwise a ZEVA folder under the
    // home directory is made and returned, with "." and ".." collapsed by cleanPath.
    if (QFileInfo(exeDir).isWritable()) return QDir::cleanPath(exeDir).toStdString();
    const QString home = QDir::home().filePath("ZEVA");
    QDir().mkpath(home);
    return QDir::cleanPath(home).toStdString();
}

void SetProgramFolder(const std::string& folder) { FolderOverride() = folder; }

Separators UserSeparators() {
    const QLocale locale = QLocale::system();
    return Separators{locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

void ApplyProgramFont() {
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
}

void YieldEvents() {
    static QElapsedTimer clock;
    // At most one pumping every 20 ms: a call within 20 ms of the last one returns at once, so a
    // long loop can call this at every step. The first call finds the clock invalid and always
    // pumps.
    if (clock.isValid() && clock.elapsed() < 20) return;
    clock.start();
    QCoreApplication::processEvents();
}

Progress LabelProgress(QLabel* label) {
    Progress p;
    // The label pointer is captured as it is, so the label must outlive the returned Progress;
    // repaint() draws the text at once rather than on a later turn of the event loop.
    p.show = [label](std::string_view text) {
        label->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        label->repaint();
    };
    p.yield = [] { YieldEvents(); };
    return p;
}

}  // namespace zeva::ui

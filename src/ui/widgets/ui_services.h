#pragma once
// Window-layer services shared by every window: message boxes, the program folder, the user's
// number separators and the event-loop yield.

#include <functional>
#include <memory>
#include <string>

#include "core/state/number_format.h"
#include "core/state/progress.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace zeva::ui {

enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    std::string text;
    std::string title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

// Every message box of the program goes through here.
MsgAnswer ShowMessage(const std::string& text, const std::string& title = "ZEVA",
                      MsgIcon icon = MsgIcon::None, MsgButtons buttons = MsgButtons::Ok);

// The box a request shows, centred on the window that owns it (none: where the system puts it).
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageRequest& request, QWidget* owner);

// Replaces the message box (tests record the request and answer); an empty handler restores it.
using MessageHandler = std::function<MsgAnswer(const MessageRequest&)>;
void SetMessageHandler(MessageHandler handler);

// The folder that holds cd_da_analizzare and ZEVA.ini: the executable's folder when it is writable,
// otherwise a folder ZEVA in the user's home.
std::string ProgramFolder();
// Points the program folder elsewhere (tests use a temporary folder); empty restores the default.
void SetProgramFolder(const std::string& folder);

// The decimal and grouping separators of the user's locale.
Separators UserSeparators();

// The small sans-serif face the windows are laid out for (their sizes are fixed in twips).
void ApplyProgramFont();

// Qt's own texts (the buttons of the message boxes, the file chooser, the text fields' menus) in
// Italian, as the rest of the program, from Qt's translations folder. False when none were found.
bool InstallItalianTranslations();

// Whether the desktop opened a file or a folder: yes, no, or a program took it and has not said.
enum class Opened { Yes, No, Unknown };
// Opens a file or a folder with the program the desktop associates with it. The desktop's opener
// (xdg-open) is run and waited for a moment: it ends at once, and not with success, when no program
// takes the path.
Opened OpenWithDesktop(const std::string& path);

// Lets pending window events run, at most once every ~10 ms however often it is called: a pause
// is then those 10 ms and the longest stretch of work between two calls.
void YieldEvents();
// Lets them run now, and starts the ~10 ms again (before a stretch of work that cannot yield).
void YieldEventsNow();

// Progress shown in a label, repainted at once, with the throttled yield and the immediate one.
Progress LabelProgress(QLabel* label);

}  // namespace zeva::ui

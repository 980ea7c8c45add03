#include <QApplication>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include "core/state/paths.h"
#include "core/tools/example_album.h"
#include "ui/mainwindow/form1.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/ui_services.h"

namespace {

// Runs `then` once, after the first time `widget` has been painted.
class AfterFirstPaint : public QObject {
  public:
    AfterFirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && then_) {
            QTimer::singleShot(0, this, std::exchange(then_, {}));
            watched->removeEventFilter(this);
        }
        return false;
    }

  private:
    std::function<void()> then_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("ZEVA");
    zeva::ui::InstallItalianTranslations();
    zeva::ui::ApplyProgramFont();
    zeva::Zeva zeva;
    zeva::ui::Form1 form(zeva);
    // For the scripts that check a build starts: the options are confirmed once painted, and the
    // program ends once its window has been painted.
    const bool quitAfterPaint = !qEnvironmentVariableIsEmpty("ZEVA_QUIT_AFTER_PAINT");
    if (quitAfterPaint) {
        form.onOptionsShown = [](zeva::ui::Opzioni& d) {
            new AfterFirstPaint(&d, [&d] { d.Command1->click(); });
        };
        new AfterFirstPaint(&form, [] { QCoreApplication::exit(0); });
    }
    // On the first start the album folder of examples is made, and filled with tracks to try.
    const std::string examples = zeva::JoinPath(zeva::ui::ProgramFolder(), "cd_da_analizzare/CD_esempio");
    const bool firstStart = !zeva::FolderExists(examples);
    if (!form.Load()) return 0;
    if (firstStart && zeva::FolderExists(examples)) {
        if (const zeva::Status written = zeva::WriteExampleAlbum(examples); !written)
            zeva::ui::ShowMessage("Impossibile scrivere l'album di esempio:\n" + written.Err().Text(), "ZEVA",
                                  zeva::ui::MsgIcon::Warning);
    }
    form.show();
    return QApplication::exec();
}

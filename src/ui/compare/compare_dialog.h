#pragma once
// "Confronta...": two tracks or two album folders compared release against release; the text of
// the comparison in the window, its page in the browser.

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/settings/settings.h"
#include "ui/widgets/ui_services.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace zeva::ui {

class CompareDialog : public QDialog {
    Q_OBJECT

  public:
    CompareDialog(const Settings& settings, const std::string& pageFolder, QWidget* parent = nullptr);
    ~CompareDialog() override;

    QLineEdit* PathA = nullptr;
    QLineEdit* PathB = nullptr;
    QPushButton* Confronta = nullptr;
    QPushButton* ApriPagina = nullptr;  // opens index.html of the comparison
    QPlainTextEdit* Testo = nullptr;
    QLabel* Stato = nullptr;          // what the comparison is doing, and where its pages are
    QProgressBar* InCorso = nullptr;  // moves while the comparison runs

    // Where the choosers of a track or a folder start while their field is empty (the music folder).
    void SetStartFolder(const std::string& folder) { startFolder_ = folder; }
    const std::string& StartFolder() const { return startFolder_; }
    // The comparison's first page.
    std::string PagePath() const { return pageFolder_ + "/index.html"; }

    // Compares A and B away from the window; the text appears pair by pair.
    void Run();
    bool Running() const { return running_; }
    // Opens the comparison's page in the browser, saying where it is.
    void OpenPage();
    // How the page is opened (tests replace it).
    std::function<Opened(const std::string&)> pageOpener;

  signals:
    void Finished();

  private:
    void Append(const QString& text);
    void Choose(QLineEdit* into, bool folder);
    void ShowRunning(bool running);

    Settings settings_;
    std::string pageFolder_;
    std::string startFolder_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace zeva::ui

#pragma once
// "Confronta...": two tracks or two album folders compared release against release; the text of
// the comparison in the window, its page in the browser.

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "core/settings/settings.h"

class QLineEdit;
class QPlainTextEdit;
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

    // Compares A and B away from the window; the text appears pair by pair.
    void Run();
    bool Running() const { return running_; }

  signals:
    void Finished();

  private:
    void Append(const QString& text);
    void Choose(QLineEdit* into, bool folder);

    Settings settings_;
    std::string pageFolder_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    bool running_ = false;
};

}  // namespace zeva::ui

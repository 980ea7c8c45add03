#pragma once
// Opzioni: the options dialog. It opens at every start and from the menu "Opzioni", and is left
// only through "&Continua" (which stores the options) or "&Termina" (which ends the program).

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zeva::ui {

class DriveList;
class FileList;
class FolderList;

class Opzioni : public QDialog {
    Q_OBJECT

  public:
    using CommandState = std::function<void(std::string_view)>;
    Opzioni(AnalysisState& state, Settings& settings, std::string programFolder, CommandState setCommandState,
            QWidget* parent = nullptr);

    // The opening steps, then shows the dialog modally.
    void Open();
    bool Terminated() const { return terminated_; }

    void Continua();
    void Termina();
    void DefaultMusica();
    void Command3_Click();  // "Sfoglia..." beside the ripper folder
    void Command6_Click();  // "Sfoglia..." beside the music folder
    void Installa();
    void Drive1_Change(const std::string& drive);
    void Dir1_Change(const std::string& folder);
    void File1_DblClick();
    void Collapse();

    int StatoSfoglia = 0;  // 0 collapsed, 1 ripper folder or installer, 2 music folder
    int WidthTwips() const { return widthTwips_; }

    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command3 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text3 = nullptr;
    QPushButton* Command6 = nullptr;
    QFrame* Line1 = nullptr;
    QCheckBox* Check9 = nullptr;
    QCheckBox* Check10 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check8 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QCheckBox* Check6 = nullptr;
    QCheckBox* Check11 = nullptr;
    QCheckBox* Check4 = nullptr;
    QCheckBox* Check5 = nullptr;
    QCheckBox* Check3 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPushButton* Command5 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command10 = nullptr;
    QFrame* Line2 = nullptr;
    DriveList* Drive1 = nullptr;
    FolderList* Dir1 = nullptr;
    FileList* File1 = nullptr;
    QLineEdit* Text7 = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    void CreateControls();
    void SetWidth(int twips);
    void Check6_Click();
    void Closing();
    void Finish();

    AnalysisState& state_;
    Settings& settings_;
    std::string programFolder_;
    CommandState setCommandState_;
    int widthTwips_ = 11865;
    bool terminated_ = false;
    bool finishing_ = false;
};

}  // namespace zeva::ui

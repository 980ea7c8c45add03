#pragma once
// SetRange: the dialog of the eight amplitude limits, with the two built-in sets.

#include <QDialog>
#include <array>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zeva::ui {

class SetRange : public QDialog {
  public:
    SetRange(Settings& settings, const AnalysisState& state, QWidget* parent = nullptr);

    void Command3_Click();  // "&Default 1"
    void Command4_Click();  // "Default &2"
    void Command1_Click();  // "&Applica"

    QLabel* Label2 = nullptr;
    std::array<QLabel*, 8> Label1{};
    std::array<QLineEdit*, 8> Text1{};
    QPushButton* Command3 = nullptr;
    QPushButton* Command4 = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Command1 = nullptr;

  private:
    void Fill(const std::array<const char*, 8>& texts);

    Settings& settings_;
    const AnalysisState& state_;
};

}  // namespace zeva::ui

/*
 * Builds the dialog for the eight amplitude limits, fills its edits from the stored settings, and
 * stores the first seven edits when the user applies them. The two default buttons only refill the
 * edits, so nothing reaches the settings until "&Applica" passes the check in LimitRefusal, runs
 * ApplyLimits and saves through SalvaLimiti.
 */
#include "ui/stats/threshold_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/stats/threshold_rules.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

SetRange::SetRange(Settings& settings, const AnalysisState& state, QWidget* parent)
    : QDialog(parent), settings_(settings), state_(state) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(Px(4350), Px(3855));
    setWindowTitle(kSetRangeCaption);
    Label2 = new QLabel(QString::fromUtf8(kSetRangeHeader), this);
    Place(Label2, 150, 60, 3975, 405);
    Label2->setWordWrap(true);
    for (std::size_t k = 0; k < 8; ++k) {
        // Rows are 330 twips apart, and each edit sits 30 twips above its label so their centres
        // line up: for k = 3 the label top is 1530 and the edit top is 1500.
        const int row = static_cast<int>(k) * 330;
        Label1[k] = new QLabel(QString::fromUtf8(kLimitLabels[k]), this);
        Label1[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(Label1[k], 150, 540 + row, 2055, 225);
        FitCaption(Label1[k]);
        Text1[k] = new QLineEdit(this);
        Place(Text1[k], 2310, 510 + row, 1785, 285);
    }
    Command3 = MakeButton(this, "&Default 1", 270, 3180, 1245, 285);
    Command4 = MakeButton(this, "Default &2", 270, 3510, 1245, 285);
    Command2 = MakeButton(this, "&Chiudi", 1590, 3210, 1245, 525);
    Command1 = MakeButton(this, "&Applica", 2910, 3210, 1245, 525);
    connect(Command3, &QPushButton::clicked, this, &SetRange::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &SetRange::Command4_Click);
    // "&Chiudi" closes without storing anything, so any edits not yet applied are dropped.
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(Command1, &QPushButton::clicked, this, &SetRange::Command1_Click);

    // The limits in memory, as plain numbers with a point; the eighth is fixed at 1.
    Text1[7]->setEnabled(false);
    const std::array<std::string, 8> texts = LimitTexts(settings_);
    for (std::size_t k = 0; k < 8; ++k) Text1[k]->setText(Q(texts[k]));
    settings_.Lrange7 = 1;
}

void SetRange::Fill(const std::array<const char*, 8>& texts) {
    for (std::size_t k = 0; k < 8; ++k) Text1[k]->setText(QString::fromUtf8(texts[k]));
}

// Only the edits change here, and the user can still adjust them before applying.
void SetRange::Command3_Click() {
    Fill(kDefault1Texts);
}
void SetRange::Command4_Click() {
    Fill(kDefault2Texts);
}

void SetRange::Command1_Click() {
    std::array<std::string, 7> texts;
    // Only the first seven edits are read, because the eighth limit is fixed.
    for (std::size_t k = 0; k < 7; ++k) texts[k] = Text1[k]->text().toStdString();
    // A limit that is not a positive number would silently empty the chart: nothing is applied.
    if (const std::optional<std::string> refusal = LimitRefusal(texts)) {
        ShowMessage(*refusal, "ZEVA", MsgIcon::Warning);
        return;
    }
    // The wait cursor covers both the apply and the save, and it is restored before any message
    // box opens.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ApplyLimits(settings_, texts);
    const std::string failed = SalvaLimiti(settings_, state_);
    QApplication::restoreOverrideCursor();
    // An empty string from SalvaLimiti means the save succeeded.
    if (!failed.empty()) ShowMessage(failed, "ZEVA", MsgIcon::Warning);
}

}  // namespace zeva::ui

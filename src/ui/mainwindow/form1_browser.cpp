// The track browser: the album folders, the tracks of the open album, the selection of a track
// with its header summary, deleting and refreshing, and the channel switch.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>

#include "core/audio/header_summary.h"
#include "core/audio/track_formats.h"
#include "core/audio/wav_loader.h"
#include "core/reports/report.h"
#include "core/road/track_road.h"
#include "core/spectrum/fft.h"
#include "core/state/chart_placeholder.h"
#include "core/state/paths.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

namespace {

// Moves a file to the user's trash, making the trash folders first (without them the file would
// be moved beside the working folder); where there is no trash the file is deleted.
void DiscardFile(const std::string& path) {
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    QDir().mkpath(trash + "/files");
    QDir().mkpath(trash + "/info");
    if (QFile::moveToTrash(Q(path))) return;
    QFile::setPermissions(Q(path), QFile::permissions(Q(path)) | QFileDevice::WriteOwner);
    QFile::remove(Q(path));
}

}  // namespace

void Form1::ConnectBrowser() {
    // A selection runs once per click, whether the click moved the selection or not, and once per
    // change of the selected entry by the keyboard or by the program.
    connect(File1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) return;
        rowJustChanged_ = true;
        File1_Click();
    });
    connect(File1, &QListWidget::itemClicked, this, [this] {
        if (!rowJustChanged_) File1_Click();
        rowJustChanged_ = false;
    });
    connect(Check3, &QCheckBox::clicked, this, &Form1::Check3_Click);
    connect(Combo2, &QComboBox::activated, this, [this] {
        if (zeva.state.FlagNoTrack != kTrue) VistaOnda();
    });
    connect(MenuMostraCartella, &QAction::triggered, this, [this] {
        Dir1->show();
        Dir1->raise();
        Label1->setText(Q("Cartella: " + File1->Path()));
    });
    connect(MenuAggiorna, &QAction::triggered, this, &Form1::MenuAggiorna_Click);
    connect(MenuCancella, &QAction::triggered, this, [this] {
        const std::string name = File1->SelectedName();
        if (name.empty()) return;
        zeva.state.TrackPath = JoinPath(File1->Path(), name);
        ResetTrack(zeva.state.TrackPath);
    });
    connect(MenuReport, &QAction::triggered, this, &Form1::MenuReport_Click);
}

void Form1::File1_Click() {
    AnalysisState& s = zeva.state;
    // A running analysis keeps its data and its track selected.
    if (analysisBusy_) {
        const QSignalBlocker block(File1);
        File1->setCurrentRow(runningRow_);
        return;
    }
    // A new selection clears the stop request and the last track's data.
    s.FlagInterrompi = kFalse;
    ResetTrack("");
    const std::string name = File1->SelectedName();
    if (name.empty() || selectionBusy_) return;
    selectionBusy_ = true;
    s.TrackPath = JoinPath(File1->Path(), name);
    s.TrackCaption = s.TrackPath;
    setWindowTitle(Q(s.TrackPath));
    // An accepted track is analysed at once in a batch run, otherwise it waits for "Avanti...".
    if (AcceptTrack()) {
        if (IsTrue(zeva.settings.Flag_FaiTutto)) {
            AnalyzeTrack();
        } else {
            Label4->clear();
            Label1->setText("Avanti... per calcolo della distrubuzione statistica ampiezza....");
            Label4->repaint();
            Label1->repaint();
        }
    }
    selectionBusy_ = false;
}

bool Form1::AcceptTrack() {
    AnalysisState& s = zeva.state;
    const Acceptance a = zeva::AcceptTrack(s, zeva.spectrum, s.TrackPath, UserSeparators());
    if (a.summary.foreign) ShowMessage("Formato sconosciuto", "ZEVA", MsgIcon::Warning);
    if (!a.summary.text.empty()) ShowSummary(a.summary);
    if (!a.accepted) {
        // The reason stands in the status too, in place of the wait that cleared the last track.
        Label4->setText(Q(a.refusal));
        Label1->setText(Q(a.refusal.empty() ? "File non accettato" : a.refusal));
        return false;
    }
    Command11->setEnabled(true);
    repaint();
    return true;
}

void Form1::ShowSummary(const HeaderSummary& summary) {
    if (zeva.state.Channels == 2) {
        Check3->setEnabled(true);
    } else {
        Check3->setText("canale SX");
        Check3->setEnabled(false);
    }
    Combo2->hide();
    Combo2->clear();
    for (const std::string& entry : summary.lengths) Combo2->addItem(Q(entry));
    Combo2->setCurrentIndex(Combo2->count() - 1);
    Combo2->show();
    Label3->setText(Q(summary.text));
    FitSummary();
}

void Form1::FitSummary() {
    constexpr int kLegible = 9;  // pixels
    const int bottom = Label4->geometry().bottom();
    const int gap = Px(15);
    auto* summary = static_cast<FitLabel*>(Label3);
    int height = Px(465);  // two lines, as laid out
    summary->resize(summary->width(), height);
    while (!summary->ShownWhole(kLegible) && height < Px(465) * 2)
        summary->resize(summary->width(), ++height);
    Label4->setGeometry(Label4->x(), Label3->geometry().bottom() + 1 + gap, Label4->width(),
                        bottom - (Label3->geometry().bottom() + gap));
}

void Form1::ResetTrack(const std::string& path) {
    AnalysisState& s = zeva.state;
    // No track, the amplification back to x 1, blank pictures and the chart's placeholder.
    s.FlagNoTrack = kTrue;
    Command9->setText("x 1");
    s.ScaleNow = s.Scale1;
    s.SampleCount = 0;
    for (PictureBox* p : {ScopeFFT, nascosto, Picture1, Picture2}) {
        p->Surface().Clear();
        p->Show();
    }
    zeva.spectrum.Colonne = {};  // the range button redraws no spectrum of the track before
    DrawChartPlaceholder();
    // The samples and the spectrum's vectors are freed.
    ReleaseWaveData(s);
    LiberaVettori(zeva.spectrum, s);
    Label3->clear();
    Label4->clear();
    FitSummary();
    Label1->setText("Attendere...Cancellazione file");
    repaint();
    // With a path, the track goes to the trash and the list is read again.
    if (path.empty()) return;
    Label1->setText("cancello.......");
    const int row = File1->currentRow();
    DiscardFile(path);
    RebuildTrackList();
    if (row >= 0 && row < File1->count()) File1->setCurrentRow(row);
}

void Form1::RebuildTrackList() {
    File1->SetPattern("!");
    File1->SetPattern(TrackFilePattern());
}

void Form1::MenuAggiorna_Click() {
    const int row = File1->currentRow();
    RebuildTrackList();
    if (row < 0 || File1->count() == 0) return;
    File1->setCurrentRow(row < File1->count() ? row : 0);
}

void Form1::DeleteKey() {
    const std::string name = File1->SelectedName();
    if (!name.empty()) ResetTrack(JoinPath(File1->Path(), name));
}

void Form1::Check3_Click() {
    if (zeva.state.FftChannel != "DX") {
        Check3->setText("canale DX");
        zeva.state.FftChannel = "DX";
    } else {
        Check3->setText("canale SX");
        zeva.state.FftChannel = "SX";
    }
}

void Form1::Dir1_Change(const std::string& folder) {
    const std::string& root = zeva.state.RootFolder;
    if (folder.find(root) == std::string::npos) {
        Dir1->SetPath(root);
        Dir1->show();
        return;
    }
    File1->SetPath(folder);
    if (File1->count() == 0) {
        Dir1->SetPath(root);
        Dir1->show();
    } else {
        Dir1->hide();
    }
    if (Dir1->Path() == root) Dir1->show();
}

void Form1::MenuReport_Click() {
    const std::string report = ReportPath(zeva.state.RootFolder);
    if (FileExists(report)) ApriDocumento(report);
}

void Form1::ApriDocumento(const std::string& path) {
    if (!OpenShowing(path, "Apertura di ", documentOpener))
        ShowMessage("Nessun eseguibile associato a  " + path, "ZEVA", MsgIcon::Warning);
}

bool Form1::OpenShowing(const std::string& path, const std::string& status,
                        const std::function<bool(const std::string&)>& testOpener) {
    // Whatever the desktop does with it, the user reads where the file or the folder is.
    Label1->setText(Q(status + path));
    Label1->repaint();
    const bool opened = testOpener ? testOpener(path) : OpenWithDesktop(path) != Opened::No;
    if (!opened) Label1->setText(Q("Non aperto: " + path));
    return opened;
}

}  // namespace zeva::ui

// The analysis of one track, from "Avanti..." (or the selection in automatic mode) to the end:
// load, extract, statistics, report line, waveform.

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "audio/channels.h"
#include "mainwindow/form1.h"
#include "mainwindow/list_controls.h"
#include "mainwindow/picture_box.h"
#include "mainwindow/ui_services.h"
#include "reports/report.h"

namespace zeva::ui {

namespace {
// Durations are shown as single-precision numbers in their plain text.
std::string Seconds(const QElapsedTimer& since) {
    // Nanoseconds are turned into seconds as a double, then narrowed to float, so the text shows
    // single-precision digits. For example, 1 234 567 890 ns becomes about 1.234568 s.
    return PlainNumber(static_cast<float>(static_cast<double>(since.nsecsElapsed()) / 1e9), UserSeparators(), 7);
}
}  // namespace

// Does nothing without an accepted track. The commands are disabled while AnalyzeTrack runs and
// re-enabled only after it returns, and then the completion message is shown.
void Form1::Command11_Click() {
    if (zeva.state.FlagNoTrack == kTrue) return;  // no accepted track to analyse
    SetLamp(QColor(0, 0, 255));
    zeva.state.FlagInterrompi = kFalse;
    SetCommandState("NO");
    AnalyzeTrack();
    SetCommandState("SI");
    ShowMessage(" fatto...(fare click sulla figura di Lissajous...)", "ZEVA", MsgIcon::Information);
}

// Clears Picture2 and writes the text at its top-left corner. repaint() paints at once rather than
// scheduling, so the status is visible while the next long step blocks the event loop.
void Form1::PrintOnPicture2(const char* text) {
    ImageSurface surface = Picture2->Surface();
    surface.Clear();
    surface.Text(0, 0, text);
    Picture2->repaint();
}

// Runs the whole analysis in a fixed order: load, extract figures, statistics (optional), report
// line, then the waveform. analysisBusy_ makes a second call return at once while one is running,
// for example one reached through events processed during extraction.
void Form1::AnalyzeTrack() {
    AnalysisState& s = zeva.state;
    Settings& o = zeva.settings;
    if (analysisBusy_ || s.FlagNoTrack == kTrue) return;                              // 1
    analysisBusy_ = true;
    runningRow_ = File1->currentRow();
    // The checkbox is inverted. Checked gives kFalse, so the branch at 173 takes the else path and
    // the label reads "Statistica non calcolata".
    o.FlagFaiZEVA = FaiZEVA->isChecked() ? kFalse : kTrue;                            // 2
    SetCommandState("NO");                                                            // 3
    Label1->clear();                                                                  // 4
    Label2->clear();
    for (PictureBox* p : {Picture1, Picture2}) {
        p->Surface().Clear();
        p->Show();
    }
    Label4->setText("Inizio Lettura: Attendere....");
    // Both durations shown come from this one timer. The second one, at 187, therefore includes
    // the loading time as well as the statistics.
    QElapsedTimer t0;                                                                 // 5
    t0.start();
    PrintOnPicture2("Caricamento file in corso...");                                 // 6
    LoadTrack(s.TrackPath);                                                           // 7
    PrintOnPicture2("Estrazione canali....");                                        // 8
    ExtractBothFigures();                                                             // 9
    repaint();                                                                        // 10
    PrintOnPicture2("Elaborazione in corso....");
    // The text ends in s.CrLf so that the statistics time can be appended to it later.
    Label1->setText(QString::fromStdString("file caricato in " + Seconds(t0) + " sec." + s.CrLf));
    repaint();
    if (IsTrue(o.FlagFaiZEVA)) {                                                      // 11
        Label4->setText("Inizio calcolo statistica: Attendere....");
        Label4->repaint();
        CalcolaStat();
    } else {
        Label4->setText("Statistica non calcolata....");
        Label4->repaint();
        Picture2->Surface().Clear();
        Picture2->Show();
    }
    repaint();                                                                        // 12
    ListaBuffa->addItem(QString::fromStdString(ScriviReport(s, File1->SelectedName(), UserSeparators())));
    analysisBusy_ = false;
    Label1->setText(Label1->text() +                                                  // 13
                    QString::fromStdString("statistica calcolata in " + Seconds(t0) + " sec." + s.CrLf + s.CrLf));
    Label1->repaint();
    // FlagWaveReady must be kTrue before VistaOnda, which returns without drawing otherwise.
    Command11->setEnabled(false);                                                     // 14
    s.FlagWaveReady = kTrue;
    VistaOnda();
    setWindowTitle(QString::fromStdString(s.TrackPath));                              // 15
    Label1->setText("FFT... per l'analisi spettrale...");
    // The thumbnail and Label2 show only for two channels. The track list File1 shows otherwise,
    // in the space they share.
    const bool stereo = s.Channels == 2;                                              // 17
    Picture8->setVisible(stereo);
    Label2->setVisible(stereo);
    File1->setVisible(!stereo);
    Command10->setEnabled(true);                                                      // 18
    Command11->setEnabled(true);
    Label1->setText("...fatto...selezionare un file");
    Label1->repaint();
    repaint();
}

// Only 16-, 24- and 32-bit tracks are handled. The first pass always draws the 181×181 thumbnail
// on Picture8. The large DimZEVA figure on Picture5 follows only when FlagSalvaLissa is on.
void Form1::ExtractBothFigures() {
    const AnalysisState& s = zeva.state;
    const Settings& o = zeva.settings;
    const int bits = s.BitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32) return;
    ExtractChannels(181, 181, Picture8);
    repaint();
    if (!IsTrue(o.FlagSalvaLissa)) return;
    if (bits != 24) {
        ExtractChannels(o.DimZEVA, o.DimZEVA, Picture5);
        return;
    }
    // The bytes of a 24-bit track are gone after the first pass: the large figure is plotted
    // from the channel arrays, which stay as the first pass left them.
    if (!IsTrue(o.FlagLissa) || s.Channels != 2) return;
    // Resizing before Surface() matters: Surface() calls FollowSize, so the image takes the new
    // DimZEVA size even while the widget is hidden.
    Picture5->resize(o.DimZEVA, o.DimZEVA);
    ImageSurface surface = Picture5->Surface();
    surface.Clear();
    // 8388608 is 2^23, the magnitude range of a signed 24-bit sample, and is passed to
    // PlotLissajous as the scale.
    PlotLissajous(s, LissajousTarget{&surface, Picture5->width()}, 8388608.0);
    Picture5->update();
}

}  // namespace zeva::ui

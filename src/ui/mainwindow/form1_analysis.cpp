// The window's side of the analysis of one track, from "Avanti..." (or the selection in automatic
// mode) to the end: the road of the track in the core, with the window's labels, pictures, lamp
// and message boxes lent to it.

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "core/road/track_road.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/controls.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::Command11_Click() {
    if (zeva.state.FlagNoTrack == kTrue) return;  // no accepted track to analyse
    SetLamp(QColor(0, 0, 255));
    zeva.state.FlagInterrompi = kFalse;
    SetCommandState("NO");
    AnalyzeTrack();
    SetCommandState("SI");
    ShowMessage(" fatto...(fare click sulla figura di Lissajous...)", "ZEVA", MsgIcon::Information);
    StopTold();
}

void Form1::PrintOnPicture2(std::string_view text) {
    {
        ImageSurface surface = Picture2->Surface();
        surface.Clear();
        surface.Text(0, 0, text);
    }
    Picture2->repaint();
}

TrackHooks Form1::WindowHooks() {
    TrackHooks h;
    h.status = [this](std::string_view t) {
        Label1->setText(Q(std::string(t)));
        Label1->repaint();
    };
    h.crestText = [this](std::string_view t) { Label2->setText(Q(std::string(t))); };
    h.progress = LabelProgress(Label4);
    h.spectrumMayFollow = true;
    h.chartNotice = [this](std::string_view t) { PrintOnPicture2(t); };
    h.chart = [this](const std::function<void(Surface&)>& draw) {
        {
            ImageSurface chart = Picture2->Surface();
            draw(chart);
        }
        Picture2->Show();
    };
    // Eight whole rows: the picture is shortened to them.
    h.chartHeight = [this](int twips) { Picture2->resize(Picture2->width(), Px(twips)); };
    h.clearPictures = [this] {
        for (PictureBox* p : {Picture1, Picture2}) {
            p->Surface().Clear();
            p->Show();
        }
    };
    h.lissajous = [this](const LissajousPass& pass, const std::function<bool(const LissajousTarget&)>& run) {
        return LissajousPicture(pass, pass.figure == LissajousFigure::Thumbnail ? Picture8 : Picture5, run);
    };
    h.message = [](std::string_view text, bool warning) {
        ShowMessage(std::string(text), "ZEVA", warning ? MsgIcon::Warning : MsgIcon::None, MsgButtons::Ok);
    };
    h.commandState = [this](std::string_view state) { SetCommandState(state); };
    h.repaint = [this] { repaint(); };
    h.reportWritten = [this](const std::string& line) {
        ListaBuffa->addItem(Q(line));
        analysisBusy_ = false;  // the display steps may let a new analysis start
    };
    h.waveform = [this] {
        Command11->setEnabled(false);
        VistaOnda();
    };
    h.caption = [this](std::string_view caption) { setWindowTitle(Q(std::string(caption))); };
    h.summaryNote = [this](std::string_view note) {
        Label3->setText(Label3->text() + "\r\n" + Q(std::string(note)));
        FitSummary();
    };
    h.spectrum = [this] { CalcolaSpettro(); };
    h.saveFigures = [this](const std::string& suffix) {
        if (saveFigures) saveFigures(suffix);
    };
    h.finished = [this](bool stereo) {
        // The thumbnail and the crest factors cover the track list until it is clicked.
        Picture8->setVisible(stereo);
        Label2->setVisible(stereo);
        File1->setVisible(!stereo);
        Command10->setEnabled(true);
        Command11->setEnabled(true);
    };
    return h;
}

void Form1::AnalyzeTrack() {
    if (analysisBusy_ || zeva.state.FlagNoTrack == kTrue) return;
    analysisBusy_ = true;
    runningRow_ = File1->currentRow();
    zeva.settings.FlagFaiZEVA = FaiZEVA->isChecked() ? kFalse : kTrue;
    figuresNotSaved_.clear();
    lastTrack_ = zeva::RunTrackRoad(zeva, File1->SelectedName(), WindowHooks(), UserSeparators());
    // The road's last word is "done": a figure that could not be saved stays said under it.
    if (!figuresNotSaved_.empty())
        Label1->setText(Label1->text() +
                        Q(zeva.state.CrLf + "ATTENZIONE: BMP non salvati:" + figuresNotSaved_));
    analysisBusy_ = false;
    if (!batchRunning_) StopTold();  // a batch run tells its stop at its end
}

}  // namespace zeva::ui

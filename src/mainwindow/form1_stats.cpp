// The statistics of the analysed track shown in the window, and the waveform view.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "mainwindow/form1.h"
#include "mainwindow/picture_box.h"
#include "mainwindow/ui_services.h"
#include "stats/statistics.h"
#include "stats/waveform.h"

namespace zeva::ui {

void Form1::ConnectWaveform() {
    // The waveform is redrawn on scrolling only when a track is loaded and ready. scrollBusy_
    // keeps a redraw from starting while another is in progress.
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] {
        const AnalysisState& s = zeva.state;
        if (s.FlagNoTrack == kTrue || s.FlagWaveReady != kTrue || scrollBusy_) return;
        scrollBusy_ = true;
        VistaOnda();
        scrollBusy_ = false;
    });
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
}

void Form1::CalcolaStat() {
    Label1->setText("Inizio calcolo statistica: Attendere....");
    Label1->repaint();
    StatTexts texts;
    {
        ImageSurface chart = Picture2->Surface();
        texts = a_CalcolaStat(zeva.state, zeva.settings, LabelProgress(Label4), &chart, UserSeparators());
    }
    if (texts.chartHeight > 0) {
        // Eight whole rows: the picture is shortened to them.
        Picture2->resize(Picture2->width(), texts.chartHeight / kTwipsPerPixel);
    }
    Picture2->Show();
    Label4->setText(QString::fromStdString(texts.label4));
    Label2->setText(QString::fromStdString(texts.label2));
}

void Form1::VistaOnda() {
    AnalysisState& s = zeva.state;
    if (s.FlagWaveReady != kTrue) return;
    // currentIndex() is −1 with no selection, and it is clamped to 0.
    const ViewWindow view = ComputeViewWindow(s.SampleCount, HScroll1->value(), std::max(0, Combo2->currentIndex()),
                                              s.MinFftExponent);
    s.ViewStart = view.start;
    s.ViewEnd = view.end;
    DrawWaves();
}

void Form1::DrawWaves() {
    // Drawn off screen on nascosto, then copied to Picture1 in one step.
    nascosto->resize(Picture1->size());
    // Labels are drawn unless one of the last two entries is chosen. With 6 entries, indices 0–3
    // get labels and 4 and 5 do not.
    const bool labels = Combo2->currentIndex() < Combo2->count() - 2;
    bool drawn = false;
    {
        ImageSurface surface = nascosto->Surface();
        drawn = DrawWaveform(surface, zeva.state, labels);
    }
    // Picture1 keeps its previous image when DrawWaveform reports that nothing was drawn.
    if (drawn) Picture1->SetImage(nascosto->Image());
}

void Form1::Command9_Click() {
    AnalysisState& s = zeva.state;
    const QString caption = Command9->text();
    // The caption cycles x 1 → x 2 → x 4 → x 1, and ScaleNow follows it. Any other caption leaves
    // the scale unchanged but still redraws.
    if (caption == "x 1") {
        Command9->setText("x 2");
        s.ScaleNow = s.Scale2;
    } else if (caption == "x 2") {
        Command9->setText("x 4");
        s.ScaleNow = s.Scale4;
    } else if (caption == "x 4") {
        Command9->setText("x 1");
        s.ScaleNow = s.Scale1;
    }
    DrawWaves();
}

}  // namespace zeva::ui

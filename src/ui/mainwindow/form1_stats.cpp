// The statistics of the analysed track shown in the window, and the waveform view.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include "core/stats/waveform.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::ConnectWaveform() {
    connect(HScroll1, &QScrollBar::valueChanged, this, [this] {
        const AnalysisState& s = zeva.state;
        if (s.FlagNoTrack == kTrue || s.FlagWaveReady != kTrue || scrollBusy_) return;
        scrollBusy_ = true;
        VistaOnda();
        scrollBusy_ = false;
    });
    connect(Command9, &QPushButton::clicked, this, &Form1::Command9_Click);
}

void Form1::VistaOnda() {
    AnalysisState& s = zeva.state;
    if (s.FlagWaveReady != kTrue) return;
    const ViewWindow view = ComputeViewWindow(s.SampleCount, HScroll1->value(),
                                              std::max(0, Combo2->currentIndex()), s.MinFftExponent);
    s.ViewStart = view.start;
    s.ViewEnd = view.end;
    DrawWaves();
}

void Form1::DrawWaves() {
    // Drawn off screen on nascosto, then copied to Picture1 in one step.
    nascosto->resize(Picture1->size());
    const bool labels = Combo2->currentIndex() < Combo2->count() - 2;
    bool drawn = false;
    {
        ImageSurface surface = nascosto->Surface();
        drawn = DrawWaveform(surface, zeva.state, labels);
    }
    if (drawn) Picture1->SetImage(*nascosto);
}

void Form1::Command9_Click() {
    AnalysisState& s = zeva.state;
    // The amplification in use steps x 1, x 2, x 4 and back.
    if (s.ScaleNow == s.Scale1) {
        Command9->setText("x 2");
        s.ScaleNow = s.Scale2;
    } else if (s.ScaleNow == s.Scale2) {
        Command9->setText("x 4");
        s.ScaleNow = s.Scale4;
    } else if (s.ScaleNow == s.Scale4) {
        Command9->setText("x 1");
        s.ScaleNow = s.Scale1;
    }
    DrawWaves();
}

}  // namespace zeva::ui

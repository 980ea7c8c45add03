// The window's side of the spectrum: "&FFT", the picture and its hidden surface, the frequency
// read-out under the mouse and the range button.

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "core/spectrum/spectrum_compute.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/twips.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::ConnectSpectrum() {
    connect(Command10, &QPushButton::clicked, this, &Form1::Command10_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    ScopeFFT->setMouseTracking(true);
    ScopeFFT->onMouseMove = [this](int x, int) { ScopeFFT_MouseMove(Twips(x)); };
}

void Form1::Command10_Click() {
    // Before any track there is nothing to transform, and nothing is said to be done.
    if (zeva.state.FlagNoTrack == kTrue) {
        const std::string text = "Nessuna traccia per la FFT: scegliere una traccia e premere Avanti...";
        Label1->setText(Q(text));
        ShowMessage(text, "ZEVA", MsgIcon::Information);
        return;
    }
    SetCommandState("NO");
    CalcolaSpettro();
    SetCommandState("SI");
    ShowMessage(" fatto...(FFT singola)", "ZEVA", MsgIcon::None, MsgButtons::Ok);
    StopTold();
}

void Form1::CalcolaSpettro() {
    // The provenance reads the channels beside the spectrum, on the second core; the spectrum
    // waits for it before it gives them back.
    ProvenanceBeside provenance(*this);
    SpectrumHooks h;
    h.releasingChannels = [&provenance] { provenance.Join(); };
    h.status = [this](std::string_view t) {
        Label1->setText(Q(std::string(t)));
        Label1->repaint();
    };
    h.caption = [this](std::string_view t) { setWindowTitle(Q(std::string(t))); };
    h.repaint = [this] { repaint(); };
    h.clearPicture = [this] {
        zeva.spectrum.Colonne = {};
        ScopeFFT->Surface().Clear();
        ScopeFFT->Show();
    };
    h.message = [](std::string_view text, bool warning) {
        ShowMessage(std::string(text), "ZEVA", warning ? MsgIcon::Warning : MsgIcon::None, MsgButtons::Ok);
    };
    h.avanti = [this](bool on) { Command11->setEnabled(on); };
    h.fft = [this](bool on) { Command10->setEnabled(on); };
    // Drawn off screen on nascosto, then copied to the picture in one step.
    h.plot = [this](const std::function<bool(Surface&)>& draw) {
        nascosto->resize(ScopeFFT->size());
        bool done = false;
        {
            ImageSurface surface = nascosto->Surface();
            done = draw(surface);
        }
        if (done) ScopeFFT->SetImage(*nascosto);
    };
    h.saveFigures = [this](const std::string& suffix) {
        if (saveFigures) saveFigures(suffix);
    };
    h.progress.yield = [] { YieldEvents(); };
    h.availableMemory = availableMemory;
    h.keepChannels = true;  // the waveform, the measures and another spectrum still read them
    const int index = std::max(0, Combo2->currentIndex());
    zeva::CalcolaSpettro(zeva.state, zeva.spectrum, zeva.settings, index, index == Combo2->count() - 1, h,
                         UserSeparators());
    provenance.Join();
}

void Form1::ScopeFFT_MouseMove(int xTwips) {
    const std::optional<std::string> text =
        FrequencyReadout(zeva.spectrum.DecadeIniziale, xTwips, Twips(ScopeFFT->width()), UserSeparators());
    if (text) setWindowTitle(Q(*text));
}

void Form1::Command1_Click() {
    SpectrumState& sp = zeva.spectrum;
    sp.RangeDB = NextRange(sp.RangeDB);
    Command1->setText(Q(PlainNumber(sp.RangeDB, UserSeparators()) + " dB"));
    // The spectrum on show takes the new range at once, drawn off screen as the plot is.
    nascosto->resize(ScopeFFT->size());
    bool drawn = false;
    {
        ImageSurface surface = nascosto->Surface();
        drawn = RidisegnaSpettro(surface, sp);
    }
    if (drawn) ScopeFFT->SetImage(*nascosto);
}

}  // namespace zeva::ui

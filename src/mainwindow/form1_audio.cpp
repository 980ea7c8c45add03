// The window's part of loading a track and extracting its channels: the loader's messages, the
// Lissajous picture and which of the track list and the thumbnail shows.

#include <QLabel>

#include "audio/channels.h"
#include "audio/wav_loader.h"
#include "mainwindow/form1.h"
#include "mainwindow/list_controls.h"
#include "mainwindow/picture_box.h"
#include "mainwindow/ui_services.h"

namespace zeva::ui {

void Form1::LoadTrack(const std::string& path) {
    const LoadOutcome out = LoadWaveData(zeva.state, path);
    if (!out.message.empty())
        ShowMessage(out.message, "ZEVA", out.warning ? MsgIcon::Warning : MsgIcon::None, MsgButtons::Ok);
    if (out.restoreCommands) SetCommandState("SI");
}

void Form1::ExtractChannels(int width, int height, PictureBox* picture) {
    AnalysisState& s = zeva.state;
    const Settings& o = zeva.settings;
    const int bits = s.BitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32) return;
    const bool stereo = s.Channels == 2;
    // The 16-bit pass always draws; the others only with the figure on (24 bits: and stereo).
    const bool drawn = bits == 16 || (IsTrue(o.FlagLissa) && (bits == 32 || stereo));
    if (bits == 16) {
        File1->hide();
        Label2->show();
    } else if (drawn) {
        File1->hide();
        picture->hide();
        Label2->hide();
    }
    repaint();

    if (drawn) picture->resize(width, height);
    bool done = false;
    {
        ImageSurface surface = picture->Surface();
        LissajousTarget plot;
        if (drawn) {
            surface.Clear();
            picture->update();
            plot = LissajousTarget{&surface, picture->width()};
        }
        const Progress progress = LabelProgress(Label4);
        const Separators seps = UserSeparators();
        if (bits == 16) done = ExtractChannels16(s, o, plot, progress, seps);
        if (bits == 24) done = ExtractChannels24(s, o, plot, progress, seps);
        if (bits == 32) done = ExtractChannels32(s, o, plot, progress, seps);
    }
    if (!done || !drawn) return;
    Picture8->show();
    Label2->show();
    picture->update();
    repaint();
    if (bits == 16) {
        YieldEvents();
        YieldEvents();
    }
}

}  // namespace zeva::ui

// The window's part of loading a track and extracting its channels: the loader's messages, the
// Lissajous picture and which of the track list and the thumbnail shows.

#include <QLabel>

#include "core/audio/wav_loader.h"
#include "core/road/track_road.h"
#include "ui/mainwindow/form1.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/picture_box.h"
#include "ui/widgets/ui_services.h"

namespace zeva::ui {

void Form1::LoadTrack(const std::string& path) {
    const LoadOutcome out = LoadWaveData(zeva.state, path);
    if (!out.message.empty())
        ShowMessage(out.message, "ZEVA", out.warning ? MsgIcon::Warning : MsgIcon::None, MsgButtons::Ok);
    if (out.restoreCommands) SetCommandState("SI");
}

void Form1::ExtractChannels(int width, int height, PictureBox* picture) {
    const AnalysisState& s = zeva.state;
    const LissajousPass pass{picture == Picture5 ? LissajousFigure::Large : LissajousFigure::Thumbnail, width,
                             height, ExtractionDraws(s.BitsPerSample, s.Channels, zeva.settings.FlagLissa),
                             false};
    LissajousPicture(pass, picture, [&](const LissajousTarget& plot) {
        return RunLissajousPass(zeva.state, zeva.settings, pass, plot, LabelProgress(Label4),
                                UserSeparators());
    });
}

bool Form1::LissajousPicture(const LissajousPass& pass, PictureBox* picture,
                             const std::function<bool(const LissajousTarget&)>& run) {
    const int bits = zeva.state.BitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32) return false;
    if (pass.fromArrays) {
        picture->resize(pass.width, pass.height);
        {
            ImageSurface surface = picture->Surface();
            surface.Clear();
            run(LissajousTarget{&surface, picture->width()});
        }
        picture->update();
        return true;
    }
    // The 16-bit pass always draws; the others only when the track's format asks for it.
    if (bits == 16) {
        File1->hide();
        Label2->show();
    } else if (pass.drawn) {
        File1->hide();
        picture->hide();
        Label2->hide();
    }
    repaint();

    if (pass.drawn) picture->resize(pass.width, pass.height);
    bool done = false;
    {
        ImageSurface surface = picture->Surface();
        LissajousTarget plot;
        if (pass.drawn) {
            surface.Clear();
            picture->update();
            plot = LissajousTarget{&surface, picture->width()};
        }
        done = run(plot);
    }
    YieldEvents();  // between the picture's last strokes and the window's repaint
    if (!done || !pass.drawn) return done;
    Picture8->show();
    Label2->show();
    picture->update();
    repaint();
    if (bits == 16) {
        YieldEvents();
        YieldEvents();
    }
    return done;
}

}  // namespace zeva::ui

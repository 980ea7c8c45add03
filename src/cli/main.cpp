// zeva-cli: the analysis of the window, without a window, for whole libraries.

#include <fcntl.h>
#include <signal.h>

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <memory>

#include "cli/compare_command.h"
#include "cli/run.h"
#include "core/audio/channels.h"
#include "core/audio/wave_data.h"
#include "core/reports/batch.h"
#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/paths.h"
#include "render/image_file.h"
#include "render/image_surface.h"

namespace {

std::atomic<bool> stopRequested{false};
std::unique_ptr<QGuiApplication> gui;  // made when a picture is asked for, gone before the program ends

void OnInterrupt(int) {
    stopRequested = true;
}

// Qt's own notices (a missing runtime folder and the like) are not the runner's output.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
}

// The figures of a track, beside it, named as the window names them.
zeva::FigureFiles Figures(const std::string& path) {
    return zeva::FigurePaths(zeva::ParentFolder(path), zeva::FileNamePart(path));
}

// Saves a picture; the file it could not write, if any.
void Save(const QImage& image, const std::string& path, std::vector<zeva::cli::WriteFailure>& failed) {
    std::string reason;
    if (!zeva::render::SaveBmp(image, path, &reason)) failed.push_back({path, reason});
}

// Pictures are drawn on images: the application is made only when one is asked for, and needs no
// display.
void StartGui() {
    static int argc = 1;
    static char name[] = "zeva-cli";
    static char* argv[] = {name, nullptr};
    if (gui) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    gui = std::make_unique<QGuiApplication>(argc, argv);
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QGuiApplication::setFont(font);
}

using zeva::cli::WriteFailure;

// The pictures of the window, drawn by the same code on images of the same sizes.
zeva::cli::FigureMakers Makers(const zeva::cli::Options& o) {
    using namespace zeva;
    cli::FigureMakers m;
    if (o.figures || o.spectrum) StartGui();
    if (o.figures) {
        m.prepare = [](const cli::Track& t, TrackHooks& h, std::function<std::vector<WriteFailure>()>& save) {
            auto chart = std::make_shared<QImage>(render::Px(kChartWidthTwips), render::Px(kChartHeightTwips),
                                                  QImage::Format_RGB32);
            auto height = std::make_shared<int>(0);
            auto lissajous = std::make_shared<QImage>();
            const QColor face = QGuiApplication::palette().color(QPalette::Button);
            chart->fill(face);
            h.chart = [chart, face](const std::function<void(Surface&)>& draw) {
                render::ImageSurface surface(*chart, face, QGuiApplication::font());
                draw(surface);
            };
            h.chartHeight = [height](int twips) { *height = render::Px(twips); };
            h.lissajous = [lissajous](const LissajousPass& pass,
                                      const std::function<bool(const LissajousTarget&)>& run) {
                if (pass.figure != LissajousFigure::Large || !pass.drawn) return run(LissajousTarget{});
                *lissajous = QImage(pass.width, pass.height, QImage::Format_RGB32);
                lissajous->fill(Qt::white);
                render::ImageSurface surface(*lissajous, Qt::white, QGuiApplication::font());
                return run(LissajousTarget{&surface, pass.width});
            };
            save = [t, chart, height, lissajous] {
                std::vector<WriteFailure> failed;
                if (*height > 0)
                    Save(chart->copy(0, 0, chart->width(), *height), Figures(t.path).chart, failed);
                if (!lissajous->isNull()) Save(*lissajous, Figures(t.path).lissajous, failed);
                return failed;
            };
        };
    }
    if (o.spectrum) {
        m.spectrum = [](const cli::Track& t, AnalysisState& s, SpectrumState& sp, const Settings& settings,
                        const std::function<void()>& releasing) {
            Settings o2 = settings;
            o2.FlagSoloZEVA = kFalse;
            QImage image(render::Px(kSpectrumWidthTwips), render::Px(kSpectrumHeightTwips),
                         QImage::Format_RGB32);
            const QColor face = QGuiApplication::palette().color(QPalette::Window);
            image.fill(face);
            bool drawn = false;
            SpectrumHooks h;
            h.keepChannels = static_cast<bool>(releasing);
            h.releasingChannels = releasing;
            // Channels not kept: the spectrum reads its channel from the file again.
            h.reread = ReadAgain(s);
            h.plot = [&](const std::function<bool(Surface&)>& draw) {
                render::ImageSurface surface(image, face, QGuiApplication::font());
                drawn = draw(surface);
            };
            const int index = std::max(0, BitPerCampioni(s.SampleCount) - s.MinFftExponent);
            CalcolaSpettro(s, sp, o2, index, true, h, Separators{".", ","});
            std::vector<WriteFailure> failed;
            // A file cut short since its statistics read it gives no picture (the track is refused).
            if (drawn && !(h.reread && s.Wave->Failed())) Save(image, Figures(t.path).spectrum, failed);
            return failed;
        };
    }
    return m;
}

std::string ProgramFolder(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path().string();
    return zeva::ParentFolder(argv0);
}

}  // namespace

// A standard stream the program was started without is held by /dev/null opened for reading, so
// that no file the run opens takes its number (the table would go into it) and writing to it fails
// as it should.
void HoldClosedStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        (void)open("/dev/null", O_RDONLY | O_NOCTTY);  // the lowest free number: fd
    }
}

int main(int argc, char** argv) {
    HoldClosedStandardStreams();
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    // A second Ctrl-C ends the program at once, as the first would without the handler.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    zeva::cli::Environment env;
    env.programFolder = ProgramFolder(argv[0]);
    env.makeFigures = Makers;
    env.compare = [](const zeva::cli::Options& o, const zeva::Settings& settings, std::ostream& out,
                     std::ostream& err, const std::atomic<bool>& stop) {
        return zeva::cli::RunCompare(o.compare, settings, out, err, stop, StartGui);
    };
    const int status = zeva::cli::Main(std::vector<std::string>(argv + 1, argv + argc), env, std::cout,
                                       std::cerr, stopRequested);
    gui.reset();
    return status;
}

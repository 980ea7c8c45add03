// zeva-cli: the analysis of the window, without a window, for whole libraries.

#include <signal.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <atomic>
#include <iostream>

#include "cli/cli.h"
#include "cli/store_commands.h"
#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/paths.h"
#include "core/stats/distribution_chart.h"
#include "render/image_file.h"
#include "render/image_surface.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnInterrupt(int) {
    stopRequested = true;
}

// Qt's own notices (a missing runtime folder and the like) are not the runner's output.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
}

std::string Stem(const std::string& path) {
    const std::string name = zeva::FileNamePart(path);
    return zeva::JoinPath(zeva::ParentFolder(path), name.size() >= 4 ? name.substr(0, name.size() - 4) : "");
}

// The pictures of the window, drawn by the same code on images of the same sizes.
zeva::cli::FigureMakers Makers(const zeva::cli::Options& o) {
    using namespace zeva;
    cli::FigureMakers m;
    if (o.figures) {
        m.prepare = [](const cli::Track& t, TrackHooks& h, std::function<void()>& save) {
            auto chart = std::make_shared<QImage>(render::Px(2955), render::Px(3855), QImage::Format_RGB32);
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
                if (*height > 0)
                    render::SaveBmp(chart->copy(0, 0, chart->width(), *height), Stem(t.path) + "_B.bmp");
                if (!lissajous->isNull()) render::SaveBmp(*lissajous, Stem(t.path) + "_L.bmp");
            };
        };
    }
    if (o.spectrum) {
        m.spectrum = [](const cli::Track& t, AnalysisState& s, SpectrumState& sp, const Settings& settings) {
            Settings o2 = settings;
            o2.FlagSoloZEVA = kFalse;
            QImage image(render::Px(10065), render::Px(1875), QImage::Format_RGB32);
            const QColor face = QGuiApplication::palette().color(QPalette::Window);
            image.fill(face);
            bool drawn = false;
            SpectrumHooks h;
            h.plot = [&](const std::function<bool(Surface&)>& draw) {
                render::ImageSurface surface(image, face, QGuiApplication::font());
                drawn = draw(surface);
            };
            const int index = std::max(0, BitPerCampioni(s.SampleCount) - s.MinFftExponent);
            CalcolaSpettro(s, sp, o2, index, true, h, Separators{".", ","});
            if (drawn) render::SaveBmp(image, Stem(t.path) + "_S.bmp");
        };
    }
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const zeva::cli::Parsed parsed = zeva::cli::ParseArguments(args);
    if (parsed.options.help) {
        std::cout << zeva::cli::Usage();
        return 0;
    }
    if (!parsed.error.empty()) {
        std::cerr << "zeva-cli: " << parsed.error << "\n" << zeva::cli::Usage();
        return 2;
    }
    // Pictures are drawn on images: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietQt);
    QGuiApplication app(argc, argv);
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QGuiApplication::setFont(font);

    zeva::cli::Options o = parsed.options;
    if (o.command == "merge") {
        if (o.paths.size() < 2) {
            std::cerr << "zeva-cli: merge OUT.sqlite IN.sqlite...\n";
            return 2;
        }
        return zeva::cli::MergeCommand(o.paths[0], {o.paths.begin() + 1, o.paths.end()}, std::cerr);
    }
    if (o.command == "report") {
        if (o.db.empty() || o.html.empty()) {
            std::cerr << "zeva-cli: report --db FILE --html DIR\n";
            return 2;
        }
        return zeva::cli::ReportCommand(o.db, o.html, std::cout, std::cerr);
    }
    std::string error;
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    std::optional<zeva::Settings> settings = zeva::cli::RunSettings(o, programFolder, error);
    if (!settings) {
        std::cerr << "zeva-cli: " << error << "\n";
        return 2;
    }
    settings->FlagSalvaLissa = zeva::ToFlag(o.figures);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    return zeva::cli::RunWithStore(o, *settings, Makers(o), std::cout, std::cerr, stopRequested);
}

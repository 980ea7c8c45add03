// How long the window goes without its event loop while it works: each round, the main window
// analyses the benchmarks' five-minute track ("Avanti...") and computes and plots its spectrum
// ("&FFT"); then it runs "Fai_Tutto" over two albums of that track. A timer that asks to run every
// millisecond records the time between its runs. Prints, for each stage, the number of gaps, their
// median, 90th and 99th percentiles, the longest and how many exceed 30 ms. Run it on a display
// (Xvfb and a window manager) or with QT_QPA_PLATFORM=offscreen:
//
//   build/release/bench/zeva_window_gaps [ROUNDS]

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_track.h"
#include "core/road/zeva.h"
#include "ui/mainwindow/form1.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/list_controls.h"
#include "ui/widgets/ui_services.h"

namespace {

// The times between the runs of a timer that wants to run every millisecond.
class GapProbe {
  public:
    // `where` tells what the window is doing (its status texts), to name the long gaps.
    explicit GapProbe(std::function<std::string()> where) : where_(std::move(where)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const double gap = static_cast<double>(now - last_) / 1e6;
            gaps_.push_back(gap);
            const std::string here = where_();
            if (gap > 30)
                std::printf("    %6.1f ms gap, from \"%s\" to \"%s\"\n", gap, before_.c_str(), here.c_str());
            before_ = here;
            last_ = now;
        });
    }
    void Start() {
        gaps_.clear();
        before_ = where_();
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    std::vector<double> Stop() {
        timer_.stop();
        gaps_.push_back(static_cast<double>(clock_.nsecsElapsed() - last_) / 1e6);  // the last stretch
        return gaps_;
    }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    std::vector<double> gaps_;
    std::function<std::string()> where_;
    std::string before_;
};

void Report(const char* stage, std::vector<double> gaps) {
    std::sort(gaps.begin(), gaps.end());
    auto at = [&](double q) {
        return gaps[static_cast<std::size_t>(q * static_cast<double>(gaps.size() - 1))];
    };
    const auto over = std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 30; });
    std::printf("%-22s %6zu gaps  median %6.2f ms  p90 %6.2f  p99 %6.2f  longest %6.2f  over 30 ms: %ld\n",
                stage, gaps.size(), at(0.5), at(0.9), at(0.99), gaps.back(), static_cast<long>(over));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "zeva-window-gaps";
    fs::remove_all(folder);
    fs::create_directories(folder / "cd_da_analizzare" / "Album");
    fs::copy_file(zeva::bench::TrackFile(16), folder / "cd_da_analizzare" / "Album" / "01 Track.wav");
    zeva::ui::SetProgramFolder(folder.string());
    zeva::ui::SetMessageHandler([](const zeva::ui::MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", r.text.c_str());
        return zeva::ui::MsgAnswer::Ok;
    });

    zeva::Zeva zeva;
    zeva::ui::Form1 form(zeva);
    form.onOptionsShown = [](zeva::ui::Opzioni& d) {
        d.Check6->setChecked(false);  // the spectrum too...
        d.Check4->setChecked(false);  // ...on request
        d.Command1->click();
    };
    if (!form.Load()) return 1;
    form.show();
    QApplication::processEvents();
    form.Dir1->SetPath((folder / "cd_da_analizzare" / "Album").string());

    GapProbe probe([&form] {
        // The last line of each status label.
        auto last = [](const QLabel* l) {
            const QStringList lines = l->text().split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
            return lines.isEmpty() ? std::string() : lines.back().left(60).toStdString();
        };
        return last(form.Label1) + " | " + last(form.Label4);
    });
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d%s\n", round + 1, round == 0 ? " (the first track after start)" : "");
        form.File1->setCurrentRow(-1);  // a new selection each round, as a click on the track
        form.File1->setCurrentRow(0);
        probe.Start();
        form.Command11->click();
        Report("analysis (Avanti...)", probe.Stop());
        probe.Start();
        form.Command10->click();
        Report("spectrum (&FFT)", probe.Stop());
    }
    // A batch run ("Fai_Tutto") over two albums of the same track, the first holding it twice: each
    // track analysed with its figures, each album's page written.
    fs::create_directories(folder / "cd_da_analizzare" / "Album 2");
    fs::copy_file(zeva::bench::TrackFile(16), folder / "cd_da_analizzare" / "Album" / "02 Track.wav");
    fs::copy_file(zeva::bench::TrackFile(16), folder / "cd_da_analizzare" / "Album 2" / "01 Track.wav");
    std::printf("batch run (Fai_Tutto), three tracks in two albums\n");
    probe.Start();
    form.MenuFaitu->trigger();
    Report("batch (Fai_Tutto)", probe.Stop());
    zeva::ui::SetMessageHandler({});
    fs::remove_all(folder);
    return 0;
}

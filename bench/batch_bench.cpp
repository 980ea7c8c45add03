// "Fai_Tutto" over an album of ten five-minute 16-bit stereo tracks, statistics only, with the
// figures and the page, in the window on the offscreen platform; and, as the yardstick, `sox FILE -n
// stats` over the same ten files one after the other.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_track.h"
#include "ui/mainwindow/form1.h"
#include "ui/settings/options_dialog.h"
#include "ui/widgets/ui_services.h"

namespace {

namespace fs = std::filesystem;

// The program folder of the benchmark, with the album's ten tracks (links to one track file).
fs::path Folder() {
    const fs::path folder = fs::temp_directory_path() / "zeva-bench-batch";
    const fs::path album = folder / "cd_da_analizzare" / "Album";
    if (!fs::exists(album / "traccia_10.wav")) {
        fs::remove_all(folder);
        fs::create_directories(album);
        for (int i = 1; i <= 10; ++i)
            fs::create_hard_link(
                zeva::bench::TrackFile(16),
                album / ("traccia_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".wav"));
    }
    return folder;
}

void BM_BatchAlbum(benchmark::State& bs) {
    zeva::bench::OffscreenApp();
    const fs::path folder = Folder();
    const fs::path album = folder / "cd_da_analizzare" / "Album",
                   done = folder / "cd_da_analizzare" / "_Album";
    zeva::ui::SetProgramFolder(folder.string());
    zeva::ui::SetMessageHandler([](const zeva::ui::MessageRequest&) { return zeva::ui::MsgAnswer::Ok; });
    zeva::Zeva zeva;
    zeva::ui::Form1 form(zeva);
    form.onOptionsShown = [](zeva::ui::Opzioni& d) { d.Command1->click(); };
    if (!form.Load()) bs.SkipWithError("the window did not start");
    form.show();
    for (auto _ : bs) {
        bs.PauseTiming();
        if (fs::exists(done)) fs::rename(done, album);
        fs::remove(folder / "cd_da_analizzare" / "report.txt");
        bs.ResumeTiming();
        form.MenuFaitu_Click();
    }
    zeva::ui::SetMessageHandler({});
    zeva::ui::SetProgramFolder("");
}
BENCHMARK(BM_BatchAlbum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// zeva-cli over the same album, statistics only, one or two tracks at once.
void BM_CliTenTracks(benchmark::State& bs) {
    const fs::path folder = Folder();
    fs::path album = folder / "cd_da_analizzare" / "Album";
    if (!fs::exists(album)) album = folder / "cd_da_analizzare" / "_Album";
    const std::string command = std::string(ZEVA_CLI) + " -j " + std::to_string(bs.range(0)) + " '" +
                                album.string() + "' >/dev/null 2>&1";
    for (auto _ : bs) {
        const int rc = std::system(command.c_str());
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_CliTenTracks)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("j")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_SoxStatsTenTracks(benchmark::State& bs) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        bs.SkipWithError("sox is not installed");
        return;
    }
    const std::string track = zeva::bench::TrackFile(16);
    for (auto _ : bs) {
        for (int i = 0; i < 10; ++i) {
            const int rc = std::system(("sox '" + track + "' -n stats 2>/dev/null").c_str());
            benchmark::DoNotOptimize(rc);
        }
    }
}
BENCHMARK(BM_SoxStatsTenTracks)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

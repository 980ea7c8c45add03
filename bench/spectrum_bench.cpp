// The whole-track spectrum of a five-minute 16-bit stereo track at 2^24 points: the vector, the
// transform and the plot on an offscreen image, as "&FFT" runs them. Counters: the longest stretch
// without a yield to the window, and the most the large arrays held at once.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <algorithm>
#include <chrono>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/audio/wav_loader.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/stats/waveform.h"
#include "ui/widgets/picture_box.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_Spettro(benchmark::State& bs) {
    zeva::bench::OffscreenApp();
    zeva::Settings settings;
    settings.FlagSoloZEVA = zeva::kFalse;
    settings.Flag_Musica = zeva::ToFlag(bs.range(0) != 0);
    double longestGap = 0, highWater = 0;
    for (auto _ : bs) {
        bs.PauseTiming();
        zeva::AnalysisState state;
        zeva::InitialiseConstants(state);
        zeva::SpectrumState sp;
        zeva::bench::Load16(state);
        zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
        zeva::ReleaseWaveData(state);  // as the road does: the stages start from the channels
        QImage image(671, 125, QImage::Format_RGB32);
        Clock::time_point last = Clock::now();
        zeva::SpectrumHooks h;
        h.progress.yield = [&] {
            const Clock::time_point now = Clock::now();
            longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        };
        h.plot = [&](const std::function<bool(zeva::Surface&)>& draw) {
            zeva::render::ImageSurface surface(image, Qt::white, QApplication::font());
            draw(surface);
        };
        zeva::ResetHugeBytesPeak();
        bs.ResumeTiming();
        last = Clock::now();
        zeva::CalcolaSpettro(state, sp, settings, 17, true, h, zeva::kEnglish);
        longestGap =
            std::max(longestGap, std::chrono::duration<double, std::milli>(Clock::now() - last).count());
        bs.PauseTiming();
        highWater = std::max(highWater, static_cast<double>(zeva::HugeBytesPeak()) / 1e6);
        benchmark::DoNotOptimize(image.bits());
        bs.ResumeTiming();
    }
    bs.counters["longest_gap_ms"] = longestGap;
    bs.counters["high_water_MB"] = highWater;
}
BENCHMARK(BM_Spettro)->Arg(0)->Arg(1)->ArgName("musica")->Unit(benchmark::kMillisecond)->UseRealTime();

// The plot alone of a 2^24 spectrum, every bin (music mode off).
void BM_MostraSpettro(benchmark::State& bs) {
    zeva::bench::OffscreenApp();
    zeva::SpectrumState sp;
    sp.ModuloSpettro.Assign(std::size_t{1} << 23);
    for (std::size_t k = 1; k < sp.ModuloSpettro.size(); ++k)
        sp.ModuloSpettro[k] = static_cast<float>(1000.0 / (1.0 + static_cast<double>(k % 977)));
    sp.Risoluzione = 44100.0 / (1 << 24);
    zeva::Settings settings;
    settings.Flag_Musica = zeva::kFalse;
    zeva::AnalysisState state;
    QImage image(671, 125, QImage::Format_RGB32);
    for (auto _ : bs) {
        zeva::render::ImageSurface surface(image, Qt::white, QApplication::font());
        zeva::MostraSpettro(surface, sp, settings, state, "fmin=0.0026Hz", zeva::Progress{});
    }
}
BENCHMARK(BM_MostraSpettro)->Unit(benchmark::kMillisecond)->UseRealTime();

// The waveform of a five-minute stereo track on a picture of the spectrum's size, as the window draws
// it at the end of an analysis: a line for each column of twips in each channel.
void BM_VistaOnda(benchmark::State& bs) {
    zeva::bench::OffscreenApp();
    zeva::AnalysisState state;
    zeva::InitialiseConstants(state);
    zeva::bench::Load16(state);
    zeva::ExtractChannels16(state, zeva::Settings{}, {}, zeva::Progress{}, zeva::kEnglish);
    state.FlagWaveReady = zeva::kTrue;
    state.ViewStart = 0;
    state.ViewEnd = state.SampleCount;
    QImage image(671, 125, QImage::Format_RGB32);
    for (auto _ : bs) {
        zeva::render::ImageSurface surface(image, Qt::white, QApplication::font());
        benchmark::DoNotOptimize(zeva::DrawWaveform(surface, state, true));
    }
}
BENCHMARK(BM_VistaOnda)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The standard measures of a five-minute 16-bit stereo track (loudness, range, sample and true
// peak, the reconstruction peak and its overs, DR, clipped runs) from the channel arrays the analysis
// has, and some of them alone on one channel; as the yardsticks, ffmpeg's `ebur128=peak=true` and
// `drmeter` filters over the same file. Compare the ratios within one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/stats/measures.h"

namespace {

void BM_Measures16(benchmark::State& bs) {
    zeva::Settings settings;
    zeva::AnalysisState state;
    zeva::bench::Load16(state);
    zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
    for (auto _ : bs) {
        const zeva::StandardMeasures m = zeva::MeasureTrack(state);
        benchmark::DoNotOptimize(m.truePeak);
    }
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * zeva::bench::kFrames);
}
BENCHMARK(BM_Measures16)->Unit(benchmark::kMillisecond)->UseRealTime();

// The parts of one channel, to see where the time goes.
template <typename F>
void OneChannel(benchmark::State& bs, F measure) {
    zeva::Settings settings;
    zeva::AnalysisState state;
    zeva::bench::Load16(state);
    zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
    for (auto _ : bs) benchmark::DoNotOptimize(measure(state.ChannelSX.data(), zeva::bench::kFrames));
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * zeva::bench::kFrames);
}

void BM_TruePeakChannel(benchmark::State& bs) {
    OneChannel(bs, [](const std::int32_t* x, std::size_t n) { return zeva::TruePeak(x, n, 32768, 44100); });
}
BENCHMARK(BM_TruePeakChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReconstructionChannel(benchmark::State& bs) {
    OneChannel(
        bs, [](const std::int32_t* x, std::size_t n) { return zeva::ReconstructChannel(x, n, 32768).peak; });
}
BENCHMARK(BM_ReconstructionChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrChannel(benchmark::State& bs) {
    OneChannel(bs, [](const std::int32_t* x, std::size_t n) { return zeva::DrChannel(x, n, 32768, 44100); });
}
BENCHMARK(BM_DrChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

void Ffmpeg(benchmark::State& bs, const char* filter) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) {
        bs.SkipWithError("ffmpeg is not installed");
        return;
    }
    const std::string track = zeva::bench::TrackFile(16);
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -i '" + track + "' -af " + filter + " -f null -";
    for (auto _ : bs) {
        if (std::system(command.c_str()) != 0) {
            bs.SkipWithError("ffmpeg failed");
            return;
        }
    }
}

void BM_FfmpegEbur128TruePeak(benchmark::State& bs) {
    Ffmpeg(bs, "ebur128=peak=true");
}
BENCHMARK(BM_FfmpegEbur128TruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegDrmeter(benchmark::State& bs) {
    Ffmpeg(bs, "drmeter");
}
BENCHMARK(BM_FfmpegDrmeter)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

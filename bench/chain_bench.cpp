// The analysis of a five-minute 16-bit stereo track: load, extract, statistics and the count of
// the samples at the peak.
#include <benchmark/benchmark.h>

#include "audio/channels.h"
#include "audio/wav_loader.h"
#include "bench_track.h"
#include "stats/full_scale_count.h"
#include "stats/statistics.h"

namespace {

void BM_AnalysisChain16(benchmark::State& bs) {
    const std::string path = zeva::bench::TrackFile(16);
    zeva::Settings settings;
    for (auto _ : bs) {
        zeva::AnalysisState state;
        state.BitsPerSample = 16;
        state.Channels = 2;
        state.SampleRate = 44100;
        state.DataStart = 45;
        state.DataBytes = static_cast<std::int32_t>(zeva::bench::kFrames * 4);
        zeva::LoadWaveData(state, path);
        const zeva::Progress progress;
        zeva::ExtractChannels16(state, settings, {}, progress, zeva::kEnglish);
        zeva::a_CalcolaStat(state, settings, progress, nullptr, zeva::kEnglish);
        zeva::ContaSaturazioni(state, progress, zeva::kEnglish);
        benchmark::DoNotOptimize(state.CrestMax);
        benchmark::DoNotOptimize(state.FullScaleCountSX);
    }
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * zeva::bench::kFrames);
}
BENCHMARK(BM_AnalysisChain16)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

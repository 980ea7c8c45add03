// The analysis of a five-minute 16-bit stereo track: load, extract, statistics and the count of
// the samples at the peak.
#include <benchmark/benchmark.h>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/audio/wav_loader.h"
#include "core/stats/full_scale_count.h"
#include "core/stats/statistics.h"

namespace {

void BM_AnalysisChain16(benchmark::State& bs) {
    zeva::Settings settings;
    for (auto _ : bs) {
        zeva::AnalysisState state;
        zeva::bench::Load16(state);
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

// The provenance of a five-minute 16-bit stereo track from the channel arrays the analysis has,
// and, as the yardstick, `sox FILE -n stats` over the same file: run them together and compare the
// two times (the runner's provenance must stay under half of sox's time).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <span>
#include <string>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/provenance/provenance.h"

namespace {

void BM_Provenance16(benchmark::State& bs) {
    zeva::Settings settings;
    zeva::AnalysisState state;
    zeva::bench::Load16(state);
    zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
    const std::size_t n = zeva::bench::kFrames;
    const zeva::ProvenanceInput in{std::span<const std::int32_t>(state.ChannelSX.data(), n),
                                   std::span<const std::int32_t>(state.ChannelDX.data(), n), 44100, 16};
    for (auto _ : bs) {
        const zeva::Provenance p = zeva::AnalyseProvenance(in);
        benchmark::DoNotOptimize(p.verdict);
    }
}
BENCHMARK(BM_Provenance16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxStats(benchmark::State& bs) {
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        bs.SkipWithError("sox is not installed");
        return;
    }
    const std::string command = "sox '" + zeva::bench::TrackFile(16) + "' -n stats 2>/dev/null";
    for (auto _ : bs) {
        const int rc = std::system(command.c_str());
        benchmark::DoNotOptimize(rc);
    }
}
BENCHMARK(BM_SoxStats)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

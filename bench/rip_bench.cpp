// The rip's checksums of a five-minute 16-bit stereo track from the channel arrays the analysis
// has: the CRC-32 with and without the null samples, and the AccurateRip v1 and v2 sums. The
// yardstick is BM_SoxStats (provenance_bench.cpp), `sox FILE -n stats` over the same track: the
// two together should stay within a tenth of sox's time.
#include <benchmark/benchmark.h>

#include <span>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/rip/checksums.h"

namespace {

struct Channels {
    std::span<const std::int32_t> left, right;
};

// The track's channels, extracted once.
Channels Track16() {
    static zeva::AnalysisState state;
    static bool loaded = false;
    if (!loaded) {
        zeva::Settings settings;
        zeva::bench::Load16(state);
        zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
        loaded = true;
    }
    const std::size_t n = zeva::bench::kFrames;
    return {{state.ChannelSX.data(), n}, {state.ChannelDX.data(), n}};
}

void BM_RipCrcs(benchmark::State& bs) {
    const Channels c = Track16();
    for (auto _ : bs) {
        const zeva::rip::CrcSums s = zeva::rip::ComputeCrcs(c.left, c.right, 0, c.left.size());
        benchmark::DoNotOptimize(s.crc);
    }
}
BENCHMARK(BM_RipCrcs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RipAccurateRip(benchmark::State& bs) {
    const Channels c = Track16();
    for (auto _ : bs) {
        const zeva::rip::AccurateRipSums s =
            zeva::rip::ComputeAccurateRip(c.left, c.right, 0, c.left.size(), {true, true, 0});
        benchmark::DoNotOptimize(s.v2);
    }
}
BENCHMARK(BM_RipAccurateRip)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

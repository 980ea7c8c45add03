// Loading and channel extraction of a five-minute stereo track (13,230,000 frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/audio/wav_loader.h"
#include "core/settings/settings.h"

namespace {

using zeva::bench::kFrames;
using zeva::bench::TrackFile;

// Each iteration times a full load plus the extraction of both channels into a fresh state; the
// header fields are filled by hand the way Load16 fills them, so no header parsing is timed.
void LoadExtract(benchmark::State& bs, int bits) {
    const std::string path = TrackFile(bits);
    zeva::Settings settings;
    for (auto _ : bs) {
        zeva::AnalysisState state;  // a fresh track each time: its buffers are new memory
        state.BitsPerSample = static_cast<std::int16_t>(bits);
        state.Channels = 2;
        state.DataStart = 45;
        // For 16 bits this is 13,230,000 frames × 2 channels × 2 bytes = 52,920,000; for 24 bits ×
        // 3 bytes it is 79,380,000, which still fits the int32 field.
        state.DataBytes = static_cast<std::int32_t>(kFrames * 2 * static_cast<std::uint32_t>(bits / 8));
        zeva::LoadWaveData(state, path);
        const zeva::Progress progress;
        const bool done = bits == 16 ? zeva::ExtractChannels16(state, settings, {}, progress, zeva::kEnglish)
                                     : zeva::ExtractChannels24(state, settings, {}, progress, zeva::kEnglish);
        // A short extraction would make the timing meaningless, so the run is marked failed rather
        // than reported.
        if (!done || state.SampleCount != static_cast<std::int32_t>(kFrames))
            bs.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(state.PeakSX);
    }
    // Counting frames as items makes the reported rate frames per second.
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * kFrames);
}

void BM_LoadExtract16(benchmark::State& bs) {
    LoadExtract(bs, 16);
}
void BM_LoadExtract24(benchmark::State& bs) {
    LoadExtract(bs, 24);
}
BENCHMARK(BM_LoadExtract16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadExtract24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

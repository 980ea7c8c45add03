// Loading and channel extraction of a five-minute stereo track (13,230,000 frames).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/channels.h"
#include "audio/wav_loader.h"
#include "settings/settings.h"

namespace {

constexpr std::uint32_t kFrames = 13230000;

// Writes a stereo track of two detuned tones into the temporary folder, once per sample size.
std::string TrackFile(int bits) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zeva-bench-" + std::to_string(bits) + ".wav")).string();
    if (std::filesystem::exists(path)) return path;
    const std::uint32_t bytes = kFrames * 2 * static_cast<std::uint32_t>(bits / 8);
    std::vector<std::uint8_t> out;
    out.reserve(bytes + 44);
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 2 * static_cast<std::uint32_t>(bits / 8), 4);
    put(2 * static_cast<std::uint32_t>(bits / 8), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(bytes, 4);
    const double full = bits == 16 ? 32767 : 8388607;
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
        const auto l = static_cast<std::int32_t>(full * (0.6 * std::sin(static_cast<double>(i) * 0.0627) + 0.1 * noise));
        const auto r = static_cast<std::int32_t>(full * (0.6 * std::sin(static_cast<double>(i) * 0.0631) + 0.1 * noise));
        put(static_cast<std::uint32_t>(l), bits / 8);
        put(static_cast<std::uint32_t>(r), bits / 8);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                                static_cast<std::streamsize>(out.size()));
    return path;
}

void LoadExtract(benchmark::State& bs, int bits) {
    const std::string path = TrackFile(bits);
    zeva::Settings settings;
    for (auto _ : bs) {
        zeva::AnalysisState state;  // a fresh track each time: its buffers are new memory
        state.BitsPerSample = static_cast<std::int16_t>(bits);
        state.Channels = 2;
        state.DataStart = 45;
        state.DataBytes = static_cast<std::int32_t>(kFrames * 2 * static_cast<std::uint32_t>(bits / 8));
        zeva::LoadWaveData(state, path);
        const zeva::Progress progress;
        const bool done = bits == 16
                              ? zeva::ExtractChannels16(state, settings, {}, progress, zeva::kEnglish)
                              : zeva::ExtractChannels24(state, settings, {}, progress, zeva::kEnglish);
        if (!done || state.SampleCount != static_cast<std::int32_t>(kFrames)) bs.SkipWithError("extraction failed");
        benchmark::DoNotOptimize(state.PeakSX);
    }
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * kFrames);
}

void BM_LoadExtract16(benchmark::State& bs) { LoadExtract(bs, 16); }
void BM_LoadExtract24(benchmark::State& bs) { LoadExtract(bs, 24); }
BENCHMARK(BM_LoadExtract16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadExtract24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

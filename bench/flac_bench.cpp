// Decoding a five-minute FLAC track straight into the channel arrays (the load and the extraction
// of a FLAC track, with its MD5 check), beside the reference decoder `flac -d -c FILE > /dev/null`
// on the same file, at 16 bits 44.1 kHz and at 24 bits 96 kHz; and the peak of the large arrays
// beside the same track as WAVE.
#include <FLAC/stream_encoder.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_track.h"
#include "core/audio/channels.h"
#include "core/audio/header_summary.h"
#include "core/audio/track_decoder.h"
#include "core/audio/track_reader.h"
#include "core/settings/settings.h"

namespace {

// Five minutes of the benchmarks' two detuned tones with noise, as FLAC (libFLAC's level 5, the
// `flac` tool's default), written into the temporary folder once.
std::string FlacFile(int bits, std::uint32_t rate) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("zeva-bench-" + std::to_string(bits) + "-" + std::to_string(rate) + ".flac"))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    const std::uint32_t frames = 300 * rate;
    FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(enc, 2);
    FLAC__stream_encoder_set_bits_per_sample(enc, static_cast<std::uint32_t>(bits));
    FLAC__stream_encoder_set_sample_rate(enc, rate);
    FLAC__stream_encoder_set_compression_level(enc, 5);
    FLAC__stream_encoder_set_total_samples_estimate(enc, frames);
    const std::string temporary = path + ".part";
    FLAC__stream_encoder_init_file(enc, temporary.c_str(), nullptr, nullptr);
    const double full = std::ldexp(1.0, bits - 1) - 1;
    std::vector<FLAC__int32> block;
    std::uint32_t seed = 1;
    for (std::uint32_t start = 0; start < frames; start += 65536) {
        const std::uint32_t n = std::min<std::uint32_t>(65536, frames - start);
        block.clear();
        for (std::uint32_t i = start; i < start + n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            block.push_back(static_cast<FLAC__int32>(
                full * (0.6 * std::sin(static_cast<double>(i) * 0.0627) + 0.1 * noise)));
            block.push_back(static_cast<FLAC__int32>(
                full * (0.6 * std::sin(static_cast<double>(i) * 0.0631) + 0.1 * noise)));
        }
        FLAC__stream_encoder_process_interleaved(enc, block.data(), n);
    }
    FLAC__stream_encoder_finish(enc);
    FLAC__stream_encoder_delete(enc);
    std::filesystem::rename(temporary, path);
    return path;
}

void LoadFlac(benchmark::State& bs, int bits, std::uint32_t rate) {
    const std::string path = FlacFile(bits, rate);
    const zeva::Settings settings;
    zeva::ResetHugeBytesPeak();
    const std::size_t before = zeva::HugeBytesLive();
    for (auto _ : bs) {
        zeva::AnalysisState state;  // a fresh track each time: its buffers are new memory
        zeva::SpectrumState spectrum;
        zeva::ReadHeaderSummary(path, state, spectrum, zeva::kEnglish);
        zeva::LoadTrack(state, path);
        const bool done = zeva::ExtractChannelsDecoded(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
        if (!done || state.SampleCount != static_cast<std::int32_t>(300 * rate) ||
            zeva::DescribeSource(state).md5Ok != true)
            bs.SkipWithError("decoding failed");
        benchmark::DoNotOptimize(state.PeakSX);
    }
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * 300 * rate);
    bs.counters["arrays_MB"] = static_cast<double>(zeva::HugeBytesPeak() - before) / 1e6;
}

void FlacTool(benchmark::State& bs, int bits, std::uint32_t rate) {
    if (std::system("command -v flac >/dev/null 2>&1") != 0) {
        bs.SkipWithError("flac is not installed");
        return;
    }
    const std::string command = "flac -d -c -s '" + FlacFile(bits, rate) + "' > /dev/null";
    for (auto _ : bs) {
        const int rc = std::system(command.c_str());
        if (rc != 0) bs.SkipWithError("flac -d failed");
    }
    bs.SetItemsProcessed(static_cast<std::int64_t>(bs.iterations()) * 300 * rate);
}

// The same five minutes of 16-bit stereo as WAVE, for the peak of the large arrays.
void BM_LoadWave16Memory(benchmark::State& bs) {
    const zeva::Settings settings;
    zeva::ResetHugeBytesPeak();
    const std::size_t before = zeva::HugeBytesLive();
    for (auto _ : bs) {
        zeva::AnalysisState state;
        zeva::bench::Load16(state);
        zeva::ExtractChannels16(state, settings, {}, zeva::Progress{}, zeva::kEnglish);
        benchmark::DoNotOptimize(state.PeakSX);
    }
    bs.counters["arrays_MB"] = static_cast<double>(zeva::HugeBytesPeak() - before) / 1e6;
}

void BM_LoadFlac16(benchmark::State& bs) {
    LoadFlac(bs, 16, 44100);
}
void BM_FlacDecodeTool16(benchmark::State& bs) {
    FlacTool(bs, 16, 44100);
}
void BM_LoadFlac24_96k(benchmark::State& bs) {
    LoadFlac(bs, 24, 96000);
}
void BM_FlacDecodeTool24_96k(benchmark::State& bs) {
    FlacTool(bs, 24, 96000);
}
BENCHMARK(BM_LoadFlac16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlacDecodeTool16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFlac24_96k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlacDecodeTool24_96k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadWave16Memory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

// The comparison of two releases of the five-minute track (B: the same samples 1.5 dB quieter and
// 1,234 frames later) beside its yardstick, the analysis of one of them with the standard measures
// as `zeva-cli --measures` runs it; and the comparison's own part (alignment, gain, residual,
// spectra) on channels already extracted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "bench_track.h"
#include "core/compare/comparison.h"

namespace {

constexpr std::size_t kHeader = 44, kShift = 1234;

// B written beside A once: its header with the longer data chunk, then silence, then A's samples
// times 10^(-1.5/20).
std::string TrackB() {
    const std::string a = zeva::bench::TrackFile(16);
    const std::string path = a.substr(0, a.size() - 4) + "-b.wav";
    if (std::filesystem::exists(path)) return path;
    std::ifstream in(a, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<char> out(bytes.begin(), bytes.begin() + kHeader);
    out.resize(kHeader + 4 * kShift, 0);
    const double g = std::pow(10.0, -1.5 / 20);
    for (std::size_t i = kHeader; i + 1 < bytes.size(); i += 2) {
        std::int16_t v;
        std::memcpy(&v, &bytes[i], 2);
        const auto w = static_cast<std::int16_t>(std::lround(v * g));
        out.push_back(static_cast<char>(w & 0xff));
        out.push_back(static_cast<char>((w >> 8) & 0xff));
    }
    const auto data = static_cast<std::uint32_t>(out.size() - kHeader);
    const std::uint32_t riff = data + 36;
    std::memcpy(&out[4], &riff, 4);
    std::memcpy(&out[40], &data, 4);
    std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
    return path;
}

void BM_AnalyseOneWithMeasures(benchmark::State& bs) {
    const std::string a = zeva::bench::TrackFile(16);
    for (auto _ : bs) {
        zeva::CompareSide side = zeva::AnalyseSide(a, zeva::Settings{});
        side.measures = zeva::MeasureTrack(side.state);
        benchmark::DoNotOptimize(side.measures.truePeak);
    }
}
BENCHMARK(BM_AnalyseOneWithMeasures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareTwo(benchmark::State& bs) {
    const std::string a = zeva::bench::TrackFile(16), b = TrackB();
    for (auto _ : bs) {
        auto sides = zeva::AnalyseSides(a, b, zeva::Settings{}, false);
        const zeva::Comparison c = zeva::MeasureAndCompare(sides.first, sides.second);
        if (c.alignment.offset != static_cast<std::int64_t>(kShift)) bs.SkipWithError("wrong offset");
        benchmark::DoNotOptimize(c.match.gainDb);
    }
}
BENCHMARK(BM_CompareTwo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlignAndMatch(benchmark::State& bs) {
    const auto sides = zeva::AnalyseSides(zeva::bench::TrackFile(16), TrackB(), zeva::Settings{});
    const zeva::StereoView a = zeva::ViewOf(sides.first.state), b = zeva::ViewOf(sides.second.state);
    for (auto _ : bs) {
        const zeva::Alignment al = zeva::AlignTracks(a, b);
        const zeva::Match m = zeva::MatchTracks(a, b, al);
        benchmark::DoNotOptimize(m.residualDb);
    }
}
BENCHMARK(BM_AlignAndMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

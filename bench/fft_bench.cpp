// The FFT engine against FFTW's single-precision real transform (FFTW_ESTIMATE, one thread).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/spectrum/fft.h"

namespace {

// The input of every run: a slow tone, computed once per size and copied in before each run.
void Fill(float* x, std::size_t n) {
    static std::vector<float> source;
    if (source.size() != n) {
        source.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            source[i] = static_cast<float>(10000 * std::sin(0.001 * static_cast<double>(i)));
    }
    std::memcpy(x, source.data(), n * sizeof(float));
}

// 2^12, 2^14, ... 2^26 points: from a short excerpt to the spectrum of a long track.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int e = 12; e <= 26; e += 2) b->Arg(std::int64_t{1} << e);
}

void BM_FFTReale(benchmark::State& bs) {
    const auto n = static_cast<std::size_t>(bs.range(0));
    const double pi = 4 * std::atan(1.0);
    zeva::SpectrumState sp;
    sp.DatiFFT.Assign(n);
    // A first run, untimed, as FFTW's plan is made before its clock starts: the magnitudes' array and
    // the kept twiddles are in place, and every run measured is a warm one (a run with fresh pages
    // pays about 0.7 s per GB for the kernel's zeroing of them).
    Fill(sp.DatiFFT.data(), n);
    zeva::FFTReale(sp, "DIRETTA", pi, zeva::Progress{});
    for (auto _ : bs) {
        bs.PauseTiming();
        Fill(sp.DatiFFT.data(), n);
        bs.ResumeTiming();
        zeva::FFTReale(sp, "DIRETTA", pi, zeva::Progress{});
        benchmark::DoNotOptimize(sp.ModuloSpettro.data());
    }
}
BENCHMARK(BM_FFTReale)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();

// In place, as FFTReale works: the output overwrites the input in the same buffer.
void BM_FFTW_r2c(benchmark::State& bs) {
    const auto n = static_cast<std::size_t>(bs.range(0));
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    float* in = reinterpret_cast<float*>(out);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
    Fill(in, n);
    fftwf_execute(plan);  // a first run, untimed, as for FFTReale
    for (auto _ : bs) {
        bs.PauseTiming();
        Fill(in, n);
        bs.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(out);
}
BENCHMARK(BM_FFTW_r2c)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

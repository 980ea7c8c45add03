// The FFT engine against FFTW's single-precision real transform (FFTW_ESTIMATE, one thread).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>

#include "core/spectrum/fft.h"

namespace {

void Fill(float* x, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        x[i] = static_cast<float>(10000 * std::sin(0.001 * static_cast<double>(i)));
}

void BM_FFTReale(benchmark::State& bs) {
    const auto n = static_cast<std::size_t>(bs.range(0));
    const double pi = 4 * std::atan(1.0);
    zeva::SpectrumState sp;
    sp.DatiFFT.Assign(n);
    for (auto _ : bs) {
        bs.PauseTiming();
        Fill(sp.DatiFFT.data(), n);
        bs.ResumeTiming();
        zeva::FFTReale(sp, "DIRETTA", pi, zeva::Progress{});
        benchmark::DoNotOptimize(sp.ModuloSpettro.data());
    }
}
BENCHMARK(BM_FFTReale)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();

// In place, as FFTReale works: the output overwrites the input in the same buffer.
void BM_FFTW_r2c(benchmark::State& bs) {
    const auto n = static_cast<std::size_t>(bs.range(0));
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    float* in = reinterpret_cast<float*>(out);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(n), in, out, FFTW_ESTIMATE);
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
BENCHMARK(BM_FFTW_r2c)->Arg(1 << 20)->Arg(1 << 24)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

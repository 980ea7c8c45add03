// The FFT engine against FFTW's single-precision real transform (FFTW_ESTIMATE, one thread).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#if defined(__x86_64__)
#include <immintrin.h>
// GCC 12's AVX-512 conversion intrinsics start from an undefined vector and then warn about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include <bit>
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

#if defined(__x86_64__)
// The least time the engine's arithmetic can take, as a floor beside the two above: the
// (n/4) log2(n/2) butterflies of the transform of n real values, each with its double products and
// sums and its four results rounded to single precision, and the n/2 double square roots of the
// magnitudes, eight lanes of AVX-512 at a time with every operand held in registers: no load, store,
// shuffle, twiddle, bit reversal or split. An engine that keeps to that arithmetic can be no faster.
// Hides a register's value from the compiler without sending it to memory.
__attribute__((target("avx512f"), always_inline)) inline void KeepInRegister(__m512d& v) {
    __asm__ volatile("" : "+v"(v));
}

__attribute__((target("avx512f,avx512dq"))) double FloorArithmetic(std::size_t octets, std::size_t roots) {
    __m512d ur[4], ui[4], vr[4], vi[4];
    for (int k = 0; k < 4; ++k) {
        ur[k] = _mm512_set1_pd(k), ui[k] = _mm512_set1_pd(k + 1);
        vr[k] = _mm512_set1_pd(k + 2), vi[k] = _mm512_set1_pd(k + 3);
    }
    const __m512d wr = _mm512_set1_pd(0.7071067811865476), wi = _mm512_set1_pd(-0.7071067811865475);
    for (std::size_t it = 0; it < octets; it += 4) {
        for (int k = 0; k < 4; ++k) {  // four independent sets of eight butterflies
            const __m512d tr = _mm512_sub_pd(_mm512_mul_pd(wr, vr[k]), _mm512_mul_pd(wi, vi[k]));
            const __m512d ti = _mm512_add_pd(_mm512_mul_pd(wr, vi[k]), _mm512_mul_pd(wi, vr[k]));
            const __m512d a = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(ur[k], tr)));
            const __m512d b = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(ui[k], ti)));
            const __m512d c = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_sub_pd(ur[k], tr)));
            const __m512d e = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_sub_pd(ui[k], ti)));
            ur[k] = a, ui[k] = c, vr[k] = b, vi[k] = e;
            KeepInRegister(ur[k]), KeepInRegister(ui[k]), KeepInRegister(vr[k]), KeepInRegister(vi[k]);
        }
    }
    __m512d s[4];
    for (int k = 0; k < 4; ++k) s[k] = _mm512_set1_pd(k + 2.5);
    for (std::size_t it = 0; it < roots; it += 32) {
        for (int k = 0; k < 4; ++k) {
            s[k] = _mm512_sqrt_pd(s[k]);
            KeepInRegister(s[k]);
        }
    }
    double sum = 0;
    for (int k = 0; k < 4; ++k) sum += _mm512_reduce_add_pd(ur[k]) + _mm512_reduce_add_pd(vi[k]) + s[k][0];
    return sum;
}

void BM_FFTFloor(benchmark::State& bs) {
    if (!__builtin_cpu_supports("avx512f") || !__builtin_cpu_supports("avx512dq")) {
        bs.SkipWithError("the processor has no AVX-512");
        return;
    }
    const auto n = static_cast<std::size_t>(bs.range(0));
    const auto stages = static_cast<std::size_t>(std::countr_zero(n / 2));
    const std::size_t octets = n / 4 * stages / 8;
    for (auto _ : bs) benchmark::DoNotOptimize(FloorArithmetic(octets, n / 2));
}
BENCHMARK(BM_FFTFloor)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();
#endif

}  // namespace

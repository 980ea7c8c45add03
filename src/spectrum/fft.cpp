#include "spectrum/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "state/simd.h"

#if ZEVA_X86_KERNELS
#include <immintrin.h>
#endif

// Both loop orders below must do exactly the same arithmetic, so this file is built without
// fused multiply-add contraction: the two stay bit-identical on every machine.

namespace zeva {

namespace {

// One radix-2 butterfly on the pairs at i and j; the temporaries are double, every store into the
// array rounds to single precision.
inline void Butterfly(float* d, std::size_t i, std::size_t j, double wr, double wi) {
    const double tr = wr * d[j] - wi * d[j + 1];
    const double ti = wr * d[j + 1] + wi * d[j];
    d[j] = static_cast<float>(d[i] - tr);
    d[j + 1] = static_cast<float>(d[i + 1] - ti);
    d[i] = static_cast<float>(d[i] + tr);
    d[i + 1] = static_cast<float>(d[i + 1] + ti);
}

// A run of butterflies (i0 + 2t, i0 + 2t + mmax) with twiddles (twr[t], twi[t]), t < count.
[[maybe_unused]] void ButterflyRunPlain(float* d, std::size_t i0, std::size_t mmax, const double* twr,
                                        const double* twi, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) Butterfly(d, i0 + 2 * t, i0 + 2 * t + mmax, twr[t], twi[t]);
}

#if ZEVA_X86_KERNELS
// The same arithmetic as Butterfly, two lanes of double at a time. x - y is computed as x + (-y), which
// IEEE arithmetic rounds identically.
void ButterflyRunSse2(float* d, std::size_t i0, std::size_t mmax, const double* twr, const double* twi,
                      std::size_t count) {
    const __m128d sign = _mm_set_pd(0.0, -0.0);  // negates the low lane
    for (std::size_t t = 0; t < count; ++t) {
        float* pi = d + i0 + 2 * t;
        float* pj = pi + mmax;
        const __m128d v = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pj))));
        const __m128d a = _mm_mul_pd(_mm_set1_pd(twr[t]), v);
        const __m128d b = _mm_mul_pd(_mm_set1_pd(twi[t]), _mm_shuffle_pd(v, v, 1));
        const __m128d tt = _mm_add_pd(a, _mm_xor_pd(b, sign));  // (tr, ti)
        const __m128d u = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pi))));
        _mm_store_sd(reinterpret_cast<double*>(pj), _mm_castps_pd(_mm_cvtpd_ps(_mm_sub_pd(u, tt))));
        _mm_store_sd(reinterpret_cast<double*>(pi), _mm_castps_pd(_mm_cvtpd_ps(_mm_add_pd(u, tt))));
    }
}

// The same, two butterflies at a time in four lanes.
__attribute__((target("avx2"))) void ButterflyRunAvx2(float* d, std::size_t i0, std::size_t mmax,
                                                      const double* twr, const double* twi,
                                                      std::size_t count) {
    const __m256d sign = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
    std::size_t t = 0;
    for (; t + 2 <= count; t += 2) {
        float* pi = d + i0 + 2 * t;
        float* pj = pi + mmax;
        const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(pj));  // r0 i0 r1 i1
        const __m256d wr = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(twr + t)), 0x50);
        const __m256d wi = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(twi + t)), 0x50);
        const __m256d a = _mm256_mul_pd(wr, v);
        const __m256d b = _mm256_mul_pd(wi, _mm256_permute_pd(v, 0x5));
        const __m256d tt = _mm256_add_pd(a, _mm256_xor_pd(b, sign));
        const __m256d u = _mm256_cvtps_pd(_mm_loadu_ps(pi));
        _mm_storeu_ps(pj, _mm256_cvtpd_ps(_mm256_sub_pd(u, tt)));
        _mm_storeu_ps(pi, _mm256_cvtpd_ps(_mm256_add_pd(u, tt)));
    }
    if (t < count) ButterflyRunSse2(d, i0 + 2 * t, mmax, twr + t, twi + t, count - t);
}
#endif

using ButterflyRun = void (*)(float*, std::size_t, std::size_t, const double*, const double*, std::size_t);

ButterflyRun PickRun(FftKernel kernel) {
#if ZEVA_X86_KERNELS
    if (kernel == FftKernel::Auto && __builtin_cpu_supports("avx2")) return ButterflyRunAvx2;
    return ButterflyRunSse2;
#else
    (void)kernel;
    return ButterflyRunPlain;
#endif
}

// The twiddle of one stage, advanced by the trigonometric recurrence (no tables).
struct Twiddle {
    double wr, wi, wpr, wpi;
    static Twiddle ForStage(std::size_t mmax, double pi) {
        const double theta = 2 * pi / static_cast<double>(mmax);
        const double wtemp = std::sin(0.5 * theta);
        return {1.0, 0.0, -2.0 * wtemp * wtemp, std::sin(theta)};
    }
    void Next() {
        const double old = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + old * wpi + wi;
    }
};

// Lets the window breathe about every `kYieldSteps` units of work; the window's own yield is
// throttled by the clock, so calling it this often costs nothing measurable.
class Yielder {
  public:
    explicit Yielder(const Progress& p) : progress_(p) {}
    void Steps(std::size_t k) {
        pending_ += k;
        if (pending_ >= kYieldSteps) {
            pending_ = 0;
            progress_.Yield();
        }
    }

  private:
    static constexpr std::size_t kYieldSteps = std::size_t{1} << 14;
    const Progress& progress_;
    std::size_t pending_ = 0;
};

void BitReversePlain(float* d, std::size_t n) {
    std::size_t j = 1;
    for (std::size_t i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(d[j - 1], d[i - 1]);
            std::swap(d[j], d[i]);
        }
        std::size_t m = n / 2;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

std::size_t Reverse(std::size_t x, int bits) {
    std::size_t r = 0;
    for (int b = 0; b < bits; ++b, x >>= 1) r = (r << 1) | (x & 1);
    return r;
}

inline void SwapPairs(float* d, std::size_t a, std::size_t b) {
    std::uint64_t x, y;
    std::memcpy(&x, d + 2 * a, 8);
    std::memcpy(&y, d + 2 * b, 8);
    std::memcpy(d + 2 * a, &y, 8);
    std::memcpy(d + 2 * b, &x, 8);
}

// The same permutation, tile by tile: complex index [hi | mid | lo] goes to
// [rev lo | rev mid | rev hi], so the tiles of mid and rev(mid) exchange their elements while both
// stay in the first-level cache.
void BitReverseTiled(float* d, std::size_t n, Yielder& yielder) {
    constexpr int b = 5;
    constexpr std::size_t tile = std::size_t{1} << b;
    const std::size_t count = n / 2;
    const int bits = std::countr_zero(count);
    if (bits < 2 * b + 1) {
        BitReversePlain(d, n);
        return;
    }
    std::size_t revTile[tile];
    for (std::size_t x = 0; x < tile; ++x) revTile[x] = Reverse(x, b);
    const int midBits = bits - 2 * b;
    const int hiShift = bits - b;
    for (std::size_t mid = 0; mid < (std::size_t{1} << midBits); ++mid) {
        const std::size_t rmid = Reverse(mid, midBits);
        if (rmid < mid) continue;
        for (std::size_t hi = 0; hi < tile; ++hi) {
            for (std::size_t lo = 0; lo < tile; ++lo) {
                const std::size_t src = hi << hiShift | mid << b | lo;
                const std::size_t dst = revTile[lo] << hiShift | rmid << b | revTile[hi];
                if (mid != rmid || src < dst) SwapPairs(d, src, dst);
            }
        }
        yielder.Steps(2 * tile * tile);
    }
}

// Stages whose butterflies span at most this many floats run block by block.
constexpr std::size_t kBlockFloats = std::size_t{1} << 15;
// Twiddles produced at a time for the stages that sweep the whole array.
constexpr std::size_t kTwiddleChunk = 1024;

// The first `count` twiddles of a stage's recurrence, continued from w.
void FillTwiddles(Twiddle& w, double* twr, double* twi, std::size_t count) {
    for (std::size_t t = 0; t < count; ++t) {
        twr[t] = w.wr;
        twi[t] = w.wi;
        w.Next();
    }
}

void BlockStages(float* d, std::size_t n, double pi, std::size_t& mmax, ButterflyRun run, Yielder& yielder) {
    const std::size_t block = std::min(n, kBlockFloats);
    struct Table {
        std::size_t mmax;
        std::vector<double> wr, wi;
    };
    std::vector<Table> tables;
    std::size_t last = mmax;
    for (; last < n && 2 * last <= block; last *= 2) {
        Twiddle w = Twiddle::ForStage(last, pi);
        Table t{last, std::vector<double>(last / 2), std::vector<double>(last / 2)};
        FillTwiddles(w, t.wr.data(), t.wi.data(), last / 2);
        tables.push_back(std::move(t));
    }
    for (std::size_t start = 0; start < n; start += block) {
        for (const Table& t : tables) {
            for (std::size_t g = start; g < start + block; g += 2 * t.mmax)
                run(d, g, t.mmax, t.wr.data(), t.wi.data(), t.mmax / 2);
        }
        yielder.Steps(block / 2);
    }
    mmax = last;
}

void SweepStage(float* d, std::size_t n, double pi, std::size_t mmax, ButterflyRun run, Yielder& yielder) {
    const std::size_t istep = 2 * mmax;
    Twiddle w = Twiddle::ForStage(mmax, pi);
    double twr[kTwiddleChunk], twi[kTwiddleChunk];
    for (std::size_t k0 = 0; k0 < mmax / 2; k0 += kTwiddleChunk) {
        const std::size_t count = std::min(kTwiddleChunk, mmax / 2 - k0);
        FillTwiddles(w, twr, twi, count);
        for (std::size_t g = 0; g < n; g += istep) run(d, g + 2 * k0, mmax, twr, twi, count);
        yielder.Steps(count);
    }
}

bool PowerOfTwoAtLeast4(std::size_t n) {
    return n >= 4 && std::has_single_bit(n);
}

}  // namespace

void ComplexTransformPlain(std::span<float> data, double pi) {
    float* d = data.data();
    const std::size_t n = data.size();
    BitReversePlain(d, n);
    for (std::size_t mmax = 2; n > mmax; mmax *= 2) {
        const std::size_t istep = 2 * mmax;
        Twiddle w = Twiddle::ForStage(mmax, pi);
        for (std::size_t m = 0; m < mmax; m += 2) {
            for (std::size_t i = m; i < n; i += istep) Butterfly(d, i, i + mmax, w.wr, w.wi);
            w.Next();
        }
    }
}

void ComplexTransformBlocked(std::span<float> data, double pi, const Progress& progress, FftKernel kernel) {
    float* d = data.data();
    const std::size_t n = data.size();
    const ButterflyRun run = PickRun(kernel);
    Yielder yielder(progress);
    BitReverseTiled(d, n, yielder);
    std::size_t mmax = 2;
    BlockStages(d, n, pi, mmax, run, yielder);
    for (; n > mmax; mmax *= 2) SweepStage(d, n, pi, mmax, run, yielder);
}

void FFTComplessa(SpectrumState& sp, double pi, const Progress& progress) {
    if (!PowerOfTwoAtLeast4(sp.DatiFFT.size())) return;
    ComplexTransformBlocked(sp.DatiFFT.span(), pi, progress);
}

bool FFTReale(SpectrumState& sp, std::string_view direction, double pi, const Progress& progress) {
    (void)direction;  // only the direct transform ("DIRETTA") is ever asked for
    const std::size_t n = sp.DatiFFT.size();
    if (!PowerOfTwoAtLeast4(n)) return false;
    FFTComplessa(sp, pi, progress);

    // Split the complex transform of the N/2 pairs into the spectrum of the N real values.
    float* d = sp.DatiFFT.data();
    const std::size_t a = n / 2;
    const double theta = pi / static_cast<double>(a);
    const double c1 = 0.5, c2 = -0.5;
    const double s = std::sin(0.5 * theta);
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    Yielder yielder(progress);
    for (std::size_t i = 2; i <= a / 2 + 1; ++i) {
        yielder.Steps(1);
        // 1-based positions 2i-1, 2i and n+3-2i, n+4-2i; they meet for the last i.
        const std::size_t i1 = 2 * i - 2, i2 = 2 * i - 1, i3 = n + 2 - 2 * i, i4 = i3 + 1;
        const double d1 = d[i1], d2 = d[i2], d3 = d[i3], d4 = d[i4];
        const double h1r = c1 * (d1 + d3), h1i = c1 * (d2 - d4);
        const double h2r = -c2 * (d2 + d4), h2i = c2 * (d1 - d3);
        d[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
        d[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
        d[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
        d[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
        const double old = wr;
        wr = wr * wpr - wi * wpi + wr;
        wi = wi * wpr + old * wpi + wi;
    }
    const float h = d[0];
    d[0] = h + d[1];
    d[1] = h - d[1];
    return CalcolaModulo(sp, progress);
}

bool CalcolaModulo(SpectrumState& sp, const Progress& progress) {
    const std::size_t a = sp.DatiFFT.size() / 2;
    if (a < 2) return false;
    try {
        sp.ModuloSpettro.Assign(a);
    } catch (const std::bad_alloc&) {
        return false;
    }
    sp.NumeroBin = static_cast<std::int32_t>(a);
    const float* d = sp.DatiFFT.data();
    float* mod = sp.ModuloSpettro.data();
    const double half = static_cast<double>(a);
    Yielder yielder(progress);
    for (std::size_t k = 1; k + 1 < a; ++k) {
        const double re = d[2 * k], im = d[2 * k + 1];
        mod[k] = static_cast<float>(std::sqrt(re * re + im * im) / half);
        yielder.Steps(1);
    }
    mod[0] = 0;
    return true;
}

int BitPerCampioni(std::int64_t count) {
    for (int e = 1; e <= 31; ++e)
        if ((std::int64_t{1} << e) >= count) return e;
    return 0;
}

void LiberaVettori(SpectrumState& sp, AnalysisState& state) {
    state.ChannelSX.Assign(2);
    state.ChannelDX.Assign(2);
    sp.ModuloSpettro.Assign(2);
    sp.VettoreTempo.Assign(1);
    sp.DatiFFT.Assign(1);
}

}  // namespace zeva

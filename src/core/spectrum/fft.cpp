#include "core/spectrum/fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "core/state/background.h"
#include "core/state/simd.h"

#if ZEVA_X86_KERNELS
#include <immintrin.h>
// GCC 12's AVX-512 conversion intrinsics start from an undefined vector and then warn about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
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

// A run of butterflies (i0 + 2t, i0 + 2t + mmax) with twiddles (twr[t], twi[t]), t < count, in
// each of `groups` groups 2 mmax floats apart.
[[maybe_unused]] void ButterflyRunPlain(float* d, std::size_t i0, std::size_t mmax, const double* twr,
                                        const double* twi, std::size_t count, std::size_t groups) {
    for (std::size_t g = 0; g < groups; ++g, i0 += 2 * mmax)
        for (std::size_t t = 0; t < count; ++t) Butterfly(d, i0 + 2 * t, i0 + 2 * t + mmax, twr[t], twi[t]);
}

#if ZEVA_X86_KERNELS
// The same arithmetic as Butterfly, two lanes of double at a time. x - y is computed as x + (-y), which
// IEEE arithmetic rounds identically.
__attribute__((always_inline)) inline void Butterfly1(float* pi, float* pj, double wr, double wi) {
    const __m128d sign = _mm_set_pd(0.0, -0.0);  // negates the low lane
    const __m128d v = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pj))));
    const __m128d a = _mm_mul_pd(_mm_set1_pd(wr), v);
    const __m128d b = _mm_mul_pd(_mm_set1_pd(wi), _mm_shuffle_pd(v, v, 1));
    const __m128d tt = _mm_add_pd(a, _mm_xor_pd(b, sign));  // (tr, ti)
    const __m128d u = _mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pi))));
    _mm_store_sd(reinterpret_cast<double*>(pj), _mm_castps_pd(_mm_cvtpd_ps(_mm_sub_pd(u, tt))));
    _mm_store_sd(reinterpret_cast<double*>(pi), _mm_castps_pd(_mm_cvtpd_ps(_mm_add_pd(u, tt))));
}

// The same, two butterflies (t and t + 1) in four lanes.
__attribute__((target("avx2"), always_inline)) inline void Butterfly2(float* pi, float* pj, const double* twr,
                                                                      const double* twi) {
    const __m256d sign = _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
    const __m256d v = _mm256_cvtps_pd(_mm_loadu_ps(pj));  // r0 i0 r1 i1
    const __m256d wr = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(twr)), 0x50);
    const __m256d wi = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(twi)), 0x50);
    const __m256d a = _mm256_mul_pd(wr, v);
    const __m256d b = _mm256_mul_pd(wi, _mm256_permute_pd(v, 0x5));
    const __m256d tt = _mm256_add_pd(a, _mm256_xor_pd(b, sign));
    const __m256d u = _mm256_cvtps_pd(_mm_loadu_ps(pi));
    _mm_storeu_ps(pj, _mm256_cvtpd_ps(_mm256_sub_pd(u, tt)));
    _mm_storeu_ps(pi, _mm256_cvtpd_ps(_mm256_add_pd(u, tt)));
}

// The same, four butterflies (t to t + 3) in eight lanes.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline void Butterfly4(float* pi, float* pj,
                                                                                  const double* twr,
                                                                                  const double* twi) {
    const __m512d sign = _mm512_set_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0);
    const __m512i pairs = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);  // twiddle t to both lanes of butterfly t
    const __m512d v = _mm512_cvtps_pd(_mm256_loadu_ps(pj));          // r0 i0 r1 i1 r2 i2 r3 i3
    const __m512d wr = _mm512_permutexvar_pd(pairs, _mm512_castpd256_pd512(_mm256_loadu_pd(twr)));
    const __m512d wi = _mm512_permutexvar_pd(pairs, _mm512_castpd256_pd512(_mm256_loadu_pd(twi)));
    const __m512d a = _mm512_mul_pd(wr, v);
    const __m512d b = _mm512_mul_pd(wi, _mm512_permute_pd(v, 0x55));
    const __m512d tt = _mm512_add_pd(a, _mm512_xor_pd(b, sign));
    const __m512d u = _mm512_cvtps_pd(_mm256_loadu_ps(pi));
    _mm256_storeu_ps(pj, _mm512_cvtpd_ps(_mm512_sub_pd(u, tt)));
    _mm256_storeu_ps(pi, _mm512_cvtpd_ps(_mm512_add_pd(u, tt)));
}

void ButterflyRunSse2(float* d, std::size_t i0, std::size_t mmax, const double* twr, const double* twi,
                      std::size_t count, std::size_t groups) {
    for (std::size_t g = 0; g < groups; ++g, i0 += 2 * mmax) {
        for (std::size_t t = 0; t < count; ++t)
            Butterfly1(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr[t], twi[t]);
    }
}

__attribute__((target("avx2"))) void ButterflyRunAvx2(float* d, std::size_t i0, std::size_t mmax,
                                                      const double* twr, const double* twi, std::size_t count,
                                                      std::size_t groups) {
    for (std::size_t g = 0; g < groups; ++g, i0 += 2 * mmax) {
        std::size_t t = 0;
        for (; t + 2 <= count; t += 2) Butterfly2(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr + t, twi + t);
        for (; t < count; ++t) Butterfly1(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr[t], twi[t]);
    }
}

__attribute__((target("avx512f,avx512dq"))) void ButterflyRunAvx512(float* d, std::size_t i0,
                                                                    std::size_t mmax, const double* twr,
                                                                    const double* twi, std::size_t count,
                                                                    std::size_t groups) {
    for (std::size_t g = 0; g < groups; ++g, i0 += 2 * mmax) {
        std::size_t t = 0;
        for (; t + 4 <= count; t += 4) Butterfly4(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr + t, twi + t);
        for (; t + 2 <= count; t += 2) Butterfly2(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr + t, twi + t);
        for (; t < count; ++t) Butterfly1(d + i0 + 2 * t, d + i0 + 2 * t + mmax, twr[t], twi[t]);
    }
}
#endif

using ButterflyRun = void (*)(float*, std::size_t, std::size_t, const double*, const double*, std::size_t,
                              std::size_t);

ButterflyRun PickRun(FftKernel kernel) {
#if ZEVA_X86_KERNELS
    const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    if (kernel == FftKernel::Auto && avx512) return ButterflyRunAvx512;
    if ((kernel == FftKernel::Auto || kernel == FftKernel::Avx2) && __builtin_cpu_supports("avx2"))
        return ButterflyRunAvx2;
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

// The twiddle of the real split, advanced by its own recurrence from e^{i pi/(n/2)}.
struct SplitTwiddles {
    double wr, wi, wpr, wpi;
    static SplitTwiddles For(std::size_t n, double pi) {
        const double theta = pi / static_cast<double>(n / 2);
        const double s = std::sin(0.5 * theta);
        const double wpr = -2.0 * s * s, wpi = std::sin(theta);
        return {1.0 + wpr, wpi, wpr, wpi};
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

#if ZEVA_X86_KERNELS
// The 32 x 32 tile in buf transposed into `out`, as BitReverseTiled's store below orders it, eight
// by eight in the vector registers: row y of the tile read is buf's row rev y, and its column c goes
// to row rev c of `out`. Only bits are moved.
__attribute__((target("avx512f"))) void TransposeTileAvx512(const std::uint64_t* buf, const std::size_t* rev,
                                                            std::uint64_t* out) {
    constexpr std::size_t tile = 32;
    for (std::size_t by = 0; by < tile; by += 8)
        for (std::size_t bc = 0; bc < tile; bc += 8) {
            __m512d r[8];
            for (std::size_t k = 0; k < 8; ++k)
                r[k] = _mm512_loadu_pd(reinterpret_cast<const double*>(buf + rev[by + k] * tile + bc));
            __m512d t[8], u[8];
            for (std::size_t k = 0; k < 8; k += 2) {
                t[k] = _mm512_unpacklo_pd(r[k], r[k + 1]);
                t[k + 1] = _mm512_unpackhi_pd(r[k], r[k + 1]);
            }
            for (std::size_t h = 0; h < 8; h += 4) {  // rows h .. h + 3
                u[h] = _mm512_shuffle_f64x2(t[h], t[h + 2], 0x88);
                u[h + 1] = _mm512_shuffle_f64x2(t[h], t[h + 2], 0xDD);
                u[h + 2] = _mm512_shuffle_f64x2(t[h + 1], t[h + 3], 0x88);
                u[h + 3] = _mm512_shuffle_f64x2(t[h + 1], t[h + 3], 0xDD);
            }
            // u[0] holds columns 0 and 4 of rows 0-3, u[1] columns 2 and 6, u[2] 1 and 5, u[3] 3 and 7.
            constexpr std::size_t kFirst[4] = {0, 2, 1, 3};
            for (std::size_t q = 0; q < 4; ++q) {
                const std::size_t c = bc + kFirst[q];
                _mm512_storeu_pd(reinterpret_cast<double*>(out + rev[c] * tile + by),
                                 _mm512_shuffle_f64x2(u[q], u[q + 4], 0x88));
                _mm512_storeu_pd(reinterpret_cast<double*>(out + rev[c + 4] * tile + by),
                                 _mm512_shuffle_f64x2(u[q], u[q + 4], 0xDD));
            }
        }
}
#endif

// The same permutation, tile by tile: complex index [hi | mid | lo] goes to
// [rev lo | rev mid | rev hi], so the tiles of mid and rev(mid) exchange their elements. Both tiles
// are first copied whole, row by row, into buffers in the first-level cache, then written back
// transposed row by row: the rows of a tile lie a power of two apart in the array, and touching
// them column by column would keep evicting one another from the cache.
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
    std::uint64_t bufA[tile * tile], bufB[tile * tile];  // one pair (8 bytes) per element
    auto row = [&](std::size_t r, std::size_t mid) { return d + 2 * (r << hiShift | mid << b); };
    auto load = [&](std::uint64_t* buf, std::size_t mid) {
        for (std::size_t r = 0; r < tile; ++r) std::memcpy(buf + r * tile, row(r, mid), tile * 8);
    };
    // Element [hi][lo] of the tile in buf goes to row rev lo, column rev hi of the tile of mid.
#if ZEVA_X86_KERNELS
    static const bool avx512 = __builtin_cpu_supports("avx512f");
#endif
    auto store = [&](const std::uint64_t* buf, std::size_t mid) {
#if ZEVA_X86_KERNELS
        if (avx512) {
            // Into a buffer first: the rows of the tile lie a power of two apart, and writing them a
            // part at a time would evict them from the cache before they are whole.
            std::uint64_t out[tile * tile];
            TransposeTileAvx512(buf, revTile, out);
            for (std::size_t x = 0; x < tile; ++x) std::memcpy(row(x, mid), out + x * tile, tile * 8);
            return;
        }
#endif
        for (std::size_t x = 0; x < tile; ++x) {
            std::uint64_t out[tile];
            for (std::size_t y = 0; y < tile; ++y) out[y] = buf[revTile[y] * tile + revTile[x]];
            std::memcpy(row(x, mid), out, tile * 8);
        }
    };
    for (std::size_t mid = 0; mid < (std::size_t{1} << midBits); ++mid) {
        const std::size_t rmid = Reverse(mid, midBits);
        if (rmid < mid) continue;
        load(bufA, mid);
        if (rmid != mid) {
            load(bufB, rmid);
            store(bufB, mid);
        }
        store(bufA, rmid);
        yielder.Steps(2 * tile * tile);
    }
}

// Stages whose butterflies span at most this many floats run block by block.
constexpr std::size_t kBlockFloats = std::size_t{1} << 16;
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

// The twiddles of one stage as its recurrence gives them, kept for later transforms: a stage's
// twiddles depend only on its span (and pi), so every transform that has the stage shares them, as
// a planned transform keeps its tables. Stages up to kCachedSpan floats are kept (8 MiB in all), and
// the twiddles of the real split up to kCachedSplit points (4 MiB for the largest); of longer ones
// only marks are kept (below), and their twiddles are made as the transform goes, a chunk at a time.
// What is kept stays for the life of the process.
struct TwiddleTable {
    std::vector<double> wr, wi;
};
constexpr std::size_t kCachedSpan = std::size_t{1} << 19;
constexpr std::size_t kCachedSplit = std::size_t{1} << 20;

// Every kMarkStep-th twiddle of a stage or split too long to keep whole: from them the twiddles of
// a chunk are made by eight runs of the same recurrence side by side, each from its mark, rather than
// by one run that must wait for every step before it. The values are those of the single run.
constexpr std::size_t kMarkStep = 64;
struct TwiddleMarks {
    std::vector<double> wr, wi;
    double wpr = 0, wpi = 0;

    static TwiddleMarks Build(double wr, double wi, double wpr, double wpi, std::size_t total) {
        TwiddleMarks m;
        m.wpr = wpr;
        m.wpi = wpi;
        m.wr.reserve(total / kMarkStep + 1);
        m.wi.reserve(total / kMarkStep + 1);
        for (std::size_t t = 0; t < total; ++t) {
            if (t % kMarkStep == 0) m.wr.push_back(wr), m.wi.push_back(wi);
            const double old = wr;
            wr = wr * wpr - wi * wpi + wr;
            wi = wi * wpr + old * wpi + wi;
        }
        return m;
    }

    // Twiddles first .. first + count - 1 (first a multiple of kMarkStep, within the total).
    void Fill(std::size_t first, std::size_t count, double* twr, double* twi) const {
#if ZEVA_X86_KERNELS
        static const bool wide = __builtin_cpu_supports("avx512f");
        if (wide && count % (8 * kMarkStep) == 0) {
            FillAvx512(first, count, twr, twi);
            return;
        }
#endif
        constexpr std::size_t kLanes = 8;
        for (std::size_t s0 = 0; s0 < count; s0 += kLanes * kMarkStep) {
            double r[kLanes], i[kLanes];
            std::size_t len[kLanes];
            for (std::size_t l = 0; l < kLanes; ++l) {
                const std::size_t at = s0 + l * kMarkStep;
                len[l] = at < count ? std::min(kMarkStep, count - at) : 0;
                const std::size_t m = (first + at) / kMarkStep;
                r[l] = len[l] ? wr[m] : 0;
                i[l] = len[l] ? wi[m] : 0;
            }
            for (std::size_t j = 0; j < kMarkStep; ++j) {
                for (std::size_t l = 0; l < kLanes; ++l) {
                    if (j < len[l]) {
                        twr[s0 + l * kMarkStep + j] = r[l];
                        twi[s0 + l * kMarkStep + j] = i[l];
                    }
                    const double old = r[l];
                    r[l] = r[l] * wpr - i[l] * wpi + r[l];
                    i[l] = i[l] * wpr + old * wpi + i[l];
                }
            }
        }
    }

#if ZEVA_X86_KERNELS
    // The same, the eight runs in the lanes of one vector (count a multiple of 8 kMarkStep).
    __attribute__((target("avx512f"))) void FillAvx512(std::size_t first, std::size_t count, double* twr,
                                                       double* twi) const {
        const __m512d pr = _mm512_set1_pd(wpr), pi = _mm512_set1_pd(wpi);
        alignas(64) double sr[8 * kMarkStep], si[8 * kMarkStep];  // step j of run l at 8 j + l
        for (std::size_t s0 = 0; s0 < count; s0 += 8 * kMarkStep) {
            const std::size_t m = (first + s0) / kMarkStep;
            __m512d r = _mm512_loadu_pd(wr.data() + m), i = _mm512_loadu_pd(wi.data() + m);
            for (std::size_t j = 0; j < kMarkStep; ++j) {
                _mm512_store_pd(sr + 8 * j, r);
                _mm512_store_pd(si + 8 * j, i);
                const __m512d old = r;
                r = _mm512_add_pd(_mm512_sub_pd(_mm512_mul_pd(r, pr), _mm512_mul_pd(i, pi)), r);
                i = _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(i, pr), _mm512_mul_pd(old, pi)), i);
            }
            for (std::size_t l = 0; l < 8; ++l)
                for (std::size_t j = 0; j < kMarkStep; ++j) {
                    twr[s0 + l * kMarkStep + j] = sr[8 * j + l];
                    twi[s0 + l * kMarkStep + j] = si[8 * j + l];
                }
        }
    }
#endif
};

class TwiddleCache {
  public:
    // The twiddles of the stage of span mmax, or null when that stage is not kept.
    const TwiddleTable* Stage(std::size_t mmax, double pi) {
        if (mmax > kCachedSpan) return nullptr;
        return Get(stages_, mmax, pi, [&](TwiddleTable& t) {
            Twiddle w = Twiddle::ForStage(mmax, pi);
            t.wr.resize(mmax / 2);
            t.wi.resize(mmax / 2);
            FillTwiddles(w, t.wr.data(), t.wi.data(), mmax / 2);
        });
    }
    // The twiddles of the split of n real values into their spectrum, or null when not kept.
    const TwiddleTable* Split(std::size_t n, double pi) {
        if (n > kCachedSplit) return nullptr;
        return Get(splits_, n, pi, [&](TwiddleTable& t) {
            SplitTwiddles w = SplitTwiddles::For(n, pi);
            t.wr.resize(n / 4);
            t.wi.resize(n / 4);
            for (std::size_t i = 0; i < n / 4; ++i) {
                t.wr[i] = w.wr;
                t.wi[i] = w.wi;
                w.Next();
            }
        });
    }

    // The marks of a stage or a split longer than those kept whole (a sixty-fourth of their size).
    const TwiddleMarks* StageMarks(std::size_t mmax, double pi) {
        return Get(stageMarks_, mmax, pi, [&](TwiddleMarks& m) {
            const Twiddle w = Twiddle::ForStage(mmax, pi);
            m = TwiddleMarks::Build(w.wr, w.wi, w.wpr, w.wpi, mmax / 2);
        });
    }
    const TwiddleMarks* SplitMarks(std::size_t n, double pi) {
        return Get(splitMarks_, n, pi, [&](TwiddleMarks& m) {
            const SplitTwiddles w = SplitTwiddles::For(n, pi);
            m = TwiddleMarks::Build(w.wr, w.wi, w.wpr, w.wpi, n / 4);
        });
    }

  private:
    template <class T>
    using Tables = std::array<std::unique_ptr<T>, 64>;
    template <class T, class Build>
    const T* Get(Tables<T>& tables, std::size_t size, double pi, Build build) {
        const std::lock_guard<std::mutex> guard(lock_);
        if (std::isnan(pi_)) pi_ = pi;
        if (pi != pi_) return nullptr;  // only one value of pi is kept
        std::unique_ptr<T>& t = tables[static_cast<std::size_t>(std::countr_zero(size))];
        if (!t) {
            t = std::make_unique<T>();
            build(*t);
        }
        return t.get();
    }

    std::mutex lock_;
    double pi_ = std::nan("");
    Tables<TwiddleTable> stages_, splits_;
    Tables<TwiddleMarks> stageMarks_, splitMarks_;
};

TwiddleCache& Twiddles() {
    static TwiddleCache cache;
    return cache;
}

#if ZEVA_X86_KERNELS
void FirstStagesAvx512(float* d, std::size_t n, const double* w2r, const double* w2i, const double* w4r,
                       const double* w4i);
void TwoStagesAvx512(float* d, std::size_t n, std::size_t mmax, std::size_t k0, std::size_t count,
                     const double* ar, const double* ai, const double* br, const double* bi,
                     const double* b2r, const double* b2i);
#endif

void BlockStages(float* d, std::size_t n, double pi, std::size_t& mmax, ButterflyRun run, Yielder& yielder) {
    const std::size_t block = std::min(n, kBlockFloats);
    struct Table {
        std::size_t mmax;
        const double *wr, *wi;
    };
    std::vector<TwiddleTable> own;  // when the cache does not keep this value of pi
    std::vector<Table> tables;
    std::size_t last = mmax;
    for (; last < n && 2 * last <= block; last *= 2) {
        const TwiddleTable* t = Twiddles().Stage(last, pi);
        if (!t) {
            Twiddle w = Twiddle::ForStage(last, pi);
            own.push_back({std::vector<double>(last / 2), std::vector<double>(last / 2)});
            FillTwiddles(w, own.back().wr.data(), own.back().wi.data(), last / 2);
            t = &own.back();
        }
        tables.push_back({last, t->wr.data(), t->wi.data()});
    }
#if ZEVA_X86_KERNELS
    const bool pairs = run == ButterflyRunAvx512;
#else
    const bool pairs = false;
#endif
    for (std::size_t start = 0; start < n; start += block) {
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const Table& t = tables[i];
            // With AVX-512, stages wide enough for runs of four go two by two; the next stage's table
            // holds the twiddles of both halves of its groups.
            // The first two stages (spans of one and two pairs) go together over groups of four pairs.
            if (pairs && t.mmax == 2 && i + 1 < tables.size() && block >= 16) {
#if ZEVA_X86_KERNELS
                const Table& u = tables[i + 1];
                FirstStagesAvx512(d + start, block, t.wr, t.wi, u.wr, u.wi);
#endif
                ++i;
                continue;
            }
            if (pairs && t.mmax >= 8 && i + 1 < tables.size()) {
#if ZEVA_X86_KERNELS
                const Table& u = tables[i + 1];
                const std::size_t h = t.mmax / 2;
                TwoStagesAvx512(d + start, block, t.mmax, 0, h, t.wr, t.wi, u.wr, u.wi, u.wr + h, u.wi + h);
#endif
                ++i;
                continue;
            }
            run(d, start, t.mmax, t.wr, t.wi, t.mmax / 2, block / (2 * t.mmax));
        }
        yielder.Steps(block / 2);
    }
    mmax = last;
}

void SweepStage(float* d, std::size_t n, double pi, std::size_t mmax, ButterflyRun run, Yielder& yielder) {
    const std::size_t istep = 2 * mmax;
    const TwiddleTable* table = Twiddles().Stage(mmax, pi);
    const TwiddleMarks* marks =
        table || mmax / 2 % kMarkStep != 0 ? nullptr : Twiddles().StageMarks(mmax, pi);
    Twiddle w = Twiddle::ForStage(mmax, pi);
    double twr[kTwiddleChunk], twi[kTwiddleChunk];
    for (std::size_t k0 = 0; k0 < mmax / 2; k0 += kTwiddleChunk) {
        const std::size_t count = std::min(kTwiddleChunk, mmax / 2 - k0);
        if (table) {
            run(d, 2 * k0, mmax, table->wr.data() + k0, table->wi.data() + k0, count, n / istep);
        } else {
            if (marks) {
                marks->Fill(k0, count, twr, twi);
            } else {
                FillTwiddles(w, twr, twi, count);
            }
            run(d, 2 * k0, mmax, twr, twi, count, n / istep);
        }
        yielder.Steps(count);
    }
}

#if ZEVA_X86_KERNELS
// One butterfly stage on four butterflies held in double lanes (u the upper, v the lower
// operands), each result rounded to single precision as a store into the array would round it.
// w v for four twiddles and four butterflies' lower operands v, as Butterfly computes (tr, ti).
__attribute__((target("avx512f,avx512dq"), always_inline)) inline __m512d Twiddled4(__m512d v,
                                                                                    const double* twr,
                                                                                    const double* twi) {
    const __m512d sign = _mm512_set_pd(0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0);
    const __m512i pairs = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
    const __m512d wr = _mm512_permutexvar_pd(pairs, _mm512_castpd256_pd512(_mm256_loadu_pd(twr)));
    const __m512d wi = _mm512_permutexvar_pd(pairs, _mm512_castpd256_pd512(_mm256_loadu_pd(twi)));
    return _mm512_add_pd(_mm512_mul_pd(wr, v),
                         _mm512_xor_pd(_mm512_mul_pd(wi, _mm512_permute_pd(v, 0x55)), sign));
}

__attribute__((target("avx512f,avx512dq"), always_inline)) inline void Stage4(__m512d& u, __m512d& v,
                                                                              const double* twr,
                                                                              const double* twi) {
    const __m512d tt = Twiddled4(v, twr, twi);
    const __m512d hi = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_add_pd(u, tt)));
    v = _mm512_cvtps_pd(_mm512_cvtpd_ps(_mm512_sub_pd(u, tt)));
    u = hi;
}

// The same stage as the last before a store: its results rounded to single precision and left there.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline void Stage4Last(__m512d u, __m512d v,
                                                                                  const double* twr,
                                                                                  const double* twi,
                                                                                  __m256& hi, __m256& lo) {
    const __m512d tt = Twiddled4(v, twr, twi);
    hi = _mm512_cvtpd_ps(_mm512_add_pd(u, tt));
    lo = _mm512_cvtpd_ps(_mm512_sub_pd(u, tt));
}

// Two stages in one sweep over the array: the stage of span mmax (twiddles a) and the next (twiddles
// b for the first half of its groups' butterflies, b2 for the second half), four positions at a
// time, so that the array is read and written once for both. Every butterfly takes the same operands
// and twiddle as in two separate sweeps.
// The stages of span 2 and 4 floats on groups of four pairs (c0..c3), two groups at a time: first
// (c0,c1) and (c2,c3) with the one twiddle of the first stage, then (c0,c2) and (c1,c3) with the two
// of the second, each result rounded to single precision in between as a store would round it.
__attribute__((target("avx512f,avx512dq"))) void FirstStagesAvx512(float* d, std::size_t n, const double* w2r,
                                                                   const double* w2i, const double* w4r,
                                                                   const double* w4i) {
    const double ar[4] = {w2r[0], w2r[0], w2r[0], w2r[0]}, ai[4] = {w2i[0], w2i[0], w2i[0], w2i[0]};
    const double br[4] = {w4r[0], w4r[1], w4r[0], w4r[1]}, bi[4] = {w4i[0], w4i[1], w4i[0], w4i[1]};
    const __m512i evenPairs = _mm512_set_epi64(13, 12, 9, 8, 5, 4, 1, 0);   // c0 c2 c4 c6
    const __m512i oddPairs = _mm512_set_epi64(15, 14, 11, 10, 7, 6, 3, 2);  // c1 c3 c5 c7
    const __m512i upperIdx = _mm512_set_epi64(13, 12, 5, 4, 9, 8, 1, 0);    // u0 v0 u2 v2
    const __m512i lowerIdx = _mm512_set_epi64(15, 14, 7, 6, 11, 10, 3, 2);  // u1 v1 u3 v3
    for (std::size_t g = 0; g + 16 <= n; g += 16) {
        float* p = d + g;
        const __m512d lo = _mm512_cvtps_pd(_mm256_loadu_ps(p));      // c0..c3
        const __m512d hi = _mm512_cvtps_pd(_mm256_loadu_ps(p + 8));  // c4..c7
        __m512d u = _mm512_permutex2var_pd(lo, evenPairs, hi);
        __m512d v = _mm512_permutex2var_pd(lo, oddPairs, hi);
        Stage4(u, v, ar, ai);
        __m512d up = _mm512_permutex2var_pd(u, upperIdx, v);
        __m512d low = _mm512_permutex2var_pd(u, lowerIdx, v);
        __m256 upper, lower;
        Stage4Last(up, low, br, bi, upper, lower);
        _mm256_storeu_ps(p, _mm256_permute2f128_ps(upper, lower, 0x20));      // up0 up1 lo0 lo1
        _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(upper, lower, 0x31));  // up2 up3 lo2 lo3
    }
}

// Eight pairs as two vectors of double: the real parts and the imaginary parts.
struct Pairs8 {
    __m512d re, im;
};

__attribute__((target("avx512f,avx512dq"), always_inline)) inline Pairs8 LoadPairs8(const float* p) {
    const __m512i apart = _mm512_set_epi32(15, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512 f = _mm512_permutexvar_ps(apart, _mm512_loadu_ps(p));
    return {_mm512_cvtps_pd(_mm512_castps512_ps256(f)), _mm512_cvtps_pd(_mm512_extractf32x8_ps(f, 1))};
}

__attribute__((target("avx512f,avx512dq"), always_inline)) inline void StorePairs8(float* p, __m256 re,
                                                                                   __m256 im) {
    const __m512i together = _mm512_set_epi32(15, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 0);
    _mm512_storeu_ps(p,
                     _mm512_permutexvar_ps(together, _mm512_insertf32x8(_mm512_castps256_ps512(re), im, 1)));
}

// Eight butterflies with the twiddles (twr[t], twi[t]), t < 8, real and imaginary parts apart: the
// operations of Butterfly lane by lane. The results are rounded to single precision: left there
// (Last) or brought back to double for the next stage.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline void Stage8Last(
    const Pairs8& u, const Pairs8& v, const double* twr, const double* twi, __m256 out[4]) {
    const __m512d wr = _mm512_loadu_pd(twr), wi = _mm512_loadu_pd(twi);
    const __m512d tr = _mm512_sub_pd(_mm512_mul_pd(wr, v.re), _mm512_mul_pd(wi, v.im));
    const __m512d ti = _mm512_add_pd(_mm512_mul_pd(wr, v.im), _mm512_mul_pd(wi, v.re));
    out[0] = _mm512_cvtpd_ps(_mm512_add_pd(u.re, tr));
    out[1] = _mm512_cvtpd_ps(_mm512_add_pd(u.im, ti));
    out[2] = _mm512_cvtpd_ps(_mm512_sub_pd(u.re, tr));
    out[3] = _mm512_cvtpd_ps(_mm512_sub_pd(u.im, ti));
}

__attribute__((target("avx512f,avx512dq"), always_inline)) inline void Stage8(Pairs8& u, Pairs8& v,
                                                                              const double* twr,
                                                                              const double* twi) {
    __m256 out[4];
    Stage8Last(u, v, twr, twi, out);
    u = {_mm512_cvtps_pd(out[0]), _mm512_cvtps_pd(out[1])};
    v = {_mm512_cvtps_pd(out[2]), _mm512_cvtps_pd(out[3])};
}

// TwoStagesAvx512 eight butterflies at a time (count a multiple of 8).
__attribute__((target("avx512f,avx512dq"))) void TwoStagesApartAvx512(
    float* d, std::size_t n, std::size_t mmax, std::size_t k0, std::size_t count, const double* ar,
    const double* ai, const double* br, const double* bi, const double* b2r, const double* b2i) {
    for (std::size_t g = 0; g < n; g += 4 * mmax) {
        for (std::size_t t = 0; t < count; t += 8) {
            float* p0 = d + g + 2 * (k0 + t);
            Pairs8 x0 = LoadPairs8(p0), x1 = LoadPairs8(p0 + mmax), x2 = LoadPairs8(p0 + 2 * mmax),
                   x3 = LoadPairs8(p0 + 3 * mmax);
            Stage8(x0, x1, ar + t, ai + t);
            Stage8(x2, x3, ar + t, ai + t);
            __m256 y02[4], y13[4];
            Stage8Last(x0, x2, br + t, bi + t, y02);
            Stage8Last(x1, x3, b2r + t, b2i + t, y13);
            StorePairs8(p0, y02[0], y02[1]);
            StorePairs8(p0 + mmax, y13[0], y13[1]);
            StorePairs8(p0 + 2 * mmax, y02[2], y02[3]);
            StorePairs8(p0 + 3 * mmax, y13[2], y13[3]);
        }
    }
}

__attribute__((target("avx512f,avx512dq"))) void TwoStagesAvx512(float* d, std::size_t n, std::size_t mmax,
                                                                 std::size_t k0, std::size_t count,
                                                                 const double* ar, const double* ai,
                                                                 const double* br, const double* bi,
                                                                 const double* b2r, const double* b2i) {
    if (count % 8 == 0) {
        TwoStagesApartAvx512(d, n, mmax, k0, count, ar, ai, br, bi, b2r, b2i);
        return;
    }
    for (std::size_t g = 0; g < n; g += 4 * mmax) {
        for (std::size_t t = 0; t < count; t += 4) {
            float* p0 = d + g + 2 * (k0 + t);
            __m512d x0 = _mm512_cvtps_pd(_mm256_loadu_ps(p0));
            __m512d x1 = _mm512_cvtps_pd(_mm256_loadu_ps(p0 + mmax));
            __m512d x2 = _mm512_cvtps_pd(_mm256_loadu_ps(p0 + 2 * mmax));
            __m512d x3 = _mm512_cvtps_pd(_mm256_loadu_ps(p0 + 3 * mmax));
            Stage4(x0, x1, ar + t, ai + t);
            Stage4(x2, x3, ar + t, ai + t);
            __m256 y0, y1, y2, y3;
            Stage4Last(x0, x2, br + t, bi + t, y0, y2);
            Stage4Last(x1, x3, b2r + t, b2i + t, y1, y3);
            _mm256_storeu_ps(p0, y0);
            _mm256_storeu_ps(p0 + mmax, y1);
            _mm256_storeu_ps(p0 + 2 * mmax, y2);
            _mm256_storeu_ps(p0 + 3 * mmax, y3);
        }
    }
}
#endif

// The stages of span mmax and 2 mmax in one sweep (the processor must have AVX-512).
[[maybe_unused]] void SweepTwoStages(float* d, std::size_t n, double pi, std::size_t mmax, Yielder& yielder) {
#if ZEVA_X86_KERNELS
    const TwiddleTable *ta = Twiddles().Stage(mmax, pi), *tb = Twiddles().Stage(2 * mmax, pi);
    if (ta && tb) {
        const std::size_t h = mmax / 2;
        for (std::size_t k0 = 0; k0 < h; k0 += kTwiddleChunk) {
            const std::size_t count = std::min(kTwiddleChunk, h - k0);
            TwoStagesAvx512(d, n, mmax, k0, count, ta->wr.data() + k0, ta->wi.data() + k0, tb->wr.data() + k0,
                            tb->wi.data() + k0, tb->wr.data() + h + k0, tb->wi.data() + h + k0);
            yielder.Steps(2 * count);
        }
        return;
    }
    double ar[kTwiddleChunk], ai[kTwiddleChunk], br[kTwiddleChunk], bi[kTwiddleChunk], b2r[kTwiddleChunk],
        b2i[kTwiddleChunk];
    const TwiddleMarks *ma = mmax / 2 % kMarkStep == 0 ? Twiddles().StageMarks(mmax, pi) : nullptr,
                       *mb = ma ? Twiddles().StageMarks(2 * mmax, pi) : nullptr;
    if (ma && mb) {
        const std::size_t h = mmax / 2;
        for (std::size_t k0 = 0; k0 < h; k0 += kTwiddleChunk) {
            const std::size_t count = std::min(kTwiddleChunk, h - k0);
            ma->Fill(k0, count, ar, ai);
            mb->Fill(k0, count, br, bi);
            mb->Fill(h + k0, count, b2r, b2i);  // the second half of the next stage
            TwoStagesAvx512(d, n, mmax, k0, count, ar, ai, br, bi, b2r, b2i);
            yielder.Steps(2 * count);
        }
        return;
    }
    Twiddle a = Twiddle::ForStage(mmax, pi), b = Twiddle::ForStage(2 * mmax, pi), b2 = b;
    for (std::size_t k = 0; k < mmax / 2; ++k) b2.Next();  // the second half of the next stage
    for (std::size_t k0 = 0; k0 < mmax / 2; k0 += kTwiddleChunk) {
        const std::size_t count = std::min(kTwiddleChunk, mmax / 2 - k0);
        for (std::size_t t = 0; t < count; ++t) {
            ar[t] = a.wr, ai[t] = a.wi, br[t] = b.wr, bi[t] = b.wi, b2r[t] = b2.wr, b2i[t] = b2.wi;
            a.Next(), b.Next(), b2.Next();
        }
        TwoStagesAvx512(d, n, mmax, k0, count, ar, ai, br, bi, b2r, b2i);
        yielder.Steps(2 * count);
    }
#else
    (void)d, (void)n, (void)pi, (void)mmax, (void)yielder;
#endif
}

// |X_k| / half for the `count` pairs (re, im) at d into out, as |X_k| times the inverse of the power
// of two `half` (the same double): every lane rounds as the scalar expression does (square roots are
// correctly rounded, nothing is fused).
#if ZEVA_X86_KERNELS
__attribute__((target_clones("avx512f", "avx2", "default")))
#endif
void Magnitudes(const float* d, float* out, std::size_t count, double inverse) {
    for (std::size_t k = 0; k < count; ++k) {
        const double re = d[2 * k], im = d[2 * k + 1];
        out[k] = static_cast<float>(std::sqrt(re * re + im * im) * inverse);
    }
}

bool PowerOfTwoAtLeast4(std::size_t n) {
    return n >= 4 && std::has_single_bit(n);
}

}  // namespace

void PrepareTransform(std::size_t n, double pi) {
    if (!PowerOfTwoAtLeast4(n)) return;
    TwiddleCache& cache = Twiddles();
    // The stages of the complex transform of the n / 2 pairs, then the split into the real spectrum:
    // whole tables where they are kept, marks where the transform will ask for marks.
    for (std::size_t mmax = 2; mmax < n; mmax *= 2)
        if (!cache.Stage(mmax, pi) && mmax / 2 % kMarkStep == 0) cache.StageMarks(mmax, pi);
    if (!cache.Split(n, pi) && n / 4 % kMarkStep == 0) cache.SplitMarks(n, pi);
}

void PrepareTransformBeside(std::size_t n, double pi) {
    if (!PowerOfTwoAtLeast4(n)) return;
    Twiddles();  // made before the thread below, so that it is destroyed after the thread is joined
    static std::mutex lock;
    static std::jthread worker;
    static std::size_t prepared = 0;
    const std::lock_guard<std::mutex> guard(lock);
    if (n == prepared) return;
    prepared = n;
    if (worker.joinable()) worker.join();
    try {
        worker = std::jthread([n, pi] {
            RunInBackground();
            PrepareTransform(n, pi);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the transform makes its twiddles as it goes.
    }
}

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
#if ZEVA_X86_KERNELS
    // With AVX-512 the stages go two by two, as far as they pair (a chunk's runs come in fours).
    if (run == ButterflyRunAvx512) {
        for (; 4 * mmax <= n && mmax / 2 >= 4; mmax *= 4) SweepTwoStages(d, n, pi, mmax, yielder);
    }
#endif
    for (; n > mmax; mmax *= 2) SweepStage(d, n, pi, mmax, run, yielder);
}

void FFTComplessa(SpectrumState& sp, double pi, const Progress& progress) {
    if (!PowerOfTwoAtLeast4(sp.DatiFFT.size())) return;
    ComplexTransformBlocked(sp.DatiFFT.span(), pi, progress);
}

namespace {

// Iterations i = first .. last of the split of the complex transform of n/2 pairs into the spectrum
// of n real values, with the twiddles of those iterations; the magnitudes of the two bins each
// iteration finishes are taken from the values just stored (mod null: none), the same figures as a
// pass of their own over the finished spectrum, without reading it again. Dividing by the power of
// two `half` and multiplying by its inverse give the same double.
#if ZEVA_X86_KERNELS
// sqrt(re^2 + im^2) times scale, rounded to single precision, in eight lanes.
__attribute__((target("avx512f,avx512dq"), always_inline)) inline __m256 Magnitude8(__m256 re, __m256 im,
                                                                                    __m512d scale) {
    const __m512d r = _mm512_cvtps_pd(re), m = _mm512_cvtps_pd(im);
    return _mm512_cvtpd_ps(
        _mm512_mul_pd(_mm512_sqrt_pd(_mm512_add_pd(_mm512_mul_pd(r, r), _mm512_mul_pd(m, m))), scale));
}

// Iterations i .. i + 7 of the split in the lanes of AVX-512, every lane rounding as the scalar
// iteration does (the two sets of bins must not meet: i + 7 <= n/4). The bins of the lower half are
// read and written forwards, those of the upper half backwards.
__attribute__((target("avx512f,avx512dq"))) void SplitEightAvx512(float* d, std::size_t n, std::size_t i,
                                                                  const double* twr, const double* twi,
                                                                  float* mod, double inverse) {
    const std::size_t a = n / 2;
    float* fw = d + 2 * i - 2;            // pairs i - 1 .. i + 6, lane j the pair i - 1 + j
    float* bw = d + n + 2 - 2 * (i + 7);  // pairs a - i - 6 .. a + 1 - i, lane j the pair a + 1 - i - j
    const __m512i apart = _mm512_set_epi32(15, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 0);
    const __m512i apartReversed = _mm512_set_epi32(1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14);
    const __m512i together = _mm512_set_epi32(15, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 0);
    const __m512i togetherReversed = _mm512_set_epi32(8, 0, 9, 1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7);
    const __m512 f = _mm512_permutexvar_ps(apart, _mm512_loadu_ps(fw));
    const __m512 g = _mm512_permutexvar_ps(apartReversed, _mm512_loadu_ps(bw));
    const __m512d d1 = _mm512_cvtps_pd(_mm512_castps512_ps256(f)),
                  d2 = _mm512_cvtps_pd(_mm512_extractf32x8_ps(f, 1));
    const __m512d d3 = _mm512_cvtps_pd(_mm512_castps512_ps256(g)),
                  d4 = _mm512_cvtps_pd(_mm512_extractf32x8_ps(g, 1));
    const __m512d c1 = _mm512_set1_pd(0.5), c2 = _mm512_set1_pd(-0.5), minus = _mm512_set1_pd(-0.0);
    const __m512d h1r = _mm512_mul_pd(c1, _mm512_add_pd(d1, d3)),
                  h1i = _mm512_mul_pd(c1, _mm512_sub_pd(d2, d4));
    const __m512d h2r = _mm512_mul_pd(c1, _mm512_add_pd(d2, d4)),
                  h2i = _mm512_mul_pd(c2, _mm512_sub_pd(d1, d3));
    const __m512d wr = _mm512_loadu_pd(twr), wi = _mm512_loadu_pd(twi);
    const __m512d wrh2r = _mm512_mul_pd(wr, h2r), wih2i = _mm512_mul_pd(wi, h2i);
    const __m512d wrh2i = _mm512_mul_pd(wr, h2i), wih2r = _mm512_mul_pd(wi, h2r);
    const __m256 o1 = _mm512_cvtpd_ps(_mm512_sub_pd(_mm512_add_pd(h1r, wrh2r), wih2i));
    const __m256 o2 = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(h1i, wrh2i), wih2r));
    const __m256 o3 = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_sub_pd(h1r, wrh2r), wih2i));
    const __m256 o4 = _mm512_cvtpd_ps(_mm512_add_pd(_mm512_add_pd(_mm512_xor_pd(h1i, minus), wrh2i), wih2r));
    _mm512_storeu_ps(fw,
                     _mm512_permutexvar_ps(together, _mm512_insertf32x8(_mm512_castps256_ps512(o1), o2, 1)));
    _mm512_storeu_ps(
        bw, _mm512_permutexvar_ps(togetherReversed, _mm512_insertf32x8(_mm512_castps256_ps512(o3), o4, 1)));
    if (!mod) return;
    const __m512d scale = _mm512_set1_pd(inverse);
    _mm256_storeu_ps(mod + i - 1, Magnitude8(o1, o2, scale));
    _mm256_storeu_ps(mod + a - i - 6, _mm256_permutexvar_ps(_mm256_set_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                            Magnitude8(o3, o4, scale)));
}
#endif

// Iterations i = first .. last of the split of the complex transform of n/2 pairs into the spectrum
// of n real values, with the twiddles of those iterations; the magnitudes of the two bins each
// iteration finishes are taken from the values just stored (mod null: none), the same figures as a
// pass of their own over the finished spectrum, without reading it again. Dividing by the power of
// two `half` and multiplying by its inverse give the same double. Each iteration touches only its own
// four positions, so the order of the iterations does not matter.
void SplitRange(float* d, std::size_t n, std::size_t first, std::size_t last, const double* twr,
                const double* twi, float* mod, bool wide) {
    const double c1 = 0.5, c2 = -0.5;
    const std::size_t a = n / 2;
    const double inverse = 1 / static_cast<double>(a);
    auto magnitude = [&](std::size_t k) {
        const double re = d[2 * k], im = d[2 * k + 1];
        mod[k] = static_cast<float>(std::sqrt(re * re + im * im) * inverse);
    };
    std::size_t i = first;
#if ZEVA_X86_KERNELS
    if (wide)
        for (; i + 7 <= last && i + 7 <= n / 4; i += 8)
            SplitEightAvx512(d, n, i, twr + (i - first), twi + (i - first), mod, inverse);
#else
    (void)wide;
#endif
    for (; i <= last; ++i) {
        const double wr = twr[i - first], wi = twi[i - first];
        // 1-based positions 2i-1, 2i and n+3-2i, n+4-2i; they meet for the last i.
        const std::size_t i1 = 2 * i - 2, i2 = 2 * i - 1, i3 = n + 2 - 2 * i, i4 = i3 + 1;
        const double d1 = d[i1], d2 = d[i2], d3 = d[i3], d4 = d[i4];
        const double h1r = c1 * (d1 + d3), h1i = c1 * (d2 - d4);
        const double h2r = -c2 * (d2 + d4), h2i = c2 * (d1 - d3);
        d[i1] = static_cast<float>(h1r + wr * h2r - wi * h2i);
        d[i2] = static_cast<float>(h1i + wr * h2i + wi * h2r);
        d[i3] = static_cast<float>(h1r - wr * h2r + wi * h2i);
        d[i4] = static_cast<float>(-h1i + wr * h2i + wi * h2r);
        if (mod) {
            magnitude(i - 1);
            if (i > 2) magnitude(a - i + 1);  // bin a - 1, the last, is never computed
        }
    }
}

// The packed real spectrum of the n values of DatiFFT (n a power of two, at least 4), with the
// magnitudes into mod as the split finishes each bin (mod null: none).
void RealSpectrum(SpectrumState& sp, double pi, const Progress& progress, float* mod) {
    const std::size_t n = sp.DatiFFT.size();
    FFTComplessa(sp, pi, progress);
    float* d = sp.DatiFFT.data();
    // Split the complex transform of the N/2 pairs into the spectrum of the N real values.
    Yielder yielder(progress);
    const std::size_t iterations = n / 4;  // i = 2 .. n/4 + 1
    constexpr std::size_t kChunk = 4096;
    const TwiddleTable* table = Twiddles().Split(n, pi);
#if ZEVA_X86_KERNELS
    static const bool wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
#else
    constexpr bool wide = false;
#endif
    const TwiddleMarks* marks = table || iterations % kMarkStep != 0 ? nullptr : Twiddles().SplitMarks(n, pi);
    SplitTwiddles w = SplitTwiddles::For(n, pi);
    double twr[kChunk], twi[kChunk];
    for (std::size_t done = 0; done < iterations; done += kChunk) {
        const std::size_t count = std::min(kChunk, iterations - done);
        if (table) {
            SplitRange(d, n, 2 + done, 1 + done + count, table->wr.data() + done, table->wi.data() + done,
                       mod, wide);
        } else {
            if (marks) {
                marks->Fill(done, count, twr, twi);
            } else {
                for (std::size_t t = 0; t < count; ++t, w.Next()) twr[t] = w.wr, twi[t] = w.wi;
            }
            SplitRange(d, n, 2 + done, 1 + done + count, twr, twi, mod, wide);
        }
        yielder.Steps(count);
    }
    const float h = d[0];
    d[0] = h + d[1];
    d[1] = h - d[1];
}

// The magnitudes of the packed spectrum d of 2a values into mod, bins 1 .. a - 2 (elements 0 and
// a - 1 zero). mod may be d itself: bin k's pair stands at 2k and 2k + 1, past every position a bin
// before it writes, so each span is computed into a buffer and then written (its writes end before
// the next span's reads begin).
void MagnitudePass(const float* d, std::size_t a, float* mod, const Progress& progress) {
    const double inverse = 1 / static_cast<double>(a);
    Yielder yielder(progress);
    constexpr std::size_t kSpan = 4096;
    std::array<float, kSpan> buffer;
    for (std::size_t k = 1; k + 1 < a; k += kSpan) {
        const std::size_t count = std::min(k + kSpan, a - 1) - k;
        Magnitudes(d + 2 * k, buffer.data(), count, inverse);
        std::memcpy(mod + k, buffer.data(), count * sizeof(float));
        yielder.Steps(kSpan);
    }
    mod[0] = 0;
    mod[a - 1] = 0;
}

}  // namespace

bool FFTReale(SpectrumState& sp, std::string_view direction, double pi, const Progress& progress) {
    (void)direction;  // only the direct transform ("DIRETTA") is ever asked for
    const std::size_t n = sp.DatiFFT.size();
    if (!PowerOfTwoAtLeast4(n)) return false;
    // Every element of the magnitudes is written, so an array of the right size is reused as it
    // stands and a new one need not be zeroed.
    bool magnitudes = true;
    try {
        if (sp.ModuloSpettro.size() != n / 2) sp.ModuloSpettro.AssignForOverwrite(n / 2);
    } catch (const std::bad_alloc&) {
        magnitudes = false;
    }
    float* mod = magnitudes ? sp.ModuloSpettro.data() : nullptr;
    RealSpectrum(sp, pi, progress, mod);
    if (!magnitudes) return false;
    sp.NumeroBin = static_cast<std::int32_t>(n / 2);
    mod[0] = 0;
    mod[n / 2 - 1] = 0;
    return true;
}

bool FFTRealeModulo(SpectrumState& sp, double pi, const Progress& progress) {
    const std::size_t n = sp.DatiFFT.size();
    if (!PowerOfTwoAtLeast4(n)) return false;
    RealSpectrum(sp, pi, progress, nullptr);
    MagnitudePass(sp.DatiFFT.data(), n / 2, sp.DatiFFT.data(), progress);
    sp.ModuloSpettro = std::move(sp.DatiFFT);
    sp.ModuloSpettro.ShrinkTo(n / 2);
    sp.DatiFFT.Assign(1);
    sp.NumeroBin = static_cast<std::int32_t>(n / 2);
    return true;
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
    MagnitudePass(sp.DatiFFT.data(), a, sp.ModuloSpettro.data(), progress);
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

#include "core/spectrum/weighted_max.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/state/simd.h"

#if ZEVA_X86_KERNELS
#include <immintrin.h>
#endif

namespace zeva {

double MaxWeightedPlain(const float* mod, std::int64_t first, std::int64_t last, std::int64_t step) {
    double m[4] = {-1, -1, -1, -1};
    std::int64_t k = first;
    for (; k + 3 * step <= last; k += 4 * step) {
        for (int lane = 0; lane < 4; ++lane) {
            const std::int64_t b = k + lane * step;
            const double p = std::sqrt(static_cast<double>(b)) * mod[b];
            if (p > m[lane]) m[lane] = p;
        }
    }
    for (; k <= last; k += step) {
        const double p = std::sqrt(static_cast<double>(k)) * mod[k];
        if (p > m[0]) m[0] = p;
    }
    double best = m[0];
    for (int lane = 1; lane < 4; ++lane)
        if (m[lane] > best) best = m[lane];
    return best;
}

namespace {

// Magnitudes are looked at sixteen at a time, in the vector units.
constexpr int kLanes = 16;
using Floats16 = float __attribute__((vector_size(kLanes * sizeof(float))));

// The first block of sixteen magnitudes from k (k, k + 16, ... while the block ends by `end`) that
// holds one of at least `least`, or the first k whose block would pass `end`. A NaN is never at least.
using FindBlock = std::int64_t (*)(const float* mod, std::int64_t k, std::int64_t end, float least);

std::int64_t FindBlockPlain(const float* mod, std::int64_t k, std::int64_t end, float least) {
    for (; k + kLanes <= end; k += kLanes) {
        bool any = false;
        for (int lane = 0; lane < kLanes; ++lane) any |= mod[k + lane] >= least;
        if (any) return k;
    }
    return k;
}

#if ZEVA_X86_KERNELS
__attribute__((target("avx512f"))) std::int64_t FindBlockAvx512(const float* mod, std::int64_t k,
                                                                std::int64_t end, float least) {
    const __m512 t = _mm512_set1_ps(least);
    for (; k + kLanes <= end; k += kLanes)
        if (_mm512_cmp_ps_mask(_mm512_loadu_ps(mod + k), t, _CMP_GE_OQ)) return k;
    return k;
}

__attribute__((target("avx2"))) std::int64_t FindBlockAvx2(const float* mod, std::int64_t k, std::int64_t end,
                                                           float least) {
    const __m256 t = _mm256_set1_ps(least);
    for (; k + kLanes <= end; k += kLanes) {
        const __m256 lo = _mm256_cmp_ps(_mm256_loadu_ps(mod + k), t, _CMP_GE_OQ);
        const __m256 hi = _mm256_cmp_ps(_mm256_loadu_ps(mod + k + 8), t, _CMP_GE_OQ);
        if (_mm256_movemask_ps(_mm256_or_ps(lo, hi))) return k;
    }
    return k;
}
#endif

FindBlock PickFindBlock() {
#if ZEVA_X86_KERNELS
    if (__builtin_cpu_supports("avx512f")) return FindBlockAvx512;
    if (__builtin_cpu_supports("avx2")) return FindBlockAvx2;
#endif
    return FindBlockPlain;
}

// The largest sqrt(k) mod[k] of bins a..b (1 <= a), taking the square root only where it can
// matter. The weight sqrt(k) lies between sqrt(a) and sqrt(b), and rounding keeps that order: the
// span's largest magnitude `top` gives a weighted value of at least L = sqrt(a) top, and a bin
// reaches above L only if sqrt(b) mod[k] does. The others are passed over, in blocks of 16. Spans
// whose largest magnitude is not a positive finite number are taken bin by bin.
ZEVA_WIDE_CLONES double SpanMax(const float* mod, std::int64_t a, std::int64_t b) {
    Floats16 tops;
    for (int lane = 0; lane < kLanes; ++lane) tops[lane] = -std::numeric_limits<float>::infinity();
    std::int64_t k = a;
    for (; k + kLanes <= b + 1; k += kLanes) {
        Floats16 v;
        std::memcpy(&v, mod + k, sizeof v);
        tops = v > tops ? v : tops;  // a NaN compares false and is passed over
    }
    float top = tops[0];
    for (int lane = 1; lane < kLanes; ++lane) top = tops[lane] > top ? tops[lane] : top;  // NaNs never win
    for (; k <= b; ++k) top = mod[k] > top ? mod[k] : top;
    if (!(top > 0) || std::isinf(top)) return MaxWeightedPlain(mod, a, b, 1);

    const double lower = std::sqrt(static_cast<double>(a)) * top, sb = std::sqrt(static_cast<double>(b));
    double best = lower;  // reached by the bin of the largest magnitude, or passed by a bin below
    auto take = [&](std::int64_t i) {
        const double p = std::sqrt(static_cast<double>(i)) * mod[i];
        if (p > best) best = p;
    };
    // sqrt(b) mod[k] > L is a rounded product, which never falls as mod[k] grows: it holds exactly
    // for the magnitudes from the least float that passes, and that float is found once.
    auto passes = [&](float x) { return sb * static_cast<double>(x) > lower; };
    float least = static_cast<float>(lower / sb);
    while (passes(least)) least = std::nextafter(least, -std::numeric_limits<float>::infinity());
    while (!passes(least)) least = std::nextafter(least, std::numeric_limits<float>::infinity());
    static const FindBlock find = PickFindBlock();
    for (k = a;; k += kLanes) {
        k = find(mod, k, b + 1, least);
        if (k + kLanes > b + 1) break;
        for (std::int64_t i = k; i < k + kLanes; ++i) take(i);
    }
    for (; k <= b; ++k) take(k);
    return best;
}

}  // namespace

double MaxWeighted(const float* mod, std::int64_t first, std::int64_t last, std::int64_t step) {
    constexpr std::int64_t kShort = 64, kSpan = 2048;
    if (step != 1 || last - first < kShort) return MaxWeightedPlain(mod, first, last, step);
    double best = -1;
    if (first < 1) {  // bin 0 weighs nothing
        best = MaxWeightedPlain(mod, first, 0, 1);
        first = 1;
    }
    for (std::int64_t a = first; a <= last; a += kSpan) {
        const double span = SpanMax(mod, a, std::min(last, a + kSpan - 1));
        if (span > best) best = span;
    }
    return best;
}

}  // namespace zeva

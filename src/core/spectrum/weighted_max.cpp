#include "core/spectrum/weighted_max.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/state/simd.h"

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

// The largest sqrt(k) mod[k] of bins a..b (1 <= a), taking the square root only where it can
// matter. The weight sqrt(k) lies between sqrt(a) and sqrt(b), and rounding keeps that order: the
// span's largest magnitude `top` gives a weighted value of at least L = sqrt(a) top, and a bin
// reaches above L only if sqrt(b) mod[k] does. The others are passed over, in blocks of 16. Spans
// whose largest magnitude is not a positive finite number are taken bin by bin.
ZEVA_WIDE_CLONES double SpanMax(const float* mod, std::int64_t a, std::int64_t b) {
    constexpr int kLanes = 16;
    float tops[kLanes];
    for (float& t : tops) t = -std::numeric_limits<float>::infinity();
    std::int64_t k = a;
    for (; k + kLanes <= b + 1; k += kLanes)
        for (int lane = 0; lane < kLanes; ++lane)
            tops[lane] = mod[k + lane] > tops[lane] ? mod[k + lane] : tops[lane];
    for (; k <= b; ++k) tops[0] = mod[k] > tops[0] ? mod[k] : tops[0];
    float top = tops[0];
    for (const float t : tops) top = t > top ? t : top;  // NaNs never win
    if (!(top > 0) || std::isinf(top)) return MaxWeightedPlain(mod, a, b, 1);

    const double lower = std::sqrt(static_cast<double>(a)) * top, sb = std::sqrt(static_cast<double>(b));
    double best = lower;  // reached by the bin of the largest magnitude, or passed by a bin below
    auto take = [&](std::int64_t i) {
        const double p = std::sqrt(static_cast<double>(i)) * mod[i];
        if (p > best) best = p;
    };
    for (k = a; k + kLanes <= b + 1; k += kLanes) {
        bool any = false;
        for (int lane = 0; lane < kLanes; ++lane) any |= sb * mod[k + lane] > lower;
        if (any)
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

#include "core/spectrum/weighted_max.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/state/simd.h"

namespace zeva {

namespace {

// The largest magnitude of bins first..last, NaNs left out (minus infinity when there is none).
ZEVA_WIDE_CLONES float TopMagnitude(const float* mod, std::int64_t first, std::int64_t last) {
    float top[16];
    for (float& t : top) t = -std::numeric_limits<float>::infinity();
    std::int64_t k = first;
    for (; k + 16 <= last + 1; k += 16)
        for (int lane = 0; lane < 16; ++lane)
            top[lane] = mod[k + lane] > top[lane] ? mod[k + lane] : top[lane];
    for (; k <= last; ++k) top[0] = mod[k] > top[0] ? mod[k] : top[0];
    float best = top[0];
    for (float t : top) best = t > best ? t : best;
    return best;
}

// Whether any of the 16 bins from k has sb mod[k] above the bound.
ZEVA_WIDE_CLONES bool AnyAbove(const float* mod, std::int64_t k, double sb, double bound) {
    bool any = false;
    for (int lane = 0; lane < 16; ++lane) any |= sb * mod[k + lane] > bound;
    return any;
}

// The same maximum for the bins first..last, one span of bins at a time, taking the square root only
// where it can matter. Within a span from a to b the weight sqrt(k) lies between sqrt(a) and sqrt(b),
// and rounding keeps that order: the span's largest magnitude `top` gives a weighted value of at
// least L = sqrt(a) top, and a bin reaches above L only if sqrt(b) mod[k] does. The others are
// passed over, in blocks of 16.
double MaxWeightedRun(const float* mod, std::int64_t first, std::int64_t last) {
    constexpr std::int64_t kSpan = 2048;
    double best = -1;
    for (std::int64_t a = first; a <= last; a += kSpan) {
        const std::int64_t b = std::min(last, a + kSpan - 1);
        const float top = TopMagnitude(mod, a, b);
        double span;
        if (a < 1 || !(top > 0) || std::isinf(top)) {
            span = MaxWeightedPlain(mod, a, b, 1);
        } else {
            const double lower = std::sqrt(static_cast<double>(a)) * top,
                         sb = std::sqrt(static_cast<double>(b));
            span = lower;  // reached by the bin of the largest magnitude, or passed by a bin below
            std::int64_t k = a;
            for (; k + 16 <= b + 1; k += 16) {
                if (!AnyAbove(mod, k, sb, lower)) continue;
                for (std::int64_t i = k; i < k + 16; ++i) {
                    const double p = std::sqrt(static_cast<double>(i)) * mod[i];
                    if (p > span) span = p;
                }
            }
            for (; k <= b; ++k) {
                const double p = std::sqrt(static_cast<double>(k)) * mod[k];
                if (p > span) span = p;
            }
        }
        if (span > best) best = span;
    }
    return best;
}

}  // namespace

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

double MaxWeighted(const float* mod, std::int64_t first, std::int64_t last, std::int64_t step) {
    constexpr std::int64_t kShort = 64;
    if (step != 1 || last - first < kShort) return MaxWeightedPlain(mod, first, last, step);
    return MaxWeightedRun(mod, first, last);
}

}  // namespace zeva

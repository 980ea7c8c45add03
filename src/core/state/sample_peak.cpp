/*
 * Scans the samples once for the lowest and highest values; both start at zero, so an empty run
 * gives 0.
 */
#include "core/state/sample_peak.h"

#include <algorithm>

#include "core/state/simd.h"

namespace zeva {

ZEVA_AVX2_CLONES std::int64_t MaxMagnitude(const std::int32_t* x, std::size_t n) {
    std::int32_t lo = 0, hi = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    return std::max<std::int64_t>(-std::int64_t{lo}, hi);
}

}  // namespace zeva

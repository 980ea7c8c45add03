#pragma once
// The largest magnitude of a run of samples, as the loader and the measures look for the peak.

#include <cstddef>
#include <cstdint>

namespace zeva {

// Formed in 64 bits, so that -2^31 never overflows.
std::int64_t MaxMagnitude(const std::int32_t* x, std::size_t n);

}  // namespace zeva

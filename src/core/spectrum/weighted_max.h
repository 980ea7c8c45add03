#pragma once
// The tallest line of a run of spectral bins: the largest pink-weighted magnitude sqrt(k) mod[k].

#include <cstdint>

namespace zeva {

// The largest sqrt(k) mod[k] of the bins first, first + step, ... <= last (-1 when there is none); a
// NaN never wins. The maximum does not depend on the order the bins are taken in.
double MaxWeighted(const float* mod, std::int64_t first, std::int64_t last, std::int64_t step);
// The same, every bin in turn: the reference MaxWeighted is held to.
double MaxWeightedPlain(const float* mod, std::int64_t first, std::int64_t last, std::int64_t step);

}  // namespace zeva

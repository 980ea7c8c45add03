/*
 * Converts ratios to decibels from natural logs scaled by kInvLn10, each with its own floor.
 */
#include "core/stats/decibel.h"

#include <cmath>

#include "core/state/analysis_state.h"

namespace zeva {

double dB10(double x) {
    return x > 0 ? 10 * kInvLn10 * std::log(x) : -999999;
}
double dB20(double x) {
    return x > 0 ? 20 * kInvLn10 * std::log(x) : -1000;
}

}  // namespace zeva

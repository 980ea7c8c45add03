/*
 * Converts to decibels as 10 or 20 times the base-10 logarithm; non-positive input returns a fixed
 * floor.
 */
#include "stats/decibel.h"

#include <cmath>

namespace zeva {

namespace {
const double kInvLn10 = 1 / std::log(10.0);
}

double dB10(double x) { return x > 0 ? 10 * kInvLn10 * std::log(x) : -999999; }
double dB20(double x) { return x > 0 ? 20 * kInvLn10 * std::log(x) : -1000; }

}  // namespace zeva

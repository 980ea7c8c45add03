#pragma once
// Decibels of power and amplitude ratios, with fixed floors for ratios that are not positive.

namespace zeva {

// 10 log10(x) for x > 0, else -999999.
double dB10(double x);
// 20 log10(x) for x > 0, else -1000.
double dB20(double x);

}  // namespace zeva

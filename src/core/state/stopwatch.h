#pragma once
// The durations the window shows (loading, statistics, the stages of the spectrum) come from a
// monotonic clock, so a run across midnight never shows a negative time.

#include <chrono>

namespace zeva {

class Stopwatch {
  public:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

}  // namespace zeva

// The report and the labels format many numbers per track.
#include <benchmark/benchmark.h>

#include "core/state/number_format.h"

namespace {

void BM_FormatGrouped(benchmark::State& state) {
    // v grows on every iteration so that each call formats a different number.
    double v = 10584000.5;
    for (auto _ : state) {
        // A value over ten million with this pattern needs three separators, using the Italian
        // locale's grouping.
        benchmark::DoNotOptimize(zeva::FormatNumber(v, "###,###,###,###,##0", zeva::kItalian));
        v += 1;
    }
}
BENCHMARK(BM_FormatGrouped);

void BM_FormatDecimals(benchmark::State& state) {
    double v = 0.70710678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zeva::FormatNumber(v, "#0.00", zeva::kEnglish));
        v += 0.001;
    }
}
BENCHMARK(BM_FormatDecimals);

}  // namespace

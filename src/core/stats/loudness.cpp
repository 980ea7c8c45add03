#include "core/stats/loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/state/analysis_state.h"

namespace zeva {

namespace {

// The K-weighting at a given rate: a high shelf (+4 dB above about 1.7 kHz, the head's effect)
// then a high pass (the RLB curve), each a biquad made by the bilinear transform of the analog
// prototype that reproduces the 48 kHz coefficients of BS.1770.
struct KWeighting {
    double b0, b1, b2, a1, a2;  // the shelf
    double c1, c2;              // the high pass (numerator 1, -2, 1)
    explicit KWeighting(double rate) {
        const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(std::numbers::pi * f0 / rate);
        const double vh = std::pow(10.0, gain / 20), vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1 + k / q + k * k;
        b0 = (vh + vb * k / q + k * k) / a0;
        b1 = 2 * (k * k - vh) / a0;
        b2 = (vh - vb * k / q + k * k) / a0;
        a1 = 2 * (k * k - 1) / a0;
        a2 = (1 - k / q + k * k) / a0;
        const double fh = 38.13547087602444, qh = 0.5003270373238773;
        const double kh = std::tan(std::numbers::pi * fh / rate);
        const double ah = 1 + kh / qh + kh * kh;
        c1 = 2 * (kh * kh - 1) / ah;
        c2 = (1 - kh / qh + kh * kh) / ah;
    }
};

struct Memory {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;  // the two biquads' state (transposed direct form II)
};

// Filters samples [from, from + n) of C channels and adds each channel's squares into `sums`. The
// channels go through the same loop, so that one's filter runs while the other's waits.
template <unsigned C>
void Filter(const KWeighting& k, Memory* memory, const std::int32_t* const* x, std::size_t from,
            std::size_t n, double scale, double* sums) {
    double s1[C], s2[C], t1[C], t2[C], acc[C];
    for (unsigned c = 0; c < C; ++c) {
        s1[c] = memory[c].s1;
        s2[c] = memory[c].s2;
        t1[c] = memory[c].t1;
        t2[c] = memory[c].t2;
        acc[c] = 0;
    }
    for (std::size_t i = from; i < from + n; ++i)
        for (unsigned c = 0; c < C; ++c) {
            const double v = static_cast<double>(x[c][i]) * scale;
            const double y = k.b0 * v + s1[c];
            s1[c] = k.b1 * v - k.a1 * y + s2[c];
            s2[c] = k.b2 * v - k.a2 * y;
            const double z = y + t1[c];
            t1[c] = t2[c] - 2 * y - k.c1 * z;
            t2[c] = y - k.c2 * z;
            acc[c] += z * z;
        }
    // A state that has decayed towards nothing is nothing: no subnormal numbers in the next stretch.
    auto flush = [](double v) { return std::abs(v) < 1e-200 ? 0.0 : v; };
    for (unsigned c = 0; c < C; ++c) {
        memory[c] = {flush(s1[c]), flush(s2[c]), flush(t1[c]), flush(t2[c])};
        sums[c] += acc[c];
    }
}

// The mean square of -70 LUFS, under which a block does not count.
const double kAbsoluteGate = std::pow(10.0, (-70 + 0.691) / 10);

double Loudness(double meanSquare) {
    return 10 * std::log10(meanSquare) - 0.691;
}

}  // namespace

LoudnessBlocks MeasureLoudnessBlocks(const std::int32_t* const* channels, unsigned count, std::size_t n,
                                     double fullScale, std::int32_t rate) {
    LoudnessBlocks b;
    const auto r = static_cast<std::int64_t>(EffectiveRate(rate));
    const auto step = static_cast<std::size_t>((r + 5) / 10);  // 100 ms, rounded
    if (count == 0 || step == 0 || fullScale <= 0) return b;
    count = std::min(count, 2u);
    const KWeighting k(static_cast<double>(r));
    Memory memory[2];
    // The squares of each whole 100 ms stretch, the channels summed; a last partial stretch makes no
    // block.
    std::vector<double> stretch;
    stretch.reserve(n / step);
    for (std::size_t from = 0; from + step <= n; from += step) {
        double sums[2] = {0, 0};
        if (count == 2)
            Filter<2>(k, memory, channels, from, step, 1 / fullScale, sums);
        else
            Filter<1>(k, memory, channels, from, step, 1 / fullScale, sums);
        stretch.push_back(sums[0] + sums[1]);
    }
    // A 400 ms block ends at every stretch from the fourth; a 3-second block at the thirtieth and
    // every tenth after it.
    double window = 0;
    for (std::size_t i = 0; i < stretch.size(); ++i) {
        if (i >= 3) {
            const double e = (stretch[i - 3] + stretch[i - 2] + stretch[i - 1] + stretch[i]) /
                             (4 * static_cast<double>(step));
            if (e >= kAbsoluteGate) b.momentary.push_back(e);
        }
        if (i >= 29 && (i - 29) % 10 == 0) {
            window = 0;
            for (std::size_t j = i - 29; j <= i; ++j) window += stretch[j];
            const double e = window / (30 * static_cast<double>(step));
            if (e >= kAbsoluteGate) b.shortTerm.push_back(e);
        }
    }
    return b;
}

double IntegratedLoudness(const std::vector<const LoudnessBlocks*>& tracks) {
    double sum = 0;
    std::size_t blocks = 0;
    for (const LoudnessBlocks* t : tracks)
        for (double e : t->momentary) {
            sum += e;
            ++blocks;
        }
    if (blocks == 0) return -std::numeric_limits<double>::infinity();
    // The relative gate: 10 LU under the loudness of the blocks above the absolute one.
    const double gate = sum / static_cast<double>(blocks) * 0.1;
    sum = 0;
    blocks = 0;
    for (const LoudnessBlocks* t : tracks)
        for (double e : t->momentary)
            if (e >= gate) {
                sum += e;
                ++blocks;
            }
    if (blocks == 0) return -std::numeric_limits<double>::infinity();
    return Loudness(sum / static_cast<double>(blocks));
}

double LoudnessRange(const LoudnessBlocks& blocks) {
    std::vector<double> e = blocks.shortTerm;
    if (e.empty()) return 0;
    std::sort(e.begin(), e.end());
    double sum = 0;
    for (double v : e) sum += v;
    // The relative gate, 20 LU under their mean; then from the 10th to the 95th percentile.
    const double gate = sum / static_cast<double>(e.size()) * 0.01;
    const auto first = std::lower_bound(e.begin(), e.end(), gate);
    const auto kept = static_cast<std::size_t>(e.end() - first);
    if (kept == 0) return 0;
    const double low = first[static_cast<std::ptrdiff_t>(static_cast<double>(kept - 1) * 0.1 + 0.5)];
    const double high = first[static_cast<std::ptrdiff_t>(static_cast<double>(kept - 1) * 0.95 + 0.5)];
    return Loudness(high) - Loudness(low);
}

}  // namespace zeva

#include "core/stats/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/state/simd.h"
#include "core/stats/distribution_chart.h"
#include "core/stats/full_scale_count.h"

namespace zeva {

namespace {

constexpr std::int32_t kProgressSamples = 441000;
// The frames of a track whose channels are not kept read at a time: a block that stays in the cache.
constexpr std::int32_t kStreamedBlock = 16384;

// What one pass gathers from one channel.
struct ChannelSums {
    std::int64_t sum = 0, sumSquares = 0;  // exact, for 16-bit samples
    double sumD = 0, sumSquaresD = 0;      // the samples over full scale, for wider ones
    std::array<std::int64_t, 8> above{};   // samples above each limit (ascending limits)
    std::array<std::int32_t, 8> counts{};  // band counts (limits in any order)
    std::int64_t maxStep = 0;
};

// For a whole-number magnitude m, "m > limit" is "m > floor(limit)".
std::array<std::int64_t, 8> IntegerThresholds(const std::array<double, 8>& limits) {
    std::array<std::int64_t, 8> t{};
    for (std::size_t k = 0; k < 8; ++k) {
        const double l = limits[k];
        if (std::isnan(l) || l >= 4294967296.0) {
            t[k] = std::numeric_limits<std::int64_t>::max();
        } else {
            t[k] = l < 0 ? -1 : static_cast<std::int64_t>(std::floor(l));
        }
    }
    return t;
}

bool Ascending(const std::array<std::int64_t, 8>& t) {
    return std::is_sorted(t.begin(), t.end());
}

// 16-bit samples: exact integer sums, and the band counts as how many limits lie below each
// magnitude. Each quantity has a loop of its own over a block small enough for the first-level
// cache and for 32-bit partial sums (every sample is at most 2^15 in magnitude), so that every
// loop vectorises.
constexpr std::int32_t kBlock = 4096;

ZEVA_AVX2_CLONES void Block16(const std::int32_t* x, std::int32_t n, const std::int32_t* t,
                              ChannelSums& out) {
    const std::int32_t t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
    std::int32_t sum = 0, a0 = 0, a1 = 0, a2 = 0, a3 = 0, a4 = 0, a5 = 0, a6 = 0, a7 = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t v = x[i];
        const std::int32_t m = v < 0 ? -v : v;
        sum += v;
        a0 += m > t0;
        a1 += m > t1;
        a2 += m > t2;
        a3 += m > t3;
        a4 += m > t4;
        a5 += m > t5;
        a6 += m > t6;
        a7 += m > t7;
    }
    std::int64_t squares = 0;
    for (std::int32_t i = 0; i < n; ++i) squares += static_cast<std::int64_t>(x[i]) * x[i];
    std::int32_t step = 0;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::int32_t d = x[i] - x[i - 1];
        step = std::max(step, d < 0 ? -d : d);
    }
    const std::int32_t above[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    for (std::size_t k = 0; k < 8; ++k) out.above[k] += above[k];
    out.sum += sum;
    out.sumSquares += squares;
    out.maxStep = std::max<std::int64_t>(out.maxStep, step);
}

void Pass16(const std::int32_t* x, std::int32_t n, std::int32_t prev, const std::int32_t* t,
            ChannelSums& out) {
    if (n > 0) out.maxStep = std::max<std::int64_t>(out.maxStep, std::abs(x[0] - prev));
    for (std::int32_t first = 0; first < n; first += kBlock) {
        // Blocks overlap by one sample so that every step between neighbours is seen.
        const std::int32_t count = std::min(kBlock, n - first);
        Block16(x + first, count, t, out);
        if (first > 0) out.maxStep = std::max<std::int64_t>(out.maxStep, std::abs(x[first] - x[first - 1]));
    }
}

// Wider samples: the sums in double, as the samples over full scale.
void PassWide(const std::int32_t* x, std::int32_t n, std::int32_t prev, const std::int64_t* t,
              double fullScale, ChannelSums& out) {
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int64_t v = x[i];
        const std::int64_t m = v < 0 ? -v : v;
        const double d = static_cast<double>(v) / fullScale;
        out.sumD += d;
        out.sumSquaresD += d * d;
        for (std::size_t k = 0; k < 8; ++k) out.above[k] += m > t[k] ? 1 : 0;
        const std::int64_t step = std::llabs(v - (i > 0 ? x[i - 1] : prev));
        out.maxStep = std::max(out.maxStep, step);
    }
}

// Limits not in ascending order: the first limit that holds decides, sample by sample.
void FirstMatchCounts(const std::int32_t* x, std::int32_t n, const std::array<double, 8>& limits,
                      std::array<std::int32_t, 8>& counts) {
    for (std::int32_t i = 0; i < n; ++i) ContaFascia(x[i], limits, counts);
}

class ChannelPass {
  public:
    ChannelPass(const AnalysisState& s, const std::array<double, 8>& limits, bool countBands)
        : limits_(limits),
          thresholds_(IntegerThresholds(limits)),
          ascending_(Ascending(thresholds_)),
          countBands_(countBands),
          sixteen_(s.BitsPerSample <= 16),
          fullScale_(s.FullScale) {
        for (std::size_t k = 0; k < 8; ++k)
            t32_[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(thresholds_[k], -1, 1 << 20));
    }

    // A block of n samples; prev is the sample before it (0 before the first).
    void Run(const std::int32_t* x, std::int32_t n, std::int32_t prev) {
        if (sixteen_) {
            Pass16(x, n, prev, t32_, sums_);
        } else {
            PassWide(x, n, prev, thresholds_.data(), fullScale_, sums_);
        }
        if (countBands_ && !ascending_) FirstMatchCounts(x, n, limits_, sums_.counts);
    }

    // The band counts, the mean, the RMS (over full scale) and the largest step of the channel.
    void Finish(std::int32_t n, std::array<std::int32_t, 8>& counts, double& mean, double& rms,
                double& maxStep) const {
        counts.fill(0);
        if (countBands_ && ascending_) {
            counts[0] = static_cast<std::int32_t>(n - sums_.above[0]);
            for (std::size_t k = 1; k < 8; ++k)
                counts[k] = static_cast<std::int32_t>(sums_.above[k - 1] - sums_.above[k]);
        } else if (countBands_) {
            counts = sums_.counts;
        }
        const double fs = fullScale_;
        const double sum = sixteen_ ? static_cast<double>(sums_.sum) / fs : sums_.sumD;
        const double squares =
            sixteen_ ? static_cast<double>(sums_.sumSquares) / (fs * fs) : sums_.sumSquaresD;
        mean = n > 0 ? sum * fs / n : 0;
        rms = n > 0 ? std::sqrt(squares / n) : 0;
        maxStep = std::max(maxStep, static_cast<double>(sums_.maxStep));
    }

  private:
    std::array<double, 8> limits_;
    std::array<std::int64_t, 8> thresholds_;
    std::int32_t t32_[8] = {};
    bool ascending_, countBands_, sixteen_;
    double fullScale_;
    ChannelSums sums_;
};

std::string Plain(double v, const Separators& seps) {
    return PlainNumber(v, seps);
}

}  // namespace

std::array<double, 8> ThresholdLimits(const Settings& o, double peakMax) {
    return {peakMax / o.Lrange0, peakMax / o.Lrange1, peakMax / o.Lrange2, peakMax / o.Lrange3,
            peakMax / o.Lrange4, o.Lrange5 * peakMax, o.Lrange6 * peakMax, peakMax};
}

void ContaFascia(std::int32_t sample, const std::array<double, 8>& limits,
                 std::array<std::int32_t, 8>& counts) {
    const double m = std::fabs(static_cast<double>(sample));
    for (std::size_t k = 0; k < 8; ++k) {
        if (m <= limits[k]) {
            ++counts[k];
            return;
        }
    }
}

StatTexts a_CalcolaStat(AnalysisState& s, const Settings& o, const Progress& progress, Surface* chart,
                        const Separators& seps, const FrameReader& reread) {
    const bool limitsValid = StatisticsPass(s, o, progress, seps, reread);
    return StatisticsChartAndTexts(s, o, progress, chart, seps, limitsValid);
}

bool StatisticsPass(AnalysisState& s, const Settings& o, const Progress& progress, const Separators& seps,
                    const FrameReader& reread) {
    s.PrevSX = s.PrevDX = s.MaxStep = 0;
    s.CountSX.fill(0);
    s.CountDX.fill(0);
    const double limit = std::ldexp(1.0, s.BitsPerSample - 1) - 1;
    s.PeakDX = std::min(s.PeakDX, limit);
    s.PeakSX = std::min(s.PeakSX, limit);
    s.PeakMax = s.PeakSX < s.PeakDX ? s.PeakDX : s.PeakSX;
    const std::array<double, 8> limits = ThresholdLimits(o, s.PeakMax);
    s.ThresholdAmplitudes = limits;
    // A limit that cannot be computed (a divisor of 0) leaves the distribution uncounted.
    const bool limitsValid =
        std::all_of(limits.begin(), limits.end(), [](double l) { return std::isfinite(l); });

    const bool stereo = s.Channels == 2;
    const bool streamed = s.ChannelsStreamed;
    std::int32_t n = streamed && !reread ? 0 : std::max(0, s.SampleCount);
    if (!streamed) {
        n = std::min<std::int32_t>(n, static_cast<std::int32_t>(s.ChannelSX.size()));
        if (stereo) n = std::min<std::int32_t>(n, static_cast<std::int32_t>(s.ChannelDX.size()));
    }
    // A track whose channels were not kept is read again a block at a time; its samples at the peak
    // are counted on the way.
    std::vector<std::int32_t> blockL, blockR;
    if (streamed) {
        blockL.resize(static_cast<std::size_t>(std::min(n, kStreamedBlock)));
        blockR.resize(blockL.size());
        s.FullScaleCountSX = s.FullScaleCountDX = 0;
    }
    ChannelPass left(s, limits, limitsValid), right(s, limits, limitsValid);
    std::int32_t prevL = 0, prevR = 0;
    // The samples of [first, first + count) through the passes (any split of a channel into runs
    // gives the same sums, each run told the sample before it).
    auto run = [&](std::int32_t first, std::int32_t count) {
        const std::int32_t* l = s.ChannelSX.data() + first;
        const std::int32_t* r = s.ChannelDX.data() + first;
        if (streamed) {
            if (!reread(first, count, blockL.data(), blockR.data())) {
                std::fill_n(blockL.data(), count, 0);  // the frames not read (a file cut since) are zeros
                std::fill_n(blockR.data(), count, 0);
            }
            l = blockL.data();
            r = blockR.data();
            s.FullScaleCountSX += CountAtPeak(l, static_cast<std::size_t>(count), s.PeakSX);
            if (stereo) s.FullScaleCountDX += CountAtPeak(r, static_cast<std::size_t>(count), s.PeakDX);
        }
        if (stereo) right.Run(r, count, prevR);
        left.Run(l, count, prevL);
        prevL = l[count - 1];
        if (stereo) prevR = r[count - 1];
    };
    for (std::int32_t first = 0; first < n; first += kProgressSamples) {
        progress.Show("Statistica: Attendere.." +
                      FormatNumber(static_cast<double>(first) / n * 100, "#0.00", seps) + "%");
        const std::int32_t end = first + std::min(kProgressSamples, n - first);
        const std::int32_t step = streamed ? kStreamedBlock : kProgressSamples;
        for (std::int32_t at = first; at < end; at += step) run(at, std::min(step, end - at));
        progress.Yield();
    }
    left.Finish(n, s.CountSX, s.MeanSX, s.RmsSX, s.MaxStep);
    if (stereo) {
        right.Finish(n, s.CountDX, s.MeanDX, s.RmsDX, s.MaxStep);
    } else {
        s.MeanDX = s.RmsDX = 0;
    }
    if (n > 0) {
        s.PrevSX = prevL;
        if (stereo) s.PrevDX = prevR;
    }
    s.CrestSX = s.RmsSX > 0 ? s.PeakSX / s.RmsSX : 0;
    s.CrestDX = s.RmsDX > 0 ? s.PeakDX / s.RmsDX : 0;
    s.CrestMax = std::max(s.CrestSX, s.CrestDX);
    const double rate = EffectiveRate(s.SampleRate);
    s.SlewRate = kAmplifierPeakVolts * s.MaxStep * rate / 1000000;
    return limitsValid;
}

StatTexts StatisticsChartAndTexts(AnalysisState& s, const Settings& o, const Progress& progress,
                                  Surface* chart, const Separators& seps, bool limitsValid) {
    StatTexts texts;
    if (chart) texts.chartHeight = DisegnaDistribuzione(*chart, s, o, progress, seps);
    const StatTexts result = ResultTexts(s, progress, seps);
    texts.label4 = result.label4;
    texts.label2 = result.label2;
    if (!limitsValid)
        texts.label4 += "ATTENZIONE: limiti di ampiezza non validi, distribuzione non calcolata" + s.CrLf;
    return texts;
}

StatTexts ResultTexts(AnalysisState& s, const Progress& progress, const Separators& seps) {
    const double fs = s.FullScale;
    const std::string& crlf = s.CrLf;
    const double rate = EffectiveRate(s.SampleRate);
    StatTexts t;
    std::string line1 = "MediaSX=" + FormatNumber(s.MeanSX, "#0.00", seps);
    if (s.Channels == 2) line1 += "  MediaDX=" + FormatNumber(s.MeanDX, "#0.00", seps);
    progress.Show(line1 + crlf);
    s.MeanSX = s.MeanDX = 0;

    std::string line2;
    if (s.PeakSX != 0)
        line2 += "pk__left=" + FormatNumber(100 * s.PeakSX / fs, "#0.00", seps) + "% (" +
                 Plain(s.PeakSX, seps) + ")  ";
    if (s.PeakDX != 0)
        line2 += "pk_right=" + FormatNumber(100 * s.PeakDX / fs, "#0.00", seps) + "% (" +
                 Plain(s.PeakDX, seps) + ")";
    t.label2 = "CF__Left=" + FormatNumber(s.CrestSX / fs, "#0.00", seps) + crlf +
               "CF_Right=" + FormatNumber(s.CrestDX / fs, "#0.00", seps);

    auto above = [&](const char* side, const std::array<std::int32_t, 8>& counts) {
        const double over = static_cast<double>(counts[6]) + counts[7];
        return std::string(side) + " Supera il 70% per " + Plain(over, seps) + " volte: pari a " +
               FormatNumber(over / rate * 1000, "#0.0", seps) + " milli sec" + crlf;
    };
    // A silent channel has no crest factor; its RMS voltage is then truly 0.
    auto rmsVolts = [&](double crest) { return crest > 0 ? kAmplifierPeakVolts / (crest / fs) : 0.0; };

    t.label4 = line1 + crlf + line2 + crlf + above("SX", s.CountSX);
    if (s.PeakDX != 0) t.label4 += above("DX", s.CountDX);
    t.label4 +=
        "Slew_Rate minimo per ampli da 100 Watt/8ohm = " + FormatNumber(s.SlewRate / fs, "#0.0", seps) +
        " V/us" + crlf;
    t.label4 += "RMS sx = " + FormatNumber(rmsVolts(s.CrestSX), "#0.00", seps) + " Vrms (100 Watt)" + crlf;
    t.label4 += "RMS dx = " + FormatNumber(rmsVolts(s.CrestDX), "#0.00", seps) + " Vrms (100 Watt)" + crlf;
    return t;
}

}  // namespace zeva

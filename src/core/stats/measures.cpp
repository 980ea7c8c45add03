#include "core/stats/measures.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <future>
#include <initializer_list>
#include <limits>
#include <new>
#include <numbers>
#include <string_view>
#include <system_error>

#include "core/state/sample_peak.h"
#include "core/state/simd.h"
#include "core/stats/loudness.h"

namespace zeva {

namespace {

double Db(double v) {
    return v > 0 ? 20 * std::log10(v) : -std::numeric_limits<double>::infinity();
}

// The interpolation filter: a Hann-windowed sinc of 49 taps, split into the phases of a 4x (or 2x)
// oversampling, as the reference implementation builds it.
struct Interpolator {
    int factor = 4;
    std::vector<std::vector<double>> phase;  // phase[p][k] multiplies x[n - k]
    double gain = 0;                         // the largest sum of tap magnitudes of a phase
    std::size_t length = 0;                  // samples of history a value needs
    explicit Interpolator(int f) : factor(f), phase(static_cast<std::size_t>(f)) {
        constexpr int taps = 49;
        for (int j = 0; j < taps; ++j) {
            const double m = j - (taps - 1) / 2.0;
            double c = 1.0;
            if (std::abs(m) > 1e-9) c = std::sin(m * std::numbers::pi / f) / (m * std::numbers::pi / f);
            c *= 0.5 * (1 - std::cos(2 * std::numbers::pi * j / (taps - 1)));
            phase[static_cast<std::size_t>(j % f)].push_back(c);
        }
        for (const auto& p : phase) {
            double g = 0;
            for (double c : p) g += std::abs(c);
            gain = std::max(gain, g);
            length = std::max(length, p.size());
        }
    }
};

}  // namespace

namespace {

constexpr std::size_t kPeakBlock = 256;

// The largest magnitude of the interpolated values of samples [0, count) of `x` (which holds
// `history` samples before them), every phase: a convolution the compiler vectorises over i.
ZEVA_WIDE_CLONES double InterpolatedPeak(const float* x, std::size_t count, const float* taps,
                                         std::size_t phases, std::size_t length) {
    float acc[kPeakBlock];
    // The magnitudes compared as integers (a float without its sign orders as its bits do), which
    // vectorises where a float maximum would not.
    std::uint32_t peak = 0;
    for (std::size_t p = 0; p < phases; ++p) {
        const float* h = taps + p * length;
        for (std::size_t i = 0; i < count; ++i) acc[i] = 0;
        for (std::size_t k = 0; k < length; ++k) {
            const float c = h[k];
            const float* xs = x - k;
            for (std::size_t i = 0; i < count; ++i) acc[i] += c * xs[i];
        }
        for (std::size_t i = 0; i < count; ++i)
            peak = std::max(peak, std::bit_cast<std::uint32_t>(acc[i]) & 0x7FFFFFFFu);
    }
    return std::bit_cast<float>(peak);
}

}  // namespace

double TruePeak(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate) {
    double peak = static_cast<double>(MaxMagnitude(x, n));
    if (rate >= 192000 || n == 0) return peak / fullScale;
    static const Interpolator four(4), two(2);
    const Interpolator& f = rate < 96000 ? four : two;
    // The phases' taps as floats, each padded with zeros to the same length.
    const std::size_t phases = f.phase.size(), length = f.length;
    std::vector<float> taps(phases * length, 0.0f);
    for (std::size_t p = 0; p < phases; ++p)
        for (std::size_t k = 0; k < f.phase[p].size(); ++k)
            taps[p * length + k] = static_cast<float>(f.phase[p][k]);
    // The track lies between silences: the values of the first and last samples' neighbourhoods are
    // interpolated from zeros on the far side, so the outputs run `length - 1` past the last sample.
    // An interpolated value is at most the filter's gain times the largest sample it reads: blocks
    // whose bound stays at or below the peak found so far need no oversampling.
    const std::size_t outputs = n + length - 1;
    std::vector<float> buffer(length + kPeakBlock);
    for (std::size_t b = 0; b < outputs; b += kPeakBlock) {
        const std::size_t end = std::min(outputs, b + kPeakBlock);
        const std::size_t from = b >= length ? b - length : 0, to = std::min(n, end);
        if (from >= to || static_cast<double>(MaxMagnitude(x + from, to - from)) * f.gain <= peak) continue;
        // The block and the samples before it, zeros outside the track.
        for (std::size_t j = 0; j < length + end - b; ++j) {
            const std::size_t i = b + j;  // the sample at i - length
            buffer[j] = i >= length && i - length < n ? static_cast<float>(x[i - length]) : 0.0f;
        }
        peak = std::max(peak, InterpolatedPeak(buffer.data() + length, end - b, taps.data(), phases, length));
    }
    return peak / fullScale;
}

namespace {

// The ideal reconstruction is the band-limited waveform through the samples: a sum of sincs. It is
// computed in two steps. The values halfway between samples come from a long Kaiser-windowed sinc
// (80 taps): that step alone has to tell the content just below half the rate from its mirror
// image. The result, twice as dense, leaves an empty band above the music, so the other sixteenths of
// a sample follow from it with a short windowed sinc (12 taps) whose transition falls into that gap.
constexpr int kHalfTaps = 40;  // samples each side of a half-sample value
constexpr int kFineTaps = 6;   // half-sample points each side of a finer value
constexpr int kPhases = 8;     // values per half sample: 16 points per sample
constexpr double kHalfBeta = 4.5, kFineBeta = 8.0;
// A waveform band-limited to half the rate, at its largest value S, stays above S (1 - pi^2 / 128)
// within an eighth of a sample (its curvature is at most (pi fs)^2 S): the quarter-sample point
// nearest the peak reads at least S / 1.0835. With a margin for the filters:
constexpr double kQuarterBound = 1.1;
constexpr std::size_t kReconBlock = 512;  // samples reconstructed together

double Kaiser(double t, double half, double beta) {
    const double r = t / half;
    if (std::abs(r) >= 1) return 0;
    return std::cyl_bessel_i(0.0, beta * std::sqrt(1 - r * r)) / std::cyl_bessel_i(0.0, beta);
}

double Sinc(double t) {
    return std::abs(t) < 1e-12 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
}

struct ReconstructionFilters {
    // half[k] multiplies sample s - kHalfTaps + 1 + k for the value at s + 1/2.
    std::array<float, 2 * kHalfTaps> half{};
    // fine[p][k] multiplies half-sample point m - kFineTaps + 1 + k for the value at m + p/8.
    std::array<std::array<float, 2 * kFineTaps>, kPhases> fine{};
    double gain = 0;  // the largest value a unit input can reach through both steps
    ReconstructionFilters() {
        double g1 = 0;
        for (int k = 0; k < 2 * kHalfTaps; ++k) {
            const double t = 0.5 - (k - kHalfTaps + 1);  // from the sample to the point
            const double c = Sinc(t) * Kaiser(t, kHalfTaps, kHalfBeta);
            half[static_cast<std::size_t>(k)] = static_cast<float>(c);
            g1 += std::abs(c);
        }
        double g2 = 1;
        for (int p = 1; p < kPhases; ++p) {
            double g = 0;
            for (int k = 0; k < 2 * kFineTaps; ++k) {
                const double t = p / static_cast<double>(kPhases) - (k - kFineTaps + 1);
                const double c = Sinc(t) * Kaiser(t, kFineTaps, kFineBeta);
                fine[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)] = static_cast<float>(c);
                g += std::abs(c);
            }
            g2 = std::max(g2, g);
        }
        gain = std::max(1.0, g1) * g2;
    }
};

// out[i] = the sum over k < taps of h[k] x[i + k], for i < count: 32 outputs at a time stay in
// registers while the taps go by.
ZEVA_WIDE_CLONES void Correlate(const float* x, std::size_t count, const float* h, std::size_t taps,
                                float* out) {
    constexpr std::size_t kLanes = 32;
    std::size_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        float acc[kLanes] = {};
        for (std::size_t k = 0; k < taps; ++k) {
            const float c = h[k];
            const float* xs = x + i + k;
            for (std::size_t l = 0; l < kLanes; ++l) acc[l] += c * xs[l];
        }
        for (std::size_t l = 0; l < kLanes; ++l) out[i + l] = acc[l];
    }
    for (; i < count; ++i) {
        float a = 0;
        for (std::size_t k = 0; k < taps; ++k) a += h[k] * x[i + k];
        out[i] = a;
    }
}

// The largest magnitude of n values (compared as integers, which vectorises).
ZEVA_WIDE_CLONES float MaxAbs(const float* v, std::size_t n) {
    std::uint32_t m = 0;
    for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::bit_cast<std::uint32_t>(v[i]) & 0x7FFFFFFFu);
    return std::bit_cast<float>(m);
}

// flags[j] = 1 where one of e[j], o[j], e[j + 1] exceeds the threshold in magnitude.
ZEVA_WIDE_CLONES void PairFlags(const float* e, const float* o, std::size_t pairs, float threshold,
                                std::uint8_t* flags) {
    for (std::size_t j = 0; j < pairs; ++j)
        flags[j] = static_cast<std::uint8_t>((std::abs(e[j]) > threshold) | (std::abs(o[j]) > threshold) |
                                             (std::abs(e[j + 1]) > threshold));
}

// Follows the points of the reconstruction in order and counts the runs above full scale.
class OverCounter {
  public:
    OverCounter(double fullScale, OverRuns& o) : full_(fullScale), o_(o) {}
    // The point at `position` (in sixteenths of a sample from the first sample) reads `v`.
    void Point(std::int64_t position, double v) {
        if (std::abs(v) > full_) {
            if (run_ == 0) start_ = position;
            ++run_;
        } else {
            Close();
        }
    }
    void Close() {
        if (run_ > 0) {
            ++o_.runs;
            o_.longest = std::max(o_.longest, static_cast<double>(run_) / (2 * kPhases));
            if (o_.firstAt.size() < 5) o_.firstAt.push_back(static_cast<double>(start_) / (2 * kPhases));
        }
        run_ = 0;
    }

  private:
    double full_;
    OverRuns& o_;
    std::int64_t run_ = 0, start_ = 0;
};

}  // namespace

Reconstruction ReconstructChannel(const std::int32_t* x, std::size_t n, double fullScale) {
    Reconstruction r;
    if (n == 0) return r;
    static const ReconstructionFilters f;
    const auto sn = static_cast<std::int64_t>(n);
    double peak = static_cast<double>(MaxMagnitude(x, n));  // the waveform passes through the samples
    OverCounter overs(fullScale, r.overs);
    // Half-sample points each side of a block that its finer values read, and samples each side of
    // those that the half-sample values read.
    constexpr std::int64_t kMargin = kFineTaps / 2 + 1, kReach = kMargin + kHalfTaps;
    constexpr auto B = static_cast<std::int64_t>(kReconBlock);
    constexpr std::size_t nh = kReconBlock + 2 * kMargin;  // half-sample values per block
    // xs: samples [b - kReach, b + B + kReach); z: the half-sample grid from b - kMargin, samples at
    // even and half-sample values at odd indices; quarter[m]: the value at z index m + 1/2.
    std::vector<float> xs(static_cast<std::size_t>(B + 2 * kReach)), odd(nh), z(2 * nh), quarter(2 * nh);
    std::vector<std::uint8_t> flags(2 * kReconBlock);
    // The waveform rings for kHalfTaps samples before the first sample and after the last.
    for (std::int64_t b = -(kHalfTaps + kMargin); b < sn + kHalfTaps + kMargin; b += B) {
        const double limit = std::min(peak, fullScale);  // what a value must exceed to count
        const std::int64_t lo = std::max<std::int64_t>(0, b - kReach), hi = std::min(sn, b + B + kReach);
        const double bound =
            lo < hi ? static_cast<double>(MaxMagnitude(x + lo, static_cast<std::size_t>(hi - lo))) : 0;
        if (bound * f.gain * kQuarterBound <= limit) {
            overs.Close();
            continue;
        }
        for (std::int64_t i = 0; i < B + 2 * kReach; ++i) {
            const std::int64_t s = b - kReach + i;
            xs[static_cast<std::size_t>(i)] = s >= 0 && s < sn ? static_cast<float>(x[s]) : 0.0f;
        }
        // The half-sample values at s + 1/2 for s in [b - kMargin, b + B + kMargin).
        Correlate(xs.data() + (kReach - kMargin - kHalfTaps + 1), nh, f.half.data(), f.half.size(),
                  odd.data());
        for (std::size_t i = 0; i < nh; ++i) {
            z[2 * i] = xs[static_cast<std::size_t>(kReach - kMargin) + i];
            z[2 * i + 1] = odd[i];
        }
        // The quarter-sample values, wherever the short filter has its points.
        Correlate(z.data(), 2 * nh - 2 * kFineTaps + 1, f.fine[kPhases / 2].data(), 2 * kFineTaps,
                  quarter.data() + (kFineTaps - 1));
        // The block's quarter-sample points 2j and 2j + 1 (counted from 4b) are e[j] and o[j].
        const float* e = z.data() + 2 * kMargin;
        const float* o = quarter.data() + 2 * kMargin;
        const std::size_t pairs = 2 * kReconBlock;
        const double top = std::max(MaxAbs(e, pairs), MaxAbs(o, pairs));
        peak = std::max(peak, top);
        const double threshold = limit / kQuarterBound;
        if (std::max<double>(top, std::abs(e[pairs])) <= threshold) {
            overs.Close();  // nothing near the limit, which is at most full scale
            continue;
        }
        // Pairs with a point that may have a larger value within a quarter sample: their sixteenths are
        // computed. Every other point of the block stays under the threshold, under full scale.
        PairFlags(e, o, pairs, static_cast<float>(threshold), flags.data());
        std::size_t j = 0;
        while (j < pairs) {
            if (j % 8 == 0 && j + 8 <= pairs) {
                std::uint64_t word;
                std::memcpy(&word, flags.data() + j, sizeof word);
                if (word == 0) {
                    overs.Close();
                    j += 8;
                    continue;
                }
            }
            if (!flags[j]) {
                overs.Close();
                ++j;
                continue;
            }
            // The quarter points 2j and 2j + 1, each followed by its three sixteenths.
            const float* zs = z.data() + (2 * kMargin + j - kFineTaps + 1);
            for (int side = 0; side < 2; ++side) {
                const std::int64_t position = 16 * b + 4 * (2 * static_cast<std::int64_t>(j) + side);
                overs.Point(position, side ? o[j] : e[j]);
                for (int k = 1; k < 4; ++k) {
                    const float* h = f.fine[static_cast<std::size_t>(4 * side + k)].data();
                    float a = 0;
                    for (std::size_t t = 0; t < 2 * kFineTaps; ++t) a += h[t] * zs[t];
                    peak = std::max(peak, static_cast<double>(std::abs(a)));
                    overs.Point(position + k, a);
                }
            }
            ++j;
        }
    }
    overs.Close();
    r.peak = peak / fullScale;
    return r;
}

namespace {

// The sum of the squares of a run of samples, four sums at a time so that the loop vectorises.
ZEVA_WIDE_CLONES double SumOfSquares(const std::int32_t* x, std::size_t n) {
    double s[4] = {0, 0, 0, 0};
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        for (std::size_t l = 0; l < 4; ++l) {
            const auto v = static_cast<double>(x[i + l]);
            s[l] += v * v;
        }
    for (; i < n; ++i) s[0] += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return (s[0] + s[1]) + (s[2] + s[3]);
}

}  // namespace

double DrChannel(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate) {
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const auto block = static_cast<std::size_t>(3 * EffectiveRate(rate));
    if (block == 0 || n < block) return kNone;
    // Each block's RMS (times sqrt 2, so that a sine's equals its peak) and peak, exact.
    std::vector<double> rms, peaks;
    for (std::size_t b = 0; b < n; b += block) {
        const std::size_t len = std::min(block, n - b);
        rms.push_back(std::sqrt(2 * SumOfSquares(x + b, len) / static_cast<double>(len)) / fullScale);
        peaks.push_back(static_cast<double>(MaxMagnitude(x + b, len)) / fullScale);
    }
    const std::size_t blocks = rms.size();
    // The second-highest block peak (the top one again when two blocks share it, the only one when
    // there is a single block).
    std::sort(peaks.begin(), peaks.end(), std::greater<>());
    const double second = peaks[blocks > 1 ? 1 : 0];
    // The loudest fifth of the blocks, in whole blocks and at least one, against their own count.
    const std::size_t loudest = std::max<std::size_t>(1, blocks / 5);
    std::partial_sort(rms.begin(), rms.begin() + static_cast<std::ptrdiff_t>(loudest), rms.end(),
                      std::greater<>());
    double sum = 0;
    for (std::size_t i = 0; i < loudest; ++i) sum += rms[i] * rms[i];
    if (second <= 0 || sum <= 0) return kNone;
    return 20 * std::log10(second / std::sqrt(sum / static_cast<double>(loudest)));
}

ClipRuns FindClipRuns(const std::int32_t* x, std::size_t n, double fullScale) {
    ClipRuns c;
    const auto top = static_cast<std::int64_t>(fullScale) - 1;  // 32767 for 16 bits
    std::size_t run = 0;
    auto close = [&](std::size_t end) {
        if (run >= 3) {
            ++c.runs;
            c.longest = std::max(c.longest, static_cast<int>(run));
            if (c.firstAt.size() < 5) c.firstAt.push_back(static_cast<std::int32_t>(end - run));
        }
        run = 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const std::int64_t v = x[i];
        if (v >= top || v <= -top) {
            ++run;
        } else {
            close(i);
        }
    }
    close(n);
    return c;
}

namespace {

// What one channel gives, apart from the loudness (which reads both).
struct ChannelMeasures {
    double sample = 0, truePeak = 0, dr = 0;
    Reconstruction reconstruction;
    ClipRuns clips;
};

ChannelMeasures MeasureChannel(const std::int32_t* x, std::size_t n, const AnalysisState& s, MeasureSet set) {
    ChannelMeasures c;
    c.sample = static_cast<double>(MaxMagnitude(x, n)) / s.FullScale;
    c.truePeak = TruePeak(x, n, s.FullScale, s.SampleRate);
    if (set == MeasureSet::All) c.reconstruction = ReconstructChannel(x, n, s.FullScale);
    c.dr = DrChannel(x, n, s.FullScale, s.SampleRate);
    c.clips = FindClipRuns(x, n, s.FullScale);
    return c;
}

StandardMeasures Measure(const AnalysisState& s, int threads, MeasureSet set) {
    StandardMeasures m;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, s.SampleCount)),
                                                std::min(s.ChannelSX.size(), s.ChannelDX.size()));
    if (n < 3 || s.SampleRate <= 0) return m;
    const unsigned channels = s.Channels == 2 ? 2 : 1;
    const std::int32_t* ch[2] = {s.ChannelSX.data(), s.ChannelDX.data()};
    // The right channel's figures on a core of their own, beside the loudness and the left
    // channel's; each channel's arithmetic is the same wherever it runs.
    std::future<ChannelMeasures> right;
    if (channels == 2 && threads > 1) {
        try {
            right = std::async(std::launch::async, [&] { return MeasureChannel(ch[1], n, s, set); });
        } catch (const std::system_error&) {
            // No thread to be had: the right channel after the left one.
        }
    }
    auto blocks =
        std::make_shared<LoudnessBlocks>(MeasureLoudnessBlocks(ch, channels, n, s.FullScale, s.SampleRate));
    m.integrated = IntegratedLoudness({blocks.get()});
    m.range = LoudnessRange(*blocks);
    m.loudness = std::move(blocks);
    std::array<ChannelMeasures, 2> per;
    per[0] = MeasureChannel(ch[0], n, s, set);
    if (channels == 2) per[1] = right.valid() ? right.get() : MeasureChannel(ch[1], n, s, set);
    double sample = 0, truePeak = 0, reconstruction = 0;
    for (unsigned c = 0; c < channels; ++c) {
        sample = std::max(sample, per[c].sample);
        truePeak = std::max(truePeak, per[c].truePeak);
        reconstruction = std::max(reconstruction, per[c].reconstruction.peak);
        m.overs[c] = std::move(per[c].reconstruction.overs);
        m.drChannel[c] = per[c].dr;
        m.clips[c] = std::move(per[c].clips);
    }
    if (channels == 1) m.drChannel[1] = m.drChannel[0];
    m.samplePeak = Db(sample);
    m.truePeak = Db(truePeak);
    m.reconstructionPeak = Db(reconstruction);
    // The mean of the channels that have a DR (a silent channel has none).
    double sum = 0;
    int have = 0;
    for (unsigned c = 0; c < channels; ++c)
        if (std::isfinite(m.drChannel[c])) {
            sum += m.drChannel[c];
            ++have;
        }
    m.dr = have ? sum / have : std::numeric_limits<double>::quiet_NaN();
    m.drRounded = have ? static_cast<int>(std::lround(m.dr)) : 0;
    m.valid = true;
    return m;
}

}  // namespace

StandardMeasures MeasureTrack(const AnalysisState& s, int threads, MeasureSet set) {
    try {
        return Measure(s, threads, set);
    } catch (const std::bad_alloc&) {
        StandardMeasures m;
        m.error = "not enough memory for the measures";
        return m;
    }
}

AlbumMeasures MeasureAlbum(const std::vector<StandardMeasures>& tracks) {
    AlbumMeasures a;
    std::vector<const LoudnessBlocks*> states;
    double dr = 0;
    int withDr = 0;
    for (const StandardMeasures& t : tracks) {
        if (!t.valid) continue;
        if (t.loudness) states.push_back(t.loudness.get());
        if (std::isfinite(t.dr)) {
            dr += t.dr;
            ++withDr;
        }
    }
    if (states.empty()) return a;
    a.integrated = IntegratedLoudness(states);
    a.dr = withDr ? dr / withDr : std::numeric_limits<double>::quiet_NaN();
    a.drRounded = withDr ? static_cast<int>(std::lround(a.dr)) : 0;
    return a;
}

std::string MeasuresText(const StandardMeasures& m, const Separators& seps) {
    std::string t;
    auto add = [&t](std::initializer_list<std::string_view> parts) {
        for (std::string_view p : parts) t.append(p);
    };
    const std::string crlf = "\r\n";
    // A track too short for a loudness has none: "n.d." (not determined).
    auto f1 = [&](double v) {
        return std::isfinite(v) ? FormatNumber(v, "#0.0", seps) : std::string("n.d.");
    };
    auto f2 = [&](double v) {
        return std::isfinite(v) ? FormatNumber(v, "#0.00", seps) : std::string("n.d.");
    };
    add({"Loudness integrata: ", f1(m.integrated), " LUFS", crlf});
    add({"Loudness range: ", f1(m.range), " LU", crlf});
    add({"Picco campione: ", f2(m.samplePeak), " dBFS", crlf});
    add({"True peak: ", f2(m.truePeak), " dBTP", crlf});
    add({"Picco ricostruito: ", f2(m.reconstructionPeak), " dBFS", crlf});
    if (std::isfinite(m.dr))
        add({"DR: ", std::to_string(m.drRounded), " (", f2(m.dr), "; sx ", f2(m.drChannel[0]), ", dx ",
             f2(m.drChannel[1]), ")", crlf});
    else
        add({"DR: n.d.", crlf});
    for (int c = 0; c < 2; ++c) {
        const ClipRuns& r = m.clips[static_cast<std::size_t>(c)];
        add({c ? "Clipping dx: " : "Clipping sx: ", std::to_string(r.runs), " tratti, il piu' lungo di ",
             std::to_string(r.longest), " campioni"});
        if (!r.firstAt.empty()) {
            add({" (dal campione"});
            for (std::int32_t at : r.firstAt) add({" ", std::to_string(at)});
            add({")"});
        }
        add({crlf});
    }
    for (int c = 0; c < 2; ++c) {
        const OverRuns& r = m.overs[static_cast<std::size_t>(c)];
        add({c ? "Over inter-campione dx: " : "Over inter-campione sx: ", std::to_string(r.runs),
             " tratti, il piu' lungo di ", f2(r.longest), " campioni"});
        if (!r.firstAt.empty()) {
            add({" (dal campione"});
            for (double at : r.firstAt) add({" ", f2(at)});
            add({")"});
        }
        add({crlf});
    }
    return t;
}

}  // namespace zeva

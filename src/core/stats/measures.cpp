#include "core/stats/measures.h"

#include <ebur128.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <numbers>
#include <string_view>

#include "core/state/sample_peak.h"
#include "core/state/simd.h"

namespace zeva {

namespace {

constexpr std::size_t kChunk = 1 << 16;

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
    // An interpolated value is at most the filter's gain times the largest sample it reads: blocks
    // whose bound stays at or below the peak found so far need no oversampling.
    std::vector<float> buffer(length + kPeakBlock);
    for (std::size_t b = 0; b < n; b += kPeakBlock) {
        const std::size_t end = std::min(n, b + kPeakBlock);
        const std::size_t from = b >= length ? b - length : 0;
        if (static_cast<double>(MaxMagnitude(x + from, end - from)) * f.gain <= peak) continue;
        // The block and the samples before it (zeros before the track's start).
        for (std::size_t j = 0; j < length; ++j)
            buffer[j] = b + j >= length ? static_cast<float>(x[b + j - length]) : 0.0f;
        for (std::size_t i = b; i < end; ++i) buffer[length + i - b] = static_cast<float>(x[i]);
        peak = std::max(peak, InterpolatedPeak(buffer.data() + length, end - b, taps.data(), phases, length));
    }
    return peak / fullScale;
}

double DrChannel(const std::int32_t* x, std::size_t n, double fullScale, std::int32_t rate) {
    // Blocks of 3 seconds (the last one as long as it is); levels kept in 10000 bins of full scale.
    constexpr int kBins = 10000;
    const std::size_t block = static_cast<std::size_t>(3 * EffectiveRate(rate));
    std::vector<std::uint32_t> rms(kBins + 1), peaks(kBins + 1);
    std::size_t blocks = 0;
    for (std::size_t b = 0; b < n; b += block) {
        const std::size_t end = std::min(n, b + block);
        double sum = 0, peak = 0;
        for (std::size_t i = b; i < end; ++i) {
            const double v = x[i] / fullScale;
            sum += v * v;
            peak = std::max(peak, std::abs(v));
        }
        const double r = std::sqrt(2 * sum / static_cast<double>(end - b));
        ++rms[static_cast<std::size_t>(std::clamp<long>(std::lrint(r * kBins), 0, kBins))];
        ++peaks[static_cast<std::size_t>(std::clamp<long>(std::lrint(peak * kBins), 0, kBins))];
        ++blocks;
    }
    if (blocks == 0) return 0;
    // The second-highest block peak: the top occupied bin when two or more blocks reach it, else the
    // next occupied bin below (the top one when there is a single block).
    double second = 0;
    bool skippedTop = false;
    for (int i = kBins; i >= 0; --i) {
        const std::uint32_t c = peaks[static_cast<std::size_t>(i)];
        if (!c) continue;
        second = i / static_cast<double>(kBins);
        if (c > 1 || skippedTop || blocks == 1) break;
        skippedTop = true;
    }
    // The loudest 20% of the blocks, rounded up to whole blocks and taken from the top bins, against
    // a fifth of all blocks.
    double sum = 0;
    const double fifth = 0.2 * static_cast<double>(blocks);
    auto wanted = static_cast<std::uint64_t>(std::ceil(fifth));
    for (int i = kBins; i >= 0 && wanted > 0; --i) {
        const std::uint64_t c = std::min<std::uint64_t>(rms[static_cast<std::size_t>(i)], wanted);
        const double level = i / static_cast<double>(kBins);
        sum += level * level * static_cast<double>(c);
        wanted -= c;
    }
    if (sum <= 0 || second <= 0) return 0;
    return 20 * std::log10(second) - 20 * std::log10(std::sqrt(sum / fifth));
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

StandardMeasures Measure(const AnalysisState& s) {
    StandardMeasures m;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, s.SampleCount)),
                                                std::min(s.ChannelSX.size(), s.ChannelDX.size()));
    if (n < 3 || s.SampleRate <= 0) return m;
    const unsigned channels = s.Channels == 2 ? 2 : 1;
    ebur128_state* st =
        ebur128_init(channels, static_cast<unsigned long>(s.SampleRate), EBUR128_MODE_I | EBUR128_MODE_LRA);
    if (!st) {
        m.error = "the loudness meter could not be set up (memory)";
        return m;
    }
    m.loudness.reset(st, [](void* p) {
        auto* state = static_cast<ebur128_state*>(p);
        ebur128_destroy(&state);
    });
    // libebur128 takes integers as 32-bit full scale.
    const int shift = 32 - s.BitsPerSample;
    std::vector<int> frames(kChunk * channels);
    const std::int32_t* ch[2] = {s.ChannelSX.data(), s.ChannelDX.data()};
    for (std::size_t first = 0; first < n; first += kChunk) {
        const std::size_t count = std::min(kChunk, n - first);
        for (std::size_t i = 0; i < count; ++i)
            for (unsigned c = 0; c < channels; ++c)
                frames[i * channels + c] =
                    static_cast<int>(static_cast<std::uint32_t>(ch[c][first + i]) << (shift > 0 ? shift : 0));
        if (ebur128_add_frames_int(st, frames.data(), count) != EBUR128_SUCCESS) {
            m.error = "the loudness meter could not take the samples (memory)";
            return m;
        }
    }
    if (ebur128_loudness_global(st, &m.integrated) != EBUR128_SUCCESS ||
        ebur128_loudness_range(st, &m.range) != EBUR128_SUCCESS) {
        m.error = "the loudness meter could not give the loudness (memory)";
        return m;
    }
    double sample = 0, truePeak = 0;
    for (unsigned c = 0; c < channels; ++c) {
        const std::int32_t* x = ch[c];
        double p = 0;
        for (std::size_t i = 0; i < n; ++i) p = std::max(p, std::abs(static_cast<double>(x[i])));
        sample = std::max(sample, p / s.FullScale);
        truePeak = std::max(truePeak, TruePeak(x, n, s.FullScale, s.SampleRate));
        m.drChannel[c] = DrChannel(x, n, s.FullScale, s.SampleRate);
        m.clips[c] = FindClipRuns(x, n, s.FullScale);
    }
    if (channels == 1) m.drChannel[1] = m.drChannel[0];
    m.samplePeak = Db(sample);
    m.truePeak = Db(truePeak);
    m.dr = channels == 2 ? (m.drChannel[0] + m.drChannel[1]) / 2 : m.drChannel[0];
    m.drRounded = static_cast<int>(std::lround(m.dr));
    m.valid = true;
    return m;
}

}  // namespace

StandardMeasures MeasureTrack(const AnalysisState& s) {
    try {
        return Measure(s);
    } catch (const std::bad_alloc&) {
        StandardMeasures m;
        m.error = "not enough memory for the measures";
        return m;
    }
}

AlbumMeasures MeasureAlbum(const std::vector<StandardMeasures>& tracks) {
    AlbumMeasures a;
    std::vector<ebur128_state*> states;
    double dr = 0;
    for (const StandardMeasures& t : tracks) {
        if (!t.valid) continue;
        states.push_back(static_cast<ebur128_state*>(t.loudness.get()));
        dr += t.dr;
    }
    if (states.empty()) return a;
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &a.integrated) != EBUR128_SUCCESS)
        a.integrated = std::numeric_limits<double>::quiet_NaN();
    a.dr = dr / static_cast<double>(states.size());
    a.drRounded = static_cast<int>(std::lround(a.dr));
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
    add({"DR: ", std::to_string(m.drRounded), " (", f2(m.dr), "; sx ", f2(m.drChannel[0]), ", dx ",
         f2(m.drChannel[1]), ")", crlf});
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
    return t;
}

}  // namespace zeva

#include "core/provenance/band_evidence.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zeva {

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

namespace {

// The median of a whole-track spectrum of s's bins over [fromHz, toHz).
double BandMedian(const ShortTimeSpectra& s, const std::vector<double>& average, double fromHz, double toHz) {
    const int a = std::max(1, static_cast<int>(std::ceil(fromHz / s.binHz)));
    const int b = std::min(s.bins, static_cast<int>(std::ceil(toHz / s.binHz)));
    if (b <= a) return 0;
    return Median(std::vector<double>(average.begin() + a, average.begin() + b));
}

// A running median over 2 half + 1 bins: a tone a few bins wide does not lift it.
std::vector<double> RunningMedian(const std::vector<double>& x, int half) {
    std::vector<double> out(x.size());
    std::vector<double> w;
    const int n = static_cast<int>(x.size());
    for (int k = 0; k < n; ++k) {
        const int a = std::max(0, k - half), b = std::min(n, k + half + 1);
        w.assign(x.begin() + a, x.begin() + b);
        out[static_cast<std::size_t>(k)] = Median(w);
    }
    return out;
}

double Db(double ratio) {
    return 10.0 * std::log10(std::max(ratio, 1e-30));
}

// The most a line whose strongest bin holds `peak` can leak into a bin `distance` bins away (3 or
// more) through the Hann window: the window's transform falls as 1 / (pi d (d^2 - 1)) at d bins
// from the tone, the tone lies within half a bin of its strongest bin, and that bin holds at least
// 0.72 of the tone's power.
double Leakage(double peak, int distance) {
    const double d = distance - 0.5;
    const double amplitude = std::numbers::pi * d * (d * d - 1);
    return peak / (0.72 * amplitude * amplitude);
}

// The share of the bins [from, to) standing 10 dB over `floor` that no line explains. A line is a
// local maximum whose spectrum 4 bins either side has fallen as a windowed tone's does (to within
// 6 dB of the most it can leak there); its main lobe (2 bins either side) and every bin holding no
// more than 6 dB over its leakage are its own. Music, noise and a coder's pass band hold their
// power between the lines too; a test tone or a few of them hold none.
double BroadbandShare(const std::vector<double>& x, int from, int to, double floor) {
    const int n = static_cast<int>(x.size());
    if (to <= from) return 0;
    std::vector<bool> explained(static_cast<std::size_t>(to - from), false);
    // A strong line leaks far: its peaks are looked for well beyond the bins judged.
    constexpr int kReach = 128;
    for (int p = std::max(4, from - kReach); p < std::min(n - 4, to + kReach); ++p) {
        const double peak = x[static_cast<std::size_t>(p)];
        const auto at = [&](int k) { return x[static_cast<std::size_t>(k)]; };
        if (peak < at(p - 1) || peak < at(p + 1) || peak <= 10 * floor) continue;
        const double skirt = 4 * Leakage(peak, 4);
        if (at(p - 4) > skirt || at(p + 4) > skirt) continue;
        for (int k = std::max(from, p - kReach); k < std::min(to, p + kReach + 1); ++k) {
            const int d = std::abs(k - p);
            if (d <= 2 || at(k) <= 4 * Leakage(peak, d)) explained[static_cast<std::size_t>(k - from)] = true;
        }
    }
    int broad = 0;
    for (int k = from; k < to; ++k)
        broad +=
            x[static_cast<std::size_t>(k)] >= 10 * floor && !explained[static_cast<std::size_t>(k - from)];
    return static_cast<double>(broad) / (to - from);
}

}  // namespace

WallEvidence FindWall(const ShortTimeSpectra& s) {
    return FindWall(s, s.average);
}

// 45 dB under the music.
constexpr double kFallen = 3.16e-5;

WallEvidence FindWall(const ShortTimeSpectra& s, const std::vector<double>& average) {
    WallEvidence w;
    if (s.frameCount == 0 || s.bins < 64) return w;
    const double nyquist = s.binHz * s.bins;
    const double topFloor = std::max(BandMedian(s, average, 0.955 * nyquist, 0.985 * nyquist), 1e-3);
    const std::vector<double> smooth = RunningMedian(average, 4);
    auto hz = [&](int k) { return (k + 1) * s.binHz; };
    // The edge: the last bin standing 10 dB over the floor at the top of the band.
    int edge = static_cast<int>(0.985 * s.bins);
    while (edge > 0 && smooth[static_cast<std::size_t>(edge)] <= 10 * topFloor) --edge;
    w.floorAbove = w.topFloor = topFloor;
    if (edge <= 0) {
        w.cutoffHz = nyquist;  // flat to the top: noise, or the top is all there is
        return w;
    }
    // The music's level over the 4 kHz below the edge (its 90th percentile, so that neither a
    // single peak nor coder holes decide it), and where the spectrum last stands within 10 and
    // within 20 dB of it: the shoulder and the cut-off.
    const int span = static_cast<int>(4000 / s.binHz);
    std::vector<double> region(smooth.begin() + std::max(0, edge - span), smooth.begin() + edge + 1);
    std::sort(region.begin(), region.end());
    w.levelBelow = region[static_cast<std::size_t>(0.9 * static_cast<double>(region.size() - 1))];
    int cut = edge, shoulder = edge;
    while (cut > 0 && smooth[static_cast<std::size_t>(cut)] < 0.01 * w.levelBelow) --cut;
    while (shoulder > 0 && smooth[static_cast<std::size_t>(shoulder)] < 0.1 * w.levelBelow) --shoulder;
    w.cutoffHz = hz(cut);
    const double aboveFrom = hz(edge) + 200, aboveTo = std::min(hz(edge) + 2500, 0.985 * nyquist);
    if (aboveTo - aboveFrom >= 5 * s.binHz) w.floorAbove = BandMedian(s, average, aboveFrom, aboveTo);
    w.depthDb = Db(w.levelBelow / std::max(w.floorAbove, 1e-3));
    // The wall's width: from the shoulder to where the spectrum has fallen 45 dB, or to the edge when
    // the floor comes first. The far tail of a coder's filter, under 45 dB, is seen only in a track
    // of more than 16 bits, and says nothing of how steep the wall is.
    int fallen = cut;
    while (fallen < edge && smooth[static_cast<std::size_t>(fallen)] >= kFallen * w.levelBelow) ++fallen;
    w.widthHz = hz(fallen) - hz(shoulder);
    // Under the rounding floor (1) lies nothing but the rounding error itself: for a periodic tone, a
    // comb of lines under the last bit.
    w.broadband = BroadbandShare(average, std::max(1, edge - span), edge + 1, std::max(w.floorAbove, 1.0));
    // A band limit: a drop of 20 dB or more, within 3.5 kHz, ending below the top of the band, under
    // a band that holds more than lines: at least a tenth of its bins (400 Hz of the 4 kHz) with
    // power between them.
    w.found = w.cutoffHz < 0.94 * nyquist && w.depthDb >= 20 && w.widthHz <= 3500 && w.broadband >= 0.1;
    return w;
}

namespace {

// The power at a fractional bin, read between its two neighbours.
double PowerAt(std::span<const float> f, double bin) {
    const auto k = static_cast<std::size_t>(bin);
    const double frac = bin - static_cast<double>(k);
    return (1 - frac) * f[k] + frac * f[std::min(k + 1, f.size() - 1)];
}

// What is left of y once the straight line through it (against x) is taken away: the fine
// structure of a spectrum without its slope.
void Detrend(const std::vector<double>& x, std::vector<double>& y) {
    const auto n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= n, my /= n;
    double xy = 0, xx = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        xy += (x[i] - mx) * (y[i] - my), xx += (x[i] - mx) * (x[i] - mx);
    const double slope = xx > 0 ? xy / xx : 0;
    for (std::size_t i = 0; i < x.size(); ++i) y[i] -= my + slope * (x[i] - mx);
}

// The correlation of two series whose means are zero.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace

MirrorEvidence FindMirror(const ShortTimeSpectra& s) {
    MirrorEvidence best;
    const double nyquist = s.binHz * s.bins;
    // The bins from 3 to about 1.5 kHz either side of the mirror (the window's main lobe keeps the
    // nearest ones apart), in the frames where both sides stand 10 dB over the rounding floor.
    const int first = 3, last = static_cast<int>(1500 / s.binHz);
    for (const double mirror : {22050.0, 24000.0}) {
        if (mirror * 1.5 > nyquist || last - first < 16) continue;
        MirrorEvidence m;
        m.mirrorHz = mirror;
        const double centre = mirror / s.binHz;
        std::vector<double> at, up, down;
        double sum = 0;
        int frames = 0;
        for (int t = 0; t < s.frameCount; ++t) {
            const std::span<const float> f = s.Frame(t);
            at.clear();
            up.clear();
            down.clear();
            for (int d = first; d <= last; ++d) {
                const double above = PowerAt(f, centre + d), below = PowerAt(f, centre - d);
                if (above < 10 || below < 10) continue;
                at.push_back(d);
                up.push_back(std::log(above));
                down.push_back(std::log(below));
            }
            if (up.size() * 2 < static_cast<std::size_t>(last - first) + 1) continue;
            // Both sides' slopes (the music's, the filter's) taken away: what is compared is the
            // fine structure, which an image shares with its mirror and a sound of its own does not.
            Detrend(at, up);
            Detrend(at, down);
            sum += Correlation(up, down);
            ++frames;
        }
        m.frames = frames;
        m.correlation = frames > 0 ? sum / frames : 0;
        // Ten frames at least, and the bins follow their mirror far more than independent sounds
        // do (whose correlation scatters around 0).
        m.found = frames >= 10 && m.correlation >= 0.6;
        if (m.found && (!best.found || m.correlation > best.correlation)) best = m;
    }
    return best;
}

HoleEvidence FindHoles(const ShortTimeSpectra& s, const WallEvidence& wall) {
    HoleEvidence h;
    if (s.frameCount == 0 || wall.cutoffHz <= 0) return h;
    constexpr int kBand = 8;  // bins per band, about 172 Hz
    // Without a wall the bands reach the top of the band, where the music falls away and a coder
    // empties its highest bands in the frames it spends fewer bits on.
    const double nyquist = s.binHz * s.bins;
    const int top = static_cast<int>((wall.found ? wall.cutoffHz : 0.985 * nyquist) / s.binHz);
    const int first = std::max(2 * kBand, static_cast<int>(0.5 * wall.cutoffHz / s.binHz));
    const int bands = (top - first) / kBand;
    if (bands < 4) return h;
    // Empty means no more than the floor above the wall (at least the rounding floor, at most dither).
    const double empty = 2.0 * (wall.found ? std::clamp(wall.floorAbove, 1.0, 5.0) : 1.0);
    const double full = 100.0 * empty;
    // Band levels, frame by frame; band 0 and 1 reach below `first` to serve as the lower neighbours.
    const int lo = first - 2 * kBand;
    const int total = bands + 2;
    // Beside each level, whether the band's sound is spread over its width (no bin 20 dB under the
    // band's mean) rather than a lone line, whose window leaves its outer bins 30 dB or more down: a
    // coder empties a band next to broad sound, while between the partials of a tone written without
    // dither the bands sit at the rounding floor as they are.
    std::vector<float> level(static_cast<std::size_t>(s.frameCount) * static_cast<std::size_t>(total));
    std::vector<bool> spread(level.size(), false);
    const auto cell = [total](int t, int b) {
        return static_cast<std::size_t>(t) * static_cast<std::size_t>(total) + static_cast<std::size_t>(b);
    };
    for (int t = 0; t < s.frameCount; ++t) {
        const std::span<const float> f = s.Frame(t);
        for (int b = 0; b < total; ++b) {
            double sum = 0, least = f[static_cast<std::size_t>(lo + b * kBand)];
            for (int i = 0; i < kBand; ++i) {
                const double v = f[static_cast<std::size_t>(lo + b * kBand + i)];
                sum += v;
                least = std::min(least, v);
            }
            level[cell(t, b)] = static_cast<float>(sum / kBand);
            spread[cell(t, b)] = least * 100 * kBand >= sum;
        }
    }
    auto at = [&](int t, int b) { return level[cell(t, b)]; };
    auto broad = [&](int t, int b) { return spread[cell(t, b)]; };
    // A band is in the pass band when, in at least a fifth of the frames where its neighbour two
    // below is full, it stands within 6 dB of that neighbour.
    std::vector<bool> pass(static_cast<std::size_t>(total), false);
    for (int b = 2; b < total; ++b) {
        int fullBelow = 0, alike = 0;
        for (int t = 0; t < s.frameCount; ++t) {
            if (at(t, b - 2) < full) continue;
            ++fullBelow;
            if (at(t, b) >= 0.25 * at(t, b - 2)) ++alike;
        }
        pass[static_cast<std::size_t>(b)] = fullBelow > 0 && alike * 5 >= fullBelow;
        if (pass[static_cast<std::size_t>(b)]) ++h.bandsExamined;
    }
    // A band beyond the pass band (the music falling away towards the top) keeps a steady relation
    // to the band two below in the frames where both hold music: its usual ratio, the median over
    // those frames, looked at when they are a tenth of the frames or more. Where that ratio says the
    // band should stand 30 dB over `empty` and it holds no more than `empty`, a quantiser emptied
    // it: natural sound keeps its slope within a few dB from frame to frame, a steady filter keeps
    // it exactly, and a band above a wall is never full.
    std::vector<double> usual(static_cast<std::size_t>(total), 0.0);
    std::vector<double> ratios;
    for (int b = 2; b < total; ++b) {
        if (pass[static_cast<std::size_t>(b)]) continue;
        ratios.clear();
        for (int t = 0; t < s.frameCount; ++t)
            if (at(t, b) >= full && at(t, b - 2) >= full) ratios.push_back(at(t, b) / at(t, b - 2));
        if (ratios.empty() || ratios.size() * 10 < static_cast<std::size_t>(s.frameCount)) continue;
        usual[static_cast<std::size_t>(b)] = std::min(1.0, Median(ratios));
        ++h.bandsExamined;
    }
    for (int t = 0; t < s.frameCount; ++t) {
        bool content = false, hole = false;
        for (int b = 2; b < total; ++b) {
            if (pass[static_cast<std::size_t>(b)]) {
                const double below = std::max(at(t, b - 1), at(t, b - 2));
                if (below >= full) content = true;
                const bool broadBelow =
                    (at(t, b - 1) >= full && broad(t, b - 1)) || (at(t, b - 2) >= full && broad(t, b - 2));
                if (broadBelow && at(t, b) <= empty) hole = true;
            } else if (usual[static_cast<std::size_t>(b)] > 0) {
                const double expected = at(t, b - 2) * usual[static_cast<std::size_t>(b)];
                if (expected >= 10 * full) content = true;
                if (expected >= 10 * full && broad(t, b - 2) && at(t, b) <= empty) hole = true;
            }
        }
        h.contentFrames += content;
        h.holeFrames += hole;
    }
    h.fraction = h.contentFrames > 0 ? static_cast<double>(h.holeFrames) / h.contentFrames : 0.0;
    return h;
}

}  // namespace zeva

#include "core/provenance/provenance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/provenance/sample_checks.h"
#include "core/provenance/short_time_spectrum.h"

namespace zeva {

namespace {

std::string Format(const char* pattern, double a, double b = 0, double c = 0) {
    char buf[256];
    std::snprintf(buf, sizeof buf, pattern, a, b, c);
    return buf;
}

// The half rates of the sample rates a master is commonly made at. A master resampled to a higher
// rate keeps a steady filter wall a little under one of them (resamplers pass 92 % or more of it).
bool NaturalBandLimit(double cutoffHz, int sampleRate) {
    constexpr std::array<double, 8> kHalfRates{4000, 5512.5, 8000, 11025, 12000, 16000, 22050, 24000};
    return std::any_of(kHalfRates.begin(), kHalfRates.end(), [&](double h) {
        return h < 0.99 * sampleRate / 2.0 && cutoffHz >= 0.92 * h && cutoffHz <= 1.01 * h;
    });
}

}  // namespace

// Where the wall's cut-off (the last frequency within 20 dB of the music) falls for each setting, at
// 44.1 and at 48 kHz, stereo: the lowest and highest read over round trips through ffmpeg 5.1's coders
// (libmp3lame CBR and the VBR preset V2; the native AAC coder; libvorbis; libopus, which cuts its full
// band at 20 kHz at every rate from 64 to 160 kbps), each widened by 100 Hz; scripts/coder-cutoffs.py
// measures them. 44.1 kHz: 32 different tracks; there V2 reads as 192 kbps. 48 kHz: 20 tracks (12
// recorded at 96 kHz, 8 at 44.1 kHz, all brought to 48 kHz). A coder's low-pass depends on its
// setting and the rate, not on the music, so the reading varies only by the few bins the music's own
// slope moves it (the native AAC coder at 48 kHz varies more). MP3 VBR V0, AAC 256 kbps and Vorbis
// q6 keep the band to the top and leave no wall to read.
std::vector<CoderMatch> CoderMatches(double cutoffHz, int sampleRate) {
    struct Row {
        int rate;
        const char* codec;
        int kbps;
        const char* quality;
        double lowHz, highHz;
    };
    // clang-format off
    static const std::array<Row, 29> kRows{{
        {44100, "MP3", 96, "", 15120, 15430},
        {44100, "AAC", 96, "", 16200, 16770},
        {44100, "MP3", 128, "", 16410, 16810},
        {44100, "Vorbis", 0, "q2", 16500, 16790},
        {44100, "AAC", 128, "", 17170, 17410},
        {44100, "MP3", 160, "", 17190, 17500},
        {44100, "MP3", 192, "", 18590, 18880},
        {44100, "AAC", 160, "", 18930, 19540},
        {44100, "AAC", 192, "", 19240, 19540},
        {44100, "Vorbis", 0, "q4", 19090, 19540},
        {44100, "MP3", 224, "", 19260, 19570},
        {44100, "MP3", 256, "", 19260, 19570},
        {44100, "MP3", 320, "", 19990, 20280},
        {44100, "Opus", 0, "", 19990, 20280},
        {48000, "MP3", 96, "", 14877, 15288},
        {48000, "MP3", 128, "", 16400, 16788},
        {48000, "Vorbis", 0, "q2", 16447, 16764},
        {48000, "MP3", 160, "", 17244, 17538},
        {48000, "AAC", 96, "", 18017, 18264},
        {48000, "AAC", 128, "", 17408, 18264},
        {48000, "AAC", 160, "", 17947, 18264},
        {48000, "MP3", 0, "V2", 18017, 18288},
        {48000, "MP3", 192, "", 18767, 19038},
        {48000, "Vorbis", 0, "q4", 19142, 19764},
        {48000, "MP3", 224, "", 19494, 19788},
        {48000, "MP3", 256, "", 19517, 19811},
        {48000, "AAC", 192, "", 19634, 21241},
        {48000, "Opus", 0, "", 20009, 20303},
        {48000, "MP3", 320, "", 20314, 20561},
    }};
    // clang-format on
    std::vector<CoderMatch> matches;
    for (const Row& r : kRows)
        if (r.rate == sampleRate && cutoffHz >= r.lowHz && cutoffHz <= r.highHz)
            matches.push_back({r.codec, r.kbps, r.quality});
    return matches;
}

std::string CoderMatchesText(const std::vector<CoderMatch>& matches, std::string_view lastJoin) {
    std::string text;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        const CoderMatch& m = matches[i];
        if (i > 0) text += i + 1 == matches.size() ? std::string(lastJoin) : std::string(", ");
        text += m.codec;
        if (m.kbps > 0) text += " ~" + std::to_string(m.kbps) + " kbps";
        if (!m.quality.empty()) text += " " + m.quality;
    }
    return text;
}

void NameCoders(Finding& f, int sampleRate) {
    f.matches.clear();
    f.codec.clear();
    f.bitrateKbps = 0;
    if (f.kind != FindingKind::LossySource) return;
    // A grid names one coder, or two ("AAC or Vorbis") when it cannot tell them apart.
    const bool oneCoder = f.gridCodec.find(" or ") == std::string::npos;
    if (!f.gridCodec.empty() && oneCoder) f.codec = f.gridCodec;
    if (!f.cutoffHz) return;
    f.matches = CoderMatches(*f.cutoffHz, sampleRate);
    if (!f.gridCodec.empty())
        std::erase_if(f.matches, [&](const CoderMatch& m) {
            return oneCoder ? m.codec != f.gridCodec : f.gridCodec.find(m.codec) == std::string::npos;
        });
    if (f.matches.empty()) return;
    // A coder is named only when the cut-off is no other coder's, a rate only when it is one rate's.
    const std::string& first = f.matches.front().codec;
    if (std::all_of(f.matches.begin(), f.matches.end(),
                    [&](const CoderMatch& m) { return m.codec == first; }))
        f.codec = first;
    if (f.matches.size() == 1) f.bitrateKbps = f.matches.front().kbps;
}

namespace {

int RateBelowWall(double wallHz) {
    return wallHz <= 22050 * 1.01 ? 44100 : 48000;
}

}  // namespace

int SourceRate(const Provenance& p, int sampleRate) {
    for (const Finding& f : p.findings)
        if (f.kind == FindingKind::Upsampled && f.cutoffHz) return RateBelowWall(*f.cutoffHz);
    return sampleRate;
}

int NamingRate(const Provenance& p, int sampleRate, int channels) {
    const bool oneSignal =
        channels != 2 || std::any_of(p.findings.begin(), p.findings.end(),
                                     [](const Finding& f) { return f.kind == FindingKind::MonoAsStereo; });
    return oneSignal ? 0 : SourceRate(p, sampleRate);
}

namespace {

// Holes count from this share of the frames with music near the top: a lossy coder empties bands
// in many frames, a recording with any noise floor in none.
constexpr double kHoleShare = 0.05;

// Frames of sound that holes are counted over: fewer say nothing of a coder that leaves no wall.
constexpr int kEnoughFrames = 20;

// Nothing but the requantisation a decoder's output adds: rounding (1) or TPDF dither (3), with a
// margin for the estimate.
constexpr double kEmptyFloor = 3.6;

// The share of the frames a band must be empty in, when a few are not.
constexpr double kMostFrames = 0.9;

// A wall a coder's low-pass leaves: steep, and nothing above it but that requantisation, or
// whatever is there at least 45 dB under the music.
bool CoderWall(const WallEvidence& w) {
    if (!w.found || w.widthHz > 2200) return false;
    return w.floorAbove <= kEmptyFloor ? w.depthDb >= 25 : w.depthDb >= 45;
}

// namingRate: the rate whose coder table names the wall (NamingRate).
std::optional<Finding> LossyFinding(const WallEvidence& w, const HoleEvidence& h, int sampleRate,
                                    int namingRate) {
    const bool wall = CoderWall(w);
    const bool holes = h.contentFrames >= kEnoughFrames && h.fraction >= kHoleShare;
    if (!wall && !holes) return std::nullopt;
    Finding f;
    f.kind = FindingKind::LossySource;
    f.holes = h.fraction;
    const double holeScore = std::min(1.0, h.fraction / kHoleShare);
    if (wall) {
        f.cutoffHz = w.cutoffHz;
        f.depthDb = w.depthDb;
        f.widthHz = w.widthHz;
        const bool natural = NaturalBandLimit(w.cutoffHz, sampleRate);
        f.confidence = natural ? 0.25 + 0.7 * holeScore : 0.65 + 0.3 * holeScore;
        f.reason = Format("steep wall at %.0f Hz, %.0f dB deep within %.0f Hz, nothing above", w.cutoffHz,
                          w.depthDb, w.widthHz);
        if (natural && !holes) f.reason += "; the band limit of a lower-rate master, no coder holes";
    } else {
        f.confidence = 0.35 + 0.5 * std::min(1.0, h.fraction / (3 * kHoleShare));
        f.reason = "no wall";
    }
    f.reason += Format("; bands emptied in %.0f%% of the frames", 100 * h.fraction);
    NameCoders(f, namingRate);
    return f;
}

// The frames whose peak reaches full scale. A track that overshoots it (a decoder's output, a loud
// master's upsample) is clipped there, and a clipped frame holds sound at every frequency: a few such
// frames fill the band above a wall in the average, though it is empty in every other frame.
struct Clipping {
    std::vector<bool> frames;  // the frames whose peak reaches full scale
    int count = 0;
    // Some frames reach full scale, but fewer than half: the others show the band as it was.
    bool Few() const { return count > 0 && 2 * static_cast<std::size_t>(count) < frames.size(); }
};

// Full scale is the largest code the stored bits hold, less one effective step.
Clipping FindClipping(const ShortTimeSpectra& s, int bitsPerSample, double step) {
    Clipping c;
    const double fullScale = std::ldexp(1.0, bitsPerSample - 1) - step;
    c.frames.resize(static_cast<std::size_t>(s.frameCount));
    for (std::size_t t = 0; t < c.frames.size(); ++t) {
        c.frames[t] = static_cast<double>(s.peak[t]) >= fullScale;
        c.count += c.frames[t] ? 1 : 0;
    }
    return c;
}

// When the average shows no coder's wall and fewer than half the frames reach full scale, the wall
// is read again in the frames that do not, and a lossy_source finding made from it replaces a weaker
// one.
void LookPastClipping(const ShortTimeSpectra& s, const Clipping& clipping, const ProvenanceInput& in,
                      int naming, Provenance& p, std::optional<Finding>& lossy) {
    if (CoderWall(p.wall) || !clipping.Few()) return;
    const WallEvidence w = FindWall(s, AverageWithout(s, clipping.frames));
    if (!CoderWall(w)) return;
    std::optional<Finding> f = LossyFinding(w, p.holes, in.sampleRate, naming);
    if (!f || (lossy && lossy->confidence >= f->confidence)) return;
    f->reason += Format("; the band above is filled only in the %.0f of %.0f frames that reach full scale",
                        clipping.count, s.frameCount);
    lossy = f;
    if (f->confidence >= kAssertedConfidence) p.cutoffHz = w.cutoffHz;
}

// A coder's grid, found in enough of the looks at the track, is that coder's own mark: the
// lossy_source finding is asserted (made when the spectrum showed neither wall nor holes) and named
// after the coder. `blocks` says how the coder's transform cuts the track, for the reason.
void AddGridEvidence(Provenance& p, const GridEvidence& g, const char* codec, const char* blocks,
                     int namingRate) {
    if (!g.found) return;
    auto it = std::find_if(p.findings.begin(), p.findings.end(),
                           [](const Finding& f) { return f.kind == FindingKind::LossySource; });
    if (it == p.findings.end()) {
        Finding f;
        f.kind = FindingKind::LossySource;
        f.reason = "no wall";
        if (p.holes.contentFrames > 0) f.holes = p.holes.fraction;
        it = p.findings.insert(p.findings.end(), f);
    }
    Finding& f = *it;
    f.confidence = std::max(f.confidence, g.agreeing >= 4 ? 0.95 : 0.8);
    f.gridCodec = codec;
    f.gridShare = g.share;
    f.reason +=
        std::string("; the lines of ") + blocks +
        (g.moved ? " fall to zero at one offset in each look, which its short blocks move by "
                   "multiples of 128 samples"
                 : " fall to zero at one offset") +
        Format(": %.0f%% near zero there against %.0f%% elsewhere", 100 * g.share, 100 * g.usualShare) +
        Format(" (%.0f of %.0f looks)", g.agreeing, g.looked);
    NameCoders(f, namingRate);
}

// A high-rate track whose spectrum ends at the band of 44.1 or 48 kHz, with nothing above.
// `where` says which frames the wall was read in, when not in all of them.
std::optional<Finding> UpsampledFinding(const WallEvidence& w, int sampleRate,
                                        const std::string& where = {}) {
    if (sampleRate < 88200 || !w.found) return std::nullopt;
    // Empty above: the requantisation floor, or 70 dB under the music (a 24-bit track's floor is
    // then the transform's own rounding, not the last bit).
    const bool empty = (w.floorAbove <= kEmptyFloor && w.depthDb >= 20) || w.depthDb >= 70;
    if (w.cutoffHz > 24500 || !empty) return std::nullopt;
    Finding f;
    f.kind = FindingKind::Upsampled;
    f.confidence = 1.0;
    f.cutoffHz = w.cutoffHz;
    f.reason = Format("%.0f Hz track with nothing above %.0f Hz", sampleRate, w.cutoffHz) + where +
               Format(" (%.0f dB below the music)", w.depthDb);
    return f;
}

// A high-rate track whose sound above 22.05 or 24 kHz is only the mirror image of the band below.
Finding MirroredFinding(const MirrorEvidence& m, int sampleRate) {
    Finding f;
    f.kind = FindingKind::Upsampled;
    f.confidence = 1.0;
    f.cutoffHz = m.mirrorHz;
    f.mirrored = true;
    f.reason = Format("%.0f Hz track whose sound above %.0f Hz is the band below it mirrored", sampleRate,
                      m.mirrorHz) +
               Format(" (a resampler's images; correlation %.2f over %.0f frames)", m.correlation, m.frames);
    return f;
}

void SampleFindings(const ProvenanceInput& in, Provenance& p, double& step) {
    const BitDepthCheck bits = CheckBitDepth(in.left, in.right, in.bitsPerSample);
    step = 1;
    if (!bits.constant) {
        p.effectiveBits = bits.effectiveBits;
        step = std::ldexp(1.0, bits.storedBits - bits.effectiveBits);
        if (bits.effectiveBits < bits.storedBits) {
            Finding f;
            f.kind = FindingKind::PaddedBits;
            f.confidence = 1.0;
            f.effectiveBits = bits.effectiveBits;
            f.reason = Format("the low %.0f of %.0f bits never change", bits.storedBits - bits.effectiveBits,
                              bits.storedBits);
            if (bits.lowBits != 0) {
                char hex[32];
                std::snprintf(hex, sizeof hex, " (always 0x%X)", bits.lowBits);
                f.reason += hex;
            }
            p.findings.push_back(f);
        }
    }
    const ChannelRelation rel = CompareChannels(in.left, in.right);
    if (rel == ChannelRelation::Identical || rel == ChannelRelation::Inverted) {
        Finding f;
        f.kind = FindingKind::MonoAsStereo;
        f.confidence = 1.0;
        f.inverted = rel == ChannelRelation::Inverted;
        f.reason = f.inverted ? "the right channel is the left one inverted, sample for sample"
                              : "the two channels are identical, sample for sample";
        p.findings.push_back(f);
    }
}

}  // namespace

Provenance AnalyseProvenance(const ProvenanceInput& in) {
    Provenance p;
    const int channels = in.right.empty() ? 1 : 2;
    double step = 1;
    SampleFindings(in, p, step);
    // One signal in two channels is analysed once, as the left channel.
    const bool oneSignal = std::any_of(p.findings.begin(), p.findings.end(),
                                       [](const Finding& f) { return f.kind == FindingKind::MonoAsStereo; });
    const std::span<const std::int32_t> right = oneSignal ? std::span<const std::int32_t>{} : in.right;
    SpectraInput si{in.left, right, in.sampleRate, step};
    const ShortTimeSpectra s = ComputeShortTimeSpectra(si);
    p.wall = FindWall(s);
    p.holes = FindHoles(s, p.wall);
    if (p.wall.found) p.cutoffHz = p.wall.cutoffHz;
    p.topFilled = s.frameCount > 0 && p.wall.topFloor > kEmptyFloor;
    p.tooShort = s.frameCount < kEnoughFrames;
    const Clipping clipping = FindClipping(s, in.bitsPerSample, step);
    std::optional<Finding> up = UpsampledFinding(p.wall, in.sampleRate);
    double bandTop = p.wall.cutoffHz - p.wall.widthHz;  // where the resampler's wall begins
    if (!up && in.sampleRate >= 88200) {
        // A resampler whose filter lets images through leaves no empty band above its wall.
        const MirrorEvidence m = FindMirror(s);
        if (m.found) {
            up = MirroredFinding(m, in.sampleRate);
            bandTop = 0.95 * m.mirrorHz;
            p.cutoffHz = m.mirrorHz;
        } else {
            // A few frames of clipping (an upsample of a loud master overshoots full scale) or a
            // click fill the band above the wall in the average, though it is empty in every other:
            // the wall is read in the frames that do not reach full scale, or else in the power most
            // frames stay under.
            WallEvidence w;
            if (clipping.Few()) {
                w = FindWall(s, AverageWithout(s, clipping.frames));
                up = UpsampledFinding(w, in.sampleRate,
                                      Format(" outside the %.0f of %.0f frames that reach full scale",
                                             clipping.count, s.frameCount));
            }
            if (!up) {
                w = FindWall(s, QuantileSpectrum(s, kMostFrames));
                up = UpsampledFinding(w, in.sampleRate, " in at least 9 of 10 frames");
            }
            if (up) {
                bandTop = w.cutoffHz - w.widthHz;
                p.cutoffHz = w.cutoffHz;
            }
        }
    }
    if (up) {
        p.findings.push_back(*up);
        // Below the resampler's wall lies the track it was made from (44.1 or 48 kHz): a lossy
        // coder's wall and holes are looked for there as in a track of that rate, in a band that
        // ends where the resampler's wall begins (its top then holds what the track held there, not
        // the resampler's slope); the resampler's wall itself says nothing of a coder.
        // A resampler passes at least 92 % of the band it is given: a wall lower than that is not its
        // own but the track's (a coder that decoded to more than 16 bits leaves nothing above its
        // low-pass), and the band looked at is the whole band of that rate.
        const int from = SourceRate(p, in.sampleRate);
        const bool resamplerWall = up->cutoffHz.value_or(0) >= 0.92 * from / 2.0;
        const ShortTimeSpectra band =
            BandBelow(s, resamplerWall ? std::min(from / 2.0, bandTop) : from / 2.0);
        const WallEvidence w = FindWall(band);
        if (auto f = LossyFinding(w, FindHoles(band, w), from, NamingRate(p, in.sampleRate, channels))) {
            if (w.found && f->confidence >= kAssertedConfidence) p.cutoffHz = w.cutoffHz;
            p.findings.push_back(*f);
        }
    } else {
        const int naming = NamingRate(p, in.sampleRate, channels);
        std::optional<Finding> lossy = LossyFinding(p.wall, p.holes, in.sampleRate, naming);
        LookPastClipping(s, clipping, in, naming, p, lossy);
        if (lossy) p.findings.push_back(*lossy);
        // An MP3 stream's rates go to 48 kHz; a track resampled after decoding keeps no grid.
        if (in.sampleRate <= 48000) {
            p.mp3Grid = FindMp3Grid(in.left, right, step);
            AddGridEvidence(p, p.mp3Grid, "MP3", "an MP3 filter bank on its 576-sample grid", naming);
            if (!p.mp3Grid.found) {
                p.aacGrid = FindAacGrid(in.left, right, step);
                const GridEvidence& g = p.aacGrid;
                const char* codec = g.windowUnclear ? "AAC or Vorbis" : g.vorbisWindow ? "Vorbis" : "AAC";
                const std::string blocks =
                    std::string(g.vorbisWindow ? "a " : "an ") + codec + " transform on its 1024-sample grid";
                AddGridEvidence(p, g, codec, blocks.c_str(), naming);
            }
        }
    }
    // The settings a wall matches, once a grid has said whose they may be.
    for (Finding& f : p.findings)
        if (f.kind == FindingKind::LossySource && !f.matches.empty())
            f.reason += "; the low-pass of " + CoderMatchesText(f.matches, " or ");
    const bool asserted = std::any_of(p.findings.begin(), p.findings.end(),
                                      [](const Finding& f) { return f.confidence >= kAssertedConfidence; });
    if (asserted)
        p.verdict = Verdict::Suspect;
    else if (p.topFilled && !p.wall.found && !p.tooShort)
        p.verdict = Verdict::Genuine;
    else
        p.verdict = Verdict::Uncertain;
    return p;
}

}  // namespace zeva

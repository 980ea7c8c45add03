/*
 * Compares two tracks, A and B. Each file goes through the single-track road on its own
 * (AnalyseSide), and the two sides are analysed, and measured for loudness, DR and clipping, in
 * parallel with RunSideBySide. AlignAndMatch lines B up against A and matches gain and tone, then
 * Conclude pairs the figures of both sides by name and writes the verdict. Verdict turns the match
 * and the figure deltas into one sentence from CompareWords. Sides must be analysed, and measured
 * if their loudness figures are wanted, before CompareSides; MeasureAndCompare does the measuring
 * itself.
 */
#include "core/compare/comparison.h"

#include <cmath>

#include "core/road/track_road.h"
#include "core/road/zeva.h"
#include "core/state/background.h"
#include "core/state/number_format.h"
#include "core/state/paths.h"

namespace zeva {

namespace {

const Separators kPoint{".", ","};
// The comparison reports no figure of the ideal reconstruction (see FigureValues).
constexpr MeasureSet kCompared = MeasureSet::WithoutReconstruction;
constexpr const char* kMinus = "\xE2\x88\x92";  // U+2212, the minus sign of the texts

// Formats the magnitude and adds U+2212 only when a nonzero digit survives rounding. So −0.04 at
// one decimal prints "0.0", not "−0.0", whatever the separators are.
std::string Fixed(double v, int decimals, const Separators& seps = kPoint) {
    const std::string pattern =
        decimals > 0 ? "#0." + std::string(static_cast<std::size_t>(decimals), '0') : "#0";
    const std::string text = FormatNumber(std::fabs(v), pattern, seps);
    const bool zero = text.find_first_of("123456789") == std::string::npos;  // whatever the separators
    return (v < 0 && !zero ? kMinus : "") + text;
}

// Whole numbers with grouping and no sign; callers pass counts or magnitudes and put the direction
// in the words.
std::string Count(double v, const Separators& seps = kPoint) {
    return FormatNumber(std::fabs(v), "###,###,###,###,##0", seps);
}

// Minus infinity is an exact null and prints the language's word for it; anything else is rounded
// to whole dB, so −87.4 gives "−87 dB".
std::string Db(double v, const CompareWords& w) {
    if (std::isinf(v) && v < 0) return w.nullDb;
    return Fixed(v, 0, w.separators) + " dB";
}

// Whether frames [first, first + count) of a track stay under -60 dBFS (a count of 0 or less: yes).
bool Silent(const StereoView& v, std::int64_t first, std::int64_t count) {
    // 1e-3 of full scale is −60 dBFS. The loop clamps to frames 0 up to frames−1, so any part of
    // the range outside the track counts as silent.
    const double limit = v.fullScale * 1e-3;
    for (std::int64_t i = std::max<std::int64_t>(first, 0);
         i < first + count && i < static_cast<std::int64_t>(v.frames); ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (std::abs(v.left[k]) > limit || std::abs(v.right[k]) > limit) return false;
    }
    return true;
}

}  // namespace

double CompareSide::Seconds() const {
    return state.SampleCount / EffectiveRate(state.SampleRate);
}

// Sets the flags to run only the analysis, with no report, and reads the root folder as the
// track's grandparent. On failure the side keeps analysed false and an error text, and its state
// is never filled; only a successful run moves the state in.
CompareSide AnalyseSide(const std::string& path, const Settings& settings) {
    CompareSide side;
    side.path = path;
    Zeva z;
    z.settings = settings;
    z.settings.FlagFaiZEVA = kTrue;
    z.settings.FlagSoloZEVA = kTrue;
    z.settings.Flag_FaiTutto = kFalse;
    InitialiseConstants(z.state);
    z.writeReport = false;
    z.state.RootFolder = ParentFolder(ParentFolder(path));
    z.state.TrackPath = path;
    // A refused track gets a fixed message when its format is foreign, otherwise the refusal's own
    // text.
    const Acceptance accepted = AcceptTrack(z.state, z.spectrum, path, kPoint);
    if (!accepted.accepted) {
        side.error = accepted.summary.foreign ? "Formato sconosciuto" : accepted.refusal;
        return side;
    }
    TrackHooks hooks;
    std::string loader;
    // The hook keeps only the last message sent, and that message becomes the error if the road
    // does not analyse the track.
    hooks.message = [&](std::string_view text, bool) { loader = std::string(text); };
    const TrackResult r = RunTrackRoad(z, FileNamePart(path), hooks, kPoint);
    if (!r.analysed) {
        side.error = loader.empty() ? "file non caricato" : loader;
        return side;
    }
    side.state = std::move(z.state);
    side.analysed = true;
    return side;
}

// The two analyses run in parallel, and measuring waits until both have finished because it reads
// each side's state. Each lambda writes only its own half of the pair. A side that failed is left
// unmeasured.
std::pair<CompareSide, CompareSide> AnalyseSides(const std::string& pathA, const std::string& pathB,
                                                 const Settings& settings, bool measure) {
    std::pair<CompareSide, CompareSide> sides;
    RunSideBySide([&] { sides.first = AnalyseSide(pathA, settings); },
                  [&] { sides.second = AnalyseSide(pathB, settings); });
    if (!measure) return sides;
    auto measure1 = [&](CompareSide& side) {
        if (side.analysed) side.measures = MeasureTrack(side.state, 1, kCompared);
    };
    RunSideBySide([&] { measure1(sides.first); }, [&] { measure1(sides.second); });
    return sides;
}

// Frees both channels' samples while keeping the rest of the side's state, its measures and its
// error.
void ReleaseChannels(CompareSide& side) {
    side.state.ChannelSX.Clear();
    side.state.ChannelDX.Clear();
}

// The order of this list is the order of the figures in the comparison. Crest, slew rate and RMS
// are scaled by full scale, and RMS is 0 when the crest is 0. The last two of the eight bands give
// milliseconds: 4,410 frames at 44,100 Hz make 100 ms. Loudness, DR and clipping appear only when
// the measures are valid.
std::vector<std::pair<std::string, double>> FigureValues(const AnalysisState& s, const StandardMeasures& m) {
    const double fs = s.FullScale, rate = EffectiveRate(s.SampleRate);
    auto rms = [&](double crest) { return crest > 0 ? kAmplifierPeakVolts / (crest / fs) : 0.0; };
    auto above = [&](const std::array<std::int32_t, 8>& c) {
        return (static_cast<double>(c[6]) + c[7]) / rate * 1000;
    };
    std::vector<std::pair<std::string, double>> v = {
        {"duration_s", s.SampleCount / rate}, {"peak", s.PeakMax},
        {"crest_sx", s.CrestSX / fs},         {"crest_dx", s.CrestDX / fs},
        {"crest_max", s.CrestMax / fs},       {"rms_volts_sx", rms(s.CrestSX)},
        {"rms_volts_dx", rms(s.CrestDX)},     {"slew_rate_v_us", s.SlewRate / fs},
        {"above_70_ms_sx", above(s.CountSX)}, {"above_70_ms_dx", above(s.CountDX)},
        {"at_peak_sx", s.FullScaleCountSX},   {"at_peak_dx", s.FullScaleCountDX},
    };
    // Eight bands per channel, keyed from 1 to 8.
    for (std::size_t k = 0; k < 8; ++k) v.emplace_back("counts_sx_" + std::to_string(k + 1), s.CountSX[k]);
    for (std::size_t k = 0; k < 8; ++k) v.emplace_back("counts_dx_" + std::to_string(k + 1), s.CountDX[k]);
    if (m.valid) {
        v.insert(v.end(), {{"lufs", m.integrated},
                           {"lu", m.range},
                           {"sample_peak_dbfs", m.samplePeak},
                           {"true_peak_dbtp", m.truePeak},
                           {"dr_sx", m.drChannel[0]},
                           {"dr_dx", m.drChannel[1]},
                           {"dr", m.dr},
                           {"dr_rounded", m.drRounded},
                           {"clip_runs_sx", m.clips[0].runs},
                           {"clip_runs_dx", m.clips[1].runs},
                           {"clip_longest_sx", m.clips[0].longest},
                           {"clip_longest_dx", m.clips[1].longest}});
    }
    return v;
}

// A linear search that returns null when the figure is absent, for example loudness when either
// side lacked valid measures.
const FigureDelta* Comparison::Find(const std::string& name) const {
    for (const FigureDelta& f : figures)
        if (f.name == name) return &f;
    return nullptr;
}

namespace {

// Everything but the figures and the verdict: the alignment and the match.
Comparison AlignAndMatch(const CompareSide& a, const CompareSide& b, const Progress& progress) {
    // A failure on A is reported before one on B, under that file's name. With different rates the
    // two rates are kept and Verdict's rates text becomes the error, and no alignment is run.
    Comparison c;
    c.pathA = a.path;
    c.pathB = b.path;
    if (!a.analysed || !b.analysed) {
        c.error = !a.analysed ? FileNamePart(a.path) + ": " + a.error : FileNamePart(b.path) + ": " + b.error;
        return c;
    }
    c.rate = EffectiveRate(a.state.SampleRate);
    c.secondsA = a.Seconds();
    c.secondsB = b.Seconds();
    if (a.state.SampleRate != b.state.SampleRate) {
        c.rateA = a.state.SampleRate;
        c.rateB = b.state.SampleRate;
        c.error = Verdict(c);
        return c;
    }
    const StereoView va = ViewOf(a.state), vb = ViewOf(b.state);
    c.alignment = AlignTracks(va, vb, progress);
    c.match = MatchTracks(va, vb, c.alignment, progress);
    // extraBefore is how many frames B holds before A starts; a negative value means A's start is
    // missing from B. For example, B with 1,000 frames, an offset of 100 and A with 800 frames
    // gives extraAfter = 1000 − 900 = 100.
    if (c.match.valid) {
        c.extraBefore = c.alignment.offset;
        c.extraAfter = static_cast<std::int64_t>(vb.frames) -
                       (c.alignment.offset + static_cast<std::int64_t>(va.frames));
        c.silentBefore = Silent(vb, 0, c.extraBefore);
        c.silentAfter = Silent(vb, static_cast<std::int64_t>(vb.frames) - c.extraAfter, c.extraAfter);
        c.tone = LargestToneChange(c.match);
        c.bandLimitHz = BandLimitHz(c.match);
    }
    return c;
}

// The figures of both sides, with their measures, and the verdict.
void Conclude(Comparison& c, const CompareSide& a, const CompareSide& b) {
    // A name that is present on only one side is dropped; the figures follow A's order. The
    // verdict is always rebuilt, and Verdict returns any earlier error first.
    if (!a.analysed || !b.analysed) return;
    const std::vector<std::pair<std::string, double>> fa = FigureValues(a.state, a.measures),
                                                      fb = FigureValues(b.state, b.measures);
    for (const auto& [name, va] : fa)
        for (const auto& [nb, vb] : fb)
            if (nb == name) c.figures.push_back({name, va, vb});
    c.verdict = Verdict(c);
}

}  // namespace

Comparison CompareSides(const CompareSide& a, const CompareSide& b, const Progress& progress) {
    Comparison c = AlignAndMatch(a, b, progress);
    Conclude(c, a, b);
    return c;
}

// Measuring A, measuring B and the alignment all run at once, and Conclude waits for all three
// because it reads the measures and the match.
Comparison MeasureAndCompare(CompareSide& a, CompareSide& b, const Progress& progress) {
    Comparison c;
    auto measure = [](CompareSide& side) {
        if (side.analysed) side.measures = MeasureTrack(side.state, 2, kCompared);
    };
    // Every stage on its own thread: the system keeps both cores busy until the last ends.
    RunSideBySide([&] { measure(a); },
                  [&] { RunSideBySide([&] { measure(b); }, [&] { c = AlignAndMatch(a, b, progress); }); });
    Conclude(c, a, b);
    return c;
}

namespace {

// What was done to B: what moved it ("made 3.1 dB louder", "shifted by ...") and what it came
// with ("2.4 dB less dynamic range", "1,204 clipped runs", ...).
struct Changes {
    std::string level, levelMix;  // B's change of level, as done to A and as said of a different mix
    std::vector<std::string> with;
    bool Empty() const { return level.empty() && with.empty(); }
};

// A length of time: samples under a tenth of a second, seconds above.
std::string Span(std::int64_t samples, double rate, const CompareWords& w) {
    // Magnitudes only, so callers choose the word for the direction. 2,205 samples at 44,100 Hz is
    // 0.05 s and prints "2,205 samples"; 88,200 samples prints "2.0 s"; exactly 1 uses the
    // singular.
    const double seconds = static_cast<double>(std::llabs(samples)) / rate;
    if (seconds < 0.1)
        return Fill(std::llabs(samples) == 1 ? w.sample : w.samples,
                    {Count(static_cast<double>(std::llabs(samples)), w.separators)});
    return Fill(w.seconds, {Fixed(seconds, 1, w.separators)});
}

// What B holds before and after A, or what of A it lacks.
void Extra(const Comparison& c, const CompareWords& w, Changes& out) {
    // Positive extras name what B adds (silence or more music), and negative ones name what of A
    // is missing from B.
    auto span = [&](std::int64_t n) { return Span(n, c.rate, w); };
    if (c.extraBefore > 0)
        out.with.push_back(Fill(c.silentBefore ? w.silenceBefore : w.moreBefore, {span(c.extraBefore)}));
    if (c.extraBefore < 0) out.with.push_back(Fill(w.firstMissing, {span(c.extraBefore)}));
    if (c.extraAfter > 0)
        out.with.push_back(Fill(c.silentAfter ? w.silenceAfter : w.moreAfter, {span(c.extraAfter)}));
    if (c.extraAfter < 0) out.with.push_back(Fill(w.lastMissing, {span(c.extraAfter)}));
}

// The level comes from the LUFS delta when it exists, and from the matched gain otherwise. Changes
// under 0.05 dB are dropped because they would print as "0.0"; DR needs 0.5 dB. Clipped runs are
// summed over both channels, and a plain count is used when A had none.
Changes ChangesOf(const Comparison& c, bool mixes, const CompareWords& w) {
    Changes out;
    const Separators& seps = w.separators;
    const FigureDelta* lufs = c.Find("lufs");
    const double level = lufs ? lufs->Delta() : c.match.gainDb;
    if (std::fabs(level) >= 0.05) {
        const std::string db = Fixed(std::fabs(level), 1, seps);
        out.level = Fill(level > 0 ? w.louder : w.quieter, {db});
        out.levelMix = Fill(level > 0 ? w.louderMix : w.quieterMix, {db});
    }
    if (const FigureDelta* dr = c.Find("dr"); dr && std::fabs(dr->Delta()) >= 0.5)
        out.with.push_back(
            Fill(dr->Delta() < 0 ? w.lessRange : w.moreRange, {Fixed(std::fabs(dr->Delta()), 1, seps)}));
    const FigureDelta *sx = c.Find("clip_runs_sx"), *dx = c.Find("clip_runs_dx");
    if (sx && dx) {
        const double before = sx->a + dx->a, after = sx->b + dx->b;
        if (after > before)
            out.with.push_back(before == 0 ? Fill(w.clipRuns, {Count(after, seps)})
                                           : Fill(w.moreClipRuns, {Count(after - before, seps)}));
        else if (after < before)
            out.with.push_back(Fill(w.fewerClipRuns, {Count(before - after, seps)}));
    }
    // Tone, band limit, polarity, channel swap and extras are reported only for the same master;
    // they stop here for different mixes.
    if (mixes) return out;  // the rest only means something for the same master
    if (std::fabs(c.tone.largestDb) >= 1)
        out.with.push_back(
            Fill(w.toneChanged, {(c.tone.largestDb > 0 ? "+" : "") + Fixed(c.tone.largestDb, 1, seps),
                                 Count(c.tone.atHz, seps)}));
    if (c.bandLimitHz > 0) out.with.push_back(Fill(w.bandLimit, {Fixed(c.bandLimitHz / 1000, 1, seps)}));
    if (c.match.gain < 0) out.with.push_back(w.polarity);
    if (c.match.swapped) out.with.push_back(w.swapped);
    Extra(c, w, out);
    return out;
}

// One part stays as it is, two give "a and b", and three give "a, b and c".
std::string Joined(const std::vector<std::string>& parts, const CompareWords& w) {
    std::string s;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) s += i + 1 == parts.size() ? w.andWord : ", ";
        s += parts[i];
    }
    return s;
}

// "made 3.1 dB louder, with 2.4 dB less dynamic range", or "with ..." alone when the level did not
// change.
std::string Joined(const std::string& level, const std::vector<std::string>& with, const CompareWords& w) {
    if (with.empty()) return level;
    return level + (level.empty() ? w.with : w.commaWith) + Joined(with, w);
}

}  // namespace

std::string Verdict(const Comparison& c, Language language) {
    return Verdict(c, WordsOf(language));
}

// The cases are tried in order: different rates, an error, no usable match, then different mixes
// when the unexplained level exceeds kDifferentMixDb. After that comes identical, when the
// residual is at most kIdenticalDb, then same master within kSameMasterDb, and the same mix
// otherwise. With no changes and an exact null, the result is "B is identical to A (residual
// null)".
std::string Verdict(const Comparison& c, const CompareWords& w) {
    if (c.rateA != c.rateB) return Fill(w.rates, {std::to_string(c.rateA), std::to_string(c.rateB)});
    if (!c.error.empty()) return c.error;
    if (!c.match.valid) return w.noAudio;
    const Match& m = c.match;
    const bool mixes = m.unexplainedDb > kDifferentMixDb;
    const Changes changes = ChangesOf(c, mixes, w);
    const std::string residual = Fill(w.residual, {Db(m.residualDb, w)});
    if (mixes) {
        const std::string level = Joined(changes.levelMix, changes.with, w);
        return Fill(w.mixes, {residual}) + (level.empty() ? "" : Fill(w.mixesB, {level}));
    }
    const std::string head =
        changes.Empty() ? w.isA : Fill(w.isAWith, {Joined(changes.level, changes.with, w)});
    if (m.residualDb <= kIdenticalDb)
        return changes.Empty() ? Fill(w.identical, {residual}) : Fill(w.otherwiseIdentical, {head, residual});
    const std::string detail = Fill(w.detail, {residual, Db(m.unexplainedDb, w)});
    const bool sameMaster = m.unexplainedDb <= kSameMasterDb;
    if (changes.Empty()) return Fill(sameMaster ? w.sameMaster : w.sameMix, {detail});
    return Fill(sameMaster ? w.headSameMaster : w.headSameMix, {head, detail});
}

}  // namespace zeva

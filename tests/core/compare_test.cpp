/*
 * Checks the comparison of two versions of the same music, built from seeded synthetic stereo
 * signals. Music makes the first version. Shifted, LossyStandIn, Limited and BassLifted make the
 * second by delay and gain, by low-pass and requantising, by clipping or by a bass shelf, and Pcm
 * rounds either to 16 bits. AlignTracks finds the offset and polarity, and MatchTracks then finds
 * the gain, channel swap and null residual from that alignment. The file tests run the whole chain
 * through written WAV files to the figures and verdict, and the last tests pair albums and check
 * each pair's JSON, CSV and HTML.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/compare/album_compare.h"
#include "core/compare/alignment.h"
#include "core/compare/compare_page.h"
#include "core/compare/comparison.h"
#include "core/compare/match.h"
#include "core/compare/pairing.h"
#include "extracted_track.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva {
namespace {

// Every signal here is at 44.1 kHz; offsets in samples and the one-second pads are counted at this
// rate.
constexpr int kRate = 44100;

// Two channels of a stand-in for music, in full-scale units: notes of a few harmonics that change
// every quarter second, panned apart, drum-like noise bursts and a little hiss up to the top.
struct Stereo {
    // Left and right channels in full-scale units, kept at equal length by every builder in this
    // file.
    std::vector<double> left, right;
    std::size_t size() const { return left.size(); }
};

// g() is uniform on [0, 2^32); dividing by 2^32 gives [0, 1), and doubling less one gives [−1, 1).
double Uniform(std::mt19937& g) {
    return static_cast<double>(g()) / 4294967296.0 * 2 - 1;
}

// Each quarter second (11025 samples) picks new notes, and a pan between 0.1 and 0.9 weights the
// lower note between the channels. The same seed always gives the same signal, which a later test
// relies on to rebuild A's notes.
Stereo Music(double seconds, unsigned seed, double level = 0.25) {
    std::mt19937 g(seed);
    const auto n = static_cast<std::size_t>(seconds * kRate);
    Stereo s{std::vector<double>(n), std::vector<double>(n)};
    const std::size_t note = kRate / 4;
    double burst = 0, drum = 0;
    for (std::size_t start = 0; start < n; start += note) {
        // floor((u + 1) × 12) turns u in [−1, 1) into a whole number of semitones from 0 to 23, so
        // f1 lies between 110 Hz and just under 440 Hz.
        const double f1 = 110 * std::pow(2.0, std::floor((Uniform(g) + 1) * 12) / 12);
        const double f2 = 220 * std::pow(2.0, std::floor((Uniform(g) + 1) * 12) / 12);
        const double pan = 0.5 + 0.4 * Uniform(g), phase = std::numbers::pi * Uniform(g);
        for (std::size_t i = start; i < std::min(n, start + note); ++i) {
            const double t = static_cast<double>(i) / kRate,
                         envelope = std::exp(-3.0 * (t - static_cast<double>(start) / kRate));
            // A burst starts at each half note, every 5512 samples, and decays by a factor of
            // 0.9995 a sample.
            if ((i - start) % (note / 2) == 0) burst = 1;
            burst *= 0.9995;
            drum += 0.2 * (Uniform(g) - drum);  // the noise of the drums, mostly under 2 kHz
            const double noise = 2 * drum, hiss = 0.01 * Uniform(g), hiss2 = 0.01 * Uniform(g);
            double a = 0, b = 0;
            for (int h = 1; h <= 4; ++h) {
                a += std::sin(2 * std::numbers::pi * f1 * h * t + phase) / h;
                b += std::sin(2 * std::numbers::pi * f2 * h * t) / h;
            }
            // The left channel takes pan of f1 and the right 1 − pan, so the channels differ and a
            // swapped pair can be told apart.
            s.left[i] = level * (envelope * (pan * a + 0.3 * b) + 0.4 * burst * noise + hiss);
            s.right[i] = level * (envelope * ((1 - pan) * a + 0.5 * b) + 0.3 * burst * noise + hiss2);
        }
    }
    return s;
}

// B from A: every sample times gain, `offset` samples later (earlier when negative), `pad` zeros
// more at the end, rounded to 16 bits.
Stereo Shifted(const Stereo& a, std::int64_t offset, double gainDb, std::size_t pad = 0) {
    // A gain in decibels becomes a factor of 10^(dB/20): −6 dB is about 0.501, +3 dB about 1.413.
    const double g = std::pow(10.0, gainDb / 20);
    Stereo b;
    // A positive offset puts that many zeros in front, and a negative one drops that many samples
    // from A's start. Either way, B's sample i is A's sample i − offset.
    const std::size_t head = offset > 0 ? static_cast<std::size_t>(offset) : 0;
    const std::size_t skip = offset < 0 ? static_cast<std::size_t>(-offset) : 0;
    b.left.assign(head, 0.0);
    b.right.assign(head, 0.0);
    for (std::size_t i = skip; i < a.size(); ++i) {
        b.left.push_back(g * a.left[i]);
        b.right.push_back(g * a.right[i]);
    }
    // The pad only lengthens B; it moves no sample.
    b.left.resize(b.left.size() + pad, 0.0);
    b.right.resize(b.right.size() + pad, 0.0);
    return b;
}

std::vector<std::int32_t> Pcm(const std::vector<double>& x) {
    std::vector<std::int32_t> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<std::int32_t>(std::clamp(std::nearbyint(x[i] * 32768), -32768.0, 32767.0));
    return out;
}

AnalysisState State(const Stereo& s) {
    // Turns a signal into an analysed state with these two 16-bit channels, the input AlignTracks
    // and MatchTracks read through ViewOf.
    return Extracted(Pcm(s.left), Pcm(s.right));
}

TEST(CompareAlignment, FindsTheOffsetToTheSampleAndTheGainToAHundredthOfADecibel) {
    const Stereo a = Music(6, 1);
    const AnalysisState sa = State(a);
    struct Case {
        std::int64_t offset;
        double gainDb;
    };
    // Offsets of one sample either way up to ±5000, and gains from −6 to +3 dB down to 0.01 dB
    // steps. The gain check allows 0.01 dB of error, the offset check none.
    for (const Case c : {Case{0, 0}, Case{1, -6}, Case{-1, 3}, Case{37, -0.5}, Case{-1234, -2.25},
                         Case{5000, 1.7}, Case{-5000, -4}, Case{4999, 0.01}, Case{-17, -6}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", gain " << c.gainDb);
        const AnalysisState sb = State(Shifted(a, c.offset, c.gainDb));
        const Alignment al = AlignTracks(ViewOf(sa), ViewOf(sb));
        ASSERT_TRUE(al.found);
        EXPECT_EQ(al.offset, c.offset);
        // A plain shifted copy keeps its polarity and its channel order.
        EXPECT_FALSE(al.inverted);
        const Match m = MatchTracks(ViewOf(sa), ViewOf(sb), al);
        ASSERT_TRUE(m.valid);
        EXPECT_NEAR(m.gainDb, c.gainDb, 0.01);
        EXPECT_FALSE(m.swapped);
        // What is left is the rounding to 16 bits, far below anything audible.
        EXPECT_LT(m.residualDb, kIdenticalDb);
    }
}

TEST(CompareAlignment, SeesPolaritySwappedChannelsAndPaddingAtBothEnds) {
    const Stereo a = Music(6, 2);
    const AnalysisState sa = State(a);
    // `inverted` negates both channels of a copy 300 samples later at −1 dB; `swapped` is 200
    // samples earlier with left and right exchanged.
    Stereo inverted = Shifted(a, 300, -1);
    for (double& x : inverted.left) x = -x;
    for (double& x : inverted.right) x = -x;
    Stereo swapped = Shifted(a, -200, 0);
    std::swap(swapped.left, swapped.right);
    // Two seconds longer: one of silence before and one after.
    const Stereo longer = Shifted(a, kRate, 0, kRate);
    struct Case {
        const char* name;
        // Held by reference: the cases point at the three signals above, which outlive the loop.
        const Stereo& b;
        std::int64_t offset;
        bool inverted, swapped;
    };
    for (const Case& c :
         {Case{"inverted", inverted, 300, true, false}, Case{"swapped", swapped, -200, false, true},
          Case{"two seconds longer", longer, kRate, false, false}}) {
        SCOPED_TRACE(c.name);
        const AnalysisState sb = State(c.b);
        const Alignment al = AlignTracks(ViewOf(sa), ViewOf(sb));
        EXPECT_EQ(al.offset, c.offset);
        EXPECT_EQ(al.inverted, c.inverted);
        const Match m = MatchTracks(ViewOf(sa), ViewOf(sb), al);
        EXPECT_EQ(m.swapped, c.swapped);
        // An inverted B is matched with a negative gain, so the sign of the gain carries the
        // polarity.
        EXPECT_EQ(m.gain < 0, c.inverted);
        EXPECT_LT(m.residualDb, kIdenticalDb);
    }
}

TEST(CompareAlignment, IdenticalTracksLeaveANullResidual) {
    const AnalysisState s = State(Music(4, 3));
    // Matching a track with itself gives exactly unity gain and nothing left over. The residual is
    // minus infinity decibels, no block is worst (−1) and the unexplained level is infinite.
    const Alignment al = AlignTracks(ViewOf(s), ViewOf(s));
    const Match m = MatchTracks(ViewOf(s), ViewOf(s), al);
    EXPECT_EQ(al.offset, 0);
    EXPECT_EQ(m.gain, 1.0);
    EXPECT_TRUE(std::isinf(m.residualDb) && m.residualDb < 0);
    EXPECT_EQ(m.worstBlock, -1);
    EXPECT_TRUE(std::isinf(m.unexplainedDb));
}

// A low-pass at cutoff (a windowed sinc, centred so that it delays nothing), then the samples
// rounded to fewer bits: what a lossy encoder leaves, its noise and its missing top octave.
Stereo LossyStandIn(const Stereo& a, double cutoffHz, int bits) {
    // 97 taps, with k running from −48 to 48.
    constexpr int kHalf = 48;
    std::vector<double> h(2 * kHalf + 1);
    // The cutoff as a fraction of the sample rate: 16 kHz gives about 0.363.
    const double fc = cutoffHz / kRate;
    for (int k = -kHalf; k <= kHalf; ++k) {
        // The ideal low-pass taps are sin(2π·fc·k)/(πk), whose limit at k = 0 is 2·fc. They are
        // shaped by a Hamming window, 0.54 + 0.46·cos(πk/48), which falls to 0.08 at both ends.
        const double sinc =
            k == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * k) / (std::numbers::pi * k);
        h[static_cast<std::size_t>(k + kHalf)] =
            sinc * (0.54 + 0.46 * std::cos(std::numbers::pi * k / kHalf));
    }
    // The step of a `bits`-bit sample over [−1, 1) is 2^(1 − bits), so 10 bits give 1/512.
    const double step = std::ldexp(1.0, 1 - bits);
    auto filter = [&](const std::vector<double>& x) {
        std::vector<double> y(x.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
            double v = 0;
            for (int k = -kHalf; k <= kHalf; ++k) {
                // Each output sums the input around its own index with no shift, and input samples
                // outside the track count as zero.
                const auto j = static_cast<std::int64_t>(i) - k;
                if (j >= 0 && j < static_cast<std::int64_t>(x.size()))
                    v += h[static_cast<std::size_t>(k + kHalf)] * x[static_cast<std::size_t>(j)];
            }
            y[i] = v;
        }
        return y;
    };
    auto quantised = [&](std::vector<double> x) {
        // Rounds each sample to the nearest multiple of the step.
        for (double& v : x) v = std::nearbyint(v / step) * step;
        return x;
    };
    // The noise goes through the low-pass too: an encoder codes nothing above its cut.
    return {filter(quantised(a.left)), filter(quantised(a.right))};
}

// A brick-wall limiter after a gain: every sample beyond the ceiling is cut to it.
Stereo Limited(const Stereo& a, double gainDb, double ceiling) {
    // +9 dB multiplies by about 2.82, so with a ceiling of 1 every sample above about 0.355 of
    // full scale is cut.
    const double g = std::pow(10.0, gainDb / 20);
    Stereo b = a;
    for (auto* ch : {&b.left, &b.right})
        for (double& x : *ch) x = std::clamp(g * x, -ceiling, ceiling);
    return b;
}

// A low shelf: the part of the signal below about 150 Hz raised (a one-pole low-pass added back).
Stereo BassLifted(const Stereo& a, double amount) {
    Stereo b = a;
    // The one-pole smoothing factor for 150 Hz is 1 − exp(−2π·150/44100), about 0.0211; `low`
    // moves that fraction of the way toward the signal each sample.
    const double k = 1 - std::exp(-2 * std::numbers::pi * 150.0 / kRate);
    for (auto* ch : {&b.left, &b.right}) {
        double low = 0;
        for (double& x : *ch) {
            low += k * (x - low);
            // An amount of 0.5 adds half of the low part back, which raises the lowest bass by up
            // to about 3.5 dB (20·log10 1.5).
            x += amount * low;
        }
    }
    return b;
}

class CompareFiles : public ::testing::Test {
  protected:
    // Writes a signal as a 16-bit stereo WAV in the test folder, interleaving left and right
    // samples in the builder's sample list.
    std::string Write(const Stereo& s, const std::string& name) {
        test::WavBuilder w;
        const std::vector<std::int32_t> l = Pcm(s.left), r = Pcm(s.right);
        for (std::size_t i = 0; i < l.size(); ++i) {
            w.samples.push_back(l[i]);
            w.samples.push_back(r[i]);
        }
        const std::string path = dir.File(name);
        w.Write(path);
        return path;
    }
    // Both sides are written under fixed names, so each call replaces the previous files. The pair
    // is analysed with default settings, and both sides must analyse before CompareSides.
    Comparison Compare(const Stereo& a, const Stereo& b) {
        auto sides = AnalyseSides(Write(a, "a.wav"), Write(b, "b.wav"), Settings{});
        EXPECT_TRUE(sides.first.analysed && sides.second.analysed);
        return CompareSides(sides.first, sides.second);
    }
    test::TempDir dir;
};

TEST_F(CompareFiles, ALimitedMasterIsLouderWithLessRangeAndMoreClipping) {
    const Stereo a = Music(8, 4);
    // A +9 dB gain clipped at full scale, with no delay, so the offset must be 0.
    const Comparison c = Compare(a, Limited(a, 9, 1));
    ASSERT_TRUE(c.error.empty()) << c.error;
    EXPECT_EQ(c.alignment.offset, 0);
    EXPECT_GT(c.Find("lufs")->Delta(), 3);
    EXPECT_LT(c.Find("dr")->Delta(), 0);
    EXPECT_LT(c.Find("crest_sx")->Delta(), 0);
    EXPECT_LT(c.Find("crest_dx")->Delta(), 0);
    EXPECT_GT(c.Find("rms_volts_sx")->Delta(), 0);
    EXPECT_GT(c.Find("clip_runs_sx")->Delta() + c.Find("clip_runs_dx")->Delta(), 0);
    EXPECT_GT(c.Find("at_peak_sx")->Delta(), 0);
    EXPECT_NE(c.verdict.find("louder"), std::string::npos) << c.verdict;
    EXPECT_NE(c.verdict.find("less dynamic range"), std::string::npos) << c.verdict;
    EXPECT_NE(c.verdict.find("clipped runs"), std::string::npos) << c.verdict;
    EXPECT_EQ(c.verdict.find("different mixes"), std::string::npos) << c.verdict;
}

TEST_F(CompareFiles, ALossyDecodeLeavesAResidualBetweenMinus60AndMinus20) {
    const Stereo a = Music(6, 5);
    // A 16 kHz low-pass with 10-bit rounding is still the same master. Its residual sits well
    // above the 16-bit rounding of the first tests but below −20 dB, and the band limit is found
    // within 1 kHz of the cut.
    const Comparison c = Compare(a, LossyStandIn(a, 16000, 10));
    EXPECT_EQ(c.alignment.offset, 0);
    EXPECT_NEAR(c.match.gainDb, 0, 0.1);
    EXPECT_GT(c.match.residualDb, -60);
    EXPECT_LT(c.match.residualDb, -20);
    EXPECT_NEAR(c.bandLimitHz, 16000, 1000);
    EXPECT_NE(c.verdict.find("same master"), std::string::npos) << c.verdict;
}

TEST_F(CompareFiles, IdenticalTracksAndAnEqualisedOneAndADifferentMix) {
    const Stereo a = Music(6, 6);
    // A track compared with itself: every figure's delta is exactly zero.
    const Comparison same = Compare(a, a);
    EXPECT_EQ(same.verdict, "B is identical to A (residual null)");
    for (const FigureDelta& f : same.figures) EXPECT_EQ(f.Delta(), 0) << f.name;

    const Comparison eq = Compare(a, BassLifted(a, 0.5));
    EXPECT_EQ(eq.alignment.offset, 0);
    // The bass shelf shows as a tone change of more than 1 dB below 300 Hz, and the match still
    // counts it as explained, under kSameMasterDb.
    EXPECT_GT(eq.tone.largestDb, 1);
    EXPECT_LT(eq.tone.atHz, 300);
    EXPECT_LT(eq.match.unexplainedDb, kSameMasterDb);

    // The same notes with other drums and other hiss: another mix.
    Stereo other = Music(6, 6);
    // Seed 6 repeats A's notes, which are halved; adding the whole of seed 7's signal brings other
    // notes, drums and hiss, so the verdict must begin with different mixes.
    const Stereo drums = Music(6, 7);
    for (std::size_t i = 0; i < other.size(); ++i) {
        other.left[i] = 0.5 * other.left[i] + drums.left[i];
        other.right[i] = 0.5 * other.right[i] + drums.right[i];
    }
    const Comparison mix = Compare(a, other);
    EXPECT_EQ(mix.verdict.rfind("different mixes", 0), 0u) << mix.verdict;
}

TEST(ComparePairing, ByNumberOrderOrDurationWithMissingTracksNamed) {
    // Tracks named under a placeholder folder, each with its duration in seconds.
    auto album = [](std::vector<std::string> names, std::vector<double> seconds) {
        std::vector<AlbumTrack> out;
        for (std::size_t i = 0; i < names.size(); ++i) out.push_back({"/x/" + names[i], seconds[i]});
        return out;
    };
    // Gives the pairing's method, then each pair as A index:B index, with −1 on the side a track
    // is missing from. For example, durations 100, 300, 200 against 102, 201 pair A0 with B0 and
    // A2 with B1, and leave A1 at 300 s alone.
    auto text = [](const Pairing& p) {
        std::string s = PairedByName(p.by);
        for (const TrackPair& t : p.pairs) s += " " + std::to_string(t.a) + ":" + std::to_string(t.b);
        return s;
    };
    // Numbers: track 2 is missing from B, and B's numbers come in another order.
    EXPECT_EQ(text(PairAlbums(album({"01 a.wav", "02 b.wav", "03 c.wav"}, {100, 200, 300}),
                              album({"Band - 1999 - 03 - c.wav", "Band - 1999 - 01 - a.wav"}, {301, 101}))),
              "number 0:1 1:-1 2:0");
    // No numbers, as many tracks: in order.
    EXPECT_EQ(text(PairAlbums(album({"a.wav", "b.wav"}, {100, 200}), album({"x.wav", "y.wav"}, {250, 90}))),
              "order 0:0 1:1");
    // No numbers, one track fewer in B: by duration, the one left alone named.
    EXPECT_EQ(text(PairAlbums(album({"a.wav", "b.wav", "c.wav"}, {100, 300, 200}),
                              album({"x.wav", "y.wav"}, {102, 201}))),
              "duration 0:0 1:-1 2:1");
    // An extra track in B (a bonus) is reported missing from A.
    EXPECT_EQ(text(PairAlbums(album({"a.wav"}, {100}), album({"x.wav", "bonus.wav"}, {100, 400}))),
              "duration 0:0 -1:1");
    // The user's pairs come first.
    EXPECT_EQ(text(PairAlbums(album({"01 a.wav", "02 b.wav"}, {1, 2}),
                              album({"01 x.wav", "02 y.wav"}, {1, 2}), {{0, 1}})),
              "number 0:1 1:-1 -1:0");
    // Digits after a word give the number 7; a name beginning with 2001 gives no number.
    EXPECT_EQ(TrackNumber("Track07.wav"), 7);
    EXPECT_EQ(TrackNumber("2001 Space.wav"), std::nullopt);
}

}  // namespace
}  // namespace zeva

namespace zeva {
namespace {

// Album A holds tracks 01 and 02. B holds only a copy of the first, 100 samples later and 1 dB
// down, numbered 1. Pairing by number matches it with 01 and leaves 02 without a B.
TEST_F(CompareFiles, AlbumsWithATrackMissingSayWhichAndTheOutputsCarryEveryPair) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.File("A"));
    fs::create_directories(dir.File("B"));
    const Stereo one = Music(3, 8), two = Music(4, 9);
    Write(one, "A/01 <One> & \"x\".wav");
    Write(two, "A/02 Two.wav");
    Write(Shifted(one, 100, -1), "B/1 One (remaster).wav");
    ComparePlan plan = PlanComparison(dir.File("A"), dir.File("B"));
    ASSERT_TRUE(plan.error.empty()) << plan.error;
    ASSERT_EQ(plan.pairs.size(), 2u);
    EXPECT_EQ(plan.pairedBy, PairedBy::Number);
    EXPECT_TRUE(plan.pairs[1].Missing());
    std::vector<StandardMeasures> ma, mb;
    // ComparePlannedPair fills the pair's own comparison in the plan, which is read back below,
    // and returns both sides' measures for the album summary.
    auto sides = ComparePlannedPair(plan.pairs[0], Settings{});
    ma.push_back(sides.first.measures);
    mb.push_back(sides.second.measures);
    const Comparison& c = plan.pairs[0].comparison;
    EXPECT_EQ(c.alignment.offset, 100);
    EXPECT_NEAR(c.match.gainDb, -1, 0.01);
    const AlbumSummary album = SummariseAlbum(plan, ma, mb);
    EXPECT_EQ(album.missingInB, std::vector<std::string>{"02 Two.wav"});
    EXPECT_NE(AlbumJson(album).find("\"missing_in_b\":[\"02 Two.wav\"]"), std::string::npos)
        << AlbumJson(album);
    EXPECT_NE(album.verdict.find("1 missing from B"), std::string::npos) << album.verdict;
    // The album's level is told as louder or quieter, never as a negative "louder".
    ASSERT_TRUE(album.measured);
    // The expected wording follows the sign of the integrated level difference, both in English
    // and in Italian.
    const bool quieter = album.b.integrated < album.a.integrated;
    EXPECT_NE(album.verdict.find(quieter ? " dB quieter than A" : " dB louder than A"), std::string::npos)
        << album.verdict;
    EXPECT_NE(AlbumVerdict(album, Language::Italian).find(quieter ? "più piano di " : "più forte di "),
              std::string::npos);
    EXPECT_EQ(album.verdict.find("album B -"), std::string::npos) << album.verdict;

    const std::string json = PairJson(plan.pairs[0]);
    for (const char* key : {"\"offset_samples\":100", "\"gain_db\":", "\"null_residual_db\":", "\"deltas\":{",
                            "\"lufs\":", "\"verdict\":"})
        EXPECT_NE(json.find(key), std::string::npos) << key << " in " << json;
    EXPECT_NE(json.find("<One> & \\\"x\\\""), std::string::npos);  // the name escaped for JSON
    // A pair with no B is marked missing on side b.
    EXPECT_EQ(PairJson(plan.pairs[1]).find("\"missing\":\"b\"") != std::string::npos, true);
    // Every CSV row has the header's columns.
    auto columns = [](const std::string& line) {
        // Counts the fields as the commas outside quotes, plus one; an escaped double quote
        // toggles twice and leaves the state as it was.
        int n = 1;
        bool quoted = false;
        for (char ch : line) {
            if (ch == '"') quoted = !quoted;
            if (ch == ',' && !quoted) ++n;
        }
        return n;
    };
    // Both the compared pair and the missing one must give as many columns as the header.
    EXPECT_EQ(columns(PairCsv(plan.pairs[0])), columns(CompareCsvHeader()));
    EXPECT_EQ(columns(PairCsv(plan.pairs[1])), columns(CompareCsvHeader()));
    // The page names its tracks escaped, and links its pictures.
    const std::string page = ComparisonPage(plan.pairs[0], PageFilesOf(1));
    // The escaped name must appear and the raw one never, and PageFilesOf(1) names the pictures
    // with pair01.
    EXPECT_NE(page.find("01 &lt;One&gt; &amp; &quot;x&quot;.wav"), std::string::npos);
    EXPECT_EQ(page.find("<One>"), std::string::npos);
    EXPECT_NE(page.find("src=\"pair01_spectra.png\""), std::string::npos);
    // The page ends with </html> and a CRLF, nine characters from its end.
    EXPECT_EQ(page.rfind("</html>\r\n"), page.size() - 9);
}

}  // namespace
}  // namespace zeva

#include "core/provenance/provenance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/provenance/band_evidence.h"
#include "core/provenance/sample_checks.h"
#include "temp_dir.h"

namespace zeva {
namespace {

// ---- What the samples say exactly ----

TEST(Provenance, EffectiveBitsFromTheLowBitsThatNeverChange) {
    struct Case {
        const char* name;
        int bits;
        std::vector<std::int32_t> left, right;
        int effective;
        std::uint32_t lowBits;
    };
    const std::vector<Case> cases = {
        {"16 in 24, zero padded", 24, {256, -512, 32767 * 256}, {-256, 0, 768}, 16, 0},
        {"16 in 24, constant low byte", 24, {0x15A, -0x2A6, 0x5A}, {0x35A, 0x45A, -0x5A6}, 16, 0x5A},
        {"genuine 24", 24, {1, 2, -3}, {5, -8388608, 8388607}, 24, 0},
        {"12 in 16", 16, {16, -32, 4096}, {-32768, 48, 0}, 12, 0},
        {"negative values only", 16, {-2, -4, -6}, {}, 15, 0},
        {"32-bit holding 24", 32, {256, -256, 1 << 30}, {512, 0, -1024}, 24, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BitDepthCheck r = CheckBitDepth(c.left, c.right, c.bits);
        EXPECT_FALSE(r.constant);
        EXPECT_EQ(r.effectiveBits, c.effective);
        EXPECT_EQ(r.lowBits, c.lowBits);
    }
    EXPECT_TRUE(CheckBitDepth(std::vector<std::int32_t>{0, 0}, std::vector<std::int32_t>{0, 0}, 16).constant);
    EXPECT_TRUE(CheckBitDepth({}, {}, 16).constant);
}

TEST(Provenance, ChannelsAreOneSignalOnlyWhenEverySampleSaysSo) {
    const std::vector<std::int32_t> l = {5, -7, 32767, -32768, 0};
    std::vector<std::int32_t> same = l, inverted = {-5, 7, -32767, 32768, 0}, last = l;
    last.back() = 1;
    EXPECT_EQ(CompareChannels(l, same), ChannelRelation::Identical);
    EXPECT_EQ(CompareChannels(l, inverted), ChannelRelation::Inverted);
    EXPECT_EQ(CompareChannels(l, last), ChannelRelation::Distinct);
    EXPECT_EQ(CompareChannels(std::vector<std::int32_t>(4, 0), std::vector<std::int32_t>(4, 0)),
              ChannelRelation::Silent);
    EXPECT_EQ(CompareChannels(l, {}), ChannelRelation::Silent);  // one channel: nothing to compare
}

TEST(Provenance, ThePaddedBitsReasonNamesTheConstantLowBits) {
    const std::vector<std::int32_t> l = {0x15A, -0x2A6, 0x5A}, r = {0x35A, 0x45A, -0x5A6};
    const Provenance p = AnalyseProvenance({l, r, 44100, 24});
    ASSERT_EQ(p.findings.size(), 1u) << ProvenanceJson(p);
    EXPECT_EQ(p.findings[0].reason, "the low 8 of 24 bits never change (always 0x5A)");
}

// ---- Holes, on spectra built by hand ----

// Frames of `frames` rows at 21.5 Hz per bin: music at `level` up to `topHz`, the rounding floor
// above; `shape` may change any bin of any frame.
template <class Shape>
ShortTimeSpectra HandSpectra(int frames, double topHz, double level, Shape shape) {
    ShortTimeSpectra s;
    s.frameSize = 2048;
    s.bins = 1024;
    s.binHz = 44100.0 / 2048;
    s.frameCount = frames;
    s.power.resize(static_cast<std::size_t>(frames) * 1024);
    s.average.assign(1024, 0.0);
    for (int t = 0; t < frames; ++t)
        for (int k = 0; k < 1024; ++k) {
            double p = k * s.binHz < topHz ? level : 1.0;
            p = shape(t, k * s.binHz, p);
            s.power[static_cast<std::size_t>(t * 1024 + k)] = static_cast<float>(p);
            s.average[static_cast<std::size_t>(k)] += p / frames;
        }
    return s;
}

TEST(Provenance, HolesAreBandsEmptyInSomeFramesAndFullInOthers) {
    // A coder empties 15.5-17 kHz in every third frame.
    const ShortTimeSpectra coder = HandSpectra(300, 17000, 1e5, [](int t, double hz, double p) {
        return t % 3 == 0 && hz >= 15500 && hz < 17000 ? 1.0 : p;
    });
    const WallEvidence w = FindWall(coder);
    ASSERT_TRUE(w.found);
    EXPECT_NEAR(w.cutoffHz, 17000, 50);
    EXPECT_LE(w.floorAbove, 1.01);
    const HoleEvidence h = FindHoles(coder, w);
    EXPECT_NEAR(h.fraction, 1.0 / 3, 0.01);

    // A resampler's steady slope from 15 to 17 kHz, the same in every frame, is no hole, however
    // deep it goes; nor is a dull frame whose treble fades into the floor.
    const ShortTimeSpectra steady = HandSpectra(300, 17000, 1e5, [](int t, double hz, double p) {
        if (t % 5 == 0) return std::max(1.0, 1e5 * std::pow(10.0, -hz / 2000));
        return hz >= 15000 && hz < 17000 ? std::max(1.0, p * std::pow(10.0, -(hz - 15000) / 200)) : p;
    });
    const WallEvidence ws = FindWall(steady);
    ASSERT_TRUE(ws.found);
    EXPECT_EQ(FindHoles(steady, ws).holeFrames, 0);
}

TEST(Provenance, HolesReachTheTopOfTheBandWhereTheMusicFallsAway) {
    // No wall: the music falls 20 dB per kHz above 20 kHz, every other frame 40 dB quieter. A coder
    // empties everything from 21.1 kHz up in every fourth frame (a loud one): bands far below
    // their neighbours but, by their usual relation to them, 30 dB over the floor in those frames.
    const auto track = [](bool coder) {
        return HandSpectra(300, 22050, 1e7, [coder](int t, double hz, double p) {
            if (coder && t % 4 == 0 && hz >= 21100) return 1.0;
            const double loudness = t % 2 == 0 ? 1.0 : 1e-4;
            return std::max(1.0, p * loudness * std::pow(10.0, -std::max(0.0, hz - 20000) / 500));
        });
    };
    const ShortTimeSpectra coder = track(true);
    const WallEvidence w = FindWall(coder);
    ASSERT_FALSE(w.found);
    EXPECT_NEAR(FindHoles(coder, w).fraction, 0.25, 0.01);
    // The same fall, steady: in the quiet frames the top bands reach the floor, as their relation
    // to the bands below says they should.
    const ShortTimeSpectra steady = track(false);
    EXPECT_EQ(FindHoles(steady, FindWall(steady)).holeFrames, 0);
}

TEST(Provenance, TheWallIgnoresALineAboveTheBand) {
    // Music to 15 kHz, a noise floor over the dither above it and a 19 kHz pilot tone three bins wide.
    const ShortTimeSpectra fm = HandSpectra(200, 15000, 1e5, [](int, double hz, double p) {
        if (std::abs(hz - 19000) < 30) return 1e6;
        return hz >= 15000 ? 40.0 : p;
    });
    const WallEvidence w = FindWall(fm);
    EXPECT_NEAR(w.cutoffHz, 15000, 50);
    EXPECT_NEAR(w.floorAbove, 40, 1);
}

// ---- Whole tracks made with ffmpeg ----

struct Track {
    int rate = 0, bits = 0;
    std::vector<std::int32_t> left, right;
};

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// The PCM of a canonical WAVE file as ffmpeg writes it (fmt, then data after any other chunks).
Track ReadWave(const std::string& path) {
    const std::string b = test::ReadAll(path);
    Track t;
    std::size_t at = 12, dataAt = 0, dataSize = 0;
    int channels = 0;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const std::size_t size = Le(b, at + 4, 4);
        if (id == "fmt ") {
            channels = static_cast<int>(Le(b, at + 10, 2));
            t.rate = static_cast<int>(Le(b, at + 12, 4));
            t.bits = static_cast<int>(Le(b, at + 22, 2));
        } else if (id == "data") {
            dataAt = at + 8;
            dataSize = std::min(size, b.size() - dataAt);
            break;
        }
        at += 8 + size + (size & 1);
    }
    const int bytes = t.bits / 8;
    if (channels < 1 || bytes < 2) return t;
    const std::size_t frames = dataSize / static_cast<std::size_t>(bytes * channels);
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < std::min(channels, 2); ++c) {
            const std::size_t p =
                dataAt + (f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)) *
                             static_cast<std::size_t>(bytes);
            const std::uint32_t u = Le(b, p, bytes) << (32 - t.bits);
            (c == 0 ? t.left : t.right).push_back(static_cast<std::int32_t>(u) >> (32 - t.bits));
        }
    return t;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool HaveFfmpeg() {
    static const bool have = Shell("ffmpeg -hide_banner -version");
    return have;
}

class ProvenanceTracks : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        if (!HaveFfmpeg()) return;
        // Ten seconds of pink noise that breathes (a steady noise would never give a coder a quiet
        // moment), with bright clicks: full-band, like music with cymbals.
        Ffmpeg(
            "-f lavfi -i anoisesrc=r=44100:c=pink:a=0.25:d=10:s=7 -f lavfi -i "
            "anoisesrc=r=44100:c=white:a=0.05:d=10:s=3 -filter_complex "
            "\"[0]tremolo=f=1.5:d=0.7[a];[1]highpass=f=9000,tremolo=f=4:d=1[b];[a][b]amix=inputs=2:"
            "normalize=0,aformat=channel_layouts=stereo,aeval=val(0)|val(0)*0.8+0.01*random(1)\" "
            "-c:a pcm_s16le",
            "source.wav");
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static void Ffmpeg(const std::string& args, const std::string& out) {
        ASSERT_TRUE(Shell("ffmpeg -nostdin -hide_banner -y " + args + " " + dir_->File(out))) << out;
    }
    // The source (44.1 kHz) through an encoder at a rate and back to 16-bit WAVE at that rate (Opus
    // codes at 48 kHz whatever it is given).
    static Provenance RoundTrip(const std::string& codec, const std::string& ext, int rate = 44100) {
        const std::string ar = " -ar " + std::to_string(rate) + " ";
        Ffmpeg("-i " + dir_->File("source.wav") + (rate == 44100 ? " " : ar) + codec, "coded." + ext);
        Ffmpeg("-i " + dir_->File("coded." + ext) + ar + "-c:a pcm_s16le", "decoded.wav");
        return Analyse("decoded.wav");
    }
    static Provenance Analyse(const std::string& name) {
        const Track t = ReadWave(dir_->File(name));
        return AnalyseProvenance({t.left, t.right, t.rate, t.bits});
    }
    static const Finding* Find(const Provenance& p, FindingKind k) {
        for (const Finding& f : p.findings)
            if (f.kind == k) return &f;
        return nullptr;
    }
    static double Lossy(const Provenance& p) {
        const Finding* f = Find(p, FindingKind::LossySource);
        return f ? f->confidence : 0.0;
    }
    static test::TempDir* dir_;
};

test::TempDir* ProvenanceTracks::dir_ = nullptr;

TEST_F(ProvenanceTracks, AFullBandSourceIsGenuine) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const Provenance p = Analyse("source.wav");
    EXPECT_EQ(p.verdict, Verdict::Genuine) << ProvenanceJson(p);
    EXPECT_FALSE(p.cutoffHz.has_value());
    EXPECT_EQ(p.effectiveBits, 16);
    EXPECT_TRUE(p.findings.empty()) << ProvenanceJson(p);
    // Half a second of it is too little to look for the holes or the grid a coder that keeps the
    // band to the top would leave.
    Track t = ReadWave(dir_->File("source.wav"));
    t.left.resize(22050);
    t.right.resize(22050);
    const Provenance slice = AnalyseProvenance({t.left, t.right, t.rate, t.bits});
    EXPECT_EQ(slice.verdict, Verdict::Uncertain) << ProvenanceJson(slice);
    EXPECT_EQ(ProvenanceMessage(slice), "Incerto: traccia troppo breve per giudicare.");
}

TEST_F(ProvenanceTracks, LossyRoundTripsAreSuspect) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    struct Case {
        const char* codec;
        const char* ext;
        double lowHz, highHz;
        CoderMatch coder;  // among the settings the cut-off names
        int rate = 44100;
    };
    for (const Case& c : {Case{"-c:a libmp3lame -b:a 128k", "mp3", 15500, 17600, {"MP3", 128, ""}},
                          Case{"-c:a libmp3lame -b:a 320k", "mp3", 19500, 20700, {"MP3", 320, ""}},
                          Case{"-c:a aac -b:a 128k", "m4a", 15000, 19000, {"AAC", 128, ""}},
                          Case{"-c:a libvorbis -q:a 2", "ogg", 15000, 19000, {"Vorbis", 0, "q2"}},
                          Case{"-c:a libopus -b:a 96k", "opus", 19500, 20600, {"Opus", 0, ""}},
                          Case{"-c:a libmp3lame -b:a 192k", "mp3", 18500, 19300, {"MP3", 192, ""}, 48000},
                          Case{"-c:a aac -b:a 128k", "m4a", 17000, 18500, {"AAC", 128, ""}, 48000}}) {
        SCOPED_TRACE(std::string(c.codec) + " at " + std::to_string(c.rate));
        const Provenance p = RoundTrip(c.codec, c.ext, c.rate);
        EXPECT_EQ(p.verdict, Verdict::Suspect) << ProvenanceJson(p);
        EXPECT_GE(Lossy(p), kAssertedConfidence);
        ASSERT_TRUE(p.cutoffHz.has_value());
        EXPECT_GE(*p.cutoffHz, c.lowHz);
        EXPECT_LE(*p.cutoffHz, c.highHz);
        const Finding* f = Find(p, FindingKind::LossySource);
        ASSERT_NE(f, nullptr);
        EXPECT_NE(std::find(f->matches.begin(), f->matches.end(), c.coder), f->matches.end())
            << ProvenanceJson(p);
        // Another coder's name is never given alone.
        if (!f->codec.empty()) {
            EXPECT_EQ(f->codec, c.coder.codec);
        }
    }
    // One channel coded: MP3 at 64 kbps cuts it where it cuts two at 128, and the tables are of two
    // channels, so no setting is named.
    const Provenance mono = RoundTrip("-ac 1 -c:a libmp3lame -b:a 64k", "mp3");
    const Finding* m = Find(mono, FindingKind::LossySource);
    ASSERT_NE(m, nullptr) << ProvenanceJson(mono);
    EXPECT_GE(m->confidence, kAssertedConfidence);
    EXPECT_TRUE(m->matches.empty()) << ProvenanceJson(mono);
}

// Vorbis's long blocks lie on a grid of 1024 samples, as AAC's do, but each run of its short blocks
// (which sharp attacks call for) moves the grid on by a multiple of 128 samples: AAC's never moves.
TEST_F(ProvenanceTracks, AVorbisGridMovesWithItsShortBlocks) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    Ffmpeg(
        "-f lavfi -i anoisesrc=r=44100:c=pink:a=0.25:d=10:s=7 -f lavfi -i "
        "\"aevalsrc=if(lt(mod(t\\,0.37)\\,0.002)\\,0.8*sin(2*PI*3000*t)\\,0):s=44100:d=10\" "
        "-filter_complex \"[0]tremolo=f=1.5:d=0.7[a];[a][1]amix=inputs=2:normalize=0,"
        "aformat=channel_layouts=stereo,aeval=val(0)|val(0)*0.8+0.01*random(1)\" -c:a pcm_s16le",
        "attacks.wav");
    const Provenance source = Analyse("attacks.wav");
    EXPECT_FALSE(source.aacGrid.found) << ProvenanceJson(source);
    for (const char* q : {"4", "8"}) {
        SCOPED_TRACE(q);
        Ffmpeg("-i " + dir_->File("attacks.wav") + " -c:a libvorbis -q:a " + q, "attacks.ogg");
        Ffmpeg("-i " + dir_->File("attacks.ogg") + " -c:a pcm_s16le", "attacks-vorbis.wav");
        const Provenance p = Analyse("attacks-vorbis.wav");
        EXPECT_EQ(p.verdict, Verdict::Suspect) << ProvenanceJson(p);
        EXPECT_TRUE(p.aacGrid.moved);
        const Finding* f = Find(p, FindingKind::LossySource);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->gridCodec, "Vorbis");
        EXPECT_EQ(f->codec, "Vorbis");
        for (const CoderMatch& m : f->matches) EXPECT_EQ(m.codec, "Vorbis");
        EXPECT_NE(f->reason.find("short blocks move"), std::string::npos) << f->reason;
        EXPECT_EQ(f->reason.find("AAC"), std::string::npos) << f->reason;
    }
}

// A decoder's output that overshoots full scale is clipped, and the clipped frames fill the band
// above the coder's low-pass: the wall is read in the frames that do not clip.
TEST_F(ProvenanceTracks, ClippedFramesDoNotHideACodersWall) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    Ffmpeg("-i " + dir_->File("source.wav") + " -c:a libopus -b:a 96k", "loud.opus");
    // Nine times louder: about one frame in seven clips; 70 dB under the music there is something
    // above the wall in the average.
    Ffmpeg("-i " + dir_->File("loud.opus") + " -ar 44100 -af volume=9 -c:a pcm_s16le", "loud.wav");
    const Provenance p = Analyse("loud.wav");
    EXPECT_EQ(p.verdict, Verdict::Suspect) << ProvenanceJson(p);
    ASSERT_TRUE(p.cutoffHz.has_value());
    EXPECT_NEAR(*p.cutoffHz, 20100, 400);
    const Finding* f = Find(p, FindingKind::LossySource);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->reason.find("frames that reach full scale"), std::string::npos) << f->reason;
}

// An MP3 decoder builds its output from its filter bank's coefficients on a grid of 576-sample
// granules, an AAC decoder from its transform's on a grid of 1024 samples, and the coder set many of
// them to zero: the grid shows at every rate, wall or no wall, and no other coder's output has it.
TEST_F(ProvenanceTracks, AnMp3OrAnAacIsKnownByItsTransformsGrid) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const Provenance source = Analyse("source.wav");
    EXPECT_GT(source.mp3Grid.looked, 0);
    EXPECT_FALSE(source.mp3Grid.found);
    // VBR V0 keeps this source's band to the top: the grid is the only mark.
    const Provenance v0 = RoundTrip("-c:a libmp3lame -q:a 0", "mp3");
    EXPECT_EQ(v0.verdict, Verdict::Suspect) << ProvenanceJson(v0);
    const Finding* f = Find(v0, FindingKind::LossySource);
    ASSERT_NE(f, nullptr);
    EXPECT_GE(f->confidence, kAssertedConfidence);
    EXPECT_EQ(f->gridCodec, "MP3");
    EXPECT_EQ(f->codec, "MP3");
    EXPECT_NE(f->reason.find("576-sample grid"), std::string::npos) << f->reason;
    EXPECT_NE(ProvenanceMessage(v0).find("(MP3)"), std::string::npos) << ProvenanceMessage(v0);
    EXPECT_NE(ProvenanceJson(v0).find("\"grid\":{\"codec\":\"MP3\",\"share\":"), std::string::npos);
    // With a wall at a cut-off MP3 shares with other coders, only MP3's setting is named.
    const Provenance cbr = RoundTrip("-c:a libmp3lame -b:a 128k", "mp3");
    f = Find(cbr, FindingKind::LossySource);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->gridCodec, "MP3");
    EXPECT_EQ(f->matches, (std::vector<CoderMatch>{{"MP3", 128, ""}})) << ProvenanceJson(cbr);
    EXPECT_EQ(f->bitrateKbps, 128);
    // Another coder's transform has a grid of its own, or none: never MP3's. AAC's (2048 samples to
    // 1024 lines) names AAC, and so does no other; Vorbis's long blocks share its period.
    struct Other {
        const char* codec;
        const char* ext;
        std::vector<std::string> grids;  // the grids that may be named
    };
    for (const Other& c :
         {Other{"-c:a aac -b:a 256k", "m4a", {"AAC"}}, Other{"-c:a aac -b:a 128k", "m4a", {"AAC"}},
          Other{"-c:a libvorbis -q:a 6", "ogg", {"", "Vorbis"}},
          Other{"-c:a libopus -b:a 128k", "opus", {""}}}) {
        SCOPED_TRACE(c.codec);
        const Provenance other = RoundTrip(c.codec, c.ext);
        EXPECT_FALSE(other.mp3Grid.found) << ProvenanceJson(other);
        const Finding* g = Find(other, FindingKind::LossySource);
        const std::string grid = g ? g->gridCodec : "";
        EXPECT_NE(std::find(c.grids.begin(), c.grids.end(), grid), c.grids.end()) << ProvenanceJson(other);
        if (grid == "AAC") {
            EXPECT_EQ(g->codec, "AAC");
            for (const CoderMatch& m : g->matches) EXPECT_EQ(m.codec, "AAC");
            EXPECT_NE(ProvenanceMessage(other).find("trasformata AAC"), std::string::npos)
                << ProvenanceMessage(other);
        }
    }
}

// Ten seconds of sines at 44.1 kHz, each (Hz, dBFS), rounded to 16 bits: with TPDF dither drawn
// apart for two channels, or plain in one.
Track Tones(const std::vector<std::pair<double, double>>& lines, bool dither) {
    Track t{44100, 16, {}, {}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (int i = 0; i < 441000; ++i) {
        double x = 0;
        for (const auto& [hz, db] : lines)
            x += 32766 * std::pow(10.0, db / 20) * std::sin(2 * std::numbers::pi * hz * i / 44100 + hz);
        const auto sample = [&](double d) {
            return static_cast<std::int32_t>(std::clamp(std::lround(x + d), -32768L, 32767L));
        };
        t.left.push_back(sample(dither ? u(rng) + u(rng) : 0));
        if (dither) t.right.push_back(sample(u(rng) + u(rng)));
    }
    return t;
}

// Ten seconds of one-sample clicks every `period` samples, with TPDF dither, in two channels.
Track Clicks(int period) {
    Track t{44100, 16, {}, {}};
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    for (int i = 0; i < 441000; ++i) {
        const double x = i % period == 0 ? 20000 : 0;
        t.left.push_back(static_cast<std::int32_t>(std::lround(x + u(rng) + u(rng))));
        t.right.push_back(static_cast<std::int32_t>(std::lround(0.8 * x + u(rng) + u(rng))));
    }
    return t;
}

// Ten seconds of a synthesiser's melody written to 16 bits without dither: notes of 110 to 659 Hz,
// each an eighth to half a second long and fading, with every partial up to 20 kHz at 1/k. Between
// the partials the bands hold only the rounding error, next to bands that hold a line.
Track Melody(unsigned seed) {
    Track t{44100, 16, {}, {}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pitch(110, 659), length(0.125, 0.5);
    std::vector<double> x;
    while (x.size() < 441000) {
        const double f0 = pitch(rng);
        const auto n = static_cast<std::size_t>(length(rng) * 44100);
        for (std::size_t k0 = 0; k0 < n; ++k0) {
            const auto i = static_cast<double>(k0);
            double v = 0;
            for (int k = 1; k * f0 < 20000; ++k) v += std::sin(2 * std::numbers::pi * k * f0 * i / 44100) / k;
            x.push_back(v * std::min(1.0, i / 200.0) * std::exp(-2.0 * i / 44100));
        }
    }
    x.resize(441000);
    double peak = 0;
    for (double v : x) peak = std::max(peak, std::fabs(v));
    for (double v : x) {
        t.left.push_back(static_cast<std::int32_t>(std::lround(v / peak * 0.8 * 32767)));
        t.right.push_back(static_cast<std::int32_t>(std::lround(v / peak * 0.72 * 32767)));
    }
    return t;
}

TEST_F(ProvenanceTracks, HardGenuineCasesAreNotCalledLossy) {
    struct Case {
        std::string name;
        Track track;
        bool linesOnly = false;  // nothing but a few lines: too little to judge, no band limit
    };
    std::vector<std::pair<double, double>> buzz;
    for (int k = 1; k < 40; ++k) buzz.emplace_back(220.0 * k, -32);
    std::vector<Case> cases = {
        {"full-scale 1 kHz test tone", Tones({{1000, 0}}, true), true},
        {"full-scale 1 kHz sine, one channel, no dither", Tones({{1000, 0}}, false), true},
        {"four tones from 440 Hz to 7 kHz", Tones({{440, -8}, {1000, -14}, {3500, -20}, {7000, -26}}, true),
         true},
        {"a buzz: 39 harmonics of 220 Hz", Tones(buzz, false), true},
        // Its rounding error is a comb of lines under the last bit.
        {"19 kHz sine at -20 dBFS, no dither", Tones({{19000, -20}}, false), true},
        // Repeats every granule of an MP3 stream, or every block of an AAC stream: the same
        // coefficients, zeros included, in each.
        {"a click every 576 samples", Clicks(576)},
        {"a click every 1152 samples", Clicks(1152)},
        {"a click every 1024 samples", Clicks(1024)},
        // Clicks in silence land on the grid at a few offsets: there all their coefficients are near
        // zero, and seldom elsewhere, unlike noise's.
        {"a click every 1000 samples", Clicks(1000)},
        {"a click every 4096 samples", Clicks(4096)},
        {"a synthesiser's melody without dither", Melody(1)},
        {"another melody without dither", Melody(2)},
    };
    if (HaveFfmpeg()) {
        const std::string src = "-i " + dir_->File("source.wav") + " ";
        // A 32 kHz master brought to 44.1 kHz: a steady wall near 16 kHz, reported as a band limit.
        Ffmpeg(src + "-ar 32000 -c:a pcm_s16le", "m32.wav");
        Ffmpeg("-i " + dir_->File("m32.wav") + " -af aresample=44100:resampler=soxr -c:a pcm_s16le",
               "r32.wav");
        // Old tape: a gentle roll-off and hiss above it.
        Ffmpeg(src +
                   "-f lavfi -i anoisesrc=r=44100:c=white:a=0.003:d=10 -filter_complex "
                   "\"[0]lowpass=f=7000,lowpass=f=7000[a];[a][1]amix=inputs=2:normalize=0\" -c:a pcm_s16le",
               "tape.wav");
        // FM: band-limited at 15 kHz, a 19 kHz pilot and noise.
        Ffmpeg(
            src +
                "-f lavfi -i sine=f=19000:r=44100:d=10 -f lavfi -i anoisesrc=r=44100:a=0.0005:d=10 "
                "-filter_complex \"[0]lowpass=f=15000:p=2,lowpass=f=15000,lowpass=f=15000,lowpass=f=15000[a];"
                "[1]volume=0.03[b];[a][b][2]amix=inputs=3:normalize=0\" -c:a pcm_s16le",
            "pilot.wav");
        // Quiet music with little treble, dithered to 16 bits.
        Ffmpeg(src +
                   "-af lowpass=f=3000,lowpass=f=3000,volume=0.01,aresample=osf=s16:dither_method=triangular "
                   "-c:a pcm_s16le",
               "quiet.wav");
        // The same master and the full-band source, clipped in some of their frames.
        Ffmpeg("-i " + dir_->File("r32.wav") + " -af volume=9 -c:a pcm_s16le", "r32clip.wav");
        Ffmpeg(src + "-af volume=9 -c:a pcm_s16le", "clipped.wav");
        for (const char* name :
             {"r32.wav", "tape.wav", "pilot.wav", "quiet.wav", "r32clip.wav", "clipped.wav"})
            cases.push_back({name, ReadWave(dir_->File(name))});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Track& t = c.track;
        const Provenance p = AnalyseProvenance({t.left, t.right, t.rate, t.bits});
        EXPECT_NE(p.verdict, Verdict::Suspect) << ProvenanceJson(p);
        EXPECT_LT(Lossy(p), kAssertedConfidence);
        if (!c.linesOnly) continue;
        EXPECT_EQ(p.verdict, Verdict::Uncertain) << ProvenanceJson(p);
        EXPECT_FALSE(p.cutoffHz.has_value()) << ProvenanceJson(p);
        EXPECT_EQ(ProvenanceMessage(p), "Incerto: troppo poco contenuto acuto per giudicare.");
    }
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed: only the tones were judged";
    const Provenance r32 = Analyse("r32.wav");
    ASSERT_TRUE(r32.cutoffHz.has_value());
    EXPECT_NEAR(*r32.cutoffHz, 15700, 700);
}

TEST_F(ProvenanceTracks, UpsampledPaddedAndMonoCopiesAreExact) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    const std::string src = "-i " + dir_->File("source.wav") + " ";
    Ffmpeg(src + "-af aresample=96000:resampler=soxr -c:a pcm_s24le", "up96.wav");
    Ffmpeg(
        "-f lavfi -i anoisesrc=r=96000:c=pink:a=0.2:d=10 -ac 2 -af "
        "\"aeval=val(0)|val(0)*0.5+0.01*random(1)\" "
        "-c:a pcm_s24le",
        "hires.wav");
    Ffmpeg(src + "-c:a pcm_s24le", "pad24.wav");
    Ffmpeg(src + "-af \"pan=stereo|c0=c0|c1=-1*c0\" -c:a pcm_s16le", "inverted.wav");

    const Provenance up = Analyse("up96.wav");
    const Finding* f = Find(up, FindingKind::Upsampled);
    ASSERT_NE(f, nullptr) << ProvenanceJson(up);
    EXPECT_EQ(f->confidence, 1.0);
    EXPECT_NEAR(*f->cutoffHz, 21500, 800);
    EXPECT_LT(Lossy(up), kAssertedConfidence) << ProvenanceJson(up);
    EXPECT_EQ(Find(Analyse("hires.wav"), FindingKind::Upsampled), nullptr);
    // The same upsample made louder, as a loud master's upsample overshoots: its few peaks clip, and
    // the clipping fills the band above the wall in those frames only. Written to 24 bits, and to 16
    // with TPDF dither as sox writes it, from a duller master whose treble stands under 70 dB over
    // that dither: above the wall, the frames that do not clip hold the dither and nothing else.
    Ffmpeg(src + "-af lowpass=f=2000,aresample=96000:resampler=soxr -c:a pcm_s24le", "dull96.wav");
    std::mt19937 noise(7);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (const auto& [file, bits] : {std::pair{"up96.wav", 24}, std::pair{"dull96.wav", 16}}) {
        Track loud = ReadWave(dir_->File(file));
        std::int32_t peak = 0;
        for (const auto* ch : {&loud.left, &loud.right})
            for (const std::int32_t v : *ch) peak = std::max(peak, std::abs(v));
        const double top = std::ldexp(1.0, bits - 1);
        const double gain = (top - 1) / (0.9 * peak);
        int clipped = 0;
        for (auto* ch : {&loud.left, &loud.right})
            for (std::int32_t& v : *ch) {
                double x = v * gain;
                if (bits == 16) x += uniform(noise) - uniform(noise);
                x = std::round(x);
                clipped += std::abs(x) > top - 1;
                v = static_cast<std::int32_t>(std::clamp(x, -top, top - 1));
            }
        loud.bits = bits;
        ASSERT_GT(clipped, 0);
        const Provenance clips = AnalyseProvenance({loud.left, loud.right, loud.rate, loud.bits});
        const Finding* c = Find(clips, FindingKind::Upsampled);
        ASSERT_NE(c, nullptr) << file << ", " << clipped << " samples clipped: " << ProvenanceJson(clips);
        EXPECT_NEAR(*c->cutoffHz, 21500, 800);
    }
    // ffmpeg's own resampler lets images of the band through above 22.05 kHz: nothing above is
    // empty, but all of it is the band below, mirrored.
    Ffmpeg(src + "-ar 96000 -c:a pcm_s24le", "up96swr.wav");
    const Provenance swr = Analyse("up96swr.wav");
    const Finding* mirrored = Find(swr, FindingKind::Upsampled);
    ASSERT_NE(mirrored, nullptr) << ProvenanceJson(swr);
    EXPECT_EQ(*mirrored->cutoffHz, 22050);
    EXPECT_TRUE(mirrored->mirrored);
    EXPECT_LT(Lossy(swr), kAssertedConfidence) << ProvenanceJson(swr);

    // A lossy decode made "high resolution": both findings, and the music ends at the coder's wall,
    // not at the resampler's.
    RoundTrip("-c:a libmp3lame -b:a 128k", "mp3");
    Ffmpeg("-i " + dir_->File("decoded.wav") + " -af aresample=96000:resampler=soxr -c:a pcm_s24le",
           "fake96.wav");
    const Provenance fake = Analyse("fake96.wav");
    ASSERT_NE(Find(fake, FindingKind::Upsampled), nullptr) << ProvenanceJson(fake);
    EXPECT_GE(Lossy(fake), kAssertedConfidence) << ProvenanceJson(fake);
    ASSERT_TRUE(fake.cutoffHz.has_value());
    EXPECT_NEAR(*fake.cutoffHz, 16600, 600);
    // Decoded straight to 24 bits, nothing but the coder's low-pass is left to see: at the track's own
    // rate, and made "high resolution", where that wall is the only one.
    for (const auto& [codec, resample] :
         {std::pair{"-c:a aac -b:a 160k", ""},
          std::pair{"-c:a libopus -b:a 96k", "-af aresample=96000:resampler=soxr"},
          std::pair{"-c:a aac -b:a 160k", "-af aresample=88200:resampler=soxr"}}) {
        SCOPED_TRACE(std::string(codec) + " " + resample);
        Ffmpeg("-i " + dir_->File("source.wav") + " " + codec, "coded.mka");
        Ffmpeg("-i " + dir_->File("coded.mka") + " " + resample + " -c:a pcm_s24le", "decoded24.wav");
        const Provenance p = Analyse("decoded24.wav");
        EXPECT_GE(Lossy(p), kAssertedConfidence) << ProvenanceJson(p);
        EXPECT_EQ(Find(p, FindingKind::Upsampled) != nullptr, *resample != '\0') << ProvenanceJson(p);
    }

    const Provenance pad = Analyse("pad24.wav");
    ASSERT_NE(Find(pad, FindingKind::PaddedBits), nullptr) << ProvenanceJson(pad);
    EXPECT_EQ(pad.effectiveBits, 16);
    EXPECT_EQ(pad.verdict, Verdict::Suspect);

    const Provenance inv = Analyse("inverted.wav");
    const Finding* m = Find(inv, FindingKind::MonoAsStereo);
    ASSERT_NE(m, nullptr) << ProvenanceJson(inv);
    EXPECT_TRUE(m->inverted);
    EXPECT_EQ(Find(Analyse("source.wav"), FindingKind::MonoAsStereo), nullptr);
}

// ---- The object other tools read ----

// A cut-off names a coder only where no other coder's low-pass lies: most are shared.
TEST(Provenance, ACutOffNamesEveryCoderSettingThatCutsThere) {
    struct Case {
        double hz;
        int rate;
        const char* text;
    };
    for (const Case& c :
         {Case{15289, 44100, "MP3 ~96 kbps"}, Case{16645, 44100, "AAC ~96 kbps, MP3 ~128 kbps or Vorbis q2"},
          Case{17300, 44100, "AAC ~128 kbps or MP3 ~160 kbps"}, Case{18755, 44100, "MP3 ~192 kbps"},
          Case{19423, 44100, "AAC ~160 kbps, AAC ~192 kbps, Vorbis q4, MP3 ~224 kbps or MP3 ~256 kbps"},
          Case{20134, 44100, "MP3 ~320 kbps or Opus"}, Case{18000, 44100, ""},
          // The same coders cut elsewhere at 48 kHz; other rates have no table.
          Case{16641, 48000, "MP3 ~128 kbps or Vorbis q2"}, Case{18914, 48000, "MP3 ~192 kbps"},
          Case{18141, 48000, "AAC ~96 kbps, AAC ~128 kbps, AAC ~160 kbps or MP3 V2"},
          Case{20180, 48000, "AAC ~192 kbps or Opus"}, Case{20438, 48000, "AAC ~192 kbps or MP3 ~320 kbps"},
          Case{16645, 32000, ""}, Case{16645, 88200, ""}}) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(CoderMatchesText(CoderMatches(c.hz, c.rate), " or "), c.text);
    }
}

// A grid keeps the settings of its own coder, or of the two whose grids it cannot tell apart.
TEST(Provenance, AGridNamesItsCoderAmongTheWallsMatches) {
    struct Case {
        const char* grid;
        const char* matches;
        const char* codec;
        const char* message;
    };
    for (const Case& c :
         {Case{"", "AAC ~160 kbps, AAC ~192 kbps, Vorbis q4, MP3 ~224 kbps or MP3 ~256 kbps", "", ""},
          Case{"MP3", "MP3 ~224 kbps or MP3 ~256 kbps", "MP3", "banco di filtri MP3"},
          Case{"Vorbis", "Vorbis q4", "Vorbis", "trasformata Vorbis si azzerano"},
          Case{"AAC or Vorbis", "AAC ~160 kbps, AAC ~192 kbps or Vorbis q4", "",
               "trasformata AAC o Vorbis si azzerano"}}) {
        SCOPED_TRACE(c.grid);
        Provenance p;
        p.verdict = Verdict::Suspect;
        Finding f;
        f.kind = FindingKind::LossySource;
        f.confidence = 0.95;
        f.cutoffHz = 19423;
        f.gridCodec = c.grid;
        if (*c.grid) f.gridShare = 0.3;
        NameCoders(f, 44100);
        EXPECT_EQ(CoderMatchesText(f.matches, " or "), c.matches);
        EXPECT_EQ(f.codec, c.codec);
        p.findings = {f};
        EXPECT_NE(ProvenanceMessage(p).find(c.message), std::string::npos) << ProvenanceMessage(p);
    }
}

// The table a stored finding is named from again: the rate it was judged at, none for one signal.
TEST(Provenance, OneSignalIsNamedFromNoTable) {
    Provenance p;
    EXPECT_EQ(NamingRate(p, 48000, 2), 48000);
    EXPECT_EQ(NamingRate(p, 44100, 1), 0);
    Finding up;
    up.kind = FindingKind::Upsampled;
    up.cutoffHz = 21400;
    p.findings.push_back(up);
    EXPECT_EQ(NamingRate(p, 96000, 2), 44100);
    Finding mono;
    mono.kind = FindingKind::MonoAsStereo;
    p.findings.push_back(mono);
    EXPECT_EQ(NamingRate(p, 96000, 2), 0);
}

TEST(Provenance, JsonObjectHasExactlyTheAgreedShape) {
    Provenance p;
    p.verdict = Verdict::Suspect;
    p.cutoffHz = 16950.4;
    p.effectiveBits = 16;
    Finding f;
    f.kind = FindingKind::LossySource;
    f.confidence = 0.934;
    f.reason = "wall \"steep\"";
    f.cutoffHz = 16950.4;
    f.matches = {{"MP3", 128, ""}, {"Vorbis", 0, "q2"}, {"Opus", 0, ""}};
    f.codec = "MP3";
    f.bitrateKbps = 128;
    p.findings.push_back(f);
    EXPECT_EQ(ProvenanceJson(p),
              "{\"verdict\":\"suspect\",\"cutoff_hz\":16950,\"effective_bits\":16,\"findings\":[{\"kind\":"
              "\"lossy_source\",\"confidence\":0.93,\"reason\":\"wall \\\"steep\\\"\",\"cutoff_hz\":16950,"
              "\"matches\":[{\"codec\":\"MP3\",\"kbps\":128},{\"codec\":\"Vorbis\",\"quality\":\"q2\"},"
              "{\"codec\":\"Opus\"}],\"codec\":\"MP3\",\"bitrate_kbps\":128}]}");
    EXPECT_EQ(FindingsCell(p), "lossy_source:0.93");
    EXPECT_EQ(ProvenanceJson(Provenance{}),
              "{\"verdict\":\"uncertain\",\"cutoff_hz\":null,\"effective_bits\":null,\"findings\":[]}");
}

TEST(Provenance, TheWindowSaysItInItalian) {
    Provenance p;
    p.verdict = Verdict::Suspect;
    Finding f;
    f.kind = FindingKind::LossySource;
    f.confidence = 0.9;
    f.cutoffHz = 16950;
    f.matches = {{"MP3", 128, ""}};
    p.findings = {f};
    EXPECT_EQ(
        ProvenanceMessage(p),
        "Probabile origine con perdita (MP3 ~128 kbps): taglio netto a 16.950 Hz, nessun contenuto sopra.");
    p.findings[0].matches = CoderMatches(16645, 44100);
    EXPECT_EQ(
        ProvenanceMessage(p),
        "Probabile origine con perdita (AAC ~96 kbps, MP3 ~128 kbps o Vorbis q2): taglio netto a 16.950 Hz, "
        "nessun contenuto sopra.");
    // Above a resampler that lets images through there is sound: the band below, mirrored.
    Finding up;
    up.kind = FindingKind::Upsampled;
    up.confidence = 1;
    up.cutoffHz = 22050;
    up.mirrored = true;
    Provenance images;
    images.verdict = Verdict::Suspect;
    images.findings = {up};
    EXPECT_EQ(ProvenanceMessage(images),
              "Sovracampionata: sopra 22.050 Hz solo le immagini della banda sottostante, riflessa dal "
              "ricampionatore.");
    p.verdict = Verdict::Uncertain;
    p.findings[0].confidence = 0.3;
    p.cutoffHz = 15600;
    EXPECT_EQ(ProvenanceMessage(p),
              "Incerto: banda limitata a 15.600 Hz senza i vuoti di un codificatore (può "
              "essere un master a frequenza più bassa).");
}

}  // namespace
}  // namespace zeva

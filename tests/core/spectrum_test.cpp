#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/spectrum/spectrum_plot.h"
#include "core/spectrum/weighted_max.h"
#include "recording_surface.h"

namespace zeva {
namespace {

TEST(SpectrumPlan, SizesPaddingAndWhereTheTrackStarts) {
    struct Case {
        const char* what;
        std::int32_t frames;
        int index;
        bool last;
        std::int32_t bits, points, padding, start;
    } cases[] = {
        {"exactly 2^10 frames, the whole track", 1024, 3, true, 10, 1024, 0, 0},
        {"five minutes of a CD, the whole track", 13230000, 17, true, 24, 16777216, 3547216, 2364811},
        {"the item of 2^10 on a long track", 13230000, 3, false, 10, 1024, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpectrumPlan p = PlanSpectrum(c.frames, c.index, c.last, 7);
        EXPECT_EQ(p.bitFFT, c.bits);
        EXPECT_EQ(p.puntiFFT, c.points);
        EXPECT_EQ(p.padding, c.padding);
        EXPECT_EQ(p.inizioTraccia, c.start);
    }
    // 2,364,810 zeros before the track and 1,182,406 after it.
    const SpectrumPlan cd = PlanSpectrum(13230000, 17, true, 7);
    EXPECT_EQ(cd.inizioTraccia - 1, 2364810);
    EXPECT_EQ(cd.padding - cd.inizioTraccia + 1, 1182406);
    EXPECT_EQ(FormatNumber(44100.0 / cd.puntiFFT, "0.0000", kItalian), "0,0026");
    EXPECT_EQ(FormatNumber(44100.0 / cd.puntiFFT, "0.0000", kEnglish), "0.0026");
}

TEST(SpectrumPlan, TheVectorHoldsTheChannelWhereThePlanPutsIt) {
    AnalysisState s;
    SpectrumState sp;
    s.SampleCount = 10;
    s.ChannelSX.Assign(10);
    s.ChannelDX.Assign(10);
    for (std::size_t i = 0; i < 10; ++i) {
        s.ChannelSX[i] = static_cast<std::int32_t>(i + 1);
        s.ChannelDX[i] = -static_cast<std::int32_t>(i + 1);
    }
    auto vector = [&](const SpectrumPlan& p) {
        sp.VettoreTempo.Assign(static_cast<std::size_t>(p.puntiFFT));
        DefinisciVettore(s, sp, p);
        return std::vector<float>(sp.VettoreTempo.begin(), sp.VettoreTempo.end());
    };
    // 16 points: 6 of padding, 4 of them first (positions 1..3 zero, the track from position 4).
    EXPECT_EQ(vector(PlanSpectrum(10, 1, true, 3)),
              (std::vector<float>{0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, 0}));
    // The first 4 samples of the other channel, no padding.
    s.FftChannel = "DX";
    EXPECT_EQ(vector(PlanSpectrum(10, 0, false, 2)), (std::vector<float>{-1, -2, -3, -4}));
}

TEST(SpectrumMemory, EstimateLinesAndWhatTheStagesHold) {
    AnalysisState s;
    s.SampleRate = 0;
    EXPECT_EQ(StimaMemoriaRiga(s, 16, kItalian),
              "Fmin = 00,6729 Hz ____ 2^16 = 65536 -> 01,49 sec. Alloca 2 Mbyte\r\n");
    EXPECT_EQ(s.SampleRate, 44100);
    EXPECT_EQ(StimaMemoriaRiga(s, 24, kEnglish),
              "Fmin = 00.0026 Hz ____ 2^24 = 16777216 -> 6.20 min. Alloca 512 Mbyte\r\n");
    // A whole CD track at 2^24: one channel and the time vector (120 MB), then the transform and
    // its magnitudes in the time vector's storage (64 MB); never two 2^24 arrays at once.
    const SpectrumPlan cd = PlanSpectrum(13230000, 17, true, 7);
    EXPECT_EQ(SpectrumPeakBytes(cd, 13230000), 4u * 13230000 + 67108864);
    // Part of the track: its channel stays beside the transform.
    const SpectrumPlan part = PlanSpectrum(13230000, 10, false, 7);
    EXPECT_EQ(SpectrumPeakBytes(part, 13230000), 4u * 13230000 + 4 * 131072);
}

// A loaded stereo track of sine waves at the given frequencies, ready for the spectrum.
class SpectrumRun : public ::testing::Test {
  protected:
    void Load(std::int32_t frames, double hz, double rate = 44100) {
        InitialiseConstants(s);
        o.FlagSoloZEVA = kFalse;
        o.Flag_Musica = kFalse;
        s.SampleRate = static_cast<std::int32_t>(rate);
        s.SampleCount = frames;
        s.ChannelSX.Assign(static_cast<std::size_t>(frames));
        s.ChannelDX.Assign(static_cast<std::size_t>(frames));
        for (std::int32_t i = 0; i < frames; ++i)
            s.ChannelSX[static_cast<std::size_t>(i)] = static_cast<std::int32_t>(
                std::lround(16000 * std::sin(2 * std::numbers::pi * hz * i / rate)));
    }
    SpectrumHooks Hooks() {
        SpectrumHooks h;
        h.status = [this](std::string_view t) { label1 = t; };
        h.message = [this](std::string_view t, bool) { messages.emplace_back(t); };
        h.plot = [this](const std::function<bool(Surface&)>& draw) { shown = draw(plot); };
        h.saveFigures = [this](const std::string&) { saved = true; };
        h.availableMemory = [] { return std::optional<std::uint64_t>(std::uint64_t{1} << 40); };
        return h;
    }
    // The top of the tallest spectral line, twips.
    double Top() const {
        double top = 1e9;
        bool spectral = false;
        for (const std::string& c : plot.calls) {
            if (c.rfind("pen ", 0) == 0) spectral = c == "pen #0000c8 2";
            if (spectral && c.rfind("line ", 0) == 0)
                top = std::min(top, std::stod(c.substr(c.rfind(',') + 1)));
        }
        return top;
    }

    AnalysisState s;
    SpectrumState sp;
    Settings o;
    std::string label1;
    std::vector<std::string> messages;
    test::RecordingSurface plot{10065, 1875};
    bool shown = false, saved = false;
};

TEST_F(SpectrumRun, TheStagesAreTimedAndEveryArrayIsGivenBack) {
    Load(4096, 1000);
    std::vector<std::string> texts;
    SpectrumHooks h = Hooks();
    h.status = [&](std::string_view t) { texts.emplace_back(t); };
    CalcolaSpettro(s, sp, o, 5, true, h, kEnglish);
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts[1], "numero di bit = 12 (4096 padding=0)\r\n");
    const std::string& all = texts[texts.size() - 2];
    for (const char* stage : {"Alloca memoria = ", " sec.\r\nDefinizione vettore = ", " sec.Alloca DATA = ",
                              " sec.FFT = ", " sec.Display Spettro = "})
        EXPECT_NE(all.find(stage), std::string::npos) << stage;
    EXPECT_EQ(texts.back(), "...fatto...selezionare un file");
    EXPECT_TRUE(shown);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(sp.SpettroInCorso, 0);
    EXPECT_EQ(s.ChannelSX.size(), 2u);
    EXPECT_EQ(sp.DatiFFT.size(), 1u);
    EXPECT_EQ(sp.ModuloSpettro.size(), 2u);
    EXPECT_TRUE(std::any_of(plot.calls.begin(), plot.calls.end(),
                            [](const std::string& c) { return c == "text 30,30 fmin=10.7666Hz"; }));
    // The reference is twice the tallest weighted line: the sine's line stands 6 dB below the top.
    EXPECT_NEAR(Top(), 20 * std::log10(2.0) * 1875 / 90, 1.0);

    // A second "&FFT" without reading the track again finds nothing to draw.
    messages.clear();
    shown = false;
    CalcolaSpettro(s, sp, o, 5, true, Hooks(), kEnglish);
    EXPECT_EQ(messages, std::vector<std::string>{kMaxZeroWarning});
    EXPECT_FALSE(shown);
    EXPECT_EQ(sp.RiferimentoDB, 1);
}

TEST_F(SpectrumRun, AnAllocationThatCannotFitComputesNothing) {
    // The channels give their memory back as the stages go, so only what they do not cover counts:
    // here a spectrum asked for with the channels already given back.
    Load(4096, 1000);
    s.ChannelSX.Assign(2);
    s.ChannelDX.Assign(2);
    SpectrumHooks h = Hooks();
    h.availableMemory = [] { return std::optional<std::uint64_t>(1000); };
    CalcolaSpettro(s, sp, o, 5, true, h, kEnglish);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Allocazione\r\nlo spettro di 2^12 punti richiede 1 MB, ne sono disponibili 1 MB.");
    EXPECT_FALSE(shown);
    EXPECT_EQ(sp.DatiFFT.size(), 0u);  // nothing was allocated
    EXPECT_EQ(sp.SpettroInCorso, 0);
    // Statistics only: nothing at all.
    o.FlagSoloZEVA = kTrue;
    label1.clear();
    CalcolaSpettro(s, sp, o, 5, true, Hooks(), kEnglish);
    EXPECT_TRUE(label1.empty());
}

// A spectrum set directly, drawn on the recording surface.
class PlotTest : public ::testing::Test {
  protected:
    void Bins(std::size_t n, double ris, const std::function<float(std::size_t)>& value) {
        sp.ModuloSpettro.Assign(n);
        for (std::size_t k = 1; k < n; ++k) sp.ModuloSpettro[k] = value(k);
        sp.Risoluzione = ris;
    }
    // The top of each drawn spectral column, by x.
    std::vector<std::pair<double, double>> Columns() const {
        std::vector<std::pair<double, double>> out;
        bool spectral = false;
        for (const std::string& c : surface.calls) {
            if (c.rfind("pen ", 0) == 0) spectral = c == "pen #0000c8 2";
            if (!spectral || c.rfind("line ", 0) != 0) continue;
            const double x = std::stod(c.substr(5));
            out.push_back({x, std::stod(c.substr(c.rfind(',') + 1))});
        }
        return out;
    }
    bool Has(const std::string& call) const {
        return std::find(surface.calls.begin(), surface.calls.end(), call) != surface.calls.end();
    }
    PlotOutcome Draw() { return MostraSpettro(surface, sp, o, s, "fmin=x", Progress{}); }

    AnalysisState s;
    SpectrumState sp;
    Settings o;
    test::RecordingSurface surface{10065, 1875};
};

TEST_F(PlotTest, TheLevelTextsAndGridFollowTheRange) {
    struct Case {
        double range;
        const char* first;
        const char* second;
    } cases[] = {{90, "-24dB", "-54dB"}, {12, "2 dB", "-2dB"}, {240, "-74dB", "-154dB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        surface.calls.clear();
        sp.RangeDB = c.range;
        Bins(1024, 21.5, [](std::size_t) { return 1.0f; });
        ASSERT_EQ(Draw(), PlotOutcome::Drawn);
        EXPECT_TRUE(Has("text 120,445 " + std::string(c.first)));
        EXPECT_TRUE(Has("text 120,1070 " + std::string(c.second)));
    }
    EXPECT_TRUE(Has("line 0,750 10065,750"));  // -96 dB at 0.4 H for a 240 dB range
    EXPECT_TRUE(Has("text 0,1635 2Hz"));
    EXPECT_TRUE(Has("text 7548.8,1635 2000Hz"));
    EXPECT_TRUE(Has("mask on"));
}

TEST_F(PlotTest, PinkIsLevelAndWhiteRisesThreeDecibelsAnOctave) {
    Bins(32768, 44100.0 / 65536, [](std::size_t k) { return static_cast<float>(1 / std::sqrt(k)); });
    ASSERT_EQ(Draw(), PlotOutcome::Drawn);
    const auto pink = Columns();
    ASSERT_GT(pink.size(), 500u);
    for (const auto& [x, y] : pink) EXPECT_NEAR(y, pink.front().second, 0.5) << x;

    surface.calls.clear();
    Bins(32768, 44100.0 / 65536, [](std::size_t) { return 1.0f; });
    ASSERT_EQ(Draw(), PlotOutcome::Drawn);
    const auto white = Columns();
    // One octave is W/4 log10 2 twips to the right: 3.01 dB higher, that is 3.01 H / 90 twips up.
    const double octave = 10065 / 4.0 * std::log10(2.0);
    auto at = [&](double x) {
        return std::min_element(
                   white.begin(), white.end(),
                   [&](auto& a, auto& b) { return std::abs(a.first - x) < std::abs(b.first - x); })
            ->second;
    };
    EXPECT_NEAR(at(2500) - at(2500 + 3 * octave), 3 * 3.01 * 1875 / 90, 3.0);
    EXPECT_NEAR(at(5000) - at(5000 + 2 * octave), 2 * 3.01 * 1875 / 90, 3.0);
}

TEST_F(PlotTest, EveryLineStandsAtItsOwnFrequencyAndTheAxisEndsWithTheBins) {
    // 128 points at 44100 Hz: 344.53 Hz apart; bin 1 stands at about 344 Hz.
    Bins(64, 44100.0 / 128, [](std::size_t) { return 1.0f; });
    ASSERT_EQ(Draw(), PlotOutcome::Drawn);
    const auto lines = Columns();
    ASSERT_FALSE(lines.empty());
    EXPECT_DOUBLE_EQ(lines.front().first, FrequencyX(1, 44100.0 / 128, 10065));
    EXPECT_NEAR(lines.front().first, 10065 / 4.0 * std::log10(344.53 / 2), 10);
    // 32 kHz: the last bin is just under 16 kHz.
    surface.calls.clear();
    Bins(1024, 32000.0 / 2048, [](std::size_t) { return 1.0f; });
    ASSERT_EQ(Draw(), PlotOutcome::Drawn);
    EXPECT_NEAR(Columns().back().first, 10065 / 4.0 * std::log10(1023 * 32000.0 / 2048 / 2), 10);
}

TEST_F(PlotTest, NothingToDrawOrAStopLeavesThePicture) {
    Bins(1024, 0.0026, [](std::size_t) { return 0.0f; });
    EXPECT_EQ(Draw(), PlotOutcome::NoMaximum);
    EXPECT_EQ(sp.RiferimentoDB, 1);
    EXPECT_EQ(sp.DecadeIniziale, -3);
    Bins(1 << 19, 0.05, [](std::size_t) { return 1.0f; });
    o.Flag_Musica = kFalse;
    s.FlagInterrompi = kTrue;
    EXPECT_EQ(Draw(), PlotOutcome::Stopped);
    EXPECT_GT(sp.RiferimentoDB, 1);  // the new reference stays
}

// The tallest line of a run of bins, taken span by span with the square root only where it can
// matter, against every bin in turn: spikes, plateaus of equal values, zeros, negative zero and NaN,
// at the start of the array and far along it, with every step the plot uses.
TEST(SpectrumPlot, TheTallestLineOfARunIsThatOfEveryBinInTurn) {
    std::mt19937 rng(3);
    std::exponential_distribution<float> noise(1.0f);
    const std::size_t n = std::size_t{1} << 18;
    std::vector<std::vector<float>> spectra(5, std::vector<float>(n));
    for (std::size_t k = 0; k < n; ++k) {
        spectra[0][k] = noise(rng) / (1 + static_cast<float>(k) / 1000);  // falling noise
        spectra[1][k] = 1 / std::sqrt(static_cast<float>(k + 1));         // pink: near-ties everywhere
        spectra[2][k] = k % 3 == 0 ? 0.0f : -0.0f;                        // silence
        spectra[3][k] = k % 977 == 5 ? std::nanf("") : noise(rng);        // a NaN now and then
        spectra[4][k] = 7.0f;                                             // one plateau
    }
    spectra[0][200000] = 1e4f;
    spectra[3][100] = std::numeric_limits<float>::infinity();
    const std::int64_t runs[][2] = {{0, 0},       {0, 70},          {1, 5000},        {1000, 1063},
                                    {1000, 1064}, {131071, 262143}, {199990, 200010}, {3, 262143}};
    for (std::size_t i = 0; i < spectra.size(); ++i) {
        for (const auto& [first, last] : runs) {
            for (const std::int64_t step : {1, 3, 9, 13}) {
                SCOPED_TRACE(std::to_string(i) + ": " + std::to_string(first) + ".." + std::to_string(last) +
                             " step " + std::to_string(step));
                const double fast = MaxWeighted(spectra[i].data(), first, last, step);
                const double plain = MaxWeightedPlain(spectra[i].data(), first, last, step);
                EXPECT_EQ(std::memcmp(&fast, &plain, sizeof fast), 0) << fast << " " << plain;
            }
        }
    }
}

TEST(SpectrumControls, ReadOutAndRange) {
    const double W = 10065;
    EXPECT_EQ(FrequencyReadout(0, 0, W, kEnglish), "freq = 2.00 Hz");
    EXPECT_EQ(FrequencyReadout(0, W / 2, W, kEnglish), "freq = 200.00 Hz");
    EXPECT_EQ(FrequencyReadout(0, W, W, kItalian), "freq = 20000,00 Hz");
    EXPECT_EQ(FrequencyReadout(-3, 0, W, kEnglish), "freq = 0.002 Hz");
    EXPECT_EQ(FrequencyReadout(-3, W, W, kEnglish), "freq = 20000.000 Hz");
    EXPECT_EQ(FrequencyReadout(1, 0, W, kEnglish), std::nullopt);
    double range = 90;
    std::vector<double> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(range = NextRange(range));
    EXPECT_EQ(seen, (std::vector<double>{60, 36, 12, 240, 150, 120, 90}));
    EXPECT_EQ(NextRange(45), 45);
}

}  // namespace
}  // namespace zeva

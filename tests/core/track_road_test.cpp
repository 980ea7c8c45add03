#include "core/road/track_road.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "audio_encoders.h"
#include "core/audio/byte_source.h"
#include "core/audio/channels.h"
#include "core/audio/track_reader.h"
#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/file_write.h"
#include "memory_limit.h"
#include "recording_surface.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

// A program folder of its own: the album tree and report.txt live in it.
class TrackRoadTest : public ::testing::Test {
  protected:
    TrackRoadTest() {
        InitialiseConstants(z.state);
        z.state.RootFolder = dir.File("cd_da_analizzare");
        fs::create_directories(z.state.RootFolder + "/Album");
    }
    std::string Write(const test::WavBuilder& b, const std::string& name) {
        const std::string path = z.state.RootFolder + "/Album/" + name;
        b.Write(path);
        return path;
    }
    // Selects and, when accepted, analyses the track, recording what the road tells its caller.
    TrackResult Analyse(const std::string& path, const std::string& name) {
        z.state.TrackPath = path;
        const Acceptance a = AcceptTrack(z.state, z.spectrum, path, kEnglish);
        EXPECT_TRUE(a.accepted) << a.refusal;
        return RunTrackRoad(z, name, Recorder(), kEnglish);
    }
    TrackHooks Recorder() {
        TrackHooks h;
        auto note = [this](std::string what) { events.push_back(std::move(what)); };
        h.status = [note](std::string_view t) { note("status " + std::string(t)); };
        h.crestText = [note](std::string_view t) { note("crest " + std::string(t)); };
        h.progress.show = [note](std::string_view t) { note("data " + std::string(t)); };
        h.chartNotice = [note](std::string_view t) { note("chart " + std::string(t)); };
        h.chart = [this](const std::function<void(Surface&)>& draw) { draw(chart); };
        h.lissajous = [this, note](const LissajousPass& p,
                                   const std::function<bool(const LissajousTarget&)>& run) {
            note("lissajous " + std::to_string(p.width) + (p.fromArrays ? " arrays" : ""));
            return run(LissajousTarget{&figure, p.width});
        };
        h.message = [note](std::string_view t, bool) { note("message " + std::string(t)); };
        h.commandState = [note](std::string_view t) { note("commands " + std::string(t)); };
        h.reportWritten = [note](const std::string& line) { note("report " + line); };
        h.waveform = [note] { note("waveform"); };
        h.saveFigures = [note](const std::string&) { note("figures"); };
        h.spectrum = [note] { note("spectrum"); };
        h.finished = [note](bool stereo) { note(stereo ? "finished stereo" : "finished mono"); };
        return h;
    }
    bool Saw(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    static test::WavBuilder Stereo(int frames, std::int32_t peak) {
        test::WavBuilder b;
        for (int i = 0; i < frames; ++i)
            b.samples.insert(b.samples.end(), {i % 2 ? peak : -peak / 4, peak / 2});
        return b;
    }

    test::TempDir dir;
    Zeva z;
    std::vector<std::string> events;
    test::RecordingSurface chart{2955, 3855};
    test::RecordingSurface figure{181 * 15, 181 * 15};
};

TEST_F(TrackRoadTest, SelectionRefusesWhatCannotBeAnalysed) {
    struct Case {
        const char* name;
        std::uint16_t bits;
        std::uint32_t rate;
        bool accepted;
        const char* refusal;
    } cases[] = {
        {"cd.wav", 16, 44100, true, ""},
        {"low.wav", 16, 22050, true, ""},
        {"lower.wav", 16, 22049, false, "campionamento inferiore a 22100: non viene analizzato...."},
        {"eight.wav", 8, 44100, false, "file a 8 bit: non viene analizzato...."},
        {"twenty.wav", 20, 44100, false, "file a 20 bit: non viene analizzato...."},
        {"768k.wav", 16, 768000, true, ""},
        {"fast.wav", 16, 768001, false, "campionamento superiore a 768000: non viene analizzato...."},
        {"lying.wav", 16, 0xFFFFFFFF, false, "campionamento superiore a 768000: non viene analizzato...."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WavBuilder b = Stereo(8, 100);
        b.bits = c.bits;
        b.rate = c.rate;
        const Acceptance a = AcceptTrack(z.state, z.spectrum, Write(b, c.name), kEnglish);
        EXPECT_EQ(a.accepted, c.accepted);
        EXPECT_EQ(a.refusal, c.refusal);
        EXPECT_EQ(z.state.FlagNoTrack, c.accepted ? kFalse : kTrue);
        EXPECT_FALSE(a.summary.text.empty());  // the summary shows even for a refused track
    }
    const Acceptance missing = AcceptTrack(z.state, z.spectrum, dir.File("none.wav"), kEnglish);
    EXPECT_EQ(missing.refusal, "ERRORE: file non disponibile....");
    WriteAll(dir.File("text.wav"), "this is not a wave file at all");
    const Acceptance foreign = AcceptTrack(z.state, z.spectrum, dir.File("text.wav"), kEnglish);
    EXPECT_TRUE(foreign.summary.foreign);
    EXPECT_EQ(foreign.refusal, "ERRORE: LETTURA HEADER...");
}

// Unusual and damaged files: each read right, or refused with its reason.
TEST_F(TrackRoadTest, EveryFileIsReadRightOrRefusedWithItsReason) {
    using test::WavBuilder;
    auto stereo = [] {
        WavBuilder b;
        for (int i = 0; i < 600; ++i) b.samples.insert(b.samples.end(), {i == 300 ? 12000 : 100, -5000});
        return b;
    };
    auto with = [&](auto change) {
        WavBuilder b = stereo();
        change(b);
        return b;
    };
    std::vector<std::uint8_t> comment = {'n', 'o', 'd', 'a', 't', 'a', ' ', 'h', 'e', 'r', 'e'};
    comment.push_back(0);
    const std::string noPcm = "campioni non in formato PCM intero (codice ";
    struct Case {
        const char* what;
        WavBuilder file;
        std::string refusal;    // empty: accepted, and then
        std::int32_t frames;    // the frames analysed
        double peakSX, peakDX;  // and the peaks found
    } cases[] = {
        {"a LIST chunk before fmt", with([](WavBuilder& b) {
             b.beforeFmt = {{"LIST", std::vector<std::uint8_t>(26, 'x')}};
         }),
         "", 600, 12000, 5000},
        {"the data chunk beyond 5000 bytes", with([](WavBuilder& b) {
             b.beforeData = {{"bext", std::vector<std::uint8_t>(8000, 0)}};
         }),
         "", 600, 12000, 5000},
        {"\"data\" in a comment before a 24-bit data chunk", with([&](WavBuilder& b) {
             b.bits = 24;
             b.samples[600] = 8000000;
             b.beforeFmt = {{"LIST", comment}};
         }),
         "", 600, 8000000, 5000},
        {"32-bit float", with([](WavBuilder& b) { b.bits = 32, b.formatTag = 3; }),
         noPcm + "3, per es. float): non viene analizzato....", 0, 0, 0},
        {"extensible float", with([](WavBuilder& b) { b.bits = 32, b.extensible = 3; }),
         noPcm + "65534, per es. float): non viene analizzato....", 0, 0, 0},
        {"extensible PCM 24-bit", with([](WavBuilder& b) { b.bits = 24, b.extensible = 1; }), "", 600, 12000,
         5000},
        {"3 channels", with([](WavBuilder& b) { b.channels = 3; }),
         "file a 3 canali: non viene analizzato....", 0, 0, 0},
        {"0 channels", with([](WavBuilder& b) { b.channels = 0, b.blockAlign = 4; }),
         "file a 0 canali: non viene analizzato....", 0, 0, 0},
        {"block align 1", with([](WavBuilder& b) { b.blockAlign = 1; }),
         "allineamento dei campioni non valido (block align 1 invece di 4): non viene analizzato....", 0, 0,
         0},
        {"block align 3", with([](WavBuilder& b) { b.blockAlign = 3; }),
         "allineamento dei campioni non valido (block align 3 invece di 4): non viene analizzato....", 0, 0,
         0},
        {"block align 4", with([](WavBuilder& b) { b.blockAlign = 4; }), "", 600, 12000, 5000},
        {"block align 0", with([](WavBuilder& b) { b.blockAlign = 0; }),
         "allineamento dei campioni non valido (block align 0 invece di 4): non viene analizzato....", 0, 0,
         0},
        {"20 bits", with([](WavBuilder& b) { b.bits = 20, b.fmtBits = 20; }),
         "file a 20 bit: non viene analizzato....", 0, 0, 0},
        {"64 bits", with([](WavBuilder& b) { b.bits = 64; }), "file a 64 bit: non viene analizzato....", 0, 0,
         0},
        {"a truncated data chunk", with([](WavBuilder& b) { b.dataSize = 1u << 30; }), "", 600, 12000, 5000},
        {"no frames", with([](WavBuilder& b) { b.samples.clear(); }),
         "file senza campioni (0 frame): non viene analizzato....", 0, 0, 0},
        {"less than a frame", with([](WavBuilder& b) { b.samples = {7}; }),
         "file senza campioni (0 frame): non viene analizzato....", 0, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Write(c.file, "t.wav");
        z.state.TrackPath = path;
        const Acceptance a = AcceptTrack(z.state, z.spectrum, path, kEnglish);
        EXPECT_EQ(a.refusal, c.refusal);
        if (!a.accepted) continue;
        const TrackResult r = RunTrackRoad(z, "t.wav", TrackHooks{}, kEnglish);
        EXPECT_TRUE(r.analysed);
        EXPECT_EQ(z.state.SampleCount, c.frames);
        EXPECT_EQ(z.state.PeakSX, c.peakSX);
        EXPECT_EQ(z.state.PeakDX, c.peakDX);
        EXPECT_EQ(a.summary.truncated, c.file.dataSize.has_value());
        EXPECT_EQ(a.summary.text.rfind(
                      std::to_string(c.file.bits) + "/44,100 Stereo 600 campioni pari a 00.01 sec.", 0),
                  0u)
            << a.summary.text;
    }
}

// A data chunk that ends within a frame is analysed for its whole frames and says what it left; a
// RIFF size smaller than the file (never brought up to date) hides none of the chunks after it.
TEST_F(TrackRoadTest, AWaveFileIsReadForWhatItHolds) {
    using test::WavBuilder;
    auto track = [](std::uint16_t bits, std::uint16_t channels) {
        WavBuilder b;
        b.bits = bits;
        b.channels = channels;
        for (int i = 0; i < 600 * channels; ++i) b.samples.push_back(i % 7 * 100 - 300);
        return b;
    };
    // The bytes of b with `extra` bytes more in its data chunk, its sizes saying so.
    auto longer = [](const WavBuilder& b, std::uint8_t extra) {
        std::vector<std::uint8_t> bytes = b.Build();
        const std::size_t end = b.DataOffset() + b.DataBytes();
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(end), extra, std::uint8_t{0x55});
        bytes[b.DataOffset() - 4] = static_cast<std::uint8_t>(bytes[b.DataOffset() - 4] + extra);
        bytes[4] = static_cast<std::uint8_t>(bytes[4] + extra);
        return bytes;
    };
    WavBuilder stale = track(16, 2);
    stale.riffSize = 4;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string damage;  // in English, "" for none
    } cases[] = {
        {"16-bit stereo and a byte", longer(track(16, 2), 1),
         "damaged: the data ends 1 byte into a frame; that frame is not analysed"},
        {"16-bit mono and a byte", longer(track(16, 1), 1),
         "damaged: the data ends 1 byte into a frame; that frame is not analysed"},
        {"24-bit stereo and five bytes", longer(track(24, 2), 5),
         "damaged: the data ends 5 bytes into a frame; that frame is not analysed"},
        {"a RIFF size of 4", stale.Build(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = z.state.RootFolder + "/Album/t.wav";
        WriteAll(path, std::string(c.file.begin(), c.file.end()));
        const TrackResult r = Analyse(path, "t.wav");
        ASSERT_TRUE(r.analysed) << r.reason;
        EXPECT_EQ(z.state.SampleCount, 600);
        EXPECT_EQ(DescribeSource(z.state).noticeEnglish, c.damage);
        EXPECT_EQ(SourceNote(z.state).empty(), c.damage.empty());
    }
}

TEST_F(TrackRoadTest, AFileThatCannotBeReadSaysSo) {
    // A source that fails every read, as a damaged disk does.
    struct Failing : ByteSource {
        std::uint64_t Size() const override { return 100; }
        long long ReadAt(std::uint64_t, void*, std::size_t) override { return -1; }
    } failing;
    const HeaderSummary h = SummariseHeader(failing, z.state, z.spectrum, kEnglish);
    EXPECT_TRUE(h.unreadable);
    EXPECT_FALSE(h.foreign);

    // A file the system will not open for us (permissions stop everyone but the superuser, who
    // runs CI, so the open itself is made to fail).
    const std::string path = Write(Stereo(10, 100), "locked.wav");
    const ScopedOpenCall locked([](const std::string&) { return -EACCES; });
    const Acceptance a = AcceptTrack(z.state, z.spectrum, path, kEnglish);
    EXPECT_EQ(a.refusal, "ERRORE: file non leggibile (Permission denied)....");
    EXPECT_FALSE(a.summary.foreign);  // no "Formato sconosciuto"
}

TEST_F(TrackRoadTest, LissajousPassesFollowTheFormatAndTheOptions) {
    struct Case {
        const char* what;
        std::int16_t bits, channels;
        Flag lissa, saveLissa;
        std::vector<std::string> passes;  // width, drawn, from the arrays
    } cases[] = {
        {"16-bit, figure saved", 16, 2, kTrue, kTrue, {"181 drawn", "500 drawn"}},
        {"16-bit, figure off: the thumbnail still frames", 16, 2, kFalse, kFalse, {"181 drawn"}},
        {"24-bit stereo: the large figure from the arrays",
         24,
         2,
         kTrue,
         kTrue,
         {"181 drawn", "500 drawn arrays"}},
        {"24-bit mono: no figure", 24, 1, kTrue, kTrue, {"181 blank"}},
        {"32-bit, figure off", 32, 2, kFalse, kTrue, {"181 blank", "500 blank"}},
        {"20-bit: no extraction", 20, 2, kTrue, kTrue, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        z.state.BitsPerSample = c.bits;
        z.state.Channels = c.channels;
        z.settings.FlagLissa = c.lissa;
        z.settings.FlagSalvaLissa = c.saveLissa;
        std::vector<std::string> got;
        for (const LissajousPass& p : LissajousPasses(z.state, z.settings))
            got.push_back(std::to_string(p.width) + (p.drawn ? " drawn" : " blank") +
                          (p.fromArrays ? " arrays" : ""));
        EXPECT_EQ(got, c.passes);
    }
}

TEST_F(TrackRoadTest, AnAnalysisRunsTheChainInOrderAndLeavesItsReportLine) {
    const std::string path = Write(Stereo(1000, 16384), "01 Brano.wav");
    const TrackResult r = Analyse(path, "01 Brano.wav");

    EXPECT_EQ(r.label2, "CF__Left=1.37\r\nCF_Right=1.00");
    EXPECT_EQ(r.label4.substr(0, r.label4.find("\r\n")), "MediaSX=6144.00  MediaDX=8192.00");
    EXPECT_NE(r.label4.find("SX Supera il 70% per 500 volte: pari a 11.3 milli sec\r\n"), std::string::npos);
    EXPECT_EQ(r.reportLine, "01 Brano\t16384\t1.37\t1.10\t");
    EXPECT_EQ(ReadAll(z.state.RootFolder + "/report.txt"),
              "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\n01 Brano\t16384\t1.37\t1.10\t\r\n");
    EXPECT_EQ(z.ListaBuffa, std::vector<std::string>{r.reportLine});
    // The statistics' own text stays in the timings label, and the chain's time is added to it.
    EXPECT_EQ(r.label1.rfind("Inizio calcolo statistica: Attendere....statistica calcolata in ", 0), 0u);
    EXPECT_EQ(r.label1.substr(r.label1.size() - 9), " sec.\r\n\r\n");
    EXPECT_TRUE(Saw("status " + r.label1));
    EXPECT_EQ(z.state.FlagWaveReady, kTrue);
    EXPECT_GT(r.chartHeight, 0);
    EXPECT_FALSE(chart.calls.empty());

    // The stages in the order the user sees them.
    std::vector<std::string> stages;
    for (const std::string& e : events)
        if (e.rfind("data Calcolo", 0) != 0 && e.rfind("data Statistica:", 0) != 0 &&
            e.rfind("data Conteggio", 0) != 0)
            stages.push_back(e.substr(0, e.find(' ', e.find(' ') + 1)));
    const std::vector<std::string> expected = {"commands NO",
                                               "status ",
                                               "crest ",
                                               "data Inizio",
                                               "chart Caricamento",
                                               "chart Estrazione",
                                               "lissajous 181",
                                               "lissajous 500",
                                               "chart Elaborazione",
                                               "status file",
                                               "data Inizio",
                                               "status Inizio",
                                               "data ",
                                               "data MediaSX=6144.00",
                                               "data MediaSX=6144.00",
                                               "crest CF__Left=1.37\r\nCF_Right=1.00",
                                               "report 01",
                                               "status Inizio",
                                               "waveform",
                                               "status FFT...",
                                               "figures",
                                               "finished stereo",
                                               "commands SI",
                                               "status ...fatto...selezionare"};
    EXPECT_EQ(stages, expected);

    // A second analysis of the same track appends a second, identical line.
    Analyse(path, "01 Brano.wav");
    EXPECT_EQ(z.ListaBuffa.size(), 2u);
    EXPECT_EQ(z.ListaBuffa[1], r.reportLine);

    // The window's events get their turn after each Lissajous pass, after the report line and after
    // the waveform, so no stretch of the end of an analysis holds the window.
    events.clear();
    TrackHooks h = Recorder();
    h.progress.yield = [this] { events.push_back("yield"); };
    h.progress.yieldNow = [this] { events.push_back("yield now"); };
    h.chart = [this](const std::function<void(Surface&)>& draw) {
        events.push_back("painting");
        draw(chart);
        events.push_back("painted");
    };
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
    RunTrackRoad(z, "01 Brano.wav", h, kEnglish);
    auto at = [&](const std::string& prefix) {
        return std::find_if(events.begin(), events.end(),
                            [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    };
    auto yieldsBetween = [&](auto from, auto to) { return std::count(from, to, std::string("yield")); };
    EXPECT_GT(yieldsBetween(at("lissajous 500"), at("chart Elaborazione")), 0);
    EXPECT_GT(yieldsBetween(at("report "), at("waveform")), 0);
    EXPECT_GT(yieldsBetween(at("waveform"), at("figures")), 0);
    // The statistics' pass lets the events run; the chart's painting, which holds them, starts right
    // after they ran and lets none run within.
    const auto stats = at("status Inizio calcolo statistica"), painting = at("painting");
    ASSERT_LT(stats, painting);
    EXPECT_GT(yieldsBetween(stats, painting), 0);
    EXPECT_EQ(painting[-1], "yield now");
    EXPECT_EQ(yieldsBetween(painting, at("painted")), 0);
}

TEST_F(TrackRoadTest, SkippedStatisticsStillLeaveAReportLine) {
    z.settings.FlagFaiZEVA = kFalse;
    z.settings.FlagSoloZEVA = kFalse;
    z.settings.Flag_FaiTutto = kTrue;
    const TrackResult r = Analyse(Write(Stereo(100, 1000), "a.wav"), "a.wav");
    EXPECT_EQ(r.label4, "Statistica non calcolata....");
    EXPECT_EQ(r.chartHeight, 0);
    EXPECT_TRUE(chart.calls.empty());
    EXPECT_EQ(z.ListaBuffa.size(), 1u);
    EXPECT_TRUE(Saw("spectrum"));  // automatic mode goes on to the spectrum
    EXPECT_FALSE(Saw("figures"));
}

TEST_F(TrackRoadTest, ATrackTheLoaderRefusesGoesNoFurther) {
    test::WavBuilder b = Stereo(100, 1000);
    b.withFmt = false;  // no format chunk: the loader cannot read it
    const std::string path = Write(b, "broken.wav");
    z.state.TrackPath = path;
    z.state.BitsPerSample = 16;  // as if the selection had let it through
    z.state.Channels = 2;
    z.state.FlagNoTrack = kFalse;
    const TrackResult r = RunTrackRoad(z, "broken.wav", Recorder(), kEnglish);
    EXPECT_FALSE(r.analysed);
    EXPECT_TRUE(Saw("message Impossibile leggere Header, (Couldn't get format chunk)"));
    EXPECT_EQ(r.reason, "no format chunk in the file");
    EXPECT_TRUE(Saw("data file non caricato ...statistica abortita...."));
    EXPECT_TRUE(r.reportLine.empty());
    EXPECT_FALSE(fs::exists(z.state.RootFolder + "/report.txt"));  // no line of zeros
    EXPECT_TRUE(z.ListaBuffa.empty());
    EXPECT_FALSE(Saw("waveform"));
    EXPECT_EQ(z.state.FlagWaveReady, kFalse);
    EXPECT_TRUE(Saw("finished mono"));  // the track list comes back
    EXPECT_EQ(events.back(), "status traccia non analizzata...selezionare un file");
}

TEST_F(TrackRoadTest, AReportLineThatCannotBeWrittenIsToldOnce) {
    const std::string path = Write(Stereo(100, 1000), "a.wav");
    Analyse(path, "a.wav");  // report.txt exists now
    const std::string before = ReadAll(z.state.RootFolder + "/report.txt");
    // A disk that fills up in the middle of the line.
    std::optional<ScopedWriteCall> full;
    full.emplace([](int fd, const void* data, std::size_t size) {
        const long n = static_cast<long>(::write(fd, data, size / 2));
        errno = ENOSPC;
        return n;
    });
    events.clear();
    const TrackResult r1 = Analyse(path, "a.wav");
    const TrackResult r2 = Analyse(path, "a.wav");
    full.reset();
    EXPECT_EQ(ReadAll(z.state.RootFolder + "/report.txt"), before);  // whole lines only
    EXPECT_NE(r1.reportError.find("No space left on device"), std::string::npos) << r1.reportError;
    EXPECT_FALSE(r2.reportError.empty());
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [](const std::string& e) { return e.rfind("message Impossibile aggiungere", 0) == 0; }),
        1);
    EXPECT_EQ(events.back(),
              "status ...fatto...selezionare un file\r\nATTENZIONE: riga non scritta in report.txt");
    // The next line that can be written follows the old ones cleanly.
    Analyse(path, "a.wav");
    EXPECT_EQ(ReadAll(z.state.RootFolder + "/report.txt"), before + r1.reportLine + "\r\n");
}

// The samples at the peak are counted whether or not a chart is drawn, and whatever the chart shows.
TEST_F(TrackRoadTest, TheSamplesAtThePeakAreCountedWithoutAChart) {
    const std::string path = Write(Stereo(1000, 32767), "loud.wav");
    z.settings.FlagFaiZEVA = kTrue;
    Analyse(path, "loud.wav");  // with the chart
    const std::int32_t sx = z.state.FullScaleCountSX, dx = z.state.FullScaleCountDX;
    EXPECT_EQ(sx, 500);
    EXPECT_EQ(dx, 1000);  // its peak, 16383, is every frame's
    for (const Flag shown : {kTrue, kFalse}) {
        SCOPED_TRACE(shown);
        z.settings.FlagContaSaturazioni = shown;
        z.state.TrackPath = path;
        ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
        RunTrackRoad(z, "loud.wav", TrackHooks{}, kEnglish);
        EXPECT_EQ(z.state.FullScaleCountSX, sx);
        EXPECT_EQ(z.state.FullScaleCountDX, 1000);
        Analyse(path, "loud.wav");
        EXPECT_EQ(z.state.FullScaleCountSX, sx);
    }
}

// Statistics alone need the samples only as they pass: a track whose channels are not kept is read
// again through a block, with the same figures, texts, chart and Lissajous figure as when they are.
TEST_F(TrackRoadTest, ChannelsNotKeptGiveTheSameFigures) {
    struct Case {
        std::uint16_t bits, channels;
        int frames;
        Flag saveLissa;
        bool streamed;
    } cases[] = {
        {16, 2, 1100003, kFalse, true},  // over two progress steps of the extraction and the statistics
        {16, 1, 450001, kFalse, true},  {24, 2, 450001, kFalse, true},
        {32, 2, 450001, kTrue, true},   // the large figure: a second extraction, not kept either
        {24, 2, 450001, kTrue, false},  // the large figure of 24 bits is plotted from the arrays
    };
    z.settings.FlagFaiZEVA = kTrue;
    z.settings.FlagLissa = kTrue;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bit, " + std::to_string(c.channels) + " channels");
        const std::string path = Write(test::TestSignal(44100, c.bits, c.channels, c.frames), "t.wav");
        z.settings.FlagSalvaLissa = c.saveLissa;
        auto run = [&](bool keep) {
            chart.calls.clear();
            figure.calls.clear();
            events.clear();
            z.state.KeepChannels = keep;
            const TrackResult r = Analyse(path, "t.wav");
            const AnalysisState& s = z.state;
            std::erase_if(events, [](const std::string& e) { return e.find(" sec.") != std::string::npos; });
            return std::tuple{r.reportLine,       r.label4,    r.label2,     s.FullScaleCountSX,
                              s.FullScaleCountDX, s.PrevSX,    s.PrevDX,     s.PeakIndexSX,
                              s.PeakIndexDX,      chart.calls, figure.calls, events};
        };
        const auto kept = run(true);
        ASSERT_EQ(z.state.ChannelSX.size(), static_cast<std::size_t>(c.frames));
        const auto passing = run(false);
        EXPECT_EQ(z.state.ChannelsStreamed, c.streamed);
        EXPECT_EQ(z.state.ChannelSX.empty(), c.streamed);
        EXPECT_FALSE(z.state.Wave);    // the file is let go after the statistics
        EXPECT_TRUE(kept == passing);  // timings aside, every text and figure
        EXPECT_EQ(std::get<0>(kept), std::get<0>(passing));
    }
}

// The spectrum of a track whose channels were not kept reads its channel from the file again: the
// same magnitudes, bit for bit, for either channel of a stereo track and for a mono one.
TEST_F(TrackRoadTest, TheSpectrumOfChannelsNotKeptIsTheSame) {
    z.settings.FlagFaiZEVA = kTrue;
    Settings spectrumOn = z.settings;
    spectrumOn.FlagSoloZEVA = kFalse;
    const struct {
        std::uint16_t channels;
        const char* fftChannel;
    } cases[] = {{2, "SX"}, {2, "DX"}, {1, "SX"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + c.fftChannel);
        const std::string path = Write(test::TestSignal(44100, 16, c.channels, 70001), "s.wav");
        auto spectrum = [&](bool keep) {
            z.state.KeepChannels = keep;
            z.state.TrackPath = path;
            EXPECT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
            z.state.FftChannel = c.fftChannel;
            TrackHooks h;
            h.spectrumMayFollow = true;
            EXPECT_TRUE(RunTrackRoad(z, "s.wav", h, kEnglish).analysed);
            EXPECT_EQ(z.state.ChannelsStreamed, !keep);
            SpectrumHooks sh;
            sh.reread = ReadAgain(z.state);
            std::vector<float> magnitudes;  // taken when the figures are saved, before the arrays go
            sh.saveFigures = [&](const std::string&) {
                magnitudes.assign(z.spectrum.ModuloSpettro.begin(), z.spectrum.ModuloSpettro.end());
            };
            const int index = BitPerCampioni(z.state.SampleCount) - z.state.MinFftExponent;
            CalcolaSpettro(z.state, z.spectrum, spectrumOn, index, true, sh, kEnglish);
            return magnitudes;
        };
        const std::vector<float> kept = spectrum(true);
        const std::vector<float> passing = spectrum(false);
        ASSERT_EQ(kept.size(), std::size_t{1} << 16);
        EXPECT_TRUE(kept == passing);
    }
}

// A name with a TAB or a line break keeps its report line one line.
TEST_F(TrackRoadTest, AReportLineIsOneLineWhateverTheName) {
    const std::string path = Write(Stereo(100, 1000), "a.wav");
    const TrackResult r = Analyse(path, "odd\tname\nhere\x01.wav");
    EXPECT_EQ(r.reportLine.rfind("odd\\tname\\nhere\\x01\t01000\t", 0), 0u) << r.reportLine;
    EXPECT_EQ(LineSafeName("plain name.wav"), "plain name.wav");
}

// Channels that cannot be allocated refuse the track with the memory it needs, never figures of 0.
TEST_F(TrackRoadTest, ATrackWhoseChannelsCannotBeHeldIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer's allocator keeps its own address space, so a limit on it says nothing here:
    // the plain and debug runs hold this case.
    GTEST_SKIP() << "not under AddressSanitizer";
#endif
    const int frames = 1 << 21;  // 8 MiB of data read a MiB at a time, 16 MiB of channels
    test::WavBuilder b;
    b.samples.assign(2 * static_cast<std::size_t>(frames), 1000);
    const std::string path = Write(b, "long.wav");
    z.settings.FlagFaiZEVA = kTrue;
    z.state.TrackPath = path;
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
    EXPECT_EQ(TrackMemoryNeed(z.state, false), 17u << 20);
    const int status = test::WithLittleMemory(12u << 20, [&] {
        const TrackResult r = RunTrackRoad(z, "long.wav", Recorder(), kEnglish);
        if (r.analysed) return 1;
        if (r.refusal != "canali non estratti: memoria insufficiente (servono 17 MiB)....") return 2;
        if (r.reason != "not enough memory to extract the channels (17 MiB needed)") return 3;
        if (!r.reportLine.empty() || fs::exists(z.state.RootFolder + "/report.txt")) return 4;
        if (!Saw("message " + r.refusal)) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// The data stays in the file until the extraction reads it: a file cut short in between refuses
// the track for its read, and lets the file go.
TEST_F(TrackRoadTest, AFileCutShortBeforeItsDataIsReadIsRefused) {
    const std::string path = Write(Stereo(600000, 1000), "cut.wav");
    z.state.TrackPath = path;
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
    TrackHooks h = Recorder();
    h.loaded = [&](const AnalysisState&) { fs::resize_file(path, 1u << 20); };
    const TrackResult r = RunTrackRoad(z, "cut.wav", h, kEnglish);
    EXPECT_FALSE(r.analysed);
    EXPECT_EQ(r.refusal,
              "campioni non caricati: memoria insufficiente o errore di lettura (servono 6 MiB)....");
    EXPECT_TRUE(r.reportLine.empty());
    EXPECT_FALSE(z.state.Wave);
    EXPECT_TRUE(z.state.ChannelSX.empty());
}

// A track whose channels are not kept is read twice: a file cut short between the reads refuses
// the track for its read instead of counting zeros for what the file no longer holds.
TEST_F(TrackRoadTest, AFileCutShortBetweenItsTwoReadsIsRefused) {
    const std::string path = Write(Stereo(600000, 1000), "cut.wav");
    z.settings.FlagFaiZEVA = kTrue;
    z.state.KeepChannels = false;
    z.state.TrackPath = path;
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kEnglish).accepted);
    TrackHooks h = Recorder();
    h.chartNotice = [&](std::string_view text) {
        if (text == "Elaborazione in corso....") fs::resize_file(path, 1u << 20);
    };
    const TrackResult r = RunTrackRoad(z, "cut.wav", h, kEnglish);
    EXPECT_TRUE(z.state.ChannelsStreamed);
    EXPECT_FALSE(r.analysed);
    EXPECT_EQ(r.refusal.rfind("campioni non caricati: memoria insufficiente o errore di lettura", 0), 0u)
        << r.refusal;
    EXPECT_TRUE(r.reportLine.empty());
    EXPECT_FALSE(z.state.Wave);
}

// What the road holds at its peak, by format and with the spectrum: the channels (32-bit, two of
// them whatever the track) and one run of data, or the spectrum's arrays beside one channel.
TEST_F(TrackRoadTest, TheMemoryNeedIsTheChannelsAndOneRun) {
    struct Case {
        std::int16_t bits, channels;
        std::int32_t dataBytes;
        std::uint64_t need;
    } cases[] = {
        {16, 2, 4000, 8000 + 4000},                    // a short track: its data is one run
        {16, 2, 40 << 20, (80u << 20) + (1u << 20)},   // 10 Mi frames
        {16, 1, 40 << 20, (160u << 20) + (1u << 20)},  // 20 Mi frames
        {24, 2, 60 << 20, (80u << 20) + (1u << 20)},   // 10 Mi frames
        {32, 2, 80 << 20, (80u << 20) + (1u << 20)},   // 10 Mi frames
        {16, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + "/" + std::to_string(c.channels) + " " +
                     std::to_string(c.dataBytes));
        z.state.BitsPerSample = c.bits;
        z.state.Channels = c.channels;
        z.state.DataBytes = c.dataBytes;
        EXPECT_EQ(TrackMemoryNeed(z.state, false), c.need);
    }
    // With the spectrum, its arrays (far more than the channels) set the peak.
    z.state.BitsPerSample = 16;
    z.state.Channels = 2;
    z.state.DataBytes = 40 << 20;
    // Channels not kept pass through blocks of at most a million frames.
    EXPECT_EQ(TrackMemoryNeed(z.state, false, false), (8u << 20) + (1u << 20));
    EXPECT_GT(TrackMemoryNeed(z.state, true), (80u << 20) + (1u << 20));
}

TEST_F(TrackRoadTest, TheMemoryAvailableIsTheLeastOfTheLimits) {
    const std::optional<std::uint64_t> free = MemoryAvailable();
    ASSERT_TRUE(free.has_value());
    // Under an address-space limit, what it leaves is the bound.
    const int status = test::WithLittleMemory(64u << 20, [] {
        const std::optional<std::uint64_t> m = MemoryAvailable();
        return m && *m <= (64u << 20) && *m > (32u << 20) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(TrackRoadTest, RunsWithoutAnyHooks) {
    const std::string path = Write(Stereo(100, 32767), "loud.wav");
    z.state.TrackPath = path;
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, kItalian).accepted);
    const TrackResult r = RunTrackRoad(z, "loud.wav", TrackHooks{}, kItalian);
    EXPECT_EQ(r.reportLine, "loud\t32767\t1,37\t2,20\t <<");
}

}  // namespace
}  // namespace zeva

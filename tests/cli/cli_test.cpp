// zeva-cli: its figures against the road's, its outputs whatever the number of jobs, refused files,
// the columns of every row, the outputs it opens, the writes it cannot make, and an interruption.

#include "cli/cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "audio_encoders.h"
#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/text_util.h"
#include "recording_surface.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

// Interleaved frames: channel c of frame i is level * sin(0.0001 * hz * i * (c + 1)), truncated to
// an integer. For hz 441 the left channel advances 0.0441 radians a frame and the right 0.0882, so
// the two channels always differ. The level is not limited here.
WavBuilder Tone(int frames, double hz, double level, std::uint16_t channels = 2) {
    WavBuilder b;
    b.channels = channels;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(static_cast<std::int32_t>(level * std::sin(0.0001 * hz * i * (c + 1))));
    return b;
}

// A tone clipped at full scale: many samples at the peak.
WavBuilder Clipped(int frames) {
    // A level of 60000 is beyond the 16-bit range; clamping to ±32767 turns every sample whose
    // sine exceeds 32767 / 60000, about 0.546, in magnitude into a flat run at full scale.
    WavBuilder b = Tone(frames, 300, 60000);
    for (std::int32_t& v : b.samples) v = std::clamp(v, -32767, 32767);
    return b;
}

// What a run gave back; the status is -1 only from RunCli, when the program did not exit normally.
struct Outcome {
    int status;
    std::string out, err;
};

// The runner as a program: its exit status, standard output and standard error.
Outcome RunCli(const std::string& args, const TempDir& dir) {
    // Both streams are redirected into files in `dir`, so each call overwrites the last pair
    // there. The arguments go to the shell as they are, which is why callers wrap paths in single
    // quotes.
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const int rc =
        std::system((std::string(ZEVA_CLI) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    // A program killed by a signal has no exit status, and this reports it as -1.
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(out), ReadAll(err)};
}

// The runner in this process (no pictures), with hooks.
Outcome RunMain(const std::vector<std::string>& args, const cli::RunHooks& hooks = {},
                std::atomic<bool>* stop = nullptr) {
    std::ostringstream out, err;
    // Passed when the caller gives no stop flag; nothing ever sets it, so such a run is never
    // interrupted.
    std::atomic<bool> never{false};
    cli::Environment env;
    env.programFolder = "/nonexistent-program-folder";
    env.hooks = hooks;
    // Standard output and standard error are gathered in strings, so the text can be checked
    // without a process.
    const int status = cli::Main(args, env, out, err, stop ? *stop : never);
    return {status, out.str(), err.str()};
}

// Splits `text` at each `end`; a separator at the very end adds no empty piece. "a\nb\n" and
// "a\nb" both give {"a", "b"}, "a\n\nb" gives {"a", "", "b"}, and empty text gives nothing.
std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t e = text.find(end, at);
        out.push_back(text.substr(at, e - at));
        // When no separator is left, the substring above took the rest of the text and the loop
        // ends here.
        at = e == std::string::npos ? text.size() : e + end.size();
    }
    return out;
}

// The fields of one CSV record (quotes and doubled quotes undone).
std::vector<std::string> CsvFields(const std::string& line) {
    // Starts with one empty field, so an empty line yields one empty field and each unquoted comma
    // adds one more.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A doubled quote inside quotes stands for one quote; a single quote only toggles quoting
        // and is dropped. For `a,"b,""c"""` the fields are `a` and `b,"c"`.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Parse failures are reported with EXPECT rather than ASSERT, so the test goes on with an empty
// object and its later checks on that object fail too.
QJsonObject Json(const std::string& line) {
    QJsonParseError error{};
    const QJsonDocument d = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << ": " << line;
    EXPECT_TRUE(d.isObject()) << line;
    return d.object();
}

class CliTest : public ::testing::Test {
  protected:
    // Two albums: A with two stereo tracks and B with one mono track, three tracks in all. Each
    // test gets fresh folders; outputs that should not sit among the tracks go into `scratch`.
    CliTest() {
        fs::create_directories(root.Path() / "A");
        fs::create_directories(root.Path() / "B");
        Tone(20000, 441, 30000).Write(root.File("A/01.wav"));
        Tone(15000, 1000, 12000).Write(root.File("A/02.wav"));
        Tone(9000, 300, 32767, 1).Write(root.File("B/mono.wav"));
    }
    TempDir root, scratch;
};

// The same run with one job and with two, also using both spellings of the options (`-j 1` and
// `-j2`, `--csv path` and `--csv=path`): every output must come out identical.
TEST_F(CliTest, TheFiguresAreTheRoadsAndTheJobsChangeNothing) {
    const Outcome one = RunCli("-j 1 --report --csv '" + scratch.File("1.csv") + "' --json '" +
                                   scratch.File("1.json") + "' '" + root.Str() + "'",
                               scratch);
    ASSERT_EQ(one.status, 0) << one.err;
    // report.txt is written in the folder named on the command line, above its albums.
    const std::string report1 = ReadAll(root.File("report.txt"));
    // Removed so that the report checked after the second run is the second run's own.
    fs::remove(root.File("report.txt"));
    const Outcome two = RunCli("-j2 --report --csv='" + scratch.File("2.csv") + "' --json '" +
                                   scratch.File("2.json") + "' '" + root.Str() + "'",
                               scratch);
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(ReadAll(scratch.File("1.csv")), ReadAll(scratch.File("2.csv")));
    EXPECT_EQ(ReadAll(scratch.File("1.json")), ReadAll(scratch.File("2.json")));
    EXPECT_EQ(ReadAll(root.File("report.txt")), report1);
    EXPECT_EQ(one.out, two.out);

    // The same tracks through the road, as the window analyses them (with its chart).
    std::string lines;
    const std::string json = ReadAll(scratch.File("1.json"));
    // Each track then goes through the window's road alone, and its figures must equal those in
    // the runner's JSON.
    for (const char* name : {"A/01.wav", "A/02.wav", "B/mono.wav"}) {
        SCOPED_TRACE(name);
        Zeva z;
        InitialiseConstants(z.state);
        z.settings.FlagFaiZEVA = kTrue;
        // The road's root folder is put inside scratch, away from root, whose report.txt is
        // compared below.
        z.state.RootFolder = scratch.File("road");
        z.state.TrackPath = root.File(name);
        ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, z.state.TrackPath, kEnglish).accepted);
        TrackHooks h;
        RecordingSurface chart(2955, 3855);
        // The road draws its chart through this hook; here it lands on a recording surface, so the
        // drawing happens as in the window without a screen.
        h.chart = [&chart](const std::function<void(Surface&)>& draw) { draw(chart); };
        const TrackResult r = RunTrackRoad(z, fs::path(name).filename().string(), h, kEnglish);
        ASSERT_TRUE(r.analysed) << r.refusal;
        // Collected with \r\n, the line end report.txt uses.
        lines += r.reportLine + "\r\n";
        // Finds the JSON line holding this track's path.
        const std::size_t at = json.find(root.File(name));
        ASSERT_NE(at, std::string::npos);
        // The line starts just past the newline before `at` (for the first line rfind gives npos,
        // and npos + 1 wraps to 0) and its length reaches up to and including the newline after
        // it, which the parser accepts as trailing space.
        const QJsonObject o =
            Json(json.substr(json.rfind('\n', at) + 1, json.find('\n', at) - json.rfind('\n', at)));
        // All eight left-channel counts are compared one by one.
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_EQ(o["counts_sx"][static_cast<int>(k)].toInt(), z.state.CountSX[k]);
        EXPECT_EQ(o["peak_max"].toDouble(), z.state.PeakMax);
        EXPECT_EQ(o["max_step"].toDouble(), z.state.MaxStep);
        EXPECT_EQ(o["at_peak_sx"].toInt(), z.state.FullScaleCountSX);
    }
    // report.txt: the window's lines, each album closed by an empty line.
    const std::string expected = "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\n" +
                                 lines.substr(0, lines.find("mono")) + "\r\n" +
                                 lines.substr(lines.find("mono")) + "\r\n";
    // The collected lines are split where the mono track's line begins: album A's two lines, an
    // empty line, album B's line, an empty line, after the header.
    EXPECT_EQ(report1, expected);
}

// Whether the picture files are made or not, the counts of samples at the peak must be the same;
// `--json -` puts the JSON on standard output, one object a line.
TEST_F(CliTest, TheSamplesAtThePeakDoNotDependOnThePicturesAskedFor) {
    Clipped(20000).Write(root.File("A/03.wav"));
    const Outcome plain = RunCli("--json - '" + root.File("A/03.wav") + "'", scratch);
    const Outcome drawn = RunCli("--figures --json - '" + root.File("A/03.wav") + "'", scratch);
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const QJsonObject a = Json(Lines(plain.out)[0]), b = Json(Lines(drawn.out)[0]);
    // The clipped tone must really have samples at the peak, so the equality below cannot hold
    // only because both counts are zero.
    EXPECT_GT(a["at_peak_sx"].toInt(), 100);
    EXPECT_EQ(a["at_peak_sx"].toInt(), b["at_peak_sx"].toInt());
    EXPECT_EQ(a["at_peak_dx"].toInt(), b["at_peak_dx"].toInt());
    // With --figures, the picture is written next to the track, named after it.
    EXPECT_TRUE(fs::exists(root.File("A/03_B.bmp")));
}

TEST_F(CliTest, TheMeasuresBesideTheSpectrumGiveTheSameFigures) {
    // A stereo track whose channels differ, with clipped runs: measured after the spectrum on one
    // core, beside it on two, whether the spectrum keeps the channels or must give them back.
    Clipped(3 * 44100).Write(root.File("A/03.wav"));
    // The track as the runner names it: its path, its album, the root it was found under, and a
    // last field set to true.
    const cli::Track t{root.File("A/03.wav"), root.File("A"), root.Str(), true};
    Settings settings;
    const cli::RowContext ctx{settings};
    const unsigned extras = cli::kMeasures | cli::kProvenance;
    // 1u << 30 (1 GiB) of memory leaves room with the channels kept; 1u << 20 (1 MiB) forces the
    // spectrum to give them back.
    for (const bool roomy : {true, false}) {
        SCOPED_TRACE(roomy ? "channels kept" : "channels given back");
        std::vector<std::string> lines;
        for (const int cores : {1, 2}) {
            bool told = false, releasing = false;
            cli::FigureMakers m;
            // The spectrum maker is called with a `release` callback only when the measures can
            // run beside it; the assertions below show that happens on two cores and not on one.
            m.spectrum = [&](const cli::Track&, AnalysisState& s, SpectrumState& sp, const Settings& o,
                             const std::function<void()>& release) {
                Settings o2 = o;
                o2.FlagSoloZEVA = kFalse;
                SpectrumHooks h;
                // The spectrum is asked to keep the channels only when there is someone to hand
                // them back to.
                h.keepChannels = static_cast<bool>(release);
                // Records that the spectrum gave the channels back, and passes the word on when a
                // release callback exists.
                h.releasingChannels = [&] {
                    told = true;
                    if (release) release();
                };
                // Room for the spectrum's arrays only once the channels are given back.
                h.availableMemory = [roomy] {
                    return std::optional<std::uint64_t>(roomy ? 1u << 30 : 1u << 20);
                };
                releasing = static_cast<bool>(release);
                // BitPerCampioni(s.SampleCount) minus s.MinFftExponent, never below 0.
                const int index = std::max(0, BitPerCampioni(s.SampleCount) - s.MinFftExponent);
                CalcolaSpettro(s, sp, o2, index, true, h, kEnglish);
                // The spectrum must have finished before the maker returns.
                EXPECT_EQ(sp.SpettroInCorso, 0);
                return std::vector<cli::WriteFailure>{};
            };
            const cli::TrackFigures f = cli::AnalyseOne(t, settings, m, extras, {}, cores);
            ASSERT_TRUE(f.analysed) << f.refusal;
            ASSERT_TRUE(f.measures.valid);
            // A release callback is passed on two cores only.
            EXPECT_EQ(releasing, cores == 2);
            // The channels are given back every time except on two cores with room: on one core
            // nothing waits for them, and without room the spectrum cannot keep them.
            EXPECT_EQ(told, !(cores == 2 && roomy));
            lines.push_back(cli::JsonLine(f, ctx, extras));
        }
        // The JSON line must be the same byte for byte, whether the measures ran after the
        // spectrum or beside it.
        EXPECT_EQ(lines[0], lines[1]);
    }
}

// Six files the runner cannot take as they are, beside the three good tracks: each refused one is
// named with the window's text and the runner's reason, and the run ends with status 1.
TEST_F(CliTest, RefusedFilesAreNamedAndTheRestAnalysed) {
    WavBuilder eight = Tone(100, 100, 100);
    eight.bits = 8;
    eight.Write(root.File("B/eight.wav"));
    WavBuilder slow = Tone(100, 100, 100);
    slow.rate = 16000;
    slow.Write(root.File("B/slow.wav"));
    WavBuilder fast = Tone(100, 100, 100);
    // The largest rate the header field can hold, far above any rate accepted.
    fast.rate = 0xFFFFFFFF;
    fast.Write(root.File("B/fast.wav"));
    WavBuilder empty;
    empty.Write(root.File("B/empty.wav"));
    WriteAll(root.File("B/text.wav"), "not a wave file");
    WavBuilder cut = Tone(1000, 100, 100);
    // The header claims 1 GiB of data while only 1000 frames follow.
    cut.dataSize = 1u << 30;
    cut.Write(root.File("B/cut.wav"));
    const Outcome r = RunMain({"--json", "-", root.Str()});
    EXPECT_EQ(r.status, 1);
    std::map<std::string, QJsonObject> objects;
    for (const std::string& line : Lines(r.out)) {
        const QJsonObject o = Json(line);
        objects[fs::path(o["file"].toString().toStdString()).filename().string()] = o;
    }
    // Three tracks from the fixture and six written here.
    EXPECT_EQ(objects.size(), 9u);  // one object a file
    struct Case {
        const char* name;
        const char* refusal;  // the window's text
        const char* reason;   // the runner's
    };
    const Case cases[] = {
        {"eight.wav", "file a 8 bit: non viene analizzato....", "8-bit samples are not analysed"},
        {"slow.wav", "campionamento inferiore a 22100: non viene analizzato....", "below 22050 Hz"},
        {"fast.wav", "campionamento superiore a 768000: non viene analizzato....", "above 768 kHz"},
        {"empty.wav", "file senza campioni (0 frame): non viene analizzato....", "no samples"},
        {"text.wav", "Formato sconosciuto", "not a RIFF/WAVE file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject o = objects[c.name];
        EXPECT_EQ(o["refusal"].toString().toStdString(), c.refusal);
        EXPECT_NE(o["reason"].toString().toStdString().find(c.reason), std::string::npos);
        // A refused file still gets its object, with null figures.
        EXPECT_TRUE(o["peak_max"].isNull());
        EXPECT_NE(r.err.find(root.File(std::string("B/") + c.name) + ": refused: "), std::string::npos)
            << r.err;
    }
    // A truncated rip is analysed for what it holds, and said to be truncated.
    EXPECT_EQ(objects["cut.wav"]["truncated"].toBool(), true);
    // The frames counted are those actually present, not those the header claims.
    EXPECT_EQ(objects["cut.wav"]["frames"].toInt(), 1000);
    EXPECT_EQ(objects["01.wav"]["truncated"].toBool(), false);
    EXPECT_NE(r.err.find("cut.wav: truncated"), std::string::npos);
    EXPECT_EQ(r.err.find("cut.wav: refused"), std::string::npos);
}

// FLAC and the other containers in an album: analysed with the same figures as WAVE, their
// container, codec and MD5 in the outputs; a damaged one named on standard error; a lossy one
// refused with its name.
TEST_F(CliTest, FlacAndTheOtherFormatsInAlbums) {
    // One tone in every container, so the figures of each must equal the WAVE's.
    const WavBuilder tone = Tone(20000, 441, 30000);
    auto put = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteAll(root.File("C/" + name), std::string(bytes.begin(), bytes.end()));
    };
    fs::create_directories(root.Path() / "C");
    put("01.flac", EncodeFlac(tone));
    std::vector<std::uint8_t> bad = EncodeFlac(tone);
    bad[kStreamInfoAt + 20] ^= 1;  // a byte of the MD5
    put("02.FLAC", bad);
    // The codec value is given in the existing comment; the file is written through the same
    // encoder helper.
    put("03.caf", EncodeSndfile(tone, 0x180000 | 0x0070));  // CAF, ALAC 16 bit
    put("04.mp3", {0xFF, 0xFB, 0x90, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // A folder and a single file named together: the four files of C and A/01.wav give five
    // objects.
    const Outcome r = RunMain({"--json", "-", root.File("C"), root.File("A/01.wav")});
    // Only the MP3 is refused; the damaged FLAC is still analysed, and that alone gives no status
    // 1 here.
    EXPECT_EQ(r.status, 1);  // the MP3 is refused
    std::map<std::string, QJsonObject> o;
    for (const std::string& line : Lines(r.out)) {
        const QJsonObject j = Json(line);
        o[fs::path(j["file"].toString().toStdString()).filename().string()] = j;
    }
    ASSERT_EQ(o.size(), 5u);
    EXPECT_EQ(o["01.flac"]["container"].toString(), "FLAC");
    EXPECT_EQ(o["01.flac"]["codec"].toString(), "FLAC");
    // The default of toBool is chosen against the expected value, so a missing key cannot pass:
    // false here for a true expected, true below for a false expected.
    EXPECT_EQ(o["01.flac"]["md5_ok"].toBool(false), true);
    EXPECT_EQ(o["02.FLAC"]["md5_ok"].toBool(true), false);
    // The key holds a real false, not a null or a missing value.
    EXPECT_TRUE(o["02.FLAC"]["md5_ok"].isBool());
    EXPECT_EQ(o["03.caf"]["codec"].toString(), "ALAC");
    EXPECT_TRUE(o["03.caf"]["md5_ok"].isNull());
    EXPECT_EQ(o["01.wav"]["container"].toString(), "WAVE");
    EXPECT_TRUE(o["01.wav"]["md5_ok"].isNull());
    for (const char* name : {"01.flac", "02.FLAC", "03.caf"}) {
        SCOPED_TRACE(name);
        // Every figure listed must equal the WAVE's, whatever the container.
        for (const char* key :
             {"frames", "peak_max", "crest_sx", "crest_dx", "slew_rate_v_us", "at_peak_sx", "above_70_ms_dx"})
            EXPECT_EQ(o[name][key].toDouble(), o["01.wav"][key].toDouble()) << key;
    }
    EXPECT_EQ(o["04.mp3"]["refusal"].toString(), "MP3, formato con perdita: non analizzato");
    EXPECT_EQ(o["04.mp3"]["container"].toString(), "MP3");
    EXPECT_NE(r.err.find("02.FLAC: the MD5 of the audio does not match: damaged"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("04.mp3: refused: MP3: a lossy format"), std::string::npos) << r.err;
}

// Every row of every output has the columns of its header, in each mode, with the right types.
TEST_F(CliTest, EveryRowHasItsHeadersColumns) {
    // A refused file and a loud clipped track join the fixture: four tracks analysed and one
    // refused, five rows, status 1.
    WriteAll(root.File("B/text.wav"), "not a wave file");
    Clipped(30000).Write(root.File("B/loud.wav"));
    // Each extra set is tried alone, so each of its columns must appear only in its own mode.
    for (const unsigned extras : {cli::kBase, cli::kMeasures, cli::kProvenance}) {
        const bool measures = extras == cli::kMeasures, provenance = extras == cli::kProvenance;
        SCOPED_TRACE(measures ? "--measures" : provenance ? "--provenance" : "plain");
        std::vector<std::string> args = {"--csv", scratch.File("t.csv"), "--json", scratch.File("t.json"),
                                         root.Str()};
        if (measures) args.insert(args.begin(), "--measures");
        if (provenance) args.insert(args.begin(), "--provenance");
        const Outcome r = RunMain(args);
        EXPECT_EQ(r.status, 1) << r.err;

        // CSV records end with \r\n; Lines drops the empty piece after the last one, leaving a
        // header and five rows.
        const std::vector<std::string> csv = Lines(ReadAll(scratch.File("t.csv")), "\r\n");
        ASSERT_EQ(csv.size(), 6u);
        const std::vector<std::string> header = CsvFields(csv[0]);
        EXPECT_EQ(std::count(header.begin(), header.end(), "true_peak_dbtp"), measures ? 1 : 0);
        EXPECT_EQ(std::count(header.begin(), header.end(), "verdict"), provenance ? 1 : 0);
        for (std::size_t k = 1; k < csv.size(); ++k) {
            SCOPED_TRACE(csv[k]);
            const std::vector<std::string> row = CsvFields(csv[k]);
            ASSERT_EQ(row.size(), header.size());
            // The refused row is the one naming text.wav; its refusal column alone is filled and
            // its figures are empty.
            const bool refused = csv[k].find("text.wav") != std::string::npos;
            for (std::size_t c = 0; c < header.size(); ++c) {
                if (header[c] == "refusal") {
                    EXPECT_EQ(row[c].empty(), !refused);
                }
                if (header[c] == "peak_max" || header[c] == "true_peak_dbtp" ||
                    header[c] == "reconstruction_peak_dbfs" || header[c] == "isp_overs" ||
                    header[c] == "verdict") {
                    EXPECT_EQ(row[c].empty(), refused) << header[c];
                }
                // These tracks are shorter than a DR block: no DR.
                if (header[c] == "dr_rounded") {
                    EXPECT_TRUE(row[c].empty());
                }
            }
        }

        // JSON: one object a track and, with the measures, one an album; the tracks' keys are the
        // columns', in every object.
        std::vector<std::string> keys;
        // The keys every track object must have are the JSON columns for this mode, sorted because
        // QJsonObject::keys() returns them sorted.
        for (const cli::Column* c : cli::ColumnsFor(cli::kJson, extras)) keys.push_back(c->name);
        int tracks = 0;
        for (const std::string& line : Lines(ReadAll(scratch.File("t.json")))) {
            const QJsonObject o = Json(line);
            // An object with no file is an album's, and there is one only with --measures.
            if (!o.contains("file")) {
                EXPECT_TRUE(measures && o.contains("album_lufs")) << line;
                continue;
            }
            ++tracks;
            std::vector<std::string> got;
            for (const QString& k : o.keys()) got.push_back(k.toStdString());
            std::vector<std::string> want = keys;
            std::sort(want.begin(), want.end());
            EXPECT_EQ(got, want);
            const bool refused = o["file"].toString().endsWith("text.wav");
            EXPECT_EQ(o["peak_max"].isDouble(), !refused);
            EXPECT_EQ(o["counts_sx"].isArray(), !refused);
            EXPECT_TRUE(o["truncated"].isBool());
            if (measures) {
                EXPECT_EQ(o["true_peak_dbtp"].isDouble(), !refused);
            }
            if (provenance) {
                // The object other tools read: exactly these keys, the verdict one of three words.
                EXPECT_EQ(o["provenance"].isObject(), !refused);
                const QJsonObject p = o["provenance"].toObject();
                if (!refused) {
                    EXPECT_EQ(p.keys(), (QStringList{"cutoff_hz", "effective_bits", "findings", "verdict"}));
                    EXPECT_TRUE(
                        QStringList({"genuine", "suspect", "uncertain"}).contains(p["verdict"].toString()));
                    EXPECT_TRUE(p["findings"].isArray());
                    for (const QJsonValue fv : p["findings"].toArray()) {
                        const QJsonObject fo = fv.toObject();
                        EXPECT_TRUE(fo["kind"].isString() && fo["confidence"].isDouble() &&
                                    fo["reason"].isString());
                    }
                }
            }
        }
        EXPECT_EQ(tracks, 5);

        // The table: a header and one line a track, each column where the header puts it.
        const std::vector<std::string> table = Lines(r.out);
        // A header line, five tracks and, with the measures, one line for each of the two albums.
        EXPECT_EQ(table.size(), 1u + 5u + (measures ? 2u : 0u));
        EXPECT_EQ(table[0].find("track"), 0u);
        EXPECT_NE(table[0].find("album"), std::string::npos);
        EXPECT_EQ(table[0].find("LUFS") != std::string::npos, measures);
        EXPECT_EQ(table[0].find("verdict") != std::string::npos, provenance);
    }
}

// Outputs are opened before any work, and an existing file or a FIFO is written through rather
// than replaced.
TEST_F(CliTest, OutputsAreOpenedFirstWrittenThroughAndNeverRemoved) {
    // A link is written through; a FIFO stays a FIFO and its reader gets the rows.
    WriteAll(scratch.File("target.csv"), std::string(100000, 'x'));
    fs::create_symlink(scratch.File("target.csv"), scratch.File("link.csv"));
    ASSERT_EQ(mkfifo(scratch.File("fifo.json").c_str(), 0600), 0);
    std::string fromFifo;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader starts before the
    // run and is joined after it.
    std::thread reader([&] { fromFifo = ReadAll(scratch.File("fifo.json")); });
    const Outcome r =
        RunMain({"--csv", scratch.File("link.csv"), "--json", scratch.File("fifo.json"), root.Str()});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(scratch.File("link.csv")));
    const std::string csv = ReadAll(scratch.File("target.csv"));
    EXPECT_EQ(csv.rfind("file,album,", 0), 0u);  // truncated in place, then written
    EXPECT_EQ(csv.find("xxxx"), std::string::npos);
    EXPECT_TRUE(fs::is_fifo(scratch.File("fifo.json")));
    // One JSON line for each of the three tracks.
    EXPECT_EQ(Lines(fromFifo).size(), 3u);

    // An output that cannot be opened stops the run before any work, and is left as it was.
    fs::create_directory(scratch.File("folder.csv"));
    // A folder where a file should be, and a path under folders that do not exist: both must stop
    // the run with status 2 before report.txt is made.
    for (const std::string& bad : {scratch.File("folder.csv"), scratch.File("no/such/dir/x.json")}) {
        SCOPED_TRACE(bad);
        const Outcome b = RunMain(
            {"--report", bad.find("json") != std::string::npos ? "--json" : "--csv", bad, root.Str()});
        EXPECT_EQ(b.status, 2);
        EXPECT_NE(b.err.find(bad + ": cannot open for writing"), std::string::npos) << b.err;
        EXPECT_FALSE(fs::exists(root.File("report.txt")));
    }
    EXPECT_TRUE(fs::is_directory(scratch.File("folder.csv")));
}

// Failed writes are named on standard error and give status 1, while the rest of the run goes on.
TEST_F(CliTest, AFailedWriteIsNamedWithStatusOne) {
    // A full device for the CSV; a folder where report.txt and a figure would go.
    fs::create_directory(root.File("report.txt"));
    // On Linux every write to /dev/full fails because the device is full, and a folder named
    // report.txt cannot be written as a file.
    const Outcome r = RunMain({"--report", "--csv", "/dev/full", root.Str()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("/dev/full: cannot write: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(root.File("report.txt") + ": cannot write: "), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("01.wav"), std::string::npos);  // the rest of the run went on

    // A folder where the first track's picture would go: that one picture fails, and the next
    // track's is still written.
    fs::create_directory(root.File("A/01_B.bmp"));
    const Outcome f = RunCli("--figures '" + root.File("A") + "'", scratch);
    EXPECT_EQ(f.status, 1);
    EXPECT_NE(f.err.find(root.File("A/01_B.bmp") + ": cannot write: "), std::string::npos) << f.err;
    EXPECT_TRUE(fs::exists(root.File("A/02_B.bmp")));
}

// An output path that names a track, or a file of audio, would lose it: refused before any work
// unless --force says so.
TEST_F(CliTest, AnOutputThatWouldOverwriteAudioIsRefused) {
    // Three outputs that must be refused with status 2: a track named on the command line, a link
    // leading to a track named through its folder, and a file that holds FLAC audio.
    const std::vector<std::uint8_t> flac = EncodeFlac(Tone(4000, 500, 9000));
    WriteAll(scratch.File("kept.flac"), std::string(flac.begin(), flac.end()));
    fs::create_symlink(root.File("A/02.wav"), scratch.File("link.csv"));
    const std::string track = ReadAll(root.File("A/01.wav"));
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {{{"--csv", root.File("A/01.wav"), root.Str()}, "it is one of the tracks named"},
                 {{"--json", scratch.File("link.csv"), root.File("A")}, "it is one of the tracks named"},
                 {{"--json", scratch.File("kept.flac"), root.File("B")}, "it holds audio (FLAC)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        const Outcome r = RunMain(c.args);
        // Refused before any work: nothing is printed, and the checks after the loop show the
        // files are unchanged.
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.args[1] + ": " + c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(ReadAll(root.File("A/01.wav")), track);
    EXPECT_EQ(ReadAll(scratch.File("kept.flac")).size(), flac.size());
    // With --force the same output is accepted and overwritten with JSON Lines.
    const Outcome forced = RunMain({"--force", "-q", "--json", scratch.File("kept.flac"), root.File("B")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(ReadAll(scratch.File("kept.flac")).rfind("{\"file\":", 0), 0u);
}

// Standard output full or closed: the lost table is named, status 1. A disk that fills keeps whole
// rows in the CSV and the JSON Lines.
TEST_F(CliTest, StandardOutputAndFullDisksAreToldAndRowsStayWhole) {
    // Standard output on a full device, then closed: either way the lost table is named and the
    // status is 1.
    for (const std::string redirect : {"> /dev/full", ">&-"}) {
        SCOPED_TRACE(redirect);
        const std::string err = scratch.File("stderr");
        // Run through sh -c, so the redirection is applied to the runner itself and not to the
        // test.
        const int rc = std::system(
            ("sh -c \"" + std::string(ZEVA_CLI) + " '" + root.Str() + "' " + redirect + " 2>'" + err + "'\"")
                .c_str());
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
        EXPECT_NE(ReadAll(err).find("standard output: cannot write: "), std::string::npos) << ReadAll(err);
    }
    const std::string csv = scratch.File("cut.csv"), json = scratch.File("cut.jsonl");
    // ulimit -f 2 caps the size of every file the runner writes, which the checks below hold to
    // 1024 bytes; ignoring SIGXFSZ makes a write past the cap fail with an error instead of
    // killing the process, so the runner sees the failure and exits with 1.
    const std::string command = "ulimit -f 2; trap '' XFSZ; " + std::string(ZEVA_CLI) + " -q --csv '" + csv +
                                "' --json '" + json + "' '" + root.Str() + "' >/dev/null 2>/dev/null";
    const int rc = std::system(("sh -c \"" + command + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    for (const std::string& path : {csv, json}) {
        SCOPED_TRACE(path);
        const std::string text = ReadAll(path);
        EXPECT_LE(text.size(), 1024u);
        // A file is either empty or ends at a newline: the rows cut off by the full disk are left
        // out whole.
        EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
        if (path == json)
            for (const std::string& line : Lines(text)) Json(line);
    }
}

// The summary goes on standard error and -q silences it; a path that does not exist gives status
// 1, and a bad option or a misused --ini gives status 2.
TEST_F(CliTest, StatusesAndTheSummary) {
    const Outcome ok = RunMain({root.Str()});
    EXPECT_EQ(ok.status, 0);
    EXPECT_NE(ok.err.find("zeva-cli: 3 tracks analysed, 0 refused"), std::string::npos) << ok.err;
    EXPECT_EQ(ok.out.find("tracks analysed"), std::string::npos);  // the summary is not a result
    const Outcome quiet = RunMain({"-q", root.Str()});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // One path missing and one good: the good folder is still analysed, and the missing one makes
    // the status 1.
    const Outcome missing = RunMain({root.File("A"), root.File("nothing-here")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("nothing-here: no such file or folder"), std::string::npos);
    // With no track at all, nothing is written on standard output, not even the table's header.
    const Outcome none = RunMain({root.File("nothing-here")});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(RunMain({"--bogus", root.Str()}).status, 2);
    EXPECT_EQ(RunMain({"--ini", root.File("A"), root.Str()}).status, 2);
}

// Ctrl-C stops the run after the tracks in progress: whole lines, status 130.
TEST_F(CliTest, AnInterruptionLeavesWholeLines) {
    // Twelve short tracks are added to A, fifteen in all, so the run can be stopped long before
    // its end.
    for (int i = 0; i < 12; ++i)
        Tone(4000, 100 + i, 20000).Write(root.File("A/x" + std::to_string(i) + ".wav"));
    for (const char* jobs : {"1", "2"}) {
        SCOPED_TRACE(jobs);
        fs::remove(root.File("report.txt"));
        std::atomic<bool> stop{false};
        cli::RunHooks hooks;
        // Called with the number of rows written so far; the stop flag is set once the third row
        // is out.
        hooks.afterTrack = [&](std::size_t written) {
            if (written == 3) stop = true;
        };
        const Outcome r = RunMain({"-j", jobs, "--report", "--csv", scratch.File("out.csv"), "--json",
                                   scratch.File("out.json"), root.Str()},
                                  hooks, &stop);
        EXPECT_EQ(r.status, 130);
        const std::string c = ReadAll(scratch.File("out.csv")), j = ReadAll(scratch.File("out.json")),
                          rep = ReadAll(root.File("report.txt"));
        const auto rows = std::count(j.begin(), j.end(), '\n');
        EXPECT_GE(rows, 3);
        // Tracks already started when the flag is set are finished and written, so up to two more
        // a job can follow the third.
        EXPECT_LE(rows, 3 + 2 * std::stoi(jobs));  // the tracks in progress (at most 2 a job) end too
        // The CSV holds its header line plus one line for each JSON row.
        EXPECT_EQ(std::count(c.begin(), c.end(), '\n'), rows + 1);
        EXPECT_EQ(c.substr(c.size() - 2), "\r\n");
        EXPECT_EQ(rep.substr(rep.size() - 2), "\r\n");
        for (const std::string& line : Lines(j)) Json(line);
    }
}

// The tracks of a library, as its folders hold them.
class LibraryTest : public ::testing::Test {
  protected:
    // Makes the folders above the track, writes a short tone there, and returns the track's path.
    std::string Track(const std::string& name) {
        fs::create_directories((lib.Path() / name).parent_path());
        Tone(500, 300, 10000).Write(lib.File(name));
        return lib.File(name);
    }
    // The tracks found, as paths under the library, and what was said.
    std::vector<std::string> Found(const std::vector<std::string>& paths,
                                   const cli::TraversalRules& rules = {}) {
        // The whole result is kept, so tests can check the errors, loops, counts and albums after
        // calling Found.
        found = cli::CollectTracks(paths, rules);
        std::vector<std::string> out;
        for (const cli::Track& t : found.tracks) out.push_back(fs::relative(t.path, lib.Path()).string());
        return out;
    }
    TempDir lib;
    cli::Collected found;
};

// In each folder its files come first, then its subfolders; both go in natural order ("Album 2"
// before "Album 10", "2.wav" before "10.wav"), and an upper-case extension still counts as a
// track.
TEST_F(LibraryTest, EveryFolderIsSearchedToAnyDepthInNaturalOrder) {
    for (const char* name :
         {"stray.wav", "Artist/Album 10/1.wav", "Artist/Album 2/10.wav", "Artist/Album 2/2.wav",
          "Artist/Album 2/CD1/1.wav", "Artist/x.WAV", "Z/deep/er/and/deeper/t.wav"})
        Track(name);
    WriteAll(lib.File("Artist/Album 2/cover.jpg"), "jpeg");
    WriteAll(lib.File("notes.txt"), "text");
    EXPECT_EQ(Found({lib.Str()}),
              (std::vector<std::string>{"stray.wav", "Artist/x.WAV", "Artist/Album 2/2.wav",
                                        "Artist/Album 2/10.wav", "Artist/Album 2/CD1/1.wav",
                                        "Artist/Album 10/1.wav", "Z/deep/er/and/deeper/t.wav"}));
    // cover.jpg and notes.txt.
    EXPECT_EQ(found.otherFiles, 2u);
    EXPECT_TRUE(found.errors.empty());
    // Each folder that holds tracks is an album; the folder named, holding tracks itself, is one too,
    // and report.txt goes above it.
    const std::vector<cli::Track>& t = found.tracks;
    EXPECT_EQ(t[0].album, lib.Str());
    // The library folder holds stray.wav, so it is an album of its own, and its root is the folder
    // above it.
    EXPECT_EQ(t[0].root, lib.Path().parent_path().string());
    EXPECT_TRUE(t[0].lastOfAlbum);
    EXPECT_EQ(t[2].album, lib.File("Artist/Album 2"));
    EXPECT_FALSE(t[2].lastOfAlbum);
    // 10.wav closes Album 2, while its CD1 subfolder is a separate album.
    EXPECT_TRUE(t[3].lastOfAlbum);
    EXPECT_EQ(t[4].album, lib.File("Artist/Album 2/CD1"));
}

TEST_F(LibraryTest, HiddenTrashAndExcludedNamesAreLeftOut) {
    for (const char* name : {"A/1.wav", ".hidden/1.wav", "A/.2.wav", ".Trash-1000/files/1.wav",
                             "$RECYCLE.BIN/1.wav", "A/skip me.wav", "Bootlegs/1.wav"})
        Track(name);
    // With the first rule false and two exclusion patterns, only A/1.wav is left: the hidden
    // folder, the hidden file, the two trash folders, "skip me.wav" and Bootlegs make six left
    // out.
    EXPECT_EQ(Found({lib.Str()}, {false, {"skip*", "Bootlegs"}}), (std::vector<std::string>{"A/1.wav"}));
    EXPECT_EQ(found.leftOut, 6u);
    EXPECT_EQ(Found({lib.Str()}, {true, {"*/Bootlegs"}}),
              (std::vector<std::string>{"$RECYCLE.BIN/1.wav", ".hidden/1.wav", ".Trash-1000/files/1.wav",
                                        "A/.2.wav", "A/1.wav", "A/skip me.wav"}));
    // A name given on the command line is taken even when hidden.
    EXPECT_EQ(Found({lib.File(".hidden/1.wav")}), (std::vector<std::string>{".hidden/1.wav"}));
}

// A is reachable both directly and through "B/also A", and "B/back" leads back to B.
TEST_F(LibraryTest, LinksAreFollowedOnceAndALoopIsNamed) {
    Track("A/1.wav");
    Track("B/2.wav");
    fs::create_directory_symlink(lib.File("A"), lib.File("B/also A"));  // a second way to A
    fs::create_directory_symlink(lib.File("B"), lib.File("B/back"));    // a loop
    // Each track comes once, however many ways lead to it.
    EXPECT_EQ(Found({lib.Str()}), (std::vector<std::string>{"A/1.wav", "B/2.wav"}));
    ASSERT_EQ(found.loops.size(), 1u);
    EXPECT_NE(found.loops[0].find(lib.File("B/back")), std::string::npos);
}

// A trailing slash, a trailing "/.", "./" and "../" inside a path, and a track named both alone
// and through its folder all come down to the same two tracks.
TEST_F(LibraryTest, PathsAreNormalisedAndNamedOnce) {
    Track("A/1.wav");
    Track("A/2.wav");
    const std::vector<std::string> both = {"A/1.wav", "A/2.wav"};
    EXPECT_EQ(Found({lib.File("A") + "/"}), both);
    EXPECT_EQ(found.tracks[0].album, lib.File("A"));  // a trailing slash is not an album called ""
    EXPECT_EQ(found.tracks[0].root, lib.Str());
    EXPECT_EQ(Found({lib.File("A") + "/."}), both);
    EXPECT_EQ(Found({lib.File("A/1.wav"), lib.File("A"), lib.File("A/./2.wav")}), both);
    // The library named whole and one of its tracks through "..": the track is still listed once.
    EXPECT_EQ(Found({lib.Str(), lib.File("A/../A/1.wav")}), both);
    EXPECT_TRUE(found.tracks[1].lastOfAlbum);
    EXPECT_FALSE(found.tracks[0].lastOfAlbum);  // named twice, still one album
}

// A file that is not a track, a folder without tracks and a missing path are each reported, in the
// order they were named.
TEST_F(LibraryTest, WhatIsNotATrackIsSaid) {
    Track("A/1.wav");
    fs::create_directories(lib.File("Empty/Sub"));
    WriteAll(lib.File("Empty/readme.txt"), "x");
    WriteAll(lib.File("A/cover.jpg"), "x");
    EXPECT_EQ(Found({lib.File("A/cover.jpg"), lib.File("Empty"), lib.File("none")}),
              std::vector<std::string>{});
    ASSERT_EQ(found.errors.size(), 3u);
    EXPECT_NE(found.errors[0].find("cover.jpg: not a track"), std::string::npos);
    EXPECT_NE(found.errors[1].find("Empty: no tracks in this folder"), std::string::npos);
    EXPECT_NE(found.errors[2].find("none: no such file or folder"), std::string::npos);
    const Outcome r = RunMain({lib.File("Empty"), lib.File("A")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Empty: no tracks in this folder"), std::string::npos);
    // The summary counts what was skipped: readme.txt in Empty and cover.jpg in A.
    EXPECT_NE(r.err.find("1 track analysed, 0 refused, 2 other files skipped"), std::string::npos) << r.err;
}

// Each adjacent pair must be ordered one way and not the other; the last name's digit run, 21
// digits, is beyond what a 64-bit integer can hold.
TEST(NaturalOrder, NumbersCompareAsNumbers) {
    const std::vector<std::string> sorted = {
        "1",       "01b",     "2",        "9 b",       "10",
        "Track 2", "track 3", "Track 10", "Track 10a", "x100000000000000000000"};
    for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
        EXPECT_TRUE(NaturalLess(sorted[i], sorted[i + 1])) << sorted[i] << " < " << sorted[i + 1];
        EXPECT_FALSE(NaturalLess(sorted[i + 1], sorted[i])) << sorted[i + 1];
    }
    EXPECT_FALSE(NaturalLess("a", "a"));
    // Exactly one of the two orders holds, so names differing only in case are still told apart.
    EXPECT_NE(NaturalLess("A", "a"), NaturalLess("a", "A"));  // one order still
}

// Names of any bytes: valid JSON, recoverable; one line in the table and report.txt.
TEST_F(CliTest, NamesOfAnyBytesStayOnTheirLine) {
    // Three names: one with a byte that is not valid UTF-8, one with a tab and a newline, one
    // valid with multi-byte characters.
    const std::string latin1 = root.File("A/caf\xE9.wav"), broken = root.File("A/tab\there\nnext.wav");
    const std::string cjk = root.File("A/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9B\xB2.wav");
    Tone(500, 300, 10000).Write(latin1);
    Tone(500, 300, 10000).Write(broken);
    Tone(500, 300, 10000).Write(cjk);
    const Outcome r = RunMain({"--report", "--json", scratch.File("n.json"), root.File("A")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, QJsonObject> byName;
    for (const std::string& line : Lines(ReadAll(scratch.File("n.json")))) {
        const QJsonObject o = Json(line);
        byName[o["file"].toString().toStdString()] = o;
    }
    // The file key carries the name with its bad byte replaced, while path_bytes carries the exact
    // bytes, percent-encoded, so the path can be recovered.
    const QJsonObject cafe = byName[root.File("A/caf\xEF\xBF\xBD.wav")];
    EXPECT_EQ(cafe["path_bytes"].toString().toStdString(), cli::PercentBytes(latin1));
    EXPECT_NE(cafe["path_bytes"].toString().toStdString().find("caf%E9.wav"), std::string::npos);
    // Names already valid UTF-8 get no path_bytes, even with control characters in them.
    EXPECT_TRUE(byName[broken]["path_bytes"].isNull());
    EXPECT_TRUE(byName[cjk]["path_bytes"].isNull());

    // The table: a header, five tracks, one line each; the columns after the name line up in
    // display width, whatever the name's characters.
    const std::vector<std::string> table = Lines(r.out);
    ASSERT_EQ(table.size(), 6u);
    // The display width of the header up to its album column; each row must reach the same width
    // where its album column, "A" between spaces, begins.
    const int albumAt = cli::DisplayWidth(table[0].substr(0, table[0].find("album")));
    for (std::size_t k = 1; k < table.size(); ++k) {
        const std::string& line = table[k];
        SCOPED_TRACE(line);
        EXPECT_EQ(cli::DisplayWidth(line.substr(0, line.find("  A  ") + 2)), albumAt);
    }
    // The tab and the newline are written as escapes, so the name stays on one line.
    EXPECT_NE(r.out.find("tab\\there\\nnext.wav"), std::string::npos);
    // report.txt: one line a track, the odd name escaped.
    const std::string report = ReadAll(root.File("report.txt"));
    EXPECT_NE(report.find("\r\ntab\\there\\nnext\t"), std::string::npos) << report;
    // Three header lines, five tracks and the empty line that closes album A.
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 3 + 5 + 1);
}

// The example album: a clean master, the same master loud and clipped, a copy cut at 16 kHz; the
// runner tells the three apart, and a second `example` into the same folder overwrites nothing.
TEST(CliExample, TheExampleAlbumShowsWhatItIsMadeToShow) {
    // The example album is written and then analysed with the measures and the provenance.
    TempDir dir;
    const std::string album = dir.File("esempio");
    const Outcome made = RunCli("example '" + album + "'", dir);
    ASSERT_EQ(made.status, 0) << made.err;
    const Outcome r = RunCli("-q --measures --provenance --json - '" + album + "'", dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    // Three tracks and, with --measures, the album's object last.
    ASSERT_EQ(lines.size(), 4u) << r.out;  // the tracks, then the album
    const QJsonObject master = Json(lines[0]), loud = Json(lines[1]), cut = Json(lines[2]);
    EXPECT_EQ(master["clip_runs_sx"].toInt(), 0);
    EXPECT_GT(loud["clip_runs_sx"].toInt(), 100);
    EXPECT_EQ(loud["peak_max"].toInt(), 32767);
    EXPECT_GT(master["dr"].toDouble(), loud["dr"].toDouble() + 5);
    EXPECT_GT(master["crest_sx"].toDouble(), 2 * loud["crest_sx"].toDouble());
    EXPECT_EQ(master["provenance"].toObject()["verdict"].toString(), "genuine");
    EXPECT_NEAR(cut["provenance"].toObject()["cutoff_hz"].toDouble(), 16000, 500);

    // The file's write time is taken before the second `example` run, so it can be checked that
    // nothing was rewritten.
    const auto before = fs::last_write_time(album + "/01 Master originale.wav");
    const Outcome again = RunCli("example '" + album + "'", dir);
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("01 Master originale.wav: already exists"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(album + "/01 Master originale.wav"), before);
}

// FitWidth pads to the width on the right, or on the left when the third argument is true, and a
// name too wide is cut and given a closing mark; ValidUtf8 replaces bad bytes one by one, so the
// invalid two-byte pair gives two replacements.
TEST(DisplayWidth, WideCharactersTakeTwoColumns) {
    EXPECT_EQ(cli::DisplayWidth("abc"), 3);
    EXPECT_EQ(cli::DisplayWidth("\xE6\x97\xA5\xE6\x9C\xAC"), 4);  // two CJK characters
    EXPECT_EQ(cli::DisplayWidth("e\xCC\x81"), 1);                 // e and a combining accent
    EXPECT_EQ(cli::FitWidth("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5),
              "\xE6\x97\xA5\xE6\x9C\xAC\xE2\x80\xA6");
    EXPECT_EQ(cli::FitWidth("ab", 4), "ab  ");
    EXPECT_EQ(cli::FitWidth("ab", 4, true), "  ab");
    EXPECT_EQ(cli::ValidUtf8("a\xFF"
                             "b\xC0\xAF"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zeva::test

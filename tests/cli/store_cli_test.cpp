// zeva-cli with a results store: what a second run reads and writes, the keys of a result, shards
// and their merge, the library's pages, and databases it cannot use.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio_encoders.h"
#include "cli/cli.h"
#include "cli/run.h"
#include "cli/store_commands.h"
#include "core/provenance/provenance.h"
#include "core/state/version.h"
#include "core/store/store.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

WavBuilder Tone(int frames, double hz, double level) {
    WavBuilder b;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < 2; ++c)
            b.samples.push_back(static_cast<std::int32_t>(level * std::sin(0.0001 * hz * i * (c + 1))));
    return b;
}

struct Outcome {
    int status;
    std::string out, err;
};
// Runs the runner; `fileLimit` (bytes) caps the size of any file it writes, as a full disk does.
Outcome Cli(const std::string& args, const TempDir& dir, long fileLimit = 0) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    std::string command = std::string(ZEVA_CLI) + " " + args + " >'" + out + "' 2>'" + err + "'";
    if (fileLimit > 0)
        command = "ulimit -f " + std::to_string(fileLimit / 512) + "; trap '' XFSZ; " + command;
    const int rc = std::system(("/bin/sh -c \"" + command + "\"").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(out), ReadAll(err)};
}

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

std::unique_ptr<store::Store> OpenDb(const std::string& path) {
    store::Failure f;
    auto s = store::Store::Open(path, store::Access::ReadWrite, f);
    EXPECT_TRUE(s) << f.Text();
    return s;
}

// The rows as a user compares them: path, figures and JSON line, run and times left out.
std::vector<std::string> Rows(const std::string& db) {
    std::vector<std::string> out;
    for (const store::TrackRow& r : OpenDb(db)->Tracks()) {
        std::string line = r.file.path + " " + r.contentHash + " " + r.error + " " + r.json;
        for (const store::Figure& f : r.figures) line += " " + f.name;
        out.push_back(line);
    }
    return out;
}

class StoreCliTest : public ::testing::Test {
  protected:
    StoreCliTest() {
        for (const char* album : {"A", "B", "C", "D"}) fs::create_directories(lib.Path() / album);
        Tone(8000, 441, 30000).Write(lib.File("A/01.wav"));
        Tone(6000, 1000, 12000).Write(lib.File("A/02.wav"));
        Tone(7000, 300, 32767).Write(lib.File("B/01.wav"));
        Tone(5000, 700, 20000).Write(lib.File("C/01.wav"));
        Tone(5500, 900, 25000).Write(lib.File("D/01.wav"));
        WriteAll(lib.File("D/02.wav"), "not a wave file at all");
    }
    // One run over the library with the store; the run's row as the store recorded it.
    store::RunRow Run(const std::string& extra, int expected = 1) {
        const Outcome o = Cli("-j 2 --db " + Q(db) + " --csv " + Q(scratch.File("out.csv")) + " --json " +
                                  Q(scratch.File("out.jsonl")) + " " + extra + " " + Q(lib.Str()),
                              scratch);
        EXPECT_EQ(o.status, expected) << o.err;  // D/02.wav is always refused
        const std::vector<store::RunRow> runs = OpenDb(db)->Runs();
        return runs.empty() ? store::RunRow{} : runs.back();
    }
    TempDir lib, scratch;
    std::string db = scratch.File("zeva.sqlite");
};

TEST_F(StoreCliTest, AnUnchangedLibraryIsReadFromTheStoreAndWrittenWhole) {
    const store::RunRow first = Run("--report --measures");
    EXPECT_EQ(first.analysed, 5);
    EXPECT_EQ(first.refused, 1);
    const std::string csv = ReadAll(scratch.File("out.csv")), json = ReadAll(scratch.File("out.jsonl"));
    const std::string report = ReadAll(lib.File("report.txt"));
    // The audio is not read again: a track whose size and time are unchanged keeps its result even
    // when its bytes were overwritten.
    struct stat before {};
    ASSERT_EQ(stat(lib.File("C/01.wav").c_str(), &before), 0);
    WriteAll(lib.File("C/01.wav"), std::string(static_cast<std::size_t>(before.st_size), 'x'));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, lib.File("C/01.wav").c_str(), times, 0), 0);

    const store::RunRow second = Run("--report --measures");
    EXPECT_EQ(second.analysed, 0);
    EXPECT_EQ(second.reused, 6);  // the unchanged damaged file too: --rescan tries it again
    EXPECT_EQ(ReadAll(scratch.File("out.csv")), csv);
    EXPECT_EQ(ReadAll(scratch.File("out.jsonl")), json);
    EXPECT_EQ(ReadAll(lib.File("report.txt")), report);  // nothing appended twice

    // The same audio written again (a new time, the same size) is known by its hash; without the
    // measures the outputs are those of a run without them.
    Tone(5000, 700, 20000).Write(lib.File("C/01.wav"));
    const store::RunRow third = Run("");
    EXPECT_EQ(third.analysed, 0);
    Cli("-j 2 --csv " + Q(scratch.File("plain.csv")) + " " + Q(lib.Str()), scratch);
    EXPECT_EQ(ReadAll(scratch.File("out.csv")), ReadAll(scratch.File("plain.csv")));

    EXPECT_EQ(Run("--rescan").analysed, 5);
}

TEST_F(StoreCliTest, TheSettingsAndTheAudioDecideNotTheName) {
    EXPECT_EQ(Run("").analysed, 5);
    EXPECT_EQ(Run("--limits 30,16,8,4,2,0.707,0.85").analysed, 5);  // other limits: other results
    EXPECT_EQ(Run("").analysed, 0);                                 // the first settings are still known

    // A moved and renamed file is known by its audio; a re-ripped one (same name and size, other
    // samples) is not.
    fs::create_directories(lib.Path() / "E");
    fs::rename(lib.File("A/02.wav"), lib.File("E/renamed.wav"));
    WavBuilder reripped = Tone(8000, 441, 30000);
    reripped.samples[100] += 3;
    reripped.Write(lib.File("A/01.wav"));
    const store::RunRow run = Run("");
    EXPECT_EQ(run.analysed, 1);
    EXPECT_EQ(run.reused, 5);  // the damaged file, unchanged, keeps its refusal
    auto s = OpenDb(db);
    const std::string key = s->NewestSettingsKey();
    EXPECT_TRUE(s->Find(lib.File("E/renamed.wav"), key));
}

// Results are kept under the program's version: the build's number is recorded, and another
// version analyses everything again.
TEST_F(StoreCliTest, AnotherVersionAnalysesAgain) {
    auto run = [&](const std::string& version) {
        cli::Environment env;
        env.programFolder = "/nonexistent-program-folder";
        env.version = version;
        std::ostringstream out, err;
        const std::atomic<bool> stop{false};
        cli::Main({"-q", "--db", db, lib.Str()}, env, out, err, stop);
        return OpenDb(db)->Runs().back();
    };
    const store::RunRow first = Run("");
    EXPECT_EQ(first.version, kVersionText);
    EXPECT_NE(first.settings.find("version=" + std::string(kVersionText) + ";"), std::string::npos)
        << first.settings;
    for (const store::TrackRow& r : OpenDb(db)->Tracks()) EXPECT_EQ(r.version, kVersionText);
    EXPECT_EQ(run(std::string(kVersionText)).analysed, 0);
    EXPECT_EQ(run("999").analysed, 5);
}

TEST_F(StoreCliTest, ARenamedFlacIsKnownByItsDecodedAudio) {
    fs::create_directories(lib.Path() / "F");
    const std::vector<std::uint8_t> flac = EncodeFlac(Tone(9000, 500, 26000));
    WriteAll(lib.File("F/01.flac"), std::string(flac.begin(), flac.end()));
    EXPECT_EQ(Run("").analysed, 6);
    const std::string key = OpenDb(db)->NewestSettingsKey();
    const std::optional<store::TrackRow> first = OpenDb(db)->Find(lib.File("F/01.flac"), key);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->contentHash.size(), 32u);

    fs::create_directories(lib.Path() / "G");
    fs::rename(lib.File("F/01.flac"), lib.File("G/moved.flac"));
    const store::RunRow run = Run("");
    EXPECT_EQ(run.analysed, 0);  // not decoded again for its figures
    EXPECT_EQ(run.reused, 7);
    const std::optional<store::TrackRow> moved = OpenDb(db)->Find(lib.File("G/moved.flac"), key);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->contentHash, first->contentHash);
}

TEST_F(StoreCliTest, WhereTracksCameFromIsKeptAndReused) {
    EXPECT_EQ(Run("").analysed, 5);
    EXPECT_EQ(Run("--provenance").analysed, 5);  // stored without it: analysed again for it
    const std::string csv = ReadAll(scratch.File("out.csv")), json = ReadAll(scratch.File("out.jsonl"));
    ASSERT_NE(json.find("\"provenance\":{\"verdict\""), std::string::npos) << json;
    EXPECT_EQ(Run("--provenance").analysed, 0);
    EXPECT_EQ(ReadAll(scratch.File("out.csv")), csv);
    EXPECT_EQ(ReadAll(scratch.File("out.jsonl")), json);
    EXPECT_EQ(Run("").analysed, 0);
    EXPECT_EQ(ReadAll(scratch.File("out.jsonl")).find("provenance"), std::string::npos);
    // The verdict is a column a user can query.
    for (const store::TrackRow& r : OpenDb(db)->Tracks()) {
        if (!r.error.empty()) continue;
        bool verdict = false;
        for (const store::Figure& f : r.figures)
            if (f.name == "verdict") verdict = std::holds_alternative<std::string>(f.value);
        EXPECT_TRUE(verdict) << r.file.path;
    }
}

TEST_F(StoreCliTest, ThreeShardsMergedAreOneRun) {
    const std::string one = scratch.File("one.sqlite");
    ASSERT_EQ(Cli("--db " + Q(one) + " " + Q(lib.Str()), scratch).status, 1);
    std::string shards, all;
    std::vector<std::string> jsonl;
    for (int i = 0; i < 3; ++i) {
        const std::string part = scratch.File("shard" + std::to_string(i) + ".sqlite");
        const std::string j = scratch.File("shard" + std::to_string(i) + ".jsonl");
        Cli("--shard " + std::to_string(i) + "/3 --db " + Q(part) + " --json " + Q(j) + " " + Q(lib.Str()),
            scratch);
        shards += " " + Q(part);
        all += ReadAll(j);
    }
    const std::string merged = scratch.File("merged.sqlite");
    const Outcome m = Cli("merge " + Q(merged) + shards, scratch);
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(Rows(merged), Rows(one));
    // JSON Lines shards merge with cat: every track once.
    Cli("--json " + Q(scratch.File("one.jsonl")) + " " + Q(lib.Str()), scratch);
    std::vector<std::string> a, b;
    std::istringstream x(all), y(ReadAll(scratch.File("one.jsonl")));
    for (std::string line; std::getline(x, line);) a.push_back(line);
    for (std::string line; std::getline(y, line);) b.push_back(line);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

TEST_F(StoreCliTest, TheFilesFromAListAndTheLibraryPages) {
    const std::string list = scratch.File("list");
    WriteAll(list, lib.File("A/01.wav") + std::string(1, '\0') + lib.File("B/01.wav") + std::string(1, '\0'));
    ASSERT_EQ(Cli("--db " + Q(db) + " --files-from " + Q(list) + " -0", scratch).status, 0);
    EXPECT_EQ(OpenDb(db)->Tracks().size(), 2u);
    const Outcome r = Cli("report --db " + Q(db) + " --html " + Q(scratch.File("html")), scratch);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string index = ReadAll(scratch.File("html/index.html"));
    EXPECT_NE(index.find("href=\"albums/0001-a.html\""), std::string::npos);
    EXPECT_TRUE(fs::exists(scratch.File("html/albums/0002-b.html")));
}

TEST_F(StoreCliTest, ADatabaseItCannotUseStopsTheRunAndKeepsWhatItHolds) {
    // Not SQLite: refused before any analysis, the file untouched, no output written.
    WriteAll(scratch.File("text.sqlite"), "a text file, not a database\n");
    Outcome o = Cli(
        "--db " + Q(scratch.File("text.sqlite")) + " --csv " + Q(scratch.File("x.csv")) + " " + Q(lib.Str()),
        scratch);
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("not a SQLite database"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(scratch.File("text.sqlite")), "a text file, not a database\n");
    EXPECT_FALSE(fs::exists(lib.File("report.txt")));

    // Locked by another process for longer than the wait: a clear message, status 2.
    Run("");
    const std::size_t stored = OpenDb(db)->Tracks().size();
    {
        auto holder = OpenDb(db);
        ASSERT_EQ(sqlite3_exec(holder->Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        o = Cli("--db-timeout 0.2 --db " + Q(db) + " " + Q(lib.Str()), scratch);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find("locked"), std::string::npos) << o.err;
        sqlite3_exec(holder->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // A disk that fills during the run: status 1, the message, and every row stored before kept.
    // (The log starts empty after the last close; the shared-memory index takes 32 KiB.)
    o = Cli("--rescan --measures --db " + Q(db) + " " + Q(lib.Str()), scratch, 48 * 1024);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(db), std::string::npos) << o.err;
    auto s = OpenDb(db);
    EXPECT_EQ(s->IntegrityCheck(), "ok");
    EXPECT_EQ(s->Tracks().size(), stored);
}

// What a track gave is written again from its record, line for line.
TEST(StoreRecordTest, TheRecordGivesBackEveryLine) {
    TempDir dir;
    WavBuilder mono = Tone(9000, 441, 32767);  // one channel in two: a finding to keep
    for (std::size_t i = 0; i + 1 < mono.samples.size(); i += 2) mono.samples[i + 1] = mono.samples[i];
    mono.Write(dir.File("t.wav"));
    cli::Track t{dir.File("t.wav"), dir.Str(), dir.Str(), true};
    Settings settings;
    cli::TrackFigures f = cli::AnalyseOne(t, settings, {}, cli::kMeasures | cli::kProvenance);
    ASSERT_TRUE(f.analysed);
    ASSERT_TRUE(f.provenance);
    ASSERT_FALSE(f.provenance->findings.empty());
    // And a wall at a cut-off some coders share, under the wall of an upsampling to 96 kHz: the
    // settings it names (as a track of 44.1 kHz) come back with it; in one signal, none.
    Finding up;
    up.kind = FindingKind::Upsampled;
    up.cutoffHz = 21400;
    f.provenance->findings.push_back(up);
    f.state.SampleRate = 96000;
    const std::vector<Finding> found = f.provenance->findings;
    cli::TrackFigures back;
    const cli::RowContext ctx{settings};
    for (const bool oneSignal : {true, false}) {
        SCOPED_TRACE(oneSignal);
        f.provenance->findings = found;
        if (!oneSignal)
            std::erase_if(f.provenance->findings,
                          [](const Finding& x) { return x.kind == FindingKind::MonoAsStereo; });
        Finding wall;
        wall.cutoffHz = 16645;
        NameCoders(wall, NamingRate(*f.provenance, 96000, 2));
        ASSERT_EQ(wall.matches.size(), oneSignal ? 0u : 3u);
        f.provenance->findings.push_back(wall);
        // The same wall with an MP3 filter bank's grid names MP3 alone.
        Finding grid = wall;
        grid.gridCodec = "MP3";
        grid.gridShare = 0.2;
        NameCoders(grid, NamingRate(*f.provenance, 96000, 2));
        ASSERT_EQ(grid.matches.size(), oneSignal ? 0u : 1u);
        ASSERT_EQ(grid.codec, "MP3");
        f.provenance->findings.push_back(grid);
        back = {};
        ASSERT_TRUE(cli::ReadFiguresRecord(cli::FiguresRecord(f), back));
        back.track = t;
        for (unsigned extras : {0u, 1u, 2u, 3u}) {
            EXPECT_EQ(cli::TableLine(back, ctx, extras), cli::TableLine(f, ctx, extras));
            EXPECT_EQ(cli::CsvLine(back, ctx, extras), cli::CsvLine(f, ctx, extras));
            EXPECT_EQ(cli::JsonLine(back, ctx, extras), cli::JsonLine(f, ctx, extras));
        }
    }
    EXPECT_EQ(back.reportLine, f.reportLine);
    // A record written before the provenance was kept is still read, without it.
    back.provenance.reset();
    const std::string now = cli::FiguresRecord(back);
    ASSERT_EQ(now.substr(now.size() - 2), "0:");
    const std::string older = "zeva-record 2\n" + now.substr(14, now.size() - 16);
    cli::TrackFigures old;
    ASSERT_TRUE(cli::ReadFiguresRecord(older, old));
    old.track = t;
    EXPECT_FALSE(old.provenance);
    EXPECT_EQ(cli::JsonLine(old, ctx, cli::kMeasures), cli::JsonLine(f, ctx, cli::kMeasures));
    EXPECT_FALSE(cli::ReadFiguresRecord("zeva-record 1\n99:1", back));
    EXPECT_FALSE(cli::ReadFiguresRecord(cli::FiguresRecord(f) + "1:0", back));
    EXPECT_FALSE(cli::ReadFiguresRecord(cli::FiguresRecord(f).substr(0, 200), back));
    EXPECT_FALSE(cli::ReadFiguresRecord("garbage", back));
}

}  // namespace
}  // namespace zeva::test

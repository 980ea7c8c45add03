/*
 * Exercises the SQLite results store and the identity and page helpers around it. Store tests open
 * a database in a temporary directory and write TrackRows with Put. They then check what Find,
 * Tracks, Merge and the raw handle see after reopening, after a refusal, under a held write lock,
 * with two forked writers and after a writer is killed mid-run. The content hash tests build WAVE
 * and FLAC files and check that the hash follows the decoded audio, both from HashTrackFile and
 * from the analysis road's hooks. The rest checks settings keys, shard parsing and spreading, the
 * HTML library pages and NumberList.
 */
#include "core/store/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "audio_encoders.h"
#include "core/audio/wav_loader.h"
#include "core/road/track_road.h"
#include "core/store/identity.h"
#include "core/store/library_page.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::store {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

// Builds a row whose album is the file's directory and whose albumName is that directory's last
// part. It carries one figure of each value type: a double, an integer and a text. The at argument
// sets analysedAtNs, which decides the winner in the merge test.
TrackRow Row(const std::string& path, const std::string& key, double peak, std::int64_t at = 1) {
    TrackRow r;
    r.file = {path, 1000, 2000};
    r.album = fs::path(path).parent_path().string();
    r.albumName = fs::path(r.album).filename().string();
    r.root = "/lib";
    r.contentHash = "hash-" + path;
    r.settingsKey = key;
    r.version = "12";
    r.run = "run-a";
    r.analysedAtNs = at;
    r.figures = {{"peak_max", peak}, {"bits", std::int64_t{16}}, {"counts_sx", std::string("[1,2]")}};
    r.json = "{\"file\":\"" + path + "\"}";
    r.record = "record of " + path;
    return r;
}

// Reports the failure text as a test failure when opening fails, then returns the pointer either
// way, null on failure.
std::unique_ptr<Store> OpenOk(const std::string& path, Access access = Access::ReadWrite) {
    Failure f;
    auto s = Store::Open(path, access, f);
    EXPECT_TRUE(s) << f.Text();
    return s;
}

TEST(StoreTest, KeepsEveryFieldAndAddsAColumnForANewFigure) {
    test::TempDir dir;
    const std::string db = dir.File("zeva.sqlite");
    TrackRow a = Row("/lib/B/01.wav", "k1", 32767);
    a.figures.push_back({"isp_overs", std::int64_t{3}});  // not among the first columns
    a.measured = true;
    // A refused track is stored with no figures and its error text, and it can still be found by
    // path and key.
    TrackRow refused = Row("/lib/A/02.wav", "k1", 0);
    refused.figures.clear();
    refused.error = "Formato sconosciuto";
    {
        // The store closes at the end of this scope, before the database is opened again.
        auto s = OpenOk(db);
        Failure f;
        ASSERT_TRUE(s->Put({a, refused}, f)) << f.Text();
    }
    auto s = OpenOk(db);  // reopened: nothing lived only in memory
    const std::optional<TrackRow> back = s->Find("/lib/B/01.wav", "k1");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->file.size, 1000);
    EXPECT_EQ(back->file.mtimeNs, 2000);
    EXPECT_EQ(back->contentHash, a.contentHash);
    EXPECT_EQ(back->json, a.json);
    EXPECT_EQ(back->record, a.record);
    EXPECT_TRUE(back->measured);
    EXPECT_TRUE(back->error.empty());
    // Four figures come back: the three from Row plus isp_overs, which follows them.
    ASSERT_EQ(back->figures.size(), 4u);
    EXPECT_EQ(std::get<std::int64_t>(back->figures[0].value), 16);  // in column order: bits first
    EXPECT_EQ(std::get<double>(back->figures[1].value), 32767);
    EXPECT_EQ(std::get<std::string>(back->figures[2].value), "[1,2]");
    EXPECT_EQ(back->figures[3].name, "isp_overs");
    EXPECT_FALSE(s->Find("/lib/B/01.wav", "k2"));  // other settings: not this result
    EXPECT_EQ(s->Find("/lib/A/02.wav", "k1")->error, "Formato sconosciuto");
    // Albums in order, then paths.
    const std::vector<TrackRow> all = s->Tracks();
    ASSERT_EQ(all.size(), 2u);
    // /lib/A sorts before /lib/B, so the track put second comes first.
    EXPECT_EQ(all[0].file.path, "/lib/A/02.wav");
    // Lookup by content hash finds the row stored under that settings key.
    EXPECT_EQ(s->FindByContent(a.contentHash, "k1").size(), 1u);
    EXPECT_EQ(s->IntegrityCheck(), "ok");
    // The user's own query reaches the new column.
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(s->Handle(), "SELECT isp_overs FROM current_tracks WHERE isp_overs > 0", -1,
                                 &st, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    sqlite3_finalize(st);
    // A new database has pages large enough for several tracks' lines each.
    ASSERT_EQ(sqlite3_prepare_v2(s->Handle(), "PRAGMA page_size", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 16384);
    sqlite3_finalize(st);
}

TEST(StoreTest, RefusesWhatItCannotUseAndLeavesItUntouched) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* says;
    };
    auto sql = [](const std::string& path, const char* text) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, text, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    };
    // Three unusable files: text padded past 4096 bytes, a SQLite database holding an unrelated
    // table, and a database marked as this program's but with user_version 99.
    const std::vector<Case> cases = {
        {"text", [](const std::string& p) { WriteAll(p, std::string(4096, 'x') + "\nnot a database\n"); },
         "not a SQLite database"},
        {"other", [&](const std::string& p) { sql(p, "CREATE TABLE t(x); INSERT INTO t VALUES(1);"); },
         "another program"},
        {"newer",
         [&](const std::string& p) {
             sql(p, "CREATE TABLE t(x); PRAGMA application_id=1514493505; PRAGMA user_version=99;");
         },
         "newer ZEVA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string(c.name) + ".sqlite");
        c.make(path);
        const std::string before = ReadAll(path);
        Failure f;
        // Each refusal names the file in Failure, leaves its bytes exactly as before and creates
        // no -wal log beside it.
        EXPECT_FALSE(Store::Open(path, Access::ReadWrite, f));
        EXPECT_NE(f.reason.find(c.says), std::string::npos) << f.reason;
        EXPECT_EQ(f.path, path);
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_FALSE(fs::exists(path + "-wal"));
    }
}

// A database this process may only read is refused for writing before anything is read, and a
// reader leaves no log beside it.
TEST(StoreTest, AReadOnlyStoreIsLeftAsItWas) {
    test::TempDir dir;
    const std::string db = dir.File("zeva.sqlite");
    {
        auto s = OpenOk(db);
        Failure f;
        ASSERT_TRUE(s->Put({Row("/lib/A/01.wav", "k", 1)}, f)) << f.Text();
    }
    // Closing the writer leaves no -wal file behind.
    ASSERT_FALSE(fs::exists(db + "-wal"));
    Failure f;
    // A read-only URI opened with ReadWrite access is refused with a reason mentioning read-only.
    EXPECT_FALSE(Store::Open("file:" + db + "?mode=ro", Access::ReadWrite, f));
    EXPECT_NE(f.reason.find("read-only"), std::string::npos) << f.reason;
    EXPECT_FALSE(fs::exists(db + "-wal"));
    EXPECT_FALSE(fs::exists(db + "-shm"));
    // The same file opened with ReadOnly access still yields its one row.
    EXPECT_EQ(OpenOk(db, Access::ReadOnly)->Tracks().size(), 1u);
    EXPECT_FALSE(fs::exists(db + "-wal"));
    EXPECT_FALSE(fs::exists(db + "-shm"));
}

// Two processes started together on a database that does not exist yet both make it (one makes
// the tables, the other finds them) and both add the same new column: every row is kept.
TEST(StoreTest, TwoWritersOnANewDatabaseBothStoreTheirRows) {
    // Six trials, because the two processes interleave differently each time.
    for (int trial = 0; trial < 6; ++trial) {
        test::TempDir dir;
        const std::string db = dir.File("zeva.sqlite");
        // A pipe is the start gate: each child blocks reading one byte, and the parent writes two
        // bytes so that both children start together.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::vector<pid_t> children;
        for (int k = 0; k < 2; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                char c = 0;
                close(go[1]);
                // Exit codes tell the parent what failed: 3 for the gate, 1 for opening, 2 for
                // storing, 0 for success.
                if (read(go[0], &c, 1) != 1) _exit(3);
                Failure f;
                // A large wait limit, so each process can wait out the other's writes instead of
                // failing.
                auto s = Store::Open(db, Access::ReadWrite, f, 10000);
                if (!s) {
                    fprintf(stderr, "open: %s\n", f.Text().c_str());
                    _exit(1);
                }
                TrackRow r = Row("/lib/A/0" + std::to_string(k) + ".wav", "k", k);
                // Both rows bring the same figure that is not among the first columns, so both
                // processes add the same column.
                r.figures.push_back({"new_figure", 1.5});
                if (s->Put({r}, f)) _exit(0);
                fprintf(stderr, "put: %s\n", f.Text().c_str());
                _exit(2);
            }
            children.push_back(pid);
        }
        // The parent closes its read end so that only the children read from the gate.
        close(go[0]);
        ASSERT_EQ(write(go[1], "gg", 2), 2);
        close(go[1]);
        for (const pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "trial " << trial;
        }
        EXPECT_EQ(OpenOk(db)->Tracks().size(), 2u) << "trial " << trial;
    }
}

// Another process holds the write lock: a writer waits for it, then says so, and every row stored
// before stays.
TEST(StoreTest, AWriterThatWaitsTooLongSaysSoAndLosesNothing) {
    test::TempDir dir;
    const std::string db = dir.File("zeva.sqlite");
    auto first = OpenOk(db);
    Failure f;
    ASSERT_TRUE(first->Put({Row("/lib/A/01.wav", "k", 1)}, f));
    Failure other;
    // A short wait limit of 50 makes the blocked Put below give up quickly.
    auto second = Store::Open(db, Access::ReadWrite, other, 50);
    ASSERT_TRUE(second) << other.Text();
    // BEGIN IMMEDIATE takes the write lock on the first connection and keeps it until COMMIT.
    ASSERT_EQ(sqlite3_exec(first->Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(second->Put({Row("/lib/A/02.wav", "k", 2)}, f));
    // The failure is marked busy, apart from its text.
    EXPECT_TRUE(f.busy);
    EXPECT_NE(f.reason.find("locked"), std::string::npos) << f.reason;
    // Readers do not wait for the writer.
    EXPECT_TRUE(second->Find("/lib/A/01.wav", "k"));
    sqlite3_exec(first->Handle(), "COMMIT", nullptr, nullptr, nullptr);
    ASSERT_TRUE(second->Put({Row("/lib/A/02.wav", "k", 2)}, f)) << f.Text();
    // The first connection sees both rows: the one stored before the lock and the one stored after
    // it.
    EXPECT_EQ(first->Tracks().size(), 2u);
}

TEST(StoreTest, MergeKeepsTheNewestOfEachTrackAndTheColumnsOfBoth) {
    test::TempDir dir;
    Failure f;
    {
        auto a = OpenOk(dir.File("a.sqlite"));
        // a holds 01 analysed at 100 and 02 at 300. b holds 01 at 200 with an extra figure, 02 at
        // 250 and C/01 at 250. The newer row wins per track: 01 from b, 02 from a, C/01 from b.
        ASSERT_TRUE(a->Put({Row("/lib/A/01.wav", "k", 1, 100), Row("/lib/A/02.wav", "k", 2, 300)}, f));
        ASSERT_TRUE(a->PutRun({"run-a", 1, 2, "12", "k", "limits", "host-a", "0/2", 2, 2, 0, 0, 0}, f));
        auto b = OpenOk(dir.File("b.sqlite"));
        TrackRow newer = Row("/lib/A/01.wav", "k", 10, 200);
        newer.figures.push_back({"reconstruction_peak_dbfs", 0.5});
        ASSERT_TRUE(
            b->Put({newer, Row("/lib/A/02.wav", "k", 20, 250), Row("/lib/C/01.wav", "k", 30, 250)}, f));
        ASSERT_TRUE(b->PutAlbum({"/lib/C", "k", "run-b", {{"album_lufs", -9.5}}}, f));
    }
    auto out = OpenOk(dir.File("out.sqlite"));
    ASSERT_TRUE(out->Merge(dir.File("a.sqlite"), f)) << f.Text();
    ASSERT_TRUE(out->Merge(dir.File("b.sqlite"), f)) << f.Text();
    ASSERT_TRUE(out->Merge(dir.File("a.sqlite"), f)) << f.Text();  // again: changes nothing
    // Rows come back by album and then path: A/01, A/02, C/01.
    const std::vector<TrackRow> rows = out->Tracks("k");
    ASSERT_EQ(rows.size(), 3u);
    auto peak = [](const TrackRow& r) {
        for (const Figure& x : r.figures)
            if (x.name == "peak_max") return std::get<double>(x.value);
        return -1.0;
    };
    EXPECT_EQ(peak(rows[0]), 10);  // b's is newer
    EXPECT_EQ(peak(rows[1]), 2);   // a's is newer
    EXPECT_EQ(peak(rows[2]), 30);
    // The column that exists only in b arrives with b's row.
    EXPECT_EQ(rows[0].figures.back().name, "reconstruction_peak_dbfs");
    // Only a stored a run, and merging a twice still leaves one.
    EXPECT_EQ(out->Runs().size(), 1u);
    ASSERT_EQ(out->Albums("k").size(), 2u);
    EXPECT_EQ(out->Albums("k")[1].figures.size(), 1u);
    // A file that is not a store is refused by name, and the output keeps what it had.
    WriteAll(dir.File("junk.sqlite"), std::string(2000, 'j'));
    EXPECT_FALSE(out->Merge(dir.File("junk.sqlite"), f));
    EXPECT_EQ(f.path, dir.File("junk.sqlite"));
    EXPECT_EQ(out->Tracks().size(), 3u);
}

// A writer killed at random moments leaves a database that passes the integrity check and holds
// every track it had committed, each whole.
TEST(StoreTest, KillNineLeavesAConsistentDatabase) {
    test::TempDir dir;
    const std::string db = dir.File("zeva.sqlite");
    // The database is created once, before any child starts.
    OpenOk(db);
    std::size_t before = 0;
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Failure f;
            auto s = Store::Open(db, Access::ReadWrite, f);
            // The child writes until it is killed, ignoring failures. Its json grows from 200 to
            // 1199 bytes, so commits vary in size and the kill lands at different points.
            for (int i = 0; s; ++i) {
                TrackRow r = Row("/lib/R" + std::to_string(round) + "/" + std::to_string(i) + ".wav", "k", i);
                r.json = std::string(static_cast<std::size_t>(200 + i % 1000), 'j');
                s->Put({r}, f);
            }
            _exit(0);
        }
        // Each round waits longer before SIGKILL: 15 ms in the first round, 80 ms in the sixth.
        std::this_thread::sleep_for(std::chrono::milliseconds(15 + 13 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        auto s = OpenOk(db);
        ASSERT_EQ(s->IntegrityCheck(), "ok");
        const std::vector<TrackRow> rows = s->Tracks();
        // Rows never disappear between rounds; each round writes under its own /lib/R<round>
        // paths, so earlier rows are not replaced.
        EXPECT_GE(rows.size(), before);
        for (const TrackRow& r : rows) {
            // Every row comes back whole, with its three figures and its full json.
            EXPECT_EQ(r.figures.size(), 3u);
            EXPECT_GE(r.json.size(), 200u);
        }
        before = rows.size();
    }
}

// Writes the built WAVE file into dir and returns its path.
std::string WriteTrack(const test::TempDir& dir, const std::string& name, const test::WavBuilder& b) {
    const std::string path = dir.File(name);
    b.Write(path);
    return path;
}

TEST(ContentHashTest, FollowsTheAudioNotTheFile) {
    test::TempDir dir;
    test::WavBuilder b;
    // A repeatable sample pattern, so every build of this track carries the same samples.
    for (int i = 0; i < 4000; ++i) b.samples.push_back((i * 37) % 20000 - 10000);
    const std::string original = WriteTrack(dir, "a.wav", b);
    test::WavBuilder tagged = b;
    tagged.afterData.push_back({"LIST", {'I', 'N', 'F', 'O', 0, 0}});
    test::WavBuilder reripped = b;
    reripped.samples[1234] += 1;
    test::WavBuilder otherFormat = b;
    otherFormat.channels = 1;
    // The hash is 32 characters. It is the same for a renamed copy and for one with a chunk after
    // the data, but differs for one changed sample or for one channel.
    const std::string hash = HashTrackFile(original);
    ASSERT_EQ(hash.size(), 32u);
    EXPECT_EQ(HashTrackFile(WriteTrack(dir, "renamed.wav", b)), hash);
    EXPECT_EQ(HashTrackFile(WriteTrack(dir, "tagged.wav", tagged)), hash);
    EXPECT_NE(HashTrackFile(WriteTrack(dir, "reripped.wav", reripped)), hash);
    EXPECT_NE(HashTrackFile(WriteTrack(dir, "mono.wav", otherFormat)), hash);
    test::WavBuilder b24 = b;
    b24.bits = 24;
    EXPECT_EQ(HashTrackFile(WriteTrack(dir, "24.wav", b24)).size(), 32u);
    WriteAll(dir.File("junk.wav"), "not a wave file");
    // A file that is not a WAVE gives an empty hash.
    EXPECT_EQ(HashTrackFile(dir.File("junk.wav")), "");

    // The hash the analysis takes from what it loaded is the file's.
    Zeva z;
    InitialiseConstants(z.state);
    z.state.TrackPath = original;
    // The track must be accepted and its data loaded before ContentHash can read it from the
    // state.
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, original, Separators{".", ","}).accepted);
    LoadWaveData(z.state, original);
    EXPECT_EQ(ContentHash(z.state), hash);
}

// The analysis hashes a WAVE track's data as its extraction reads it, run by run: the file's hash,
// the bytes after the last frame included, once only though the large figure reads the data again.
TEST(ContentHashTest, TheAnalysisHashesTheDataAsItReadsIt) {
    test::TempDir dir;
    for (const std::uint16_t bits : {std::uint16_t{16}, std::uint16_t{24}}) {
        SCOPED_TRACE(bits);
        test::WavBuilder b;
        b.bits = bits;
        for (int i = 0; i < 2 * 300001 + 1; ++i)
            b.samples.push_back((i * 37) % 20000 - 10000);  // a part frame
        const std::string path = WriteTrack(dir, "long.wav", b);
        Zeva z;
        InitialiseConstants(z.state);
        z.settings.FlagSoloZEVA = kTrue;
        z.settings.Flag_FaiTutto = kFalse;
        z.settings.FlagSalvaLissa = kTrue;
        z.writeReport = false;
        z.state.TrackPath = path;
        ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, path, Separators{".", ","}).accepted);
        TrackHooks hooks;
        std::optional<DataChunkHash> hasher;
        std::vector<std::string> digests;
        std::size_t bytes = 0;
        // The hasher is built from the loaded state before any data bytes are fed to it.
        hooks.loaded = [&](const AnalysisState& s) { hasher.emplace(s); };
        hooks.dataBytes = [&](const std::uint8_t* p, std::size_t n) {
            bytes += n;
            // Only non-empty results from Take are kept as digests.
            if (std::string d = hasher->Take(p, n); !d.empty()) digests.push_back(d);
        };
        ASSERT_TRUE(RunTrackRoad(z, "long.wav", hooks, Separators{".", ","}).analysed);
        EXPECT_EQ(bytes, b.DataBytes());
        EXPECT_EQ(digests, std::vector<std::string>{HashTrackFile(path)});
    }
}

TEST(ContentHashTest, ADecodedTrackIsKnownByItsSamplesNotItsEncoding) {
    test::TempDir dir;
    test::WavBuilder b;
    for (int i = 0; i < 9000; ++i) b.samples.push_back((i * 37) % 20000 - 10000);
    auto flac = [&](const std::string& name, const test::WavBuilder& audio, const test::FlacOptions& o) {
        const std::vector<std::uint8_t> bytes = test::EncodeFlac(audio, o);
        WriteAll(dir.File(name), std::string(bytes.begin(), bytes.end()));
        return dir.File(name);
    };
    const std::string original = flac("a.flac", b, {});
    const std::string hash = HashTrackFile(original);
    ASSERT_EQ(hash.size(), 32u);
    // Other frames, tags and padding around the same samples: the same audio.
    test::FlacOptions other;
    other.blockSize = 1152;
    other.comments = {"TITLE=Another title"};
    other.padding = 512;
    EXPECT_EQ(HashTrackFile(flac("retagged.flac", b, other)), hash);
    test::WavBuilder reripped = b;
    reripped.samples[4321] += 1;
    EXPECT_NE(HashTrackFile(flac("reripped.flac", reripped, {})), hash);
    test::WavBuilder mono = b;
    mono.channels = 1;
    EXPECT_EQ(HashTrackFile(flac("mono.flac", mono, {})).size(), 32u);
    // A one-channel encoding has a hash of its own.
    EXPECT_NE(HashTrackFile(dir.File("mono.flac")), hash);

    // The analysis hashes the arrays its extraction decoded: the file's hash, and nothing before.
    Zeva z;
    InitialiseConstants(z.state);
    z.settings.FlagFaiZEVA = kTrue;
    z.settings.FlagSoloZEVA = kTrue;
    z.settings.Flag_FaiTutto = kFalse;
    z.writeReport = false;
    z.state.TrackPath = original;
    ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, original, Separators{".", ","}).accepted);
    TrackHooks hooks;
    std::string beforeExtraction = "not called";
    // ContentHash is read as the track is loaded, before extraction decodes anything, and must be
    // empty then.
    hooks.loaded = [&](const AnalysisState& s) { beforeExtraction = ContentHash(s); };
    ASSERT_TRUE(RunTrackRoad(z, "a.flac", hooks, Separators{".", ","}).analysed);
    EXPECT_EQ(beforeExtraction, "");
    EXPECT_EQ(ContentHash(z.state), hash);
}

TEST(IdentityTest, SettingsKeyAndShards) {
    Settings a, b;
    // The key is 16 characters built from the settings text and the version string. Equal settings
    // agree, while a changed Lrange5 or version changes the key.
    const std::string key = SettingsKey(SettingsText(a, "12"));
    EXPECT_EQ(key.size(), 16u);
    EXPECT_EQ(SettingsKey(SettingsText(b, "12")), key);
    b.Lrange5 = 0.7;
    EXPECT_NE(SettingsKey(SettingsText(b, "12")), key);
    EXPECT_NE(SettingsKey(SettingsText(a, "13")), key);
    b = a;
    b.DimZEVA = 300;  // the picture's size changes no figure
    EXPECT_EQ(SettingsKey(SettingsText(b, "12")), key);

    struct ShardCase {
        const char* text;
        bool ok;
        int index, count;
    };
    // A shard is index/count with 0 <= index < count and count above 0. A missing part or trailing
    // characters are refused.
    for (const ShardCase& c : std::vector<ShardCase>{{"0/3", true, 0, 3},
                                                     {"2/3", true, 2, 3},
                                                     {"3/3", false, 0, 0},
                                                     {"-1/3", false, 0, 0},
                                                     {"1/0", false, 0, 0},
                                                     {"1", false, 0, 0},
                                                     {"1/3x", false, 0, 0},
                                                     {"/3", false, 0, 0}}) {
        SCOPED_TRACE(c.text);
        const std::optional<Shard> s = ParseShard(c.text);
        ASSERT_EQ(s.has_value(), c.ok);
        if (s) {
            // Every value here is below 10, so index * 10 + count compares both at once.
            EXPECT_EQ(s->index * 10 + s->count, c.index * 10 + c.count);
        }
    }
    // Every machine splits alike: XXH3 is the same everywhere, so the shard of a name is fixed.
    EXPECT_EQ(ShardOf("Artist/Album", 1), 0);
    int seen[3] = {};
    // Over 300 names, about 100 per shard is expected. Each shard must get more than 60, and
    // asking again gives the same shard.
    for (int k = 0; k < 300; ++k) {
        const int s = ShardOf("Album " + std::to_string(k), 3);
        ASSERT_TRUE(s >= 0 && s < 3);
        ++seen[s];
        EXPECT_EQ(ShardOf("Album " + std::to_string(k), 3), s);
    }
    for (int n : seen) EXPECT_GT(n, 60);
}

TEST(LibraryPageTest, EscapesNamesAndLinksEveryAlbum) {
    // The path and album name carry HTML markup characters and a 0xff byte that is not valid
    // UTF-8.
    TrackRow t = Row("/lib/<b>&\"Odd\"/01 \xff.wav", "k", 32000);
    t.albumName = "<script>alert(1)</script> & \xc3\xa8 \xff";
    t.figures = {{"channels", std::int64_t{2}},
                 {"bits", std::int64_t{16}},
                 {"rate", std::int64_t{44100}},
                 {"frames", std::int64_t{441000}},
                 {"true_peak_dbtp", 0.4},
                 {"dr", 7.6},
                 {"dr_rounded", std::int64_t{8}},
                 {"clip_runs_sx", std::int64_t{2}},
                 {"clip_longest_sx", std::int64_t{12}},
                 {"counts_sx", std::string("[10,20,30,40,50,60,70,80]")},
                 {"counts_dx", std::string("[80,70,60,50,40,30,20,10]")},
                 {"limits", std::string("[32,16,8,4,2,0.707,0.85,1]")}};
    TrackRow other = Row("/lib/Plain/01.wav", "k", 1);
    // Two albums give three pages, the index and one page each; only the first album has album
    // figures.
    const std::vector<PageFile> pages =
        LibraryPages({t, other}, {{t.album, "k", "r", {{"album_lufs", -8.26}}}}, "Library");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].name, "index.html");
    const std::string& index = pages[0].html;
    EXPECT_EQ(index.find("<script>alert"), std::string::npos);
    // Markup is escaped to entities, the valid two-byte è is kept, and 0xff is replaced by U+FFFD.
    EXPECT_NE(index.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \xc3\xa8 \xef\xbf\xbd"),
              std::string::npos);
    EXPECT_EQ(index.find('\xff'), std::string::npos);
    for (const PageFile& p : pages) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.html.find("http"), std::string::npos);  // nothing from outside the page
        EXPECT_EQ(p.html.find(" src="), std::string::npos);
        EXPECT_EQ(p.html.rfind("<!DOCTYPE html>", 0), 0u);
        if (p.name != "index.html") {
            EXPECT_NE(index.find("href=\"" + p.name + "\""), std::string::npos);
        }
    }
    const std::string& album = pages[1].html;  // "<script>..." sorts before "Plain"
    // The album's -8.26 LUFS appears rounded to one decimal.
    EXPECT_NE(album.find("-8.3 LUFS"), std::string::npos);
    EXPECT_NE(album.find("<svg class=\"dist\""), std::string::npos);
    // The first limit, 32, labels the lowest band.
    EXPECT_NE(album.find("\u2264 peak/32"), std::string::npos);
    EXPECT_NE(album.find("01 \xef\xbf\xbd.wav"), std::string::npos);
}

TEST(LibraryPageTest, ReadsNumberLists) {
    // Reads a bracketed, comma-separated list of numbers, exponents allowed. Anything malformed
    // gives an empty list, the same result as [].
    EXPECT_EQ(NumberList("[1,2.5,-3e2]"), (std::vector<double>{1, 2.5, -300}));
    EXPECT_EQ(NumberList("[]"), std::vector<double>{});
    for (const char* bad : {"", "[", "1,2", "[1,,2]", "[1;2]", "[a]"})
        EXPECT_TRUE(NumberList(bad).empty()) << bad;
}

}  // namespace
}  // namespace zeva::store

/*
 * Tests how settings are read from and saved to the ZEVA.ini profile file, plus the parsing
 * helpers those settings use. The fixture gives each test its own temporary directory with IniPath
 * inside it. Load reads the settings into a fresh Settings object, and Store writes raw file text.
 * The tests cover the defaults when no file exists, the range rules for stored values, key order
 * and line endings in the saved file, and saves through symlinks or into missing folders. They
 * also check that a save killed part-way leaves one whole file, and that cdex.ini is only edited
 * when it already exists.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/settings/options_rules.h"
#include "core/settings/profile_file.h"
#include "temp_dir.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
  protected:
    // Each fixture has a new temporary directory, so ZEVA.ini is absent until Store writes it;
    // NoFileGivesTheDefaults relies on that.
    SettingsTest() { state.IniPath = dir.File("ZEVA.ini"); }
    Settings Load() {
        Settings s;
        s.Lrange0 = s.Lrange5 = -99;  // so that defaults are seen to come from the reader
        // LeggiOpzioni fills both s and state: the Cdex paths in state are built from the DirCDex
        // it reads.
        LeggiOpzioni(s, state);
        return s;
    }
    void Store(const std::string& text) { test::WriteAll(state.IniPath, text); }

    test::TempDir dir;
    AnalysisState state;
};

TEST_F(SettingsTest, NoFileGivesTheDefaults) {
    const Settings s = Load();
    const double limits[] = {s.Lrange0, s.Lrange1, s.Lrange2, s.Lrange3,
                             s.Lrange4, s.Lrange5, s.Lrange6, s.Lrange7};
    // Listed in the same order as limits, Lrange0 to Lrange7.
    const double expected[] = {32, 16, 8, 4, 2, 0.707, 0.85, 1};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(limits[i], expected[i]) << i;
    EXPECT_EQ(s.DimZEVA, 500);
    EXPECT_EQ(s.Campioni, 8820);
    EXPECT_EQ(s.CampioniRMS, 11025);
    EXPECT_EQ(s.FlagSalvaBMP, kFalse);
    EXPECT_EQ(s.FlagLissa, kTrue);
    EXPECT_EQ(s.Flag_FaiTutto, kFalse);
    EXPECT_EQ(s.Flag_Musica, kTrue);
    EXPECT_EQ(s.FlagSoloZEVA, kTrue);
    EXPECT_EQ(s.FlagSalvaLissa, kTrue);
    EXPECT_EQ(s.FlagContaSaturazioni, kTrue);
    EXPECT_EQ(s.FlagFaiZEVA, kTrue);
    EXPECT_EQ(s.FlagBanda, 2);
    EXPECT_EQ(s.Fpa_ric, 20);
    EXPECT_EQ(s.Fpb_ric, 20000);
    EXPECT_EQ(s.DirCDex, "c:\\programmi\\cdex51");
    // The executable path joins the folder with "/", even though the default folder uses
    // backslashes.
    EXPECT_EQ(state.CdexExePath, "c:\\programmi\\cdex51/cdex.exe");
    EXPECT_EQ(state.CdexIniPath, "c:\\programmi\\cdex51/cdex.ini");
}

TEST_F(SettingsTest, StoredValuesAndTheirRules) {
    struct Case {
        const char* key;
        const char* stored;
        double expected;
    } cases[] = {
        {"DimZEVA", "100", 500},        {"DimZEVA", "181", 181},         {"DimZEVA", "abc", 500},
        {"DimZEVA", "40000", 500},      {"DimZEVA", "250.5", 250},       {"Campioni", "300", 8820},
        {"Campioni", "100000", 100000}, {"Campioni", "1e12", 8820},      {"campioniRMS", "100000", 11025},
        {"CampioniRMS", "440", 11025},  {"CampioniRMS", "22050", 22050}, {"Lrange5", "0.6", 0.6},
        {"Lrange2", "abc", 0},          {"Lrange3", " 5.5 dB", 5.5},     {"FlagLissa", "0", 0},
        {"FlagLissa", "1", -1},         {"Fpa_ric", "35", 35},
    };
    // Each case rewrites the whole file with one key, so any other field keeps its default.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
        Store(std::string("[Options]\r\n") + c.key + "=" + c.stored + "\r\n");
        const Settings s = Load();
        const std::string k = c.key;
        // Any key not named here, "campioniRMS" included, is checked against CampioniRMS.
        const double got = k == "DimZEVA"     ? s.DimZEVA
                           : k == "Campioni"  ? s.Campioni
                           : k == "Lrange5"   ? s.Lrange5
                           : k == "Lrange2"   ? s.Lrange2
                           : k == "Lrange3"   ? s.Lrange3
                           : k == "FlagLissa" ? s.FlagLissa
                           : k == "Fpa_ric"   ? s.Fpa_ric
                                              : s.CampioniRMS;
        // The cases show which values fall back: DimZEVA 100 and 40000 revert to 500, and 250.5
        // becomes 250. Lrange2 "abc" gives 0, not its default 8, while " 5.5 dB" gives 5.5 because
        // only the leading number is read. FlagLissa "1" gives -1, the same true value that a save
        // writes.
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(SettingsTest, RipperFolderIsTrimmedAndAnEmptyOneMeansTheRoot) {
    Store("[General]\r\nDirCDex=   /opt/cdex   \r\n");
    // Spaces around the folder name are trimmed before the Cdex paths are built from it.
    EXPECT_EQ(Load().DirCDex, "/opt/cdex");
    EXPECT_EQ(state.CdexExePath, "/opt/cdex/cdex.exe");
    Store("[General]\r\nDirCDex=\r\n");
    EXPECT_EQ(Load().DirCDex, "");
    // An empty folder still gets the "/" separator, so the paths point at the root.
    EXPECT_EQ(state.CdexExePath, "/cdex.exe");
    EXPECT_EQ(state.CdexIniPath, "/cdex.ini");
}

TEST_F(SettingsTest, SavedFileHoldsTheKeysInOrderAndReadsBack) {
    Settings s;
    s.CampioniRMS = 22050;
    s.Lrange5 = 0.6;
    state.MusicFolder = "/music";
    s.DirCDex = "/opt/cdex";
    SalvaOpzioni(s, state);
    // SalvaOpzioni writes no Lrange keys; those come only from SalvaLimiti below.
    EXPECT_EQ(test::ReadAll(state.IniPath),
              "[General]\r\nDirMusicaCD=/music\r\nDirCDex=/opt/cdex\r\n[Options]\r\nDimZEVA=500\r\n"
              "Campioni=8820\r\nCampioniRMS=22050\r\nFlagSalvaBMP=0\r\nFlagLissa=-1\r\nFlag_FaiTutto=0\r\n"
              "Flag_Musica=-1\r\nFlagSoloZEVA=-1\r\nFlag250mS=0\r\nFlagSalvaLissa=-1\r\n"
              "FlagContaSaturazioni=-1\r\nFlagDinamica=0\r\nFpa_ric=20\r\nFpb_ric=20000\r\nFlagBanda=2\r\n"
              "FlagMostraBande=0\r\n");
    SalvaLimiti(s, state);
    const Settings back = Load();
    EXPECT_EQ(back.CampioniRMS, 22050);
    EXPECT_EQ(back.Lrange5, 0.6);
    EXPECT_EQ(ReadProfileString(state.IniPath, "Options", "Lrange5", ""), "0.6");
    // A limit of 1 is written as "1", and 0.6 as "0.6", not with trailing zeros.
    EXPECT_EQ(ReadProfileString(state.IniPath, "Options", "Lrange7", ""), "1");
}

TEST_F(SettingsTest, ASaveIsWholeThroughLinksAndAFailedOneSaysWhy) {
    Settings s;
    s.DimZEVA = 321;
    // ZEVA.ini kept elsewhere through a link: the link stays, the file it names gets the save.
    fs::create_directory(dir.File("real"));
    Store("");
    fs::rename(state.IniPath, dir.File("real/ZEVA.ini"));
    // The relative target is resolved against the directory that holds the link.
    fs::create_symlink("real/ZEVA.ini", state.IniPath);
    // An empty string means the save succeeded; a failure returns the message checked below.
    EXPECT_EQ(SalvaOpzioni(s, state), "");
    EXPECT_TRUE(fs::is_symlink(state.IniPath));
    EXPECT_EQ(ReadProfileString(dir.File("real/ZEVA.ini"), "Options", "DimZEVA", ""), "321");

    // The parent folder does not exist, so both kinds of save fail with the same message, which
    // includes the system error text.
    state.IniPath = dir.File("gone/ZEVA.ini");
    EXPECT_EQ(SalvaOpzioni(s, state),
              "Impossibile salvare le opzioni in " + state.IniPath + "\r\n(No such file or directory)");
    EXPECT_EQ(SalvaLimiti(s, state),
              "Impossibile salvare le opzioni in " + state.IniPath + "\r\n(No such file or directory)");
}

// A save killed at any moment leaves the file of one save or of the other, never a mix.
TEST_F(SettingsTest, ASaveKilledAnywhereLeavesOneWholeFile) {
    Settings a, b;
    b.DimZEVA = 777;
    b.Campioni = 4410;
    b.FlagLissa = kFalse;
    b.Fpb_ric = 16000;
    ASSERT_EQ(SalvaOpzioni(a, state), "");
    const std::string fileA = test::ReadAll(state.IniPath);
    ASSERT_EQ(SalvaOpzioni(b, state), "");
    const std::string fileB = test::ReadAll(state.IniPath);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child loops forever, alternating between a and b; only SIGKILL ends it, so it
            // never returns into the test framework.
            for (int i = 0;; ++i) SalvaOpzioni(i % 2 ? a : b, state);
        }
        // The delay grows by 1.5 ms each round, from 2 ms to about 30.5 ms, so the kill lands at
        // different points in a save.
        usleep(static_cast<useconds_t>(2000 + 1500 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        const std::string now = test::ReadAll(state.IniPath);
        EXPECT_TRUE(now == fileA || now == fileB) << now;
    }
    // No temporary file is left but by a save that was killed in the middle of writing one; the
    // next save is never disturbed by it.
    EXPECT_EQ(SalvaOpzioni(a, state), "");
    EXPECT_EQ(test::ReadAll(state.IniPath), fileA);
}

TEST_F(SettingsTest, RipperKeysAreWrittenOnlyIntoAnExistingFile) {
    Settings s;
    state.MusicFolder = "/music";
    state.CdexIniPath = dir.File("cdex.ini");
    SalvaOpzioni(s, state);
    // cdex.ini does not exist here, so SalvaOpzioni must not create it.
    EXPECT_TRUE(test::ReadAll(state.CdexIniPath).empty());

    test::WriteAll(state.CdexIniPath, "[General]\r\nLanguage=english\r\nOther=1\r\n");
    SalvaOpzioni(s, state);
    // Language is replaced where it stands and Other is kept; the four missing keys are added at
    // the end of [General].
    EXPECT_EQ(test::ReadAll(state.CdexIniPath),
              "[General]\r\nLanguage=italiano\r\nOther=1\r\nMP3OutputDir=/music\r\nCnvOutputDir=/music\r\n"
              "TempDir=/music\r\nFileFormatString=nome_%7\r\n");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    // The halving rule also applies to negatives: -2.5 goes to -2, not -3.
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(2.6), 3);
}

TEST(OptionsRules, TypedValues) {
    struct Case {
        const char* text;
        int dim;
        int rate;
    } cases[] = {
        {"100", 500, 100},   {"181", 181, 181},       {"", 500, 44100},
        {"abc", 500, 44100}, {"32767", 32767, 32767}, {"32768", 500, 32768},
        {"0", 500, 44100},   {" 600.5 ", 600, 600},   {"601.5", 602, 602},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DimZevaFromText(c.text), c.dim);
        // DimZevaFromText keeps 181 to 32767 and rounds halves to even (600.5 gives 600, 601.5
        // gives 602). SampleRateFromText has no lower bound, as 100 shows, and gives 44100 for
        // empty, non-numeric or zero text.
        EXPECT_EQ(SampleRateFromText(c.text), c.rate);
    }
}

}  // namespace
}  // namespace zeva

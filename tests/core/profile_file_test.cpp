/*
 * Checks reading and writing of an INI-style settings file: bracketed sections, key=value lines
 * and ';' comments. Sections and keys are looked up without regard to case. Writes rewrite the
 * whole file with CRLF line ends while keeping every other line. Each test gets a fresh temporary
 * folder.
 */
#include "core/settings/profile_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace zeva {
namespace {

class ProfileFileTest : public ::testing::Test {
  protected:
    test::TempDir dir;
    // Built after dir, since members are initialised in declaration order. The file does not exist
    // until a test writes it.
    std::string ini = dir.File("ZEVA.ini");
};

// Values are trimmed of spaces and of surrounding quotes. Integers take their leading digits, so
// "12abc" gives 12. A missing file, section or key gives the default.
TEST_F(ProfileFileTest, ReadsKeysWithoutRegardToCaseAndLineEnds) {
    test::WriteAll(ini,
                   "; a comment\r\n[General]\r\nDirCDex=  /opt/cdex  \r\n\r\n[options]\n"
                   "CampioniRMS=22050\nQuoted=\"a b\"\nFlag=-1\nMixed = 12abc\nWord=abc\n");
    EXPECT_EQ(ReadProfileString(ini, "general", "dircdex", "x"), "/opt/cdex");
    EXPECT_EQ(ReadProfileString(ini, "Options", "Quoted", "x"), "a b");
    EXPECT_EQ(ReadProfileInt(ini, "OPTIONS", "campioniRMS", 0), 22050);
    EXPECT_EQ(ReadProfileInt(ini, "Options", "Flag", 0), -1);
    EXPECT_EQ(ReadProfileInt(ini, "Options", "Mixed", 0), 12);
    EXPECT_EQ(ReadProfileInt(ini, "Options", "Word", 7), 0);  // present but not a number
    EXPECT_EQ(ReadProfileInt(ini, "Options", "Missing", 7), 7);
    EXPECT_EQ(ReadProfileString(ini, "Missing", "DirCDex", "fallback"), "fallback");
    EXPECT_EQ(ReadProfileString(dir.File("none.ini"), "General", "DirCDex", "fallback"), "fallback");
    // A key of another section is not found.
    EXPECT_EQ(ReadProfileInt(ini, "General", "Flag", 5), 5);
}

// Strings stop at 255 characters, and integers are clamped to the 32-bit signed range.
TEST_F(ProfileFileTest, TextIsBoundedAndIntegersClamped) {
    test::WriteAll(ini, "[S]\nLong=" + std::string(300, 'x') + "\nBig=99999999999\nSmall=-99999999999\n");
    EXPECT_EQ(ReadProfileString(ini, "S", "Long", "").size(), 255u);
    EXPECT_EQ(ReadProfileInt(ini, "S", "Big", 0), 2147483647);
    EXPECT_EQ(ReadProfileInt(ini, "S", "Small", 0), -2147483647 - 1);
}

// An existing key keeps its place but takes the writer's spelling. A new key goes after its
// section's last key, before the blank line, and a new section goes at the end of the file.
TEST_F(ProfileFileTest, WriteReplacesOrAddsAndKeepsEveryOtherLine) {
    test::WriteAll(ini, "; keep me\n[General]\nDirCDex=old\n\n[Options]\nDimZEVA=500\n\n; trailer\n");
    ASSERT_TRUE(WriteProfileString(ini, "general", "DIRCDEX", "/new"));
    ASSERT_TRUE(WriteProfileString(ini, "Options", "Campioni", "8820"));
    ASSERT_TRUE(WriteProfileString(ini, "General", "DirMusicaCD", "/music"));
    ASSERT_TRUE(WriteProfileString(ini, "Extra", "Key", "v"));
    EXPECT_EQ(test::ReadAll(ini),
              "; keep me\r\n[General]\r\nDIRCDEX=/new\r\nDirMusicaCD=/music\r\n\r\n[Options]\r\n"
              "DimZEVA=500\r\nCampioni=8820\r\n\r\n; trailer\r\n[Extra]\r\nKey=v\r\n");
    EXPECT_EQ(ReadProfileString(ini, "General", "DirCDex", ""), "/new");
}

// Exactly one entry is left in the folder, so any temporary file from the write is gone.
TEST_F(ProfileFileTest, WriteCreatesTheFileAndLeavesNoTemporaryBehind) {
    ASSERT_TRUE(WriteProfileString(ini, "Options", "FlagLissa", "-1"));
    EXPECT_EQ(test::ReadAll(ini), "[Options]\r\nFlagLissa=-1\r\n");
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST_F(ProfileFileTest, AValueCannotAddLinesOfItsOwn) {
    // The line breaks stay inside the value, so no Options line is read back and the default -1
    // holds.
    ASSERT_TRUE(WriteProfileString(ini, "General", "DirMusicaCD", "/a\r\n[Options]\r\nFlagLissa=0"));
    EXPECT_EQ(ReadProfileInt(ini, "Options", "FlagLissa", -1), -1);
}

TEST_F(ProfileFileTest, AFailedWriteIsReportedAndChangesNothing) {
    test::WriteAll(dir.File("blocker"), "a file, not a folder");
    // A path through a regular file cannot be created, so the write returns false.
    EXPECT_FALSE(WriteProfileString(dir.File("blocker") + "/ZEVA.ini", "Options", "A", "1"));
    EXPECT_EQ(test::ReadAll(dir.File("blocker")), "a file, not a folder");
}

}  // namespace
}  // namespace zeva

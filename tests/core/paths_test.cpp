/*
 * Checks the path helpers against exact results. They join a folder and a name, split a path at
 * its last separator, tell folders from files, choose where the program keeps its files, write
 * durations, and list drives. Tests that touch the disk build their tree in a temporary folder.
 */
#include "core/state/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/state/drives.h"
#include "temp_dir.h"

namespace zeva {
namespace {

// Both parts are trimmed of spaces, and one separator is dropped from each side of the join. So
// "/data/" plus "/x.wav" has a single slash, and an empty folder still gives a leading "/".
TEST(JoinPath, OneSeparatorBetweenTrimmedParts) {
    struct Case {
        const char* folder;
        const char* name;
        const char* expected;
    } cases[] = {
        {"/data/", "/x.wav", "/data/x.wav"},
        {"  /data  ", " x.wav ", "/data/x.wav"},
        {"", "x", "/x"},
        {"/data", "x.wav", "/data/x.wav"},
        {"/data//", "x", "/data//x"},  // only one separator is dropped
        {"/", "cdex.exe", "/cdex.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(JoinPath(c.folder, c.name), c.expected);
    }
}

// With no separator, ParentFolder returns its input unchanged. A path ending in a separator has an
// empty file name.
TEST(ParentFolderAndFileNamePart, SplitAtTheLastSeparator) {
    EXPECT_EQ(ParentFolder("/music/album/a.wav"), "/music/album");
    EXPECT_EQ(ParentFolder("/x.wav"), "/");  // the bare root keeps its separator
    EXPECT_EQ(ParentFolder("a.wav"), "a.wav");
    EXPECT_EQ(FileNamePart("/music/album/a.wav"), "a.wav");
    EXPECT_EQ(FileNamePart("a.wav"), "a.wav");
    EXPECT_EQ(FileNamePart("/music/"), "");
}

TEST(FolderAndFileExists, TellFoldersFromFiles) {
    test::TempDir dir;
    const std::string file = dir.File(".hidden.wav");
    test::WriteAll(file, "x");
    // The name starts with a dot and the mode is owner-read only, so FileExists must ignore both.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);

    EXPECT_TRUE(FolderExists(dir.Str()));
    EXPECT_TRUE(FolderExists(dir.Str() + "/"));
    // An empty path counts as a folder here but, below, not as a file.
    EXPECT_TRUE(FolderExists(""));  // the root
    EXPECT_FALSE(FolderExists(dir.File("missing")));
    EXPECT_FALSE(FolderExists(file));

    EXPECT_TRUE(FileExists(file));  // hidden and read-only
    EXPECT_FALSE(FileExists(dir.Str()));
    EXPECT_FALSE(FileExists(""));
    EXPECT_FALSE(FileExists(dir.File("missing.wav")));
}

// The second argument selects the build folder when true and the home fallback when false. A
// desktop entry under the prefix's share/applications goes with its bin folder, which maps to
// home/ZEVA even when the second argument is true.
TEST(ChooseProgramFolder, TheExecutablesFolderUnlessInstalledOrLocked) {
    test::TempDir dir;
    const std::string build = dir.File("build/release"), prefix = dir.File("usr");
    std::filesystem::create_directories(build);
    std::filesystem::create_directories(prefix + "/bin");
    std::filesystem::create_directories(prefix + "/share/applications");
    std::ofstream(prefix + "/share/applications/zeva.desktop") << "[Desktop Entry]\n";
    const std::string home = dir.File("home");
    // A build folder, or an unpacked copy, keeps its files beside the program.
    EXPECT_EQ(ChooseProgramFolder(build, true, home), build);
    // A folder the user cannot write to, and an installed program even for the superuser.
    EXPECT_EQ(ChooseProgramFolder(build, false, home), home + "/ZEVA");
    EXPECT_EQ(ChooseProgramFolder(prefix + "/bin", true, home), home + "/ZEVA");
}

// Under a minute, the seconds are padded to two integer digits with the language's decimal mark.
// From 60 on, the part after the dot is seconds, not a fraction. So 245.3 s is 4 min 5.3 s, giving
// "4.05", and 3630.5 s is 60 min 30.5 s, giving "60.31".
TEST(DurationText, SecondsUnderAMinuteMinutesAfter) {
    struct Case {
        double seconds;
        const char* italian;
        const char* english;
    } cases[] = {
        {59.994, "59,99 sec.", "59.99 sec."},      {5.5, "05,50 sec.", "05.50 sec."},
        {0, "00,00 sec.", "00.00 sec."},           {60, "1.00 min.", "1.00 min."},
        {120, "2.00 min.", "2.00 min."},           {245.3, "4.05 min.", "4.05 min."},
        {3600 + 30.5, "60.31 min.", "60.31 min."},  // halves round up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(DurationText(c.seconds, kItalian), c.italian);
        EXPECT_EQ(DurationText(c.seconds, kEnglish), c.english);
    }
}

// Only the innermost folders are listed: media/user is skipped for USBKEY below it, and the list
// is sorted after the root and home.
TEST(Drives, RootHomeAndMountPoints) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "home");
    fs::create_directories(dir.Path() / "media/user/USBKEY");
    fs::create_directories(dir.Path() / "media/cdrom");
    fs::create_directories(dir.Path() / "mnt/backup");
    const std::vector<std::string> drives = ListDrives(dir.File("home"), dir.File("media"), dir.File("mnt"));
    EXPECT_EQ(drives, (std::vector<std::string>{"/", dir.File("home"), dir.File("media/cdrom"),
                                                dir.File("media/user/USBKEY"), dir.File("mnt/backup")}));
    EXPECT_EQ(DriveOf(drives, dir.File("media/user/USBKEY/album")), dir.File("media/user/USBKEY"));
    EXPECT_EQ(DriveOf(drives, dir.File("homework")), "/");
    EXPECT_EQ(DriveOf(drives, "/etc"), "/");
}

}  // namespace
}  // namespace zeva

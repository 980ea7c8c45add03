#include "core/state/file_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;
using test::WriteAll;

TEST(FileWrite, AFileIsReplacedWholeOrNotAtAll) {
    test::TempDir dir;
    const std::string path = dir.File("ZEVA.ini");
    ASSERT_TRUE(ReplaceFileContents(path, "[Options]\r\n"));
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(ReplaceFileContents(path, "[Options]\r\nDimZEVA=600\r\n"));
    EXPECT_EQ(ReadAll(path), "[Options]\r\nDimZEVA=600\r\n");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);  // kept

    // A folder that is not there: nothing written, nothing left behind.
    EXPECT_FALSE(ReplaceFileContents(dir.File("missing/ZEVA.ini"), "x"));
    // A path that cannot be renamed over (a folder): the temporary file goes again.
    fs::create_directory(dir.File("folder"));
    EXPECT_FALSE(ReplaceFileContents(dir.File("folder"), "x"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 2u);  // ZEVA.ini and folder
}

TEST(FileWrite, LinesAreAppendedWhole) {
    test::TempDir dir;
    const std::string path = dir.File("report.txt");
    EXPECT_TRUE(AppendWhole(path, "\r\nheader\r\n", true));
    EXPECT_FALSE(AppendWhole(path, "header again\r\n", true));  // only when the file is new
    EXPECT_TRUE(AppendWhole(path, "line\r\n"));
    EXPECT_EQ(ReadAll(path), "\r\nheader\r\nline\r\n");
    EXPECT_FALSE(AppendWhole(dir.File("missing/report.txt"), "line\r\n"));
}

}  // namespace
}  // namespace zeva

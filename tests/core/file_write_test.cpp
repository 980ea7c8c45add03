#include "core/state/file_write.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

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

TEST(FileWrite, TheWriteCallCanBeReplacedWhileOthersWrite) {
    // The runner's workers append lines while a full disk comes and goes: every append is whole or
    // told, and the replaced call is never pulled from under a write in progress.
    test::TempDir dir;
    std::atomic<bool> done{false};
    std::atomic<int> written[2] = {0, 0};
    auto writer = [&](int which) {
        const std::string path = dir.File("report" + std::to_string(which) + ".txt");
        for (int i = 0; i < 2000; ++i)
            if (AppendWhole(path, "line\r\n")) ++written[which];
    };
    std::thread a(writer, 0), b(writer, 1);
    std::thread swapper([&] {
        while (!done) {
            const ScopedWriteCall full([](int, const void*, std::size_t) {
                errno = ENOSPC;
                return -1L;
            });
            std::this_thread::yield();
        }
    });
    a.join();
    b.join();
    done = true;
    swapper.join();
    for (int which : {0, 1}) {
        std::string expected;
        for (int i = 0; i < written[which]; ++i) expected += "line\r\n";
        EXPECT_EQ(ReadAll(dir.File("report" + std::to_string(which) + ".txt")), expected);
    }
    // Once the last replacement ends, write(2) is back.
    EXPECT_TRUE(AppendWhole(dir.File("after.txt"), "x"));
}

}  // namespace
}  // namespace zeva

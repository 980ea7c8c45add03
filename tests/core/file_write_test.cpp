#include "core/state/file_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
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

// A name that is a device, a FIFO or a folder, or a link to one, stays what it is: nothing is renamed
// over it, and the refusal says what it is. A link to a regular file is written through.
TEST(FileWrite, OnlyARegularFileIsReplaced) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0644), 0);
    fs::create_directory(dir.File("folder"));
    fs::create_symlink("/dev/null", dir.File("to_device"));
    fs::create_symlink(dir.File("fifo"), dir.File("to_fifo"));
    const struct {
        std::string name, says;
        fs::file_type stays;
    } cases[] = {{"fifo", "FIFO", fs::file_type::fifo},
                 {"folder", "folder", fs::file_type::directory},
                 {"to_device", "device", fs::file_type::symlink},
                 {"to_fifo", "FIFO", fs::file_type::symlink}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(ReplaceFileContents(dir.File(c.name), "BM", &error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(fs::symlink_status(dir.File(c.name)).type(), c.stays);
    }
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
    WriteAll(dir.File("real.bmp"), "old");
    fs::create_symlink(dir.File("real.bmp"), dir.File("X_B.bmp"));
    ASSERT_TRUE(ReplaceFileContents(dir.File("X_B.bmp"), "BM"));
    EXPECT_TRUE(fs::is_symlink(dir.File("X_B.bmp")));
    EXPECT_EQ(ReadAll(dir.File("real.bmp")), "BM");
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

// Two writers on one report.txt and a full disk: the short write of one never takes the other's line.
TEST(FileWrite, AShortAppendNeverTakesAnotherWritersLine) {
    test::TempDir dir;
    const std::string path = dir.File("report.txt");
    ASSERT_TRUE(AppendWhole(path, "first\r\n"));
    SetWriteCall([&](int fd, const void* data, std::size_t size) -> long {
        // Another program appends its whole line, then this write stops halfway (the disk is full).
        const int other = ::open(path.c_str(), O_WRONLY | O_APPEND);
        EXPECT_EQ(::write(other, "other\r\n", 7), 7);
        ::close(other);
        const long half = static_cast<long>(::write(fd, data, size / 2));
        errno = ENOSPC;
        return half;
    });
    EXPECT_FALSE(AppendWhole(path, "mine is long\r\n"));
    SetWriteCall({});
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("first\r\nother\r\n", 0), 0u) << text;

    // Alone, the part of a line is taken back.
    SetWriteCall([](int fd, const void* data, std::size_t size) -> long {
        const long half = static_cast<long>(::write(fd, data, size / 2));
        errno = ENOSPC;
        return half;
    });
    const std::string before = ReadAll(path);
    EXPECT_FALSE(AppendWhole(path, "cut short\r\n"));
    SetWriteCall({});
    EXPECT_EQ(ReadAll(path), before);
}

TEST(FileWrite, ASaveRemovesTheTemporariesAKilledSaveLeft) {
    test::TempDir dir;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
    auto make = [&](const std::string& name, bool aged) {
        WriteAll(dir.File(name), "half");
        if (aged) fs::last_write_time(dir.File(name), old);
    };
    make("ZEVA.ini.tmpAb12Cd", true);   // ours, left by a killed save: goes
    make("01_B.bmp.tmpXYZ789", true);   // ours, beside another file: goes too
    make("ZEVA.ini.tmpFresh1", false);  // a save in progress right now: stays
    make("notes.tmpABCDEF", true);      // not a name of ours: stays
    make("ZEVA.ini.tmpLocked", true);   // a writer still holds it: stays
    const int held = ::open(dir.File("ZEVA.ini.tmpLocked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(ReplaceFileContents(dir.File("ZEVA.ini"), "[Options]\r\n"));
    ::close(held);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.Path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"ZEVA.ini", "ZEVA.ini.tmpFresh1", "notes.tmpABCDEF",
                                           "ZEVA.ini.tmpLocked"}));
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

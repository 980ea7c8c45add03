#include "core/state/memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state/background.h"
#include "core/state/huge_array.h"
#include "temp_dir.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;
using test::WriteAll;

// A control group's limit, read from a made-up /proc/self/cgroup and /sys/fs/cgroup.
TEST(MemoryTest, TheControlGroupLimitIsReadInEitherVersion) {
    struct Case {
        const char* name;
        std::string cgroup;  // the lines of /proc/self/cgroup
        std::string folder;  // where the group's files are, under the root
        std::string limitFile, limit, usageFile, usage;
        std::optional<std::uint64_t> left;
    };
    const Case cases[] = {
        {"v2", "0::/user.slice/zeva\n", "user.slice/zeva", "memory.max", "1000000", "memory.current",
         "250000", 750000},
        {"v2 without a limit", "0::/zeva\n", "zeva", "memory.max", "max", "memory.current", "250000",
         std::nullopt},
        {"v2 over its limit", "0::/zeva\n", "zeva", "memory.max", "1000", "memory.current", "2000", 0},
        {"v1", "12:pids:/x\n9:memory:/process_api/42\n1:name=systemd:/\n", "memory/process_api/42",
         "memory.limit_in_bytes", "4096000", "memory.usage_in_bytes", "96000", 4000000},
        {"v1 with joined controllers", "4:cpu,memory:/job\n", "memory/job", "memory.limit_in_bytes", "8000",
         "memory.usage_in_bytes", "1000", 7000},
        {"v1 without a limit", "9:memory:/\n", "memory", "memory.limit_in_bytes", "9223372036854771712",
         "memory.usage_in_bytes", "1000", std::nullopt},
        // Inside a container the group's own path is not under the root: the root's files are its own.
        {"v1 in a container", "9:memory:/docker/abc\n", "memory", "memory.limit_in_bytes", "5000",
         "memory.usage_in_bytes", "1000", 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path folder = dir.Path() / "root" / c.folder;
        fs::create_directories(folder);
        WriteAll((folder / c.limitFile).string(), c.limit + "\n");
        WriteAll((folder / c.usageFile).string(), c.usage + "\n");
        WriteAll(dir.File("cgroup"), c.cgroup);
        EXPECT_EQ(ControlGroupLeft(dir.File("cgroup"), (dir.Path() / "root").string()), c.left);
    }
    test::TempDir none;
    EXPECT_EQ(ControlGroupLeft(none.File("missing"), none.Str()), std::nullopt);
}

TEST(HugeArrayTest, LargeArraysHoldWhatIsWrittenWhileTheirPagesComeInBesideIt) {
    // 48 MiB arrays: fresh ones have their pages faulted in by a second thread while they are
    // written, reused ones come back zeroed when asked; neither changes what the caller wrote.
    constexpr std::size_t kCount = (std::size_t{48} << 20) / sizeof(std::uint32_t);
    for (std::uint32_t round = 0; round < 3; ++round) {
        HugeArray<std::uint32_t> written;
        written.AssignForOverwrite(kCount);
        for (std::size_t i = 0; i < kCount; ++i)
            written[i] = static_cast<std::uint32_t>(i) * 2654435761u + round;
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < kCount; ++i)
            wrong += written[i] != static_cast<std::uint32_t>(i) * 2654435761u + round;
        EXPECT_EQ(wrong, 0u) << "round " << round;
        HugeArray<std::uint32_t> zeros(kCount);
        EXPECT_EQ(std::count(zeros.begin(), zeros.end(), 0u), static_cast<std::ptrdiff_t>(kCount));
    }
}

// A mapping given back is kept for the next array of its own kind (small or huge pages), so that a
// transform's array does not inherit the small pages of a channel array swept in order.
TEST(HugeArrayTest, AGivenBackArrayIsReusedForOneOfItsKind) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "under AddressSanitizer every array comes from the checked heap";
#else
    KeepInOrderArraysOnSmallPages(true);
    constexpr std::size_t kCount = (std::size_t{8} << 20) / sizeof(float);
    const float *swept = nullptr, *scattered = nullptr;
    {
        HugeArray<float> a(ArrayAccess::InOrder), b;
        a.Assign(kCount);
        b.Assign(kCount);
        swept = a.data();
        scattered = b.data();
    }
    for (const bool inOrderFirst : {false, true}) {
        HugeArray<float> a(ArrayAccess::InOrder), b;
        if (inOrderFirst) a.Assign(kCount);
        b.Assign(kCount);
        if (!inOrderFirst) a.Assign(kCount);
        EXPECT_EQ(a.data(), swept);
        EXPECT_EQ(b.data(), scattered);
        EXPECT_EQ(std::count(a.begin(), a.end(), 0.0f) + std::count(b.begin(), b.end(), 0.0f),
                  static_cast<std::ptrdiff_t>(2 * kCount));
        swept = a.data();
        scattered = b.data();
        a[0] = b[0] = 1;  // written, so the next round sees the zeroing
    }
    KeepInOrderArraysOnSmallPages(false);
#endif
}

TEST(BackgroundTest, SideBySideWorkHasEndedOnReturn) {
    // The two parts run on two threads, each writing its own half; both halves are whole on return.
    std::vector<int> halves(2'000'000, 0);
    RunSideBySide([&] { std::fill(halves.begin(), halves.begin() + 1'000'000, 1); },
                  [&] { std::fill(halves.begin() + 1'000'000, halves.end(), 2); });
    EXPECT_EQ(std::count(halves.begin(), halves.end(), 1), 1'000'000);
    EXPECT_EQ(std::count(halves.begin(), halves.end(), 2), 1'000'000);
}

}  // namespace
}  // namespace zeva

// The road of an album with hooks standing in for the window and the runner: the tracks in order,
// the stop between them, the page, the rename only when lent, and the line that closes the album.

#include "core/road/album_road.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "core/reports/album_page.h"
#include "core/reports/report.h"
#include "core/state/file_write.h"
#include "temp_dir.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;

class AlbumRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(album);
        test::WriteAll(report, std::string(kReportHeading) + "a1\t01000\t2.00\t1.00\t\r\n");
        plan.folder = album;
        plan.rootFolder = root.Str();
        plan.tracks = {"b1.wav", "b2.wav", "b3.wav"};
        plan.page = true;
        // Every track but the second is analysed; the hook keeps the order it was asked in.
        hooks.track = [this](std::size_t k, const std::string& name) -> std::optional<AlbumTrackResult> {
            ran.push_back(name);
            if (k == stopAfter) stop = true;
            if (k == 1) return AlbumTrackResult{};
            const std::string line = name.substr(0, 2) + "\t00100\t1.00\t1.00\t";
            return AlbumTrackResult{true, line, reported};
        };
        hooks.stopped = [this] { return stop; };
    }

    test::TempDir root;
    const std::string album = root.File("B");
    const std::string report = ReportPath(root.Str());
    AlbumPlan plan;
    AlbumHooks hooks;
    std::vector<std::string> ran;
    std::size_t stopAfter = 99;
    bool stop = false;
    bool reported = true;
};

TEST_F(AlbumRoadTest, TracksInOrderThenThePageAndTheClosingLineWithoutARename) {
    const std::string before = test::ReadAll(report);
    const AlbumOutcome out = RunAlbumRoad(plan, hooks);
    EXPECT_TRUE(out.finished);
    EXPECT_EQ(ran, (std::vector<std::string>{"b1.wav", "b2.wav", "b3.wav"}));
    EXPECT_EQ(out.lines, (std::vector<std::string>{"b1\t00100\t1.00\t1.00\t", "b3\t00100\t1.00\t1.00\t"}));
    EXPECT_EQ(out.titles, (std::vector<std::string>{"b1", "b3"}));
    // No rename lent (the runner): the album keeps its name and its page is there.
    EXPECT_TRUE(out.page);
    EXPECT_TRUE(out.rename);
    const std::string page = test::ReadAll(PercorsoHtm(album));
    EXPECT_LT(page.find("01 b1\t"), page.find("02 b3\t"));
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(test::ReadAll(report), before + "\r\n");
}

TEST_F(AlbumRoadTest, AStopBetweenTracksEndsTheAlbumUnclosed) {
    std::vector<std::string> renamed;
    hooks.renamed = [&](const std::string& from, const std::string&) { renamed.push_back(from); };
    const std::string before = test::ReadAll(report);
    for (std::size_t after : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(after);
        ran.clear();
        stop = false;
        stopAfter = after;
        const AlbumOutcome out = RunAlbumRoad(plan, hooks);
        EXPECT_FALSE(out.finished);
        EXPECT_EQ(ran.size(), after + 1);  // a stop asked during a track is seen before the next one
        EXPECT_FALSE(fs::exists(PercorsoHtm(album)));
        EXPECT_TRUE(renamed.empty());
        EXPECT_EQ(test::ReadAll(report), before);
    }
    // A runner whose run stopped before a track gives nothing for it: the album is left the same way.
    hooks.stopped = {};
    hooks.track = [](std::size_t k, const std::string&) -> std::optional<AlbumTrackResult> {
        if (k == 1) return std::nullopt;
        return AlbumTrackResult{true, "x\t", true};
    };
    EXPECT_FALSE(RunAlbumRoad(plan, hooks).finished);
    EXPECT_EQ(test::ReadAll(report), before);
}

TEST_F(AlbumRoadTest, TheRenameWhenLentAndOnlyOnceThePageIsWritten) {
    std::vector<std::string> told;
    hooks.renamed = [&](const std::string& from, const std::string& to) { told = {from, to}; };
    // The page cannot replace a folder: the album keeps its name, and is still closed.
    fs::create_directory(PercorsoHtm(album));
    AlbumOutcome out = RunAlbumRoad(plan, hooks);
    ASSERT_FALSE(out.page);
    EXPECT_EQ(out.page.Err().path, PercorsoHtm(album));
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(fs::is_directory(album));
    EXPECT_TRUE(out.closed);

    fs::remove(PercorsoHtm(album));
    out = RunAlbumRoad(plan, hooks);
    EXPECT_TRUE(out.page);
    EXPECT_TRUE(out.rename);
    EXPECT_EQ(told, (std::vector<std::string>{album, root.File("_B")}));
    EXPECT_TRUE(fs::exists(root.File("_B/B.htm")));
}

// The runner closes only an album it wrote lines for; the window closes every album it finished.
TEST_F(AlbumRoadTest, TheClosingLineAsEachCallerAsks) {
    struct Case {
        bool closeReport, closeEmpty, reported, closes;
    };
    const Case cases[] = {
        {true, true, false, true},
        {true, false, false, false},
        {true, false, true, true},
        {false, true, true, false},
    };
    plan.page = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.closeReport) + std::to_string(c.closeEmpty) +
                     std::to_string(c.reported));
        plan.closeReport = c.closeReport;
        plan.closeEmpty = c.closeEmpty;
        reported = c.reported;
        const std::string before = test::ReadAll(report);
        const AlbumOutcome out = RunAlbumRoad(plan, hooks);
        EXPECT_TRUE(out.finished);
        EXPECT_EQ(out.closed, c.closes);
        EXPECT_EQ(test::ReadAll(report), before + (c.closes ? "\r\n" : ""));
    }
    EXPECT_FALSE(fs::exists(PercorsoHtm(album)));  // no page asked
    // A full disk: the line is not written, and the outcome says where and why.
    plan.closeReport = plan.closeEmpty = true;
    {
        const ScopedWriteCall full([](int, const void*, std::size_t) -> long {
            errno = ENOSPC;
            return -1;
        });
        const AlbumOutcome failed = RunAlbumRoad(plan, hooks);
        EXPECT_TRUE(failed.finished);
        ASSERT_FALSE(failed.close);
        EXPECT_EQ(failed.close.Err().path, report);
        EXPECT_FALSE(failed.close.Err().reason.empty());
    }
    // No report.txt yet: nothing to close.
    fs::remove(report);
    const AlbumOutcome out = RunAlbumRoad(plan, hooks);
    EXPECT_FALSE(out.closed);
    EXPECT_TRUE(out.close);
    EXPECT_FALSE(fs::exists(report));
}

}  // namespace
}  // namespace zeva

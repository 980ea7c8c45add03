// zeva-cli: its figures against the road's, its outputs whatever the number of jobs, refused files,
// and an interruption.

#include "cli/cli.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

WavBuilder Tone(int frames, double hz, double level, std::uint16_t channels = 2) {
    WavBuilder b;
    b.channels = channels;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            b.samples.push_back(static_cast<std::int32_t>(level * std::sin(0.0001 * hz * i * (c + 1))));
    return b;
}

// Runs the runner with arguments; its exit status, standard output and standard error.
struct Outcome {
    int status;
    std::string out, err;
};
Outcome RunCli(const std::string& args, const TempDir& dir) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const int rc =
        std::system((std::string(ZEVA_CLI) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(out), ReadAll(err)};
}

class CliTest : public ::testing::Test {
  protected:
    CliTest() {
        fs::create_directories(root.Path() / "A");
        fs::create_directories(root.Path() / "B");
        Tone(20000, 441, 30000).Write(root.File("A/01.wav"));
        Tone(15000, 1000, 12000).Write(root.File("A/02.wav"));
        Tone(9000, 300, 32767, 1).Write(root.File("B/mono.wav"));
    }
    TempDir root, scratch;
};

TEST_F(CliTest, TheFiguresAreTheRoadsAndTheJobsChangeNothing) {
    const Outcome one = RunCli("-j 1 --report --csv '" + scratch.File("1.csv") + "' --json '" +
                                   scratch.File("1.json") + "' '" + root.Str() + "'",
                               scratch);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string report1 = ReadAll(root.File("report.txt"));
    fs::remove(root.File("report.txt"));
    const Outcome two = RunCli("-j 2 --report --csv '" + scratch.File("2.csv") + "' --json '" +
                                   scratch.File("2.json") + "' '" + root.Str() + "'",
                               scratch);
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(ReadAll(scratch.File("1.csv")), ReadAll(scratch.File("2.csv")));
    EXPECT_EQ(ReadAll(scratch.File("1.json")), ReadAll(scratch.File("2.json")));
    EXPECT_EQ(ReadAll(root.File("report.txt")), report1);
    EXPECT_EQ(one.out, two.out);

    // The same tracks through the road, as the window analyses them.
    std::string lines;
    const std::string json = ReadAll(scratch.File("1.json"));
    Settings settings;
    for (const char* name : {"A/01.wav", "A/02.wav", "B/mono.wav"}) {
        SCOPED_TRACE(name);
        Zeva z;
        InitialiseConstants(z.state);
        z.state.RootFolder = scratch.File("road");
        z.state.TrackPath = root.File(name);
        ASSERT_TRUE(AcceptTrack(z.state, z.spectrum, z.state.TrackPath, kEnglish).accepted);
        const TrackResult r = RunTrackRoad(z, fs::path(name).filename().string(), TrackHooks{}, kEnglish);
        lines += r.reportLine + "\r\n";
        const std::size_t at = json.find(root.File(name));
        ASSERT_NE(at, std::string::npos);
        const std::string object = json.substr(at, json.find('\n', at) - at);
        char counts[256];
        std::snprintf(counts, sizeof counts, "\"counts_sx\":[%d,%d,%d,%d,%d,%d,%d,%d]", z.state.CountSX[0],
                      z.state.CountSX[1], z.state.CountSX[2], z.state.CountSX[3], z.state.CountSX[4],
                      z.state.CountSX[5], z.state.CountSX[6], z.state.CountSX[7]);
        EXPECT_NE(object.find(counts), std::string::npos) << object;
        EXPECT_NE(object.find("\"peak_max\":" + std::to_string(static_cast<int>(z.state.PeakMax)) + ","),
                  std::string::npos);
        EXPECT_NE(object.find("\"max_step\":" + std::to_string(static_cast<int>(z.state.MaxStep)) + ","),
                  std::string::npos);
    }
    // report.txt: the window's lines, each album closed by an empty line.
    const std::string expected = "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\n" +
                                 lines.substr(0, lines.find("mono")) + "\r\n" +
                                 lines.substr(lines.find("mono")) + "\r\n";
    EXPECT_EQ(report1, expected);
}

TEST_F(CliTest, RefusedFilesAreNamedAndTheRestAnalysed) {
    WavBuilder eight = Tone(100, 100, 100);
    eight.bits = 8;
    eight.Write(root.File("B/eight.wav"));
    WavBuilder slow = Tone(100, 100, 100);
    slow.rate = 16000;
    slow.Write(root.File("B/slow.wav"));
    WriteAll(root.File("B/text.wav"), "not a wave file");
    WavBuilder cut = Tone(1000, 100, 100);
    cut.dataSize = 1u << 30;
    cut.Write(root.File("B/cut.wav"));
    const Outcome r = RunCli("--json - '" + root.Str() + "'", scratch);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("eight.wav: file a 8 bit: non viene analizzato...."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("slow.wav: campionamento inferiore a 22100: non viene analizzato...."),
              std::string::npos);
    EXPECT_NE(r.err.find("text.wav: Formato sconosciuto"), std::string::npos);
    EXPECT_EQ(r.err.find("cut.wav"), std::string::npos);  // a truncated rip is analysed for what it holds
    EXPECT_NE(r.out.find("\"file\":\"" + root.File("B/cut.wav") + "\",\"album\":\"B\",\"channels\":2"),
              std::string::npos);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 7);  // one object a file
}

TEST_F(CliTest, AnInterruptionLeavesWholeLines) {
    for (int i = 0; i < 24; ++i)
        Tone(200000, 100 + i, 20000).Write(root.File("A/x" + std::to_string(i) + ".wav"));
    const std::string csv = scratch.File("out.csv"), json = scratch.File("out.json");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl(ZEVA_CLI, ZEVA_CLI, "-j", "2", "--report", "--csv", csv.c_str(), "--json", json.c_str(),
              root.Str().c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string c = ReadAll(csv), j = ReadAll(json), rep = ReadAll(root.File("report.txt"));
    EXPECT_TRUE(c.empty() || c.substr(c.size() - 2) == "\r\n");
    EXPECT_TRUE(j.empty() || j.back() == '\n');
    EXPECT_TRUE(rep.empty() || rep.substr(rep.size() - 2) == "\r\n");
    for (std::size_t at = 0; at < j.size(); at = j.find('\n', at) + 1)
        EXPECT_EQ(j[j.find('\n', at) - 1], '}');
    if (WEXITSTATUS(status) == 130) {
        EXPECT_LT(std::count(j.begin(), j.end(), '\n'), 27);  // it stopped before the end
    }
}

}  // namespace
}  // namespace zeva::test

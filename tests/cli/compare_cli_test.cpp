// zeva-cli compare as a user runs it: two tracks of different containers, two albums with a track
// missing on one side, and the command lines it refuses.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio_encoders.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

namespace fs = std::filesystem;

// Runs the built zeva-cli binary's compare subcommand through the shell and checks its exit
// status, standard output and standard error. Compare builds the command line, redirects both
// streams into files in the test's temporary folder and reads them back into an Outcome. Q
// single-quotes each path so that names with spaces, such as "01 One.flac", stay one argument.
// Music makes the same stereo samples on every call, so the two sides of a comparison differ only
// by the delay and gain each test chooses. One test compares two tracks in JSON and in table form;
// the other compares two folders and a set of command lines that must be refused.
struct Outcome {
    int status;
    std::string out, err;
};

// The status is the child's exit code when it exited normally and -1 otherwise, for example after
// a signal, so a crash can never pass as 0, 1 or 2. Every call overwrites the same stdout and
// stderr files in dir, so each Outcome must be read before the next call.
Outcome Compare(const std::string& args, const TempDir& dir) {
    const std::string out = dir.File("stdout"), err = dir.File("stderr");
    const std::string command =
        std::string(ZEVA_CLI) + " compare " + args + " >'" + out + "' 2>'" + err + "'";
    const int rc = std::system(command.c_str());
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, ReadAll(out), ReadAll(err)};
}

std::string Q(const std::string& s) {
    return "'" + s + "'";
}

// Two seconds of a stand-in for music (notes that change every tenth of a second over a little
// noise, the channels apart), `delay` frames of silence first, every sample times `gain`.
WavBuilder Music(double gain, int delay) {
    WavBuilder b;
    unsigned seed = 12345;
    // This is a fixed-seed linear congruential generator. The top 24 bits of the state divided by
    // 2^23 give a value in [-1, 1), the same sequence on every run.
    auto noise = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 8388608.0 - 1;
    };
    // Two zeros are added per delay frame, one for left and one for right, so a delay of 300
    // prepends 600 samples.
    b.samples.assign(static_cast<std::size_t>(2 * delay), 0);
    double f = 220;
    for (int i = 0; i < 88200; ++i) {
        // A new pitch is picked every 4410 frames. (noise()+1)*24 lies in [0, 48) and is floored
        // to whole semitones, so f runs from 110 Hz up to 110·2^(47/12), about 1661 Hz.
        if (i % 4410 == 0) f = 110 * std::pow(2.0, std::floor((noise() + 1) * 24) / 12);
        const double t = i / 44100.0;
        const double left = 9000 * std::sin(2 * std::numbers::pi * f * t) + 1500 * noise();
        const double right = 7000 * std::sin(2 * std::numbers::pi * f * 1.5 * t) + 1500 * noise();
        b.samples.push_back(static_cast<std::int32_t>(std::lround(gain * left)));
        b.samples.push_back(static_cast<std::int32_t>(std::lround(gain * right)));
    }
    return b;
}

void WriteFlac(const WavBuilder& b, const std::string& path) {
    const std::vector<std::uint8_t> bytes = EncodeFlac(b);
    WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

TEST(CompareCli, AFlacAndAQuieterLaterWaveAreAlignedAndGainMatched) {
    TempDir dir;
    WriteFlac(Music(1.0, 0), dir.File("a.flac"));
    Music(0.5, 300).Write(dir.File("b.wav"));
    const std::string pair = Q(dir.File("a.flac")) + " " + Q(dir.File("b.wav"));

    const Outcome json = Compare("--json - " + pair, dir);
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    ASSERT_FALSE(o.isEmpty()) << json.out;
    // The 300 is the delay given to b.wav. A gain of 0.5 is 20·log10(0.5), about -6.02 dB, the
    // same figure the table must print below.
    EXPECT_EQ(o["offset_samples"].toInt(), 300);
    EXPECT_NEAR(o["gain_db"].toDouble(), 20 * std::log10(0.5), 0.01);
    // Both files reuse the same seed, so after alignment and gain matching only rounding should be
    // left in the residual.
    EXPECT_LT(o["null_residual_db"].toDouble(), -40);
    EXPECT_TRUE(o["deltas"].isObject());

    const Outcome table = Compare(pair, dir);
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("offset 300 samples"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("gain -6.02 dB"), std::string::npos) << table.out;
}

TEST(CompareCli, AlbumsOfAnyFormatAMissingTrackAndWrongCommandLines) {
    TempDir dir;
    fs::create_directories(dir.Path() / "A");
    fs::create_directories(dir.Path() / "B");
    WriteFlac(Music(1.0, 0), dir.File("A/01 One.flac"));
    WriteFlac(Music(0.8, 0), dir.File("A/02 Two.flac"));
    Music(1.0, 0).Write(dir.File("B/01 One.wav"));

    // Only A holds 02 Two.flac. The run must report it on standard error, still write the one
    // comparable pair with offset 0, mark the unmatched track as missing from side b, and exit 1.
    const Outcome albums = Compare("--json - " + Q(dir.File("A")) + " " + Q(dir.File("B")), dir);
    EXPECT_EQ(albums.status, 1);  // a pair could not be compared
    EXPECT_NE(albums.err.find("02 Two.flac: missing from B"), std::string::npos) << albums.err;
    EXPECT_NE(albums.out.find("\"offset_samples\":0"), std::string::npos) << albums.out;
    EXPECT_NE(albums.out.find("\"missing\":\"b\""), std::string::npos) << albums.out;

    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // Each wrong command line must exit 2 with a message that names the fault: a single path, a
    // path that does not exist, a folder paired with a track, or --pair in a form other than I:J.
    const std::vector<Case> cases = {
        {Q(dir.File("A/01 One.flac")), 2, "2 required"},
        {Q(dir.File("A/01 One.flac")) + " " + Q(dir.File("nothing.wav")), 2, "no such file or folder"},
        {Q(dir.File("A")) + " " + Q(dir.File("B/01 One.wav")), 2, "not a track with a folder"},
        {"--pair 1-1 " + Q(dir.File("A")) + " " + Q(dir.File("B")), 2, "--pair takes I:J"},
    };
    for (const Case& c : cases) {
        const Outcome o = Compare(c.args, dir);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << c.args << "\n" << o.err;
    }
}

}  // namespace
}  // namespace zeva::test

// zeva-cli --rip: an album of tracks beside its ripper's log, unaltered and altered after the rip;
// the columns, the album's verdict and contradictions, and what it says of a log it cannot read.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run.h"
#include "core/rip/log_signature.h"
#include "core/rip/text.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva::test {
namespace {

// Drives the runner in-process through cli::Main with --rip on temporary folders of generated
// tracks, and checks its JSON lines, CSV and table output. Noise makes deterministic 16-bit stereo
// tracks of kFrames frames, which is 100 sectors of 588 frames. Sums computes each track's CRC-32
// and v2 sum without the code under test. EacLog writes these sums into a UTF-16LE log closed with
// rip::EacChecksum. Tests alter tracks only after the log is written, so the log keeps the sums of
// the unaltered rip. A last test splits one image into tracks by its cue sheet.
constexpr int kFrames = 100 * 588;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome RunMain(const std::vector<std::string>& args) {
    // Output is captured in string streams, and the flag passed to Main stays false for the whole
    // run.
    std::ostringstream out, err;
    std::atomic<bool> never{false};
    cli::Environment env;
    env.programFolder = "/nonexistent-program-folder";
    const int status = cli::Main(args, env, out, err, never);
    return {status, out.str(), err.str()};
}

WavBuilder Noise(std::uint32_t seed) {
    WavBuilder b;
    std::uint32_t x = seed;
    for (int i = 0; i < 2 * kFrames; ++i) {
        x = x * 1664525u + 1013904223u;
        // x >> 16 keeps the top 16 bits of the state. Cast to int16 and halved, each sample lies
        // in -16384..16383. Left and right alternate, giving 2·kFrames samples.
        b.samples.push_back(static_cast<std::int16_t>(x >> 16) / 2);
    }
    return b;
}

std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// The sums of a track, from their definitions: zlib's CRC-32 of the PCM bytes, AccurateRip v2.
std::pair<std::uint32_t, std::uint32_t> Sums(const WavBuilder& b, bool first, bool last) {
    std::vector<unsigned char> bytes;
    for (std::int32_t v : b.samples) {
        // Each sample is written as two little-endian bytes, keeping only its low 16 bits, so the
        // CRC covers the same 16-bit PCM the WAV holds.
        bytes.push_back(static_cast<unsigned char>(v & 0xFF));
        bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    }
    const auto crc = static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    std::uint64_t lo = 0, hi = 0;
    for (std::uint64_t i = 1; i <= kFrames; ++i) {
        // Frames are counted from 1. The first track skips frames below 2940 (5·588), and the last
        // track skips the final 2940. A track that is both first and last skips both ends.
        if ((first && i < 2940) || (last && i > kFrames - 2940)) continue;
        // Each frame packs left into the low 16 bits and right into the high 16 bits, both read as
        // unsigned.
        const std::uint64_t frame =
            static_cast<std::uint16_t>(b.samples[2 * (i - 1)]) |
            static_cast<std::uint64_t>(static_cast<std::uint16_t>(b.samples[2 * (i - 1) + 1])) << 16;
        // The 64-bit product frame·i is split into its low and high 32-bit halves, and each half
        // is summed. For example, frame 0x00010001 at i = 2 adds 0x00020002 to lo and 0 to hi. The
        // result is lo + hi cut to 32 bits.
        lo += (frame * i) & 0xFFFFFFFFu;
        hi += (frame * i) >> 32;
    }
    return {crc, static_cast<std::uint32_t>(lo + hi)};
}

std::string EacLog(const std::vector<WavBuilder>& tracks) {
    std::string t =
        "Exact Audio Copy V1.5 from 19. May 2020\r\n\r\nRead offset correction : 6\r\n"
        "Null samples used in CRC calculations : Yes\r\n\r\nTOC of the extracted CD\r\n\r\n"
        "     Track |   Start  |  Length  | Start sector | End sector \r\n";
    // The table of contents always gives three tracks of 100 sectors, starting at 0, 100 and 200,
    // whatever tracks holds.
    for (int k = 0; k < 3; ++k)
        t += "        " + std::to_string(k + 1) + "  | 0:00.00 | 0:01.25 | " + std::to_string(k * 100) +
             " | " + std::to_string(k * 100 + 99) + "\r\n";
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        // The sums are taken from the tracks as passed in, before any test alters them.
        const auto [crc, ar] = Sums(tracks[k], k == 0, k + 1 == tracks.size());
        t += "\r\nTrack  " + std::to_string(k + 1) + "\r\n     Filename C:\\Rip\\0" + std::to_string(k + 1) +
             ".wav\r\n     Test CRC " + Hex8(crc) + "\r\n     Copy CRC " + Hex8(crc) +
             "\r\n     Accurately ripped (confidence 5)  [" + Hex8(ar) + "]  (AR v2)\r\n     Copy OK\r\n";
    }
    t += "\r\nEnd of status report\r\n";
    // The checksum covers the UTF-16 units of everything written so far, so this line must be the
    // last one added.
    t += "\r\n\r\n==== Log checksum " + rip::EacChecksum(rip::Utf16Units(t)) + " ====\r\n";
    std::string bytes = "\xFF\xFE";
    // 0xFF 0xFE is the UTF-16 little-endian byte order mark, and each unit that follows is written
    // low byte first.
    for (char16_t u : rip::Utf16Units(t)) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
}

std::vector<QJsonObject> JsonLines(const std::string& text) {
    std::vector<QJsonObject> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
    return out;
}

TEST(RipCli, HoldsTheAlbumAgainstItsLog) {
    struct Case {
        const char* name;
        void (*alter)(std::vector<WavBuilder>&);
        int matched;
        std::vector<std::pair<std::string, int>> contradictions;  // code, track
    };
    // Flipping one bit of sample 777 in track 2 breaks only that track's CRC, so 2 of 3 match.
    // Swapping tracks 1 and 3 leaves only track 2 matching, and the swap is reported at both
    // positions.
    const Case cases[] = {
        {"unaltered", [](std::vector<WavBuilder>&) {}, 3, {}},
        {"one sample changed",
         [](std::vector<WavBuilder>& t) { t[1].samples[777] ^= 4; },
         2,
         {{"crc_mismatch", 2}}},
        {"tracks swapped",
         [](std::vector<WavBuilder>& t) { std::swap(t[0], t[2]); },
         1,
         {{"tracks_swapped", 1}, {"tracks_swapped", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        std::vector<WavBuilder> tracks = {Noise(1), Noise(2), Noise(3)};
        WriteAll(dir.File("album.log"), EacLog(tracks));
        // A .log file that is not a ripper's log must appear under not_read without failing the
        // run.
        WriteAll(dir.File("cover notes.log"), "not a ripper's log\n");
        // This runs after the log is written, so the log still holds the sums of the unaltered
        // tracks.
        c.alter(tracks);
        for (std::size_t k = 0; k < tracks.size(); ++k)
            tracks[k].Write(dir.File("0" + std::to_string(k + 1) + ".wav"));
        const Outcome r = RunMain({"-q", "--rip", "--json", "-", dir.Str()});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::vector<QJsonObject> lines = JsonLines(r.out);
        // There is one JSON line per track and a fourth for the album.
        ASSERT_EQ(lines.size(), 4u);
        for (int k = 0; k < 3; ++k) {
            const QJsonArray t = lines[static_cast<std::size_t>(k)]["rip"].toObject()["tracks"].toArray();
            ASSERT_EQ(t.size(), 1);
            EXPECT_EQ(t[0].toObject()["track"].toInt(), k + 1);
        }
        const QJsonObject album = lines[3]["rip"].toObject();
        EXPECT_EQ(album["ripper"].toString(), "EAC");
        EXPECT_EQ(album["signature"].toString(), "valid");
        EXPECT_EQ(album["matched"].toInt(), c.matched);
        EXPECT_EQ(album["total"].toInt(), 3);
        // The confidence comes from the log, so it stays 5 even when tracks no longer match.
        EXPECT_EQ(album["accuraterip_confidence"].toInt(), 5);
        std::vector<std::pair<std::string, int>> found;
        for (const QJsonValue& v : album["contradictions"].toArray())
            found.emplace_back(v.toObject()["code"].toString().toStdString(), v.toObject()["track"].toInt());
        EXPECT_EQ(found, c.contradictions);
        const QJsonArray notRead = album["not_read"].toArray();
        ASSERT_EQ(notRead.size(), 1);
        EXPECT_EQ(notRead[0].toObject()["reason"].toString(), "not a log of EAC, XLD or whipper");
    }
}

TEST(RipCli, TheTableSaysTheVerdictAndAFolderWithoutALogSaysSo) {
    const TempDir dir;
    std::vector<WavBuilder> tracks = {Noise(4), Noise(5), Noise(6)};
    WriteAll(dir.File("album.log"), EacLog(tracks));
    for (std::size_t k = 0; k < tracks.size(); ++k)
        tracks[k].Write(dir.File("0" + std::to_string(k + 1) + ".wav"));
    // Without --json the table prints a one-line verdict for the album and a short status for each
    // track.
    const Outcome r = RunMain({"-q", "--rip", dir.Str()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(
        r.out.find("rip verified: 3 of 3 tracks match the log's copy CRCs (AccurateRip confidence 5, per the "
                   "log); EAC V1.5 log, signature valid"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("#2 CRC ok, AR ok"), std::string::npos) << r.out;

    const TempDir bare;
    Noise(7).Write(bare.File("a.wav"));
    // A folder with no log or cue sheet still exits 0. The CSV still has its rip_crc column, and
    // the table says why nothing was checked.
    const Outcome none = RunMain({"-q", "--rip", "--csv", "-", bare.Str()});
    EXPECT_EQ(none.status, 0);
    EXPECT_NE(none.out.find("rip_crc"), std::string::npos);
    const Outcome table = RunMain({"-q", "--rip", bare.Str()});
    EXPECT_NE(table.out.find("no rip log or cue sheet beside the tracks"), std::string::npos) << table.out;
}

TEST(RipCli, AnImageIsSplitByItsCueSheetWithItsFlagsAndIsrc) {
    const TempDir dir;
    WavBuilder image;
    // Three tracks of kFrames frames each are joined into one image.
    for (std::uint32_t k = 0; k < 3; ++k) {
        const WavBuilder t = Noise(10 + k);
        image.samples.insert(image.samples.end(), t.samples.begin(), t.samples.end());
    }
    image.Write(dir.File("disc.wav"));
    // The sheet names the file the ripper wrote; the folder holds it under that name.
    WriteAll(dir.File("disc.cue"),
             "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    FLAGS PRE\n    INDEX 01 00:00:00\n"
             "  TRACK 02 AUDIO\n    ISRC USABC0000002\n    INDEX 01 00:01:25\n  TRACK 03 AUDIO\n"
             "    INDEX 00 00:02:50\n    INDEX 01 00:03:00\n");
    const Outcome r = RunMain({"-q", "--rip", "--json", "-", dir.Str()});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<QJsonObject> lines = JsonLines(r.out);
    ASSERT_EQ(lines.size(), 2u);
    const QJsonArray tracks = lines[0]["rip"].toObject()["tracks"].toArray();
    ASSERT_EQ(tracks.size(), 3);
    // Cue times are minutes:seconds:frames, with 75 frames per second and 588 audio frames per cue
    // frame. Track 2 starts at 00:01:25, which is 100 sectors, so track 1 is kFrames. INDEX 01 of
    // track 3 at 00:03:00 is 225 sectors, so track 2 is 125 sectors, kFrames + 25·588. Track 3 is
    // the remaining 300 - 225 = 75 sectors, kFrames - 25·588.
    const int frames[] = {kFrames, kFrames + 25 * 588, kFrames - 25 * 588};
    for (int k = 0; k < 3; ++k) {
        const QJsonObject t = tracks[k].toObject();
        EXPECT_EQ(t["track"].toInt(), k + 1);
        EXPECT_EQ(t["frames"].toInt(), frames[k]);
        EXPECT_EQ(t["pre_emphasis"].toBool(), k == 0);
        EXPECT_EQ(t["isrc"].toString(), k == 1 ? "USABC0000002" : "");
        // There is no log, so there are no CRCs to match: crc_match is null, and so is the album's
        // ripper.
        EXPECT_TRUE(t["crc_match"].isNull());
    }
    const QJsonObject album = lines[1]["rip"].toObject();
    EXPECT_EQ(album["layout"].toString(), "cue sheet");
    EXPECT_TRUE(album["ripper"].isNull());
}

}  // namespace
}  // namespace zeva::test

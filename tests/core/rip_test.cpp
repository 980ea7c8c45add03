// The rip's checks: the checksums against references written from their definitions, the cipher
// and hashes of the log signatures against published vectors, cue sheets of every layout, the
// logs of each ripper, and a rip held against its log unaltered and altered.

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rip/checksums.h"
#include "core/rip/cue_sheet.h"
#include "core/rip/log_signature.h"
#include "core/rip/rijndael.h"
#include "core/rip/rip_check.h"
#include "core/rip/rip_log.h"
#include "core/rip/text.h"
#include "temp_dir.h"

namespace zeva::test {
namespace {

using namespace zeva::rip;

// ---- References, from the definitions ----

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
std::uint32_t ReferenceCrc(const std::vector<std::uint8_t>& bytes) {
    // Standard CRC-32 setup: the register starts at all ones and is inverted at the end.
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        c ^= b;
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is XORed in only on a carried-out 1 bit, with no branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Samples are kept as int32 per channel. Only the low 16 bits reach the sums, and Frames counts
// the left channel.
struct Stereo {
    std::vector<std::int32_t> left, right;
    std::size_t Frames() const { return left.size(); }
};

// Builds the bytes a 16-bit stereo WAV holds for frames [begin, end): little endian, with left
// before right in each frame. With skipZero, each zero sample is dropped on its own, so a frame
// with one silent channel still adds its other sample.
std::vector<std::uint8_t> PcmBytes(const Stereo& s, std::size_t begin, std::size_t end, bool skipZero) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = begin; i < end; ++i)
        for (std::int32_t v : {s.left[i], s.right[i]}) {
            if (skipZero && v == 0) continue;
            // The cast to uint16 keeps the two's complement bits, so -1 becomes 0xFFFF and is
            // written as FF FF.
            const auto u = static_cast<std::uint16_t>(v);
            out.push_back(static_cast<std::uint8_t>(u & 0xFF));
            out.push_back(static_cast<std::uint8_t>(u >> 8));
        }
    return out;
}

// AccurateRip: frames from i = 1, v1 = sum of lo32(frame * i), v2 = v1 + sum of hi32(frame * i).
std::pair<std::uint32_t, std::uint32_t> ReferenceAr(const Stereo& s, std::size_t begin, std::size_t end,
                                                    bool first, bool last) {
    // The frame index i counts from 1 within the range. The first track leaves out i < 2940, which
    // is frames 1 to 2939, and the last track leaves out the final 2940 frames. For 0..2000 with
    // first set, every frame is dropped, so both sums are 0.
    const std::uint64_t n = end - begin;
    std::uint64_t lo = 0, hi = 0;
    for (std::uint64_t i = 1; i <= n; ++i) {
        if (first && i < 2940) continue;
        if (last && i > n - 2940) continue;
        const std::size_t at = begin + i - 1;
        // A frame is the right sample in the high 16 bits and the left sample in the low 16 bits.
        // It is below 2^32, so frame * i fits in 64 bits for any track length used here.
        const std::uint64_t frame =
            (static_cast<std::uint64_t>(static_cast<std::uint16_t>(s.right[at])) << 16) |
            static_cast<std::uint16_t>(s.left[at]);
        const std::uint64_t p = frame * i;
        lo += p & 0xFFFFFFFFu;
        hi += p >> 32;
    }
    // v1 keeps the low 32 bits of the sum of the low halves. v2 adds the sum of the high halves
    // and is truncated again.
    return {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo + hi)};
}

// Noise of a given level, with a run of zeros (null samples) every so often.
Stereo Noise(std::size_t frames, std::uint32_t seed, double level = 1.0) {
    Stereo s;
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < frames; ++i) {
        x = x * 1664525u + 1013904223u;
        // Frames 3000 to 3999 of every 7000 are silent, for example 3000..3999 and 10000..10999.
        // These runs make the skip-zero CRC differ from the plain one.
        const bool silent = (i / 1000) % 7 == 3;
        // The high and low halves of the state are read as signed 16-bit values, one for each
        // channel.
        const auto l = static_cast<std::int32_t>(static_cast<std::int16_t>(x >> 16));
        const auto r = static_cast<std::int32_t>(static_cast<std::int16_t>(x & 0xFFFF));
        s.left.push_back(silent ? 0 : static_cast<std::int32_t>(std::lround(l * level)));
        // The right channel is scaled by 0.9 so that the two channels differ. A level of 0.0 gives
        // digital silence throughout.
        s.right.push_back(silent ? 0 : static_cast<std::int32_t>(std::lround(r * level * 0.9)));
    }
    return s;
}

// Reads the hex string two digits at a time. A trailing odd digit is ignored.
std::vector<std::uint8_t> Bytes(const std::string& hex) {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
    return out;
}

// Lower-case hex, matching how the published vectors are written.
std::string HexOf(const std::vector<std::uint8_t>& b) {
    std::string s;
    char buf[3];
    for (auto v : b) {
        std::snprintf(buf, sizeof buf, "%02x", v);
        s += buf;
    }
    return s;
}

// Upper-case, zero-padded eight digits, as the logs print CRCs.
std::string Hex8(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

TEST(RipChecksums, ReferenceCrcIsCrc32) {
    const std::string check = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", so the reference itself is
    // confirmed before it is used to check anything else.
    EXPECT_EQ(ReferenceCrc({check.begin(), check.end()}), 0xCBF43926u);
}

TEST(RipChecksums, MatchTheReferencesWhereverTheTrackLies) {
    // 3 × 2940 + 1234 = 10054 frames, enough for both skip windows plus a middle. The cases add an
    // empty range (5..5) and a range shorter than one skip window (0..2000).
    const Stereo s = Noise(3 * 2940 + 1234, 7);
    struct Case {
        std::size_t begin, end;
        bool first, last;
    };
    const Case cases[] = {{0, s.Frames(), false, false},
                          {0, s.Frames(), true, false},
                          {0, s.Frames(), false, true},
                          {0, s.Frames(), true, true},
                          {100, 7000, true, false},
                          {2000, s.Frames(), false, true},
                          {5, 5, true, true},
                          {0, 2000, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end) + (c.first ? " first" : "") +
                     (c.last ? " last" : ""));
        const CrcSums crc = ComputeCrcs(s.left, s.right, c.begin, c.end);
        EXPECT_EQ(crc.crc, ReferenceCrc(PcmBytes(s, c.begin, c.end, false)));
        EXPECT_EQ(crc.crcSkipZero, ReferenceCrc(PcmBytes(s, c.begin, c.end, true)));
        // The third field of the place is the TOC length in frames. Here it is 0, and the sums
        // must still equal the reference, which counts from the range's own length.
        const AccurateRipSums ar = ComputeAccurateRip(s.left, s.right, c.begin, c.end, {c.first, c.last, 0});
        const auto [v1, v2] = ReferenceAr(s, c.begin, c.end, c.first, c.last);
        EXPECT_EQ(ar.v1, v1);
        EXPECT_EQ(ar.v2, v2);
    }
}

TEST(RipChecksums, OneSampleChangesEverySum) {
    Stereo s = Noise(20000, 3);
    const CrcSums a = ComputeCrcs(s.left, s.right, 0, s.Frames());
    const AccurateRipSums ar = ComputeAccurateRip(s.left, s.right, 0, s.Frames(), {});
    // Frame 12345 lies outside the silent runs (12345 / 1000 = 12, 12 % 7 = 5), so a nonzero
    // sample changes and both CRCs, v1 and v2 must all move.
    s.right[12345] += 1;
    const CrcSums b = ComputeCrcs(s.left, s.right, 0, s.Frames());
    const AccurateRipSums br = ComputeAccurateRip(s.left, s.right, 0, s.Frames(), {});
    EXPECT_NE(a.crc, b.crc);
    EXPECT_NE(a.crcSkipZero, b.crcSkipZero);
    EXPECT_NE(ar.v1, br.v1);
    EXPECT_NE(ar.v2, br.v2);
}

TEST(RipChecksums, TheLastTracksSkipCountsFromTheTocLength) {
    // A last track cut short: the frames it lacks count as silence, the skip stays where the TOC puts it.
    const Stereo s = Noise(10000, 5);
    // The reference sees the track padded with zeros to the TOC's 12000 frames. Its last skip
    // starts after i = 12000 - 2940 = 9060, and the zero frames add nothing, so the 10000-frame
    // cut must give the same sums.
    Stereo longer = s;
    longer.left.resize(12000, 0);
    longer.right.resize(12000, 0);
    const AccurateRipSums cut = ComputeAccurateRip(s.left, s.right, 0, s.Frames(), {false, true, 12000});
    const auto [v1, v2] = ReferenceAr(longer, 0, longer.Frames(), false, true);
    EXPECT_EQ(cut.v1, v1);
    EXPECT_EQ(cut.v2, v2);
}

// ---- The signatures' pieces ----

TEST(RipSignature, RijndaelMatchesPublishedVectors) {
    struct Vector {
        const char *key, *plain, *cipher;
    };
    const Vector vectors[] = {
        // FIPS-197, C.1 (AES-128)
        {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
         "69c4e0d86a7b0430d8cdb78070b4c55a"},
        // AES-256, a key of zeros
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "80000000000000000000000000000000", "ddc6bf790c15760d8d9aeb6f9a75fd4e"},
        // Gladman's vectors of the 256-bit block
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
         "7d15479076b69a46ffb3b3beae97ad8313f622f67fedb487de9f06b9ed9c8f19"},
        {"2b7e151628aed2a6abf7158809cf4f3c762e7160f38b4da56a784d9045190cfe",
         "3243f6a8885a308d313198a2e03707344a4093822299f31d0082efa98ec4e6c8",
         "a49406115dfb30a40418aafa4869b7c6a886ff31602a7dd19c889dc64f7e4e7a"},
    };
    for (const Vector& v : vectors) {
        std::vector<std::uint8_t> block = Bytes(v.plain);
        // The block size comes from the plaintext length, 16 or 32 bytes, and the key size comes
        // from the key, so the cases cover both block widths.
        const Rijndael r(Bytes(v.key), static_cast<int>(block.size()));
        r.Encrypt(block);
        EXPECT_EQ(HexOf(block), v.cipher) << v.key;
    }
}

TEST(RipSignature, EacKeyScheduleIsThePublishedOne) {
    const Rijndael r(Bytes("9378716cf13e4265ae55338e940b376184da389e50647726b35f6f341ee3efd9"), 32);
    const std::vector<std::uint32_t> w = r.RoundKeyWords();
    // A 32-byte key with a 32-byte block gives 14 rounds, so the schedule holds 8 × (14 + 1) = 120
    // words.
    ASSERT_EQ(w.size(), 120u);
    EXPECT_EQ(w[0], 0x6C717893u);
    EXPECT_EQ(w[8], 0x1E44A783u);
    EXPECT_EQ(w[112], 0xF1D027D4u);
    EXPECT_EQ(w[114], 0x92DE3722u);
    EXPECT_EQ(w[119], 0xDB956E31u);
}

TEST(RipSignature, EacChecksumIsCbcOverTheTextWithoutLineEnds) {
    const std::u16string text = u"Exact Audio Copy V1.6\r\n\r\nTrack  1\r\n     Copy CRC 12345678\r\n";
    // CBC with a zero IV over 32-byte blocks of UTF-16LE, the last block padded with zeros.
    std::u16string bare;
    // Line ends are stripped before encryption. The second EXPECT below shows that EacChecksum
    // drops them itself.
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n') bare += c;
    const Rijndael r(Bytes("9378716cf13e4265ae55338e940b376184da389e50647726b35f6f341ee3efd9"), 32);
    std::vector<std::uint8_t> state(32, 0);
    // Each block is 16 UTF-16 units, which is 32 bytes, with the low byte first.
    for (std::size_t at = 0; at < bare.size(); at += 16) {
        for (std::size_t k = 0; k < 16; ++k) {
            // Past the end of the text the unit is 0, so the last block is padded with zeros.
            const char16_t c = at + k < bare.size() ? bare[at + k] : 0;
            // The state starts at zero, so the first XOR is the plaintext itself. After that,
            // XORing into the previous ciphertext is the CBC chaining.
            state[2 * k] ^= static_cast<std::uint8_t>(c & 0xFF);
            state[2 * k + 1] ^= static_cast<std::uint8_t>(c >> 8);
        }
        r.Encrypt(state);
    }
    std::string expected = HexOf(state);
    // EacChecksum is expected in upper-case hex, so the reference is upper-cased to compare.
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(EacChecksum(text), expected);
    EXPECT_EQ(EacChecksum(bare), expected);
    EXPECT_NE(EacChecksum(u"Exact Audio Copy V1.7"), EacChecksum(u"Exact Audio Copy V1.6"));
}

TEST(RipSignature, Sha256CompressionWithTheStandardStateIsSha256) {
    // 55 is the longest message whose padding and length fit in one 64-byte block. 56 needs a
    // second block, and 63, 64 and 65 straddle the block edge.
    for (std::size_t n : {0, 3, 55, 56, 63, 64, 65, 1000}) {
        std::string m;
        for (std::size_t k = 0; k < n; ++k) m += static_cast<char>('a' + k % 26);
        const std::array<std::uint8_t, 32> mine = Sha256From(m, kSha256Initial);
        std::array<std::uint8_t, 32> theirs{};
        unsigned int len = 0;
        // OpenSSL's EVP_Digest with EVP_sha256 supplies the expected digest.
        EVP_Digest(m.data(), m.size(), theirs.data(), &len, EVP_sha256(), nullptr);
        EXPECT_EQ(mine, theirs) << n;
    }
    // The published SHA-256 digest of "abc", checked in the upper-case hex that the logs use.
    EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(RipSignature, XldSignatureIsWrittenInItsOwnAlphabet) {
    const std::string s = XldSignature("X Lossless Decoder version 20191004 (152.2)\n");
    // 64 hex digits and "\nVersion=0001" are 77 bytes: 103 characters without padding.
    EXPECT_EQ(s.size(), 103u);
    // Every character must come from this 64-character set. Without padding, 77 bytes is 25 groups
    // of 3 bytes (100 characters) plus 2 bytes (3 characters), giving 103.
    EXPECT_EQ(s.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._"),
              std::string::npos);
    EXPECT_NE(s, XldSignature("X Lossless Decoder version 20191004 (152.3)\n"));
}

// ---- Text ----

TEST(RipText, DecodesEveryEncodingALogComesIn) {
    struct Case {
        std::string bytes, encoding;
    };
    const std::string word = "Caf\xC3\xA9";  // UTF-8
    // The cases cover a little-endian BOM, a big-endian BOM, UTF-16LE found without a BOM, UTF-8
    // with and without a BOM, and a lone 0xE9 that is not valid UTF-8 and so is read as Latin-1.
    // Every case must yield the same UTF-8 text.
    const Case cases[] = {
        {std::string("\xFF\xFE", 2) + std::string("C\0a\0f\0\xE9\0", 8), "UTF-16LE"},
        {std::string("\xFE\xFF", 2) + std::string("\0C\0a\0f\0\xE9", 8), "UTF-16BE"},
        {std::string("C\0a\0f\0\xE9\0", 8), "UTF-16LE"},
        {"\xEF\xBB\xBF" + word, "UTF-8"},
        {word, "UTF-8"},
        {"Caf\xE9", "Latin-1"},
    };
    for (const Case& c : cases) {
        const DecodedText d = DecodeText(c.bytes);
        EXPECT_EQ(d.encoding, c.encoding);
        EXPECT_EQ(d.text, word) << c.encoding;
    }
    // An odd byte at the end, a lone surrogate: no read past the end, a replacement character.
    EXPECT_EQ(DecodeText(std::string("\xFF\xFE"
                                     "A\0\x00\xD8"
                                     "B",
                                     7))
                  .text,
              "A\xEF\xBF\xBD");
}

// ---- Cue sheets ----

TEST(RipCue, LaysOutEveryLayout) {
    struct Case {
        const char* name;
        std::string sheet;
        std::vector<TrackSpan> spans;
    };
    // One sector is 588 stereo frames, so this turns cue times counted in sectors into frame
    // offsets.
    const auto f = [](std::int64_t sectors) { return sectors * 588; };
    // A span is {number, file index, begin, end}, and an empty end runs to the end of the file.
    // Each MM:SS:FF time is (MM × 60 + SS) × 75 + FF sectors: 03:02:00 is 13650, 05:00:10 is 22510
    // and 00:10:00 is 750. A track ends at the next INDEX 01, so INDEX 00 audio stays with the
    // track before it. Audio before track 1's INDEX 01 and the BINARY data track are left out.
    const Case cases[] = {
        {"a file a track, gaps appended",
         "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 "
         "03:58:00\n"
         "FILE \"02.wav\" WAVE\n    INDEX 01 00:00:00\n",
         {{1, 0, 0, std::nullopt}, {2, 1, 0, std::nullopt}}},
        {"a file a track, gaps prepended",
         "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"02.wav\" WAVE\n  TRACK 02 "
         "AUDIO\n"
         "    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n",
         {{1, 0, 0, std::nullopt}, {2, 1, f(150), std::nullopt}}},
        {"an image",
         "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 "
         "03:00:00\n"
         "    INDEX 01 03:02:00\n  TRACK 03 AUDIO\n    INDEX 01 05:00:10\n",
         {{1, 0, 0, f(13650)}, {2, 0, f(13650), f(22510)}, {3, 0, f(22510), std::nullopt}}},
        {"audio before track 1",
         "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:10:00\n  TRACK 02 "
         "AUDIO\n"
         "    INDEX 01 01:00:00\n",
         {{1, 0, f(750), f(4500)}, {2, 0, f(4500), std::nullopt}}},
        {"a data track after the audio",
         "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"data.bin\" BINARY\n  TRACK "
         "02 MODE1/2352\n"
         "    INDEX 01 00:00:00\n",
         {{1, 0, 0, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TrackSpan> spans = CueSpans(ParseCueSheet(c.sheet));
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t k = 0; k < spans.size(); ++k) {
            EXPECT_EQ(spans[k].number, c.spans[k].number);
            EXPECT_EQ(spans[k].file, c.spans[k].file);
            EXPECT_EQ(spans[k].begin, c.spans[k].begin);
            EXPECT_EQ(spans[k].end, c.spans[k].end);
        }
    }
}

TEST(RipCue, KeepsFlagsAndIsrcAndNamesWhatItCannotRead) {
    // FLAGS DCP PRE sets both flags on track 1. The time 99:99:99 is out of range, so track 2 gets
    // no INDEX 01. The broken lines that follow add no track, and three problems are recorded.
    const CueSheet cue = ParseCueSheet(
        "REM GENRE Rock\r\nPERFORMER \"A\"\r\nFILE \"disc name.flac\" WAVE\r\n  TRACK 01 AUDIO\r\n    FLAGS "
        "DCP PRE\r\n"
        "    ISRC USABC1234567\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    INDEX 01 99:99:99\r\n"
        "  INDEX 01\r\n  TRACK xx AUDIO\r\n  FILE \"unterminated\r\n");
    ASSERT_EQ(cue.tracks.size(), 2u);
    EXPECT_EQ(cue.files[0].name, "disc name.flac");
    EXPECT_TRUE(cue.tracks[0].preEmphasis);
    EXPECT_TRUE(cue.tracks[0].copyPermitted);
    EXPECT_EQ(cue.tracks[0].isrc, "USABC1234567");
    EXPECT_FALSE(cue.tracks[1].preEmphasis);
    EXPECT_FALSE(cue.tracks[1].index01);
    EXPECT_EQ(cue.problems.size(), 3u);
    // Nothing but damage: no track, no crash.
    EXPECT_TRUE(ParseCueSheet(std::string("\0\xFF\"INDEX\"\nTRACK 1\nINDEX 01 1:2:3\n", 28)).tracks.size() <=
                1);
}

// ---- A rip and its log ----

constexpr std::int64_t kSectors = 225;  // three seconds a track
// 225 × 588 = 132300 frames for each track.
constexpr std::size_t kTrackFrames = kSectors * 588;

struct Rip {
    std::vector<Stereo> tracks;
};

Rip MakeRip() {
    Rip r;
    // Seeds 11 to 13 at levels 0.5, 0.6 and 0.7 give each track its own samples and its own peak.
    for (std::uint32_t k = 0; k < 3; ++k) r.tracks.push_back(Noise(kTrackFrames, 11 + k, 0.5 + 0.1 * k));
    return r;
}

double PeakPercent(const Stereo& s) {
    std::int32_t peak = 0;
    for (std::size_t i = 0; i < s.Frames(); ++i)
        peak = std::max({peak, std::abs(s.left[i]), std::abs(s.right[i])});
    // The peak is a percentage of 32768, printed below with one decimal as the log does.
    return peak / 32768.0 * 100;
}

std::string Percent(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

// An EAC log of the rip in English, with its checksum; the CRCs are the references'.
std::string EacLogText(const Rip& r, const std::string& normalise = "") {
    std::string t =
        "Exact Audio Copy V1.6 from 23. October 2020\r\n\r\nEAC extraction logfile from 1. May 2021, "
        "10:00\r\n\r\n"
        "Artist / Album\r\n\r\nRead mode               : Secure\r\n"
        "Read offset correction                      : 6\r\n"
        "Null samples used in CRC calculations       : Yes\r\n"
        "Gap handling                                : Appended to previous track\r\n";
    // The "Normalize to" line is written only when a value is given, so the default log carries no
    // normalisation.
    if (!normalise.empty()) t += "Normalize to                    : " + normalise + "\r\n";
    t +=
        "\r\nTOC of the extracted CD\r\n\r\n     Track |   Start  |  Length  | Start sector | End sector \r\n"
        "    ---------------------------------------------------------\r\n";
    // The TOC gives each track 225 sectors: 0..224, 225..449 and 450..674.
    for (int k = 0; k < 3; ++k)
        t += "        " + std::to_string(k + 1) + "  |  0:00.00 |  0:03.00 |    " +
             std::to_string(k * kSectors) + "    |    " + std::to_string((k + 1) * kSectors - 1) + "   \r\n";
    t += "\r\n";
    for (std::size_t k = 0; k < r.tracks.size(); ++k) {
        const Stereo& s = r.tracks[k];
        const std::string crc = Hex8(ReferenceCrc(PcmBytes(s, 0, s.Frames(), false)));
        // Track 1 uses the first skip window and track 3 the last. The confidence written is 5 +
        // k, so the tracks get 5, 6 and 7.
        const auto ar = ReferenceAr(s, 0, s.Frames(), k == 0, k + 1 == r.tracks.size());
        t += "Track  " + std::to_string(k + 1) + "\r\n\r\n     Filename C:\\Rip\\0" + std::to_string(k + 1) +
             " Song.wav\r\n\r\n     Pre-gap length  0:00:02.00\r\n\r\n     Peak level " +
             Percent(PeakPercent(s)) +
             " %\r\n     Extraction speed 2.3 X\r\n     Track quality 100.0 %\r\n     Test CRC " + crc +
             "\r\n     Copy CRC " + crc + "\r\n     Accurately ripped (confidence " + std::to_string(5 + k) +
             ")  [" + Hex8(ar.second) + "]  (AR v2)\r\n     Copy OK\r\n\r\n";
    }
    t += "No errors occurred\r\n\r\nAccurateRip summary\r\n\r\nAll tracks accurately ripped\r\n\r\nEnd of "
         "status report\r\n";
    // The checksum covers the whole text up to the report's end, taken as UTF-16 units. The
    // checksum line is appended only after it is computed.
    const std::string sum = EacChecksum(Utf16Units(t));
    return t + "\r\n\r\n==== Log checksum " + sum + " ====\r\n";
}

std::string Utf16Le(const std::string& utf8) {
    // A little-endian BOM comes first, then each unit with its low byte first.
    std::string out = "\xFF\xFE";
    for (char16_t u : Utf16Units(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

// One FileSums per track, decoded as 44100 Hz, 16 bits and two channels. The all-false vector
// marks no source as lossy, which is the flag the image test sets to get LossyWithLog.
AlbumVerdict Judge(const TempDir& dir, const Rip& r, const std::vector<std::string>& names) {
    const AlbumPlan plan = PlanAlbum(dir.Str(), names);
    std::vector<FileSums> sums;
    for (std::size_t k = 0; k < r.tracks.size(); ++k)
        sums.push_back(ComputeFileSums(plan, k, r.tracks[k].left, r.tracks[k].right, 44100, 16, 2));
    return JudgeAlbum(plan, sums, std::vector<bool>(r.tracks.size(), false));
}

std::vector<std::string> Names(const std::string& dir) {
    // These files need not exist on disk. The plan pairs them with the log's tracks even though
    // the log names .wav files.
    return {dir + "/01 Song.flac", dir + "/02 Song.flac", dir + "/03 Song.flac"};
}

TEST(RipLogs, ReadEacFieldsAndItsChecksumInUtf16) {
    const Rip r = MakeRip();
    const LogFile f = ReadRipLog(Utf16Le(EacLogText(r, "98 %")));
    EXPECT_EQ(f.encoding, "UTF-16LE");
    ASSERT_EQ(f.rips.size(), 1u);
    const RipLog& log = f.rips[0];
    EXPECT_EQ(log.ripper, Ripper::Eac);
    EXPECT_EQ(log.version, "V1.6");
    EXPECT_EQ(log.readOffset, 6);
    EXPECT_EQ(log.nullSamplesInCrc, true);
    EXPECT_EQ(log.gapHandling, "Appended to previous track");
    EXPECT_EQ(log.normalise, "98 %");
    ASSERT_EQ(log.toc.size(), 3u);
    EXPECT_EQ(log.toc[2].start, 2 * kSectors);
    EXPECT_EQ(log.toc[2].length, kSectors);
    ASSERT_EQ(log.tracks.size(), 3u);
    // The pre-gap "0:00:02.00" is 2 s, which is 2 × 75 = 150 sectors. Track 2 carries confidence 6
    // because the log writes 5 + k.
    EXPECT_EQ(log.tracks[1].pregapSectors, 150);
    EXPECT_EQ(log.tracks[1].copyCrc, ReferenceCrc(PcmBytes(r.tracks[1], 0, kTrackFrames, false)));
    EXPECT_TRUE(log.tracks[1].arV2.accurate);
    EXPECT_EQ(log.tracks[1].arV2.confidence, 6);
    EXPECT_EQ(log.signature, Signature::Valid);

    // One character changed by hand: the checksum no longer holds.
    std::string edited = EacLogText(r);
    // "Burst " has the same length as "Secure", so the text is otherwise unchanged, yet the
    // checksum must fail.
    edited.replace(edited.find("Secure"), 6, "Burst ");
    EXPECT_EQ(ReadRipLog(Utf16Le(edited)).rips[0].signature, Signature::Invalid);
}

TEST(RipLogs, ReadXldAndWhipperLogsAndTheirSignatures) {
    std::string xld =
        "X Lossless Decoder version 20191004 (152.2)\n\nXLD extraction logfile from 2020-01-01\n\n"
        "Read offset correction  : 6\nGap status              : Analyzed, Appended\n\nTOC of the extracted "
        "CD\n"
        "     Track |   Start  |  Length  | Start sector | End sector \n"
        "    ---------------------------------------------------------\n"
        "        1  | 00:00:00 | 00:03:00 |         0    |      224   \n\n"
        "Track 01\n    Filename : /Music/01 Song.aiff\n    Pre-gap length : 00:02:00\n\n"
        "    CRC32 hash (test run)  : 0A0B0C0D\n    CRC32 hash             : 0A0B0C0D\n"
        "    CRC32 hash (skip zero) : 1A1B1C1D\n    AccurateRip v1 signature : 2A2B2C2D\n"
        "        ->Accurately ripped (v1+v2, confidence 3+2/5)\n    AccurateRip v2 signature : 3A3B3C3D\n"
        "        ->Accurately ripped (v2, confidence 2/5)\n\nList of suspicious positions\n    (01) "
        "00:01:23\n\n"
        "No errors occurred\n\nEnd of status report\n";
    const std::string signedXld =
        xld + "\n-----BEGIN XLD SIGNATURE-----\n" + XldSignature(xld) + "\n-----END XLD SIGNATURE-----\n";
    // at(0) fails the test with an exception rather than reading past an empty list of rips.
    const RipLog x = ReadRipLog(signedXld).rips.at(0);
    EXPECT_EQ(x.ripper, Ripper::Xld);
    EXPECT_EQ(x.version, "20191004");
    EXPECT_EQ(x.signature, Signature::Valid);
    ASSERT_EQ(x.tracks.size(), 1u);
    EXPECT_EQ(x.tracks[0].copyCrc, 0x0A0B0C0Du);
    EXPECT_EQ(x.tracks[0].testCrc, 0x0A0B0C0Du);
    EXPECT_EQ(x.tracks[0].copyCrcSkipZero, 0x1A1B1C1Du);
    EXPECT_EQ(x.tracks[0].arV1.crc, 0x2A2B2C2Du);
    // "(v1+v2, confidence 3+2/5)" gives a confidence of 5, the sum of the two figures before the
    // slash.
    EXPECT_EQ(x.tracks[0].arV1.confidence, 5);
    EXPECT_EQ(x.tracks[0].arV2.crc, 0x3A3B3C3Du);
    EXPECT_EQ(x.tracks[0].suspicious, std::vector<std::string>{"00:01:23"});
    std::string forged = signedXld;
    // Changing a single hex digit of the CRC must break the XLD signature.
    forged.replace(forged.find("0A0B0C0D"), 8, "0A0B0C0E");
    EXPECT_EQ(ReadRipLog(forged).rips.at(0).signature, Signature::Invalid);

    std::string whipper =
        "Log created by: whipper 0.10.0 (internal logger)\nLog creation date: 2021-01-01T00:00:00Z\n\n"
        "Ripping phase information:\n  Drive: HL-DT-ST (revision 1.00)\n  Read offset correction: +6\n"
        "  Gap detection: cdrdao 1.2.4\n\nTOC:\n  01:\n    Start: 00:00:00\n    Length: 00:03:00\n"
        "    Start sector: 0\n    End sector: 224\n\nTracks:\n  01:\n    Filename: ./01 Song.flac\n"
        "    Peak level: 0.987654\n    Pre-emphasis: Yes\n    Test CRC: 1234ABCD\n    Copy CRC: 1234ABCD\n"
        "    AccurateRip v1:\n      Result: Found, exact match\n      Confidence: 4\n      Local CRC: "
        "AAAA0001\n"
        "      Remote CRC: AAAA0001\n    AccurateRip v2:\n      Result: Found, NO exact match\n      "
        "Confidence: 9\n"
        "      Local CRC: BBBB0002\n      Remote CRC: CCCC0003\n    Status: Copy OK\n\n"
        "Conclusive status report:\n  AccurateRip summary: Some tracks could not be verified as accurate\n"
        "  Health status: No errors occurred\n  EOF: End of status report\n";
    // The hash, written from the ripper's description: SHA-256 of the text before "\nSHA-256 hash:".
    std::array<std::uint8_t, 32> md{};
    unsigned int len = 0;
    // The hash is taken over the text exactly as it stands before the "\nSHA-256 hash:" line, and
    // the hash line is appended afterwards.
    EVP_Digest(whipper.data(), whipper.size(), md.data(), &len, EVP_sha256(), nullptr);
    std::string hash = HexOf({md.begin(), md.end()});
    for (char& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const RipLog w = ReadRipLog(whipper + "\nSHA-256 hash: " + hash + "\n").rips.at(0);
    EXPECT_EQ(w.ripper, Ripper::Whipper);
    EXPECT_EQ(w.version, "0.10.0");
    EXPECT_EQ(w.readOffset, 6);
    EXPECT_EQ(w.signature, Signature::Valid);
    ASSERT_EQ(w.toc.size(), 1u);
    EXPECT_EQ(w.toc[0].length, 225);
    ASSERT_EQ(w.tracks.size(), 1u);
    // whipper writes the peak as a fraction, so 0.987654 reads as 98.7654 %.
    EXPECT_NEAR(*w.tracks[0].peakPercent, 98.7654, 1e-9);
    EXPECT_EQ(w.tracks[0].preEmphasis, true);
    EXPECT_EQ(w.tracks[0].copyCrc, 0x1234ABCDu);
    EXPECT_TRUE(w.tracks[0].arV1.accurate);
    EXPECT_TRUE(w.tracks[0].arV2.mismatch);
    // "NO exact match" sets mismatch, and the database figure comes from the Remote CRC line, not
    // the Local one.
    EXPECT_EQ(w.tracks[0].arV2.database, 0xCCCC0003u);
    EXPECT_EQ(ReadRipLog(whipper + "\nSHA-256 hash: " + std::string(64, 'A') + "\n").rips.at(0).signature,
              Signature::Invalid);
    // Without the hash line the signature is Absent, which is kept apart from Invalid.
    EXPECT_EQ(ReadRipLog(whipper).rips.at(0).signature, Signature::Absent);
}

TEST(RipLogs, DamagedAndUnknownLogsAreNamedNeverFatal) {
    const Rip r = MakeRip();
    const std::string full = EacLogText(r);
    // Empty, plain-prose and binary inputs each yield no rip and a non-empty note in unknown, not
    // an error.
    EXPECT_FALSE(ReadRipLog("").unknown.empty());
    EXPECT_FALSE(ReadRipLog("just some notes\nabout the album\n").unknown.empty());
    EXPECT_FALSE(ReadRipLog(std::string("\x00\x01\x02\x03\x04", 5)).unknown.empty());
    // An AccurateRip line without its sum in brackets.
    const RipLog bare =
        ReadRipLog("Exact Audio Copy V1.6\nTrack  1\n  Accurately ripped (confidence 5)\n").rips.at(0);
    ASSERT_EQ(bare.tracks.size(), 1u);
    // With no bracketed sum, the CRC stays empty while the confidence is still kept.
    EXPECT_FALSE(bare.tracks[0].arV1.crc);
    EXPECT_EQ(bare.tracks[0].arV1.confidence, 5);
    // Tracks named in the list of suspicious positions while track 1 is read: its lines still reach it.
    std::string xld =
        "X Lossless Decoder version 20191004\nTrack 01\n    CRC32 hash : 11111111\n"
        "List of suspicious positions\n";
    // The list names tracks 2 to 39, which brings the track count to 39. The AccurateRip lines
    // written after the list must still land on track 1.
    for (int k = 2; k < 40; ++k) xld += "    (" + std::to_string(k) + ") 00:00:01\n";
    xld += "    AccurateRip v1 signature : 22222222\n        ->Accurately ripped (v1+v2, confidence 1+1/2)\n";
    const RipLog x = ReadRipLog(xld).rips.at(0);
    ASSERT_EQ(x.tracks.size(), 39u);
    EXPECT_EQ(x.tracks[0].copyCrc, 0x11111111u);
    EXPECT_EQ(x.tracks[0].arV1.crc, 0x22222222u);
    // "1+1/2" adds up to a confidence of 2.
    EXPECT_EQ(x.tracks[0].arV1.confidence, 2);
    // Every cut of a log reads without a crash (the sanitizers see the reads).
    for (std::size_t cut = 0; cut < full.size(); cut += 37) (void)ReadRipLog(full.substr(0, cut));
    for (std::size_t cut = 0; cut < full.size(); cut += 101) (void)ReadRipLog(Utf16Le(full).substr(0, cut));
}

TEST(RipLogs, SeveralRipsInOneFileEachReadAndTheMatchingOneNamed) {
    const TempDir dir;
    const Rip r = MakeRip();
    Rip other = MakeRip();
    // Seed 99 gives different audio, so only the second rip in the file can match all three
    // tracks.
    other.tracks[0] = Noise(kTrackFrames, 99);  // an earlier rip that read track 1 differently
    WriteAll(dir.File("album.log"), Utf16Le(EacLogText(other) + "\r\n" + EacLogText(r)));
    const AlbumVerdict v = Judge(dir, r, Names(dir.Str()));
    // rips counts the logs found in the file, and rip is the 1-based number of the one that
    // matched.
    EXPECT_EQ(v.rips, 2u);
    EXPECT_EQ(v.rip, 2u);
    EXPECT_EQ(v.matched, 3);
    EXPECT_EQ(v.signature, Signature::Valid);
}

// Each alteration of the files after the rip, and the contradictions it gives.
TEST(RipCheck, FindsEachContradictionAndNoneOnTheUnalteredRip) {
    struct Case {
        // alter changes the rip after the log was written from the original. findings pairs each
        // kind with its 1-based track number, and matched counts the tracks whose CRC still
        // agrees.
        const char* name;
        void (*alter)(Rip&);
        std::vector<std::pair<Finding, int>> findings;  // kind, track
        int matched;
        bool peakMayMove = false;  // a cut may or may not take the peak away
    };
    const Case cases[] = {
        {"unaltered", [](Rip&) {}, {}, 3},
        {"one sample changed", [](Rip& r) { r.tracks[1].left[5000] ^= 1; }, {{Finding::CrcMismatch, 2}}, 2},
        {"-0.1 dB on track 1",
         [](Rip& r) {
             // A gain of -0.1 dB is about 0.98855. It lowers the peak enough to change the
             // percentage printed to one decimal.
             const double g = std::pow(10.0, -0.1 / 20);
             for (auto* ch : {&r.tracks[0].left, &r.tracks[0].right})
                 for (auto& v : *ch) v = static_cast<std::int32_t>(std::lround(v * g));
         },
         {{Finding::CrcMismatch, 1}, {Finding::PeakChanged, 1}},
         2},
        {"tracks 2 and 3 swapped",
         [](Rip& r) { std::swap(r.tracks[1], r.tracks[2]); },
         {{Finding::TracksSwapped, 2}, {Finding::TracksSwapped, 3}},
         1},
        {"2 s trimmed from track 3",
         [](Rip& r) {
             // 88200 frames are 2 s at 44100 Hz. The cut may or may not remove the loudest sample,
             // which is why peakMayMove is set.
             r.tracks[2].left.resize(kTrackFrames - 88200);
             r.tracks[2].right.resize(kTrackFrames - 88200);
         },
         {{Finding::CrcMismatch, 3}, {Finding::LengthChanged, 3}},
         2,
         true},
    };
    const Rip original = MakeRip();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir dir;
        WriteAll(dir.File("rip.log"), Utf16Le(EacLogText(original)));
        Rip r = original;
        c.alter(r);
        const AlbumVerdict v = Judge(dir, r, Names(dir.Str()));
        EXPECT_EQ(v.ripper, Ripper::Eac);
        EXPECT_EQ(v.signature, Signature::Valid);
        EXPECT_EQ(v.total, 3);
        EXPECT_EQ(v.matched, c.matched);
        // Track 1's confidence in the log is 5, out of 5, 6 and 7, and every case expects 5.
        EXPECT_EQ(v.arConfidence, 5);
        std::vector<std::pair<Finding, int>> found;
        for (const AlbumFinding& f : v.findings)
            if (!(c.peakMayMove && f.kind == Finding::PeakChanged)) found.emplace_back(f.kind, f.track);
        EXPECT_EQ(found, c.findings);
    }
}

TEST(RipCheck, AnImageWithItsCueIsCheckedTrackByTrack) {
    const TempDir dir;
    const Rip r = MakeRip();
    Stereo image;
    // The image is the three tracks back to back, so each cue time 00:03:00 and 00:06:00 (225 and
    // 450 sectors) falls exactly on a track boundary.
    for (const Stereo& s : r.tracks) {
        image.left.insert(image.left.end(), s.left.begin(), s.left.end());
        image.right.insert(image.right.end(), s.right.begin(), s.right.end());
    }
    WriteAll(
        dir.File("disc.cue"),
        "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    FLAGS PRE\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
        "    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n    ISRC GBAAA0000001\n    INDEX 01 00:06:00\n");
    WriteAll(dir.File("disc.log"), Utf16Le(EacLogText(r)));
    // The plan is given disc.flac while the cue names disc.wav, and it still picks the cue sheet
    // layout.
    const AlbumPlan plan = PlanAlbum(dir.Str(), {dir.File("disc.flac")});
    EXPECT_EQ(plan.layout, "cue sheet");
    const FileSums sums = ComputeFileSums(plan, 0, image.left, image.right, 44100, 16, 2);
    ASSERT_EQ(sums.tracks.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The image's first track takes the first skip window and its third the last, as three
        // separate files would.
        const auto ar = ReferenceAr(r.tracks[k], 0, kTrackFrames, k == 0, k == 2);
        EXPECT_EQ(sums.tracks[k].ar.v2, ar.second);
        EXPECT_EQ(sums.tracks[k].crc.crc, ReferenceCrc(PcmBytes(r.tracks[k], 0, kTrackFrames, false)));
    }
    EXPECT_TRUE(sums.tracks[0].preEmphasis);
    EXPECT_EQ(sums.tracks[2].isrc, "GBAAA0000001");
    // Marking the single source as lossy leaves every sum matching but adds LossyWithLog.
    const AlbumVerdict v = JudgeAlbum(plan, {sums}, {true});
    EXPECT_EQ(v.matched, 3);
    ASSERT_EQ(v.findings.size(), 1u);  // the lossy source only
    EXPECT_EQ(v.findings[0].kind, Finding::LossyWithLog);
}

// Gaps prepended to the next track's file: track 1's TOC length holds track 2's pre-gap, which
// lies in 02.wav before its INDEX 01; the null samples are left out of the CRCs.
TEST(RipCheck, GapsInTheNextFileAndCrcsWithoutNullSamples) {
    const TempDir dir;
    // The gap is 150 sectors × 588 = 88200 frames.
    const std::size_t gap = 150 * 588;
    const Stereo one = Noise(kTrackFrames - gap, 21), two = Noise(kTrackFrames, 22);
    Stereo file2 = Noise(gap, 0, 0.0);  // digital silence
    file2.left.insert(file2.left.end(), two.left.begin(), two.left.end());
    file2.right.insert(file2.right.end(), two.right.begin(), two.right.end());
    // On the disc, track 1 runs for the TOC's full 225 sectors, including the gap stored at the
    // head of 02.wav. So its AccurateRip sum covers one plus that silence.
    Stereo disc1 = one;  // track 1 as the disc has it: its file and the silence after it
    disc1.left.insert(disc1.left.end(), file2.left.begin(), file2.left.begin() + gap);
    disc1.right.insert(disc1.right.end(), file2.right.begin(), file2.right.begin() + gap);
    // The log says null samples are not used, so both CRCs skip zeros. The CRC of track 2 covers
    // all of 02.wav, gap included.
    const std::uint32_t crc1 = ReferenceCrc(PcmBytes(one, 0, one.Frames(), true));
    const std::uint32_t crc2 = ReferenceCrc(PcmBytes(file2, 0, file2.Frames(), true));
    const auto ar1 = ReferenceAr(disc1, 0, disc1.Frames(), true, false);
    // Track 2's AccurateRip starts at INDEX 01, so it covers two alone, with the last window
    // skipped.
    const auto ar2 = ReferenceAr(two, 0, two.Frames(), false, true);
    WriteAll(dir.File("rip.cue"),
             "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\nFILE \"02.wav\" WAVE\n"
             "  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n");
    WriteAll(dir.File("rip.log"),
             "Exact Audio Copy V1.0 beta 3 from 29. August 2011\nNull samples used in CRC calculations : No\n"
             "Gap handling : Appended to next track\nTOC of the extracted CD\n"
             "  1 | 0:00.00 | 0:03.00 | 0 | 224\n  2 | 0:03.00 | 0:03.00 | 225 | 449\n"
             "Track  1\n  Copy CRC " +
                 Hex8(crc1) + "\n  Accurately ripped (confidence 2)  [" + Hex8(ar1.second) +
                 "]  (AR v2)\nTrack  2\n  Copy CRC " + Hex8(crc2) +
                 "\n  Accurately ripped (confidence 3)  [" + Hex8(ar2.second) + "]  (AR v2)\n");
    const AlbumPlan plan = PlanAlbum(dir.Str(), {dir.File("01.flac"), dir.File("02.flac")});
    const std::vector<FileSums> sums = {ComputeFileSums(plan, 0, one.left, one.right, 44100, 16, 2),
                                        ComputeFileSums(plan, 1, file2.left, file2.right, 44100, 16, 2)};
    const AlbumVerdict v = JudgeAlbum(plan, sums, {false, false});
    EXPECT_EQ(v.matched, 2);
    EXPECT_EQ(v.arConfidence, 2);
    // This log carries no checksum line, so the signature is Absent.
    EXPECT_EQ(v.signature, Signature::Absent);
    // gtest builds the message only when the expectation fails, so front() is reached only when a
    // finding exists.
    EXPECT_TRUE(v.findings.empty()) << FindingCode(v.findings.front().kind);
    ASSERT_EQ(v.tracks.size(), 2u);
    EXPECT_EQ(v.tracks[0].arV2, Match::Yes);
    EXPECT_EQ(v.tracks[1].arV2, Match::Yes);
    EXPECT_EQ(v.tracks[0].length, Match::Yes);
}

// The same rip in each ripper's layout: an EAC image rip (one range, AccurateRip per track), XLD's
// per-track log with its CRCs without null samples, whipper's, and CUETools' AccurateRip report.
struct Layout {
    // logName is the file the log is written to, and image selects the cue-sheet path over one
    // file per track. matchedUnaltered and matchedAltered count CRC matches before and after one
    // sample changes, and signature is the state expected for the layout.
    const char* name;
    const char* logName;
    std::string (*log)(const Rip&);
    bool image;
    int matchedUnaltered;
    std::vector<Finding> altered;  // what one changed sample in track 2 gives
    int matchedAltered;
    Signature signature;
};

// time fills both the Start and Length columns, and eol picks CRLF or LF to suit each ripper.
std::string TocLines(const char* time, const char* eol) {
    std::string t;
    for (int k = 0; k < 3; ++k)
        t += "        " + std::to_string(k + 1) + "  | " + time + " | " + time + " |   " +
             std::to_string(k * kSectors) + "   |   " + std::to_string((k + 1) * kSectors - 1) + "   " + eol;
    return t;
}

std::string EacImageLog(const Rip& r) {
    Stereo image;
    for (const Stereo& s : r.tracks) {
        image.left.insert(image.left.end(), s.left.begin(), s.left.end());
        image.right.insert(image.right.end(), s.right.begin(), s.right.end());
    }
    // One CRC covers the whole range, so a change anywhere fails all three tracks at once. That is
    // why the altered image expects 0 matched.
    const std::string crc = Hex8(ReferenceCrc(PcmBytes(image, 0, image.Frames(), false)));
    std::string t =
        "Exact Audio Copy V1.6 from 23. October 2020\r\n\r\nRead offset correction : 6\r\n"
        "Null samples used in CRC calculations : Yes\r\nGap handling : Appended to previous track\r\n"
        "\r\nTOC of the extracted CD\r\n\r\n" +
        TocLines("0:03.00", "\r\n") +
        "\r\nRange status and errors\r\n\r\nSelected range\r\n\r\n     Filename C:\\disc.wav\r\n\r\n"
        "     Peak level 100.0 %\r\n     Range quality 100.0 %\r\n     Test CRC " +
        crc + "\r\n     Copy CRC " + crc +
        "\r\n     Copy OK\r\n\r\nNo errors occurred\r\n\r\nAccurateRip summary\r\n\r\n";
    // The AccurateRip sums are per track even in an image rip. They sit in the summary and are all
    // written with confidence 4.
    for (std::size_t k = 0; k < 3; ++k)
        t += "Track  " + std::to_string(k + 1) + "  accurately ripped (confidence 4)  [" +
             Hex8(ReferenceAr(r.tracks[k], 0, kTrackFrames, k == 0, k == 2).second) + "]  (AR v2)\r\n";
    return t + "\r\nAll tracks accurately ripped\r\n\r\nEnd of status report\r\n";
}

std::string XldLog(const Rip& r) {
    std::string t =
        "X Lossless Decoder version 20191004 (152.2)\n\nRead offset correction  : 6\n"
        "Gap status              : Analyzed, Appended\n\nTOC of the extracted CD\n" +
        TocLines("00:03:00", "\n") + "\n";
    for (std::size_t k = 0; k < 3; ++k) {
        const Stereo& s = r.tracks[k];
        const auto ar = ReferenceAr(s, 0, kTrackFrames, k == 0, k == 2);
        // Only the skip-zero CRC is written, and the signature below is computed over the text t
        // that comes before it.
        t += "Track 0" + std::to_string(k + 1) + "\n    Filename : /rip/0" + std::to_string(k + 1) +
             " Song.aiff\n    CRC32 hash (skip zero) : " +
             Hex8(ReferenceCrc(PcmBytes(s, 0, kTrackFrames, true))) +
             "\n    AccurateRip v1 signature : " + Hex8(ar.first) +
             "\n        ->Accurately ripped (v1+v2, confidence 2+2/4)\n    AccurateRip v2 signature : " +
             Hex8(ar.second) + "\n        ->Accurately ripped (v2, confidence 2/4)\n\n";
    }
    t += "No errors occurred\n\nEnd of status report\n";
    return t + "\n-----BEGIN XLD SIGNATURE-----\n" + XldSignature(t) + "\n-----END XLD SIGNATURE-----\n";
}

std::string WhipperLog(const Rip& r) {
    std::string t =
        "Log created by: whipper 0.9.0 (internal logger)\n\nRipping phase information:\n"
        "  Read offset correction: +6\n\nTOC:\n";
    for (int k = 0; k < 3; ++k)
        t += "  0" + std::to_string(k + 1) + ":\n    Start sector: " + std::to_string(k * kSectors) +
             "\n    End sector: " + std::to_string((k + 1) * kSectors - 1) + "\n\n";
    t += "Tracks:\n";
    for (std::size_t k = 0; k < 3; ++k) {
        const Stereo& s = r.tracks[k];
        const std::string crc = Hex8(ReferenceCrc(PcmBytes(s, 0, kTrackFrames, false)));
        const auto ar = ReferenceAr(s, 0, kTrackFrames, k == 0, k == 2);
        // Peak level is written as a fraction of full scale, as whipper does.
        t += "  0" + std::to_string(k + 1) + ":\n    Filename: ./0" + std::to_string(k + 1) + " Song.flac\n" +
             "    Peak level: " + std::to_string(PeakPercent(s) / 100) + "\n    Test CRC: " + crc +
             "\n    Copy CRC: " + crc +
             "\n    AccurateRip v1:\n      Result: Found, exact match\n      Confidence: 3\n      Local "
             "CRC: " +
             Hex8(ar.first) +
             "\n    AccurateRip v2:\n      Result: Found, exact match\n      Confidence: 7\n"
             "      Local CRC: " +
             Hex8(ar.second) + "\n    Status: Copy OK\n\n";
    }
    t += "Conclusive status report:\n  EOF: End of status report\n";
    // Sha256Hex is the digest checked against EVP_sha256 above, over the text up to and including
    // its final newline.
    return t + "\nSHA-256 hash: " + Sha256Hex(t) + "\n";
}

std::string CueToolsReport(const Rip& r) {
    std::string t =
        "[CUETools log; Date: 1/1/2021; Version: 2.1.6]\r\n[AccurateRip ID: 0003abcd] found.\r\n"
        "Track   [  CRC   |   V2   ] Status\r\n";
    for (std::size_t k = 0; k < 3; ++k) {
        const auto ar = ReferenceAr(r.tracks[k], 0, kTrackFrames, k == 0, k == 2);
        t += " 0" + std::to_string(k + 1) + "     [" + Hex8(ar.first) + "|" + Hex8(ar.second) +
             "] (06/10) Accurately ripped\r\n";
    }
    return t;
}

TEST(RipCheck, EachRippersLayoutMatchesItsRipAndFindsAChangedSample) {
    const Layout layouts[] = {
        {"EAC image",
         "disc.log",
         EacImageLog,
         true,
         3,
         {Finding::RangeCrcMismatch, Finding::ArMismatch},
         0,
         Signature::Absent},
        {"XLD", "rip.log", XldLog, false, 3, {Finding::CrcMismatch}, 2, Signature::Valid},
        {"whipper", "rip.log", WhipperLog, false, 3, {Finding::CrcMismatch}, 2, Signature::Valid},
        {"CUETools", "disc.accurip", CueToolsReport, false, 0, {Finding::ArMismatch}, 0, Signature::Absent},
    };
    const Rip original = MakeRip();
    for (const Layout& l : layouts) {
        for (const bool altered : {false, true}) {
            SCOPED_TRACE(std::string(l.name) + (altered ? ", altered" : ""));
            const TempDir dir;
            WriteAll(dir.File(l.logName), l.log(original));
            Rip r = original;
            // Frame 9000 of track 2 is outside the silent runs, so flipping bit 3 changes real
            // audio and only track 2's sums move.
            if (altered) r.tracks[1].left[9000] ^= 8;
            AlbumVerdict v;
            if (l.image) {
                WriteAll(dir.File("disc.cue"),
                         "FILE \"disc.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                         "  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n  TRACK 03 AUDIO\n"
                         "    INDEX 01 00:06:00\n");
                Stereo image;
                for (const Stereo& s : r.tracks) {
                    image.left.insert(image.left.end(), s.left.begin(), s.left.end());
                    image.right.insert(image.right.end(), s.right.begin(), s.right.end());
                }
                const AlbumPlan plan = PlanAlbum(dir.Str(), {dir.File("disc.flac")});
                v = JudgeAlbum(plan, {ComputeFileSums(plan, 0, image.left, image.right, 44100, 16, 2)},
                               {false});
            } else {
                v = Judge(dir, r, Names(dir.Str()));
            }
            EXPECT_EQ(v.matched, altered ? l.matchedAltered : l.matchedUnaltered);
            EXPECT_EQ(v.arTotal, 3);
            // Every layout carries AccurateRip sums for all three tracks, and the change fails
            // only track 2's.
            EXPECT_EQ(v.arMatched, altered ? 2 : 3);
            EXPECT_EQ(v.signature, l.signature);
            std::vector<Finding> kinds;
            for (const AlbumFinding& f : v.findings) kinds.push_back(f.kind);
            EXPECT_EQ(kinds, altered ? l.altered : std::vector<Finding>{});
            // AccurateRip per track, wherever the layout puts the sums.
            ASSERT_EQ(v.tracks.size(), 3u);
            for (const TrackCheck& c : v.tracks)
                EXPECT_EQ(c.arV2, altered && c.number == 2 ? Match::No : Match::Yes) << c.number;
        }
    }
}

TEST(RipCheck, TheDataTrackOfAnEnhancedCdIsNotTheLastOfTheAudio) {
    const TempDir dir;
    WriteAll(dir.File("rip.log"),
             "Exact Audio Copy V1.6\nTOC of the extracted CD\n  1 | 0:00.00 | 0:03.00 | 0 | 224\n"
             "  2 | 0:03.00 | 0:03.00 | 225 | 449\n  3 | 2:40.00 | 1:00.00 | 11850 | 16349\n");
    const AlbumPlan plan = PlanAlbum(dir.Str(), {dir.File("01.wav"), dir.File("02.wav")});
    ASSERT_EQ(plan.tracks.size(), 2u);
    // Track 2 becomes the last audio track. Its tocFrames is 225 × 588 = 132300, taken from its
    // own TOC line.
    EXPECT_TRUE(plan.tracks[0].at(0).place.first);
    EXPECT_FALSE(plan.tracks[0].at(0).place.last);
    EXPECT_TRUE(plan.tracks[1].at(0).place.last);
    EXPECT_EQ(plan.tracks[1].at(0).place.tocFrames, 225 * 588);
}

TEST(RipCheck, TheRippersOwnNormalisationAndBrokenSignatureAreSaid) {
    const TempDir dir;
    const Rip r = MakeRip();
    std::string text = EacLogText(r, "98 %");
    // "Paranoid" is longer than "Secure", and the file is written as UTF-8, so the encoding
    // differs from the signed form and the checksum fails.
    text.replace(text.find("Secure"), 6, "Paranoid");
    WriteAll(dir.File("rip.log"), text);  // UTF-8, edited after it was signed
    WriteAll(dir.File("notes.log"), "ripped by my cousin\n");
    WriteAll(dir.File("french.log"), "Exact Audio Copy V1.6\r\nPiste  1\r\n     CRC de copie 12345678\r\n");
    WriteAll(dir.File("other.cue"),
             "FILE \"someone else.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const AlbumVerdict v = Judge(dir, r, Names(dir.Str()));
    EXPECT_EQ(v.encoding, "UTF-8");
    EXPECT_EQ(v.signature, Signature::Invalid);
    std::vector<Finding> kinds;
    for (const AlbumFinding& f : v.findings) kinds.push_back(f.kind);
    // Both kinds are expected in this order: SignatureInvalid, then NormalisedByRipper.
    EXPECT_EQ(kinds, (std::vector<Finding>{Finding::SignatureInvalid, Finding::NormalisedByRipper}));
    // Three files are not read: a French EAC log with no English track lines, notes with no
    // ripper, and a cue naming files that are not present.
    ASSERT_EQ(v.notRead.size(), 3u);
    EXPECT_NE(v.notRead[0].first.find("french.log"), std::string::npos);
    EXPECT_EQ(v.notRead[0].second, "a log of EAC with no track read (EAC's logs are read in English)");
    EXPECT_NE(v.notRead[1].first.find("notes.log"), std::string::npos);
    EXPECT_EQ(v.notRead[2].second, "a cue sheet that names none of the tracks beside it");
}

}  // namespace
}  // namespace zeva::test

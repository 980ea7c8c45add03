/*
 * Checks SummariseHeader, which reads a track's first bytes through a ByteSource and reports the
 * data chunk's place and size, the sample format and scaling, the frequency resolution, a text
 * line, the FFT length choices and the foreign and truncated flags. Each test builds a header with
 * WavBuilder and wraps it in WholeFile so that the claimed samples seem present. Summarise seeds
 * stale values before each call. Separators set the digit grouping in the text, with kItalian as
 * the default.
 */
#include "core/audio/header_summary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/audio/chunk_walker.h"
#include "wav_builder.h"

namespace zeva {
namespace {

// The first bytes of a track whose data chunk claims `dataBytes`, as the summary sees them.
std::vector<std::uint8_t> Head(std::uint16_t bits, std::uint16_t channels, std::uint32_t rate,
                               std::uint32_t dataBytes) {
    test::WavBuilder b;
    b.bits = bits;
    b.channels = channels;
    b.rate = rate;
    b.dataSize = dataBytes;
    return b.Build();
}

// The bytes of a canonical file as though its data chunk were all there: the claimed samples read
// as zeros.
class WholeFile : public ByteSource {
  public:
    explicit WholeFile(const std::vector<std::uint8_t>& head) : head_(head) {
        size_ = head.size();
        // A canonical header has the data id at byte 36, its 32-bit size at 40 and samples from
        // 44. Only then is the file stretched to 44 plus the claimed size, and it is never shrunk
        // below the bytes given. Only lower-case "data" matches, so a header with "DATA" or a
        // chunk elsewhere keeps just its own bytes.
        if (head.size() >= 44 && std::memcmp(head.data() + 36, "data", 4) == 0)
            size_ = std::max<std::uint64_t>(size_, 44 + std::uint64_t{ReadLE32(head, 40)});
    }
    std::uint64_t Size() const override { return size_; }
    // Bytes past the header read as zeros. A read is cut at the end of the file and returns its
    // count, which is 0 at or past the end.
    long long ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
        if (offset >= size_) return 0;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
        std::memset(buffer, 0, count);
        if (offset < head_.size())
            std::memcpy(buffer, head_.data() + offset, std::min<std::size_t>(count, head_.size() - offset));
        return static_cast<long long>(count);
    }

  private:
    std::vector<std::uint8_t> head_;
    std::uint64_t size_;
};

struct Summary {
    AnalysisState s;
    SpectrumState sp;
    HeaderSummary h;
};

Summary Summarise(const std::vector<std::uint8_t>& head, const Separators& seps = kItalian) {
    Summary out;
    // Stale values show whether the summary overwrites or clears what a previous track left.
    out.s.DataStart = 999;  // left over from an earlier track
    out.s.DataBytes = 999;
    WholeFile file(head);
    out.h = SummariseHeader(file, out.s, out.sp, seps);
    return out;
}

TEST(HeaderSummary, AFourMinuteCdTrack) {
    // 10,584,000 stereo 16-bit frames are 42,336,000 bytes, or 240 s at 44.1 kHz. The next power
    // of two, 2^24 = 16,777,216, leaves 6,193,216 samples of padding.
    const Summary r = Summarise(Head(16, 2, 44100, 10584000u * 4));
    EXPECT_EQ(r.h.text,
              "16/44.100 Stereo 10.584.000 campioni pari a 4.00 min.\r\nFFT: 2^24 con padding di 6.193.216 "
              "campioni.");
    EXPECT_EQ(Summarise(Head(16, 2, 44100, 10584000u * 4), kEnglish).h.text,
              "16/44,100 Stereo 10,584,000 campioni pari a 4.00 min.\r\nFFT: 2^24 con padding di 6,193,216 "
              "campioni.");
    // 45 is the 44-byte header plus one, so the start is counted from one.
    EXPECT_EQ(r.s.DataStart, 45);
    EXPECT_EQ(r.s.DataBytes, 42336000);
    EXPECT_EQ(r.s.FullScale, 32768);
    EXPECT_EQ(r.s.Scale2, 2.0 / 32768);
    EXPECT_EQ(r.s.FlagNoTrack, kTrue);  // accepting the track is the selection's business
    EXPECT_DOUBLE_EQ(r.sp.Risoluzione, 44100.0 / 10584000);
    // The choices run from 2^07 to 2^23, which is seventeen, and then the whole-track length 24
    // makes eighteen.
    ASSERT_EQ(r.h.lengths.size(), 18u);
    EXPECT_EQ(r.h.lengths.front(), "2^07 punti");
    EXPECT_EQ(r.h.lengths[16], "2^23 punti");
    EXPECT_EQ(r.h.lengths.back(), "24 Tutto");
}

TEST(HeaderSummary, FramesPerSampleSizeAndLayout) {
    struct Case {
        std::uint16_t bits, channels;
        std::uint32_t rate, dataBytes;
        const char* text;
        std::int16_t storedChannels;
    } cases[] = {
        {16, 2, 44100, 1024 * 4,
         "16/44.100 Stereo 1.024 campioni pari a 00,02 sec.\r\nFFT: 2^10 con padding di 000 campioni.", 2},
        {16, 1, 22050, 2 * 22050,
         "16/22.050 Mono 22.050 campioni pari a 01,00 sec.\r\nFFT: 2^15 con padding di 10.718 campioni.", 1},
        {24, 2, 96000, 6 * 960000,
         "24/96.000 Stereo 960.000 campioni pari a 10,00 sec.\r\nFFT: 2^20 con padding di 88.576 campioni.",
         2},
        {32, 6, 48000, 4 * 3,
         "32/48.000 Mono 003 campioni pari a 00,00 sec.\r\nFFT: 2^2 con padding di 001 campioni.", 1},
        {16, 2, 44100, 4, "16/44.100 Stereo 001 campioni pari a 00,00 sec.\r\nbit per FFT = 0 senza padding.",
         2},
    };
    // A frame is bits/8 times channels bytes. 1,024 stereo 16-bit frames fill 2^10 exactly, so
    // there is no padding, while 22,050 mono frames round up to 2^15 with 10,718 of padding. The
    // six-channel 32-bit header is stored as mono, so its 12 bytes are 3 frames, and a single
    // frame gets no FFT bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Summary r = Summarise(Head(c.bits, c.channels, c.rate, c.dataBytes));
        EXPECT_EQ(r.h.text, c.text);
        EXPECT_EQ(r.s.Channels, c.storedChannels);
        EXPECT_EQ(r.s.BitsPerSample, c.bits);
    }
    const Summary exact = Summarise(Head(16, 2, 44100, 1024 * 4));
    // An exact power of two offers the lengths below it and then itself as the whole track.
    EXPECT_EQ(exact.h.lengths,
              (std::vector<std::string>{"2^07 punti", "2^08 punti", "2^09 punti", "10 Tutto"}));
}

TEST(HeaderSummary, ForeignFilesAndMissingDataChunks) {
    const std::vector<std::uint8_t> text(200, 'a');
    EXPECT_TRUE(Summarise(text).h.foreign);
    std::vector<std::uint8_t> notWave = Head(16, 2, 44100, 4);
    // Offset 8 holds the RIFF form type, and anything but WAVE counts as foreign.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    EXPECT_TRUE(Summarise(notWave).h.foreign);
    EXPECT_TRUE(Summarise({}).h.foreign);

    // No data chunk at all: no text, and nothing of an earlier track.
    test::WavBuilder b;
    b.withData = false;
    const Summary none = Summarise(b.Build());
    EXPECT_FALSE(none.h.foreign);
    EXPECT_TRUE(none.h.text.empty());
    // The 999s seeded by Summarise must come back as 0.
    EXPECT_EQ(none.s.DataStart, 0);
    EXPECT_EQ(none.s.DataBytes, 0);

    // A data chunk far beyond the first 5000 bytes is found where it is.
    b.withData = true;
    b.beforeData = {{"JUNK", std::vector<std::uint8_t>(6000, 0)}};
    b.samples = {1, 2};
    const Summary far = Summarise(b.Build());
    // DataOffset counts from zero and DataStart from one.
    EXPECT_EQ(far.s.DataStart, static_cast<std::int32_t>(b.DataOffset() + 1));
    EXPECT_EQ(far.s.DataBytes, 4);

    // The upper-case form is found too; a size of 0xFFFFFFFF in a file that holds none of it is a
    // truncated file, shown for what it holds.
    std::vector<std::uint8_t> upper = Head(16, 2, 44100, 0xFFFFFFFF);
    // WholeFile does not match "DATA", so the file stays as the built bytes and holds none of the
    // claimed size.
    std::memcpy(upper.data() + 36, "DATA", 4);
    const Summary u = Summarise(upper, kEnglish);
    EXPECT_EQ(u.s.DataStart, 45);
    EXPECT_TRUE(u.h.truncated);
    EXPECT_EQ(u.s.DataBytes, 0);
    EXPECT_EQ(u.h.text.substr(0, u.h.text.find('\r')),
              "16/44,100 Stereo 000 campioni pari a 00.00 sec. - file troncato");
}

}  // namespace
}  // namespace zeva

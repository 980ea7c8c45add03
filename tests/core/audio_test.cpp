/*
 * Checks the path a WAV track takes into the analysis. The loader walks the RIFF chunks and fills
 * the AnalysisState with the frame count, the data position and the wave data. The 16-, 24- and
 * 32-bit extractors then split that data into left and right channels, find each channel's peak,
 * report progress and may plot Lissajous points. The fixture's Load stands in for the summary by
 * setting bits, channels, data start and data size before loading, so a test must call Load, or
 * set those fields itself, before Extract. The cases cover every sample size in mono and stereo,
 * foreign and odd-sized chunks, long tracks read run by run, failing reads, malformed headers, the
 * stop request and the drawing calls.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/audio/channels.h"
#include "core/audio/chunk_walker.h"
#include "core/audio/wav_loader.h"
#include "core/audio/wave_data.h"
#include "recording_surface.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva {
namespace {

using test::WavBuilder;

// Loads and extracts a track as the analysis does, with the header values the summary would read.
class AudioTest : public ::testing::Test {
  protected:
    // Writes the built file, then sets the header fields the loader expects to be filled already.
    // Channels become 2 only when the builder says 2, so a zero-channel file is loaded as mono.
    // DataStart is the offset Write returns plus one. DataBytes is the builder's declared dataSize
    // when one is set, which may be larger than the data really written; otherwise it is the true
    // byte count.
    LoadOutcome Load(const WavBuilder& b) {
        const std::string path = dir.File("track.wav");
        const std::size_t offset = b.Write(path);
        state.BitsPerSample = static_cast<std::int16_t>(b.bits);
        state.Channels = b.channels == 2 ? 2 : 1;
        state.DataStart = static_cast<std::int32_t>(offset + 1);
        state.DataBytes = static_cast<std::int32_t>(b.dataSize.value_or(b.DataBytes()));
        return LoadWaveData(state, path);
    }
    // Runs the extractor that matches the state's sample size: 16 and 24 have their own, and every
    // other value, 32 included, goes to the 32-bit one. Each call clears the collected progress
    // texts but not the yield count. W is the side of the plot, 181 as in the Lissajous checks.
    bool Extract(Surface* picture = nullptr, int W = 181) {
        texts.clear();
        Progress progress{[this](std::string_view t) { texts.emplace_back(t); }, [this] { ++yields; }};
        const LissajousTarget plot{picture, W};
        switch (state.BitsPerSample) {
            case 16:
                return ExtractChannels16(state, settings, plot, progress, kEnglish);
            case 24:
                return ExtractChannels24(state, settings, plot, progress, kEnglish);
            default:
                return ExtractChannels32(state, settings, plot, progress, kEnglish);
        }
    }
    // Copies a channel into a vector, so that whole channels can be compared with EXPECT_EQ and
    // printed when they differ.
    std::vector<std::int32_t> Channel(const HugeArray<std::int32_t>& c) { return {c.begin(), c.end()}; }

    test::TempDir dir;
    AnalysisState state;
    Settings settings;
    std::vector<std::string> texts;
    int yields = 0;
};

TEST_F(AudioTest, EverySampleSizeDecodesInMonoAndStereo) {
    struct Case {
        std::uint16_t bits;
        std::vector<std::int32_t> values;
        double peak;
    } cases[] = {
        {16, {0, 1, -1, 32767, -32768, 12345}, 32768},
        {24, {0, 1, -1, 8388607, -8388608, -123456}, 8388608},
        {32, {0, 1, -1, 2147483647, -2147483647 - 1, 987654321}, 2147483648.0},
    };
    // Each value list holds zero, one, minus one, the largest and the most negative value, and one
    // more. The most negative, at index 4, has the largest magnitude, so the peak is full scale
    // (32768 for 16 bits) and sits at index 4.
    for (const Case& c : cases) {
        for (const int channelCount : {1, 2}) {
            const auto channels = static_cast<std::uint16_t>(channelCount);
            SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(channels) + " channels");
            WavBuilder b;
            b.bits = c.bits;
            b.channels = channels;
            // The right channel is the left one reversed, so its most negative value moves from
            // index 4 to index 1 (6 − 1 − 4), which is where PeakIndexDX must point.
            std::vector<std::int32_t> left = c.values, right(c.values.rbegin(), c.values.rend());
            for (std::size_t i = 0; i < left.size(); ++i) {
                b.samples.push_back(left[i]);
                if (channels == 2) b.samples.push_back(right[i]);
            }
            EXPECT_TRUE(Load(b).message.empty());
            EXPECT_EQ(state.FlagCaricato, kTrue);
            ASSERT_TRUE(Extract());
            EXPECT_EQ(state.SampleCount, 6);
            EXPECT_EQ(Channel(state.ChannelSX), left);
            EXPECT_EQ(state.PeakSX, c.peak);
            EXPECT_EQ(state.PeakIndexSX, 4);
            if (channels == 2) {
                EXPECT_EQ(Channel(state.ChannelDX), right);
                EXPECT_EQ(state.PeakDX, c.peak);
                EXPECT_EQ(state.PeakIndexDX, 1);
            } else {
                // A mono track leaves the right channel all zeros with no peak, and its peak index
                // copies the left one's.
                EXPECT_EQ(Channel(state.ChannelDX), std::vector<std::int32_t>(6, 0));
                EXPECT_EQ(state.PeakDX, 0);
                EXPECT_EQ(state.PeakIndexDX, state.PeakIndexSX);
            }
        }
    }
}

TEST(Decode24, SignFoldsAtTwoToTheTwentyThird) {
    // The third byte is the most significant and its top bit is the sign. 0x80 there alone gives
    // −2^23, 0x7F with the lower bytes full gives 2^23 − 1, and all bytes at 0xFF give −1.
    EXPECT_EQ(Decode24(0x00, 0x00, 0x80), -8388608);
    EXPECT_EQ(Decode24(0xFF, 0xFF, 0x7F), 8388607);
    EXPECT_EQ(Decode24(0xFF, 0xFF, 0xFF), -1);
    EXPECT_EQ(Decode24(0x01, 0x02, 0x03), 0x030201);
}

TEST_F(AudioTest, TheChunkWalkSkipsOtherChunksAndPadsOddOnes) {
    WavBuilder b;
    b.beforeFmt = {{"LIST", std::vector<std::uint8_t>(7, 'x')}};  // odd: one pad byte
    b.beforeData = {{"JUNK", std::vector<std::uint8_t>(3, 0)}, {"fact", {1, 0, 0, 0}}};
    b.afterData = {{"LIST", std::vector<std::uint8_t>(10, 0x7F)}};
    b.samples = {100, -100, 200, -200};
    EXPECT_TRUE(Load(b).message.empty());
    // Four 16-bit stereo samples make 8 bytes of data and 2 frames of BlockAlign 4, whatever
    // chunks stand around the data chunk.
    EXPECT_EQ(state.BlockAlign, 4);
    EXPECT_EQ(state.DataChunkInfo.size, 8u);
    EXPECT_EQ(state.SampleCount, 2);
    ASSERT_TRUE(Extract());
    EXPECT_EQ(Channel(state.ChannelSX), (std::vector<std::int32_t>{100, 200}));
    EXPECT_EQ(Channel(state.ChannelDX), (std::vector<std::int32_t>{-100, -200}));

    // The same walk lists every chunk in file order, with where its data starts.
    const std::vector<std::uint8_t> bytes = b.Build();
    // Worked offsets: the RIFF header takes 12 bytes, so LIST's data starts at 20 and, 7 bytes
    // plus a pad, ends at 28. The fmt data follows its header at 36 and runs 16 bytes to 52.
    // JUNK's data at 60 pads 3 bytes to 4, ending at 64. fact's data at 72 ends at 76, data's at
    // 84 ends at 92, and the last LIST's data is at 100.
    MemorySource source(bytes);
    ChunkWalker walker(source);
    ChunkInfo riff;
    // DescendRiff checks the WAVE form and leaves the walker just past the 12-byte RIFF header,
    // the position the listing must not move.
    ASSERT_TRUE(walker.DescendRiff(Fourcc("WAVE"), riff));
    std::vector<std::string> listed;
    for (const ChunkInfo& c : walker.List(riff))
        listed.push_back(std::string(reinterpret_cast<const char*>(&c.id), 4) + " " + std::to_string(c.size) +
                         " @" + std::to_string(c.dataOffset));
    EXPECT_EQ(listed, (std::vector<std::string>{"LIST 7 @20", "fmt  16 @36", "JUNK 3 @60", "fact 4 @72",
                                                "data 8 @84", "LIST 10 @100"}));
    EXPECT_EQ(walker.Position(), 12u);  // listing does not move the walk
}

TEST_F(AudioTest, The24BitDataIsOnlyTheDataChunk) {
    WavBuilder b;
    b.bits = 24;
    b.samples = {1, 2, 3, 4};
    b.afterData = {{"LIST", std::vector<std::uint8_t>(12, 0x7F)}};
    Load(b);
    ASSERT_TRUE(state.Wave);
    // Three bytes a sample and four samples make 12 bytes, so the 12-byte LIST after the data is
    // not loaded with it.
    EXPECT_EQ(state.Wave->Bytes(), 12u);
    ASSERT_TRUE(Extract());
    // The four samples are two stereo frames, so the right channel takes the second and the
    // fourth.
    EXPECT_EQ(state.SampleCount, 2);
    EXPECT_EQ(Channel(state.ChannelDX), (std::vector<std::int32_t>{2, 4}));

    // From memory as from a file: the bytes from DataStart on, never more than DataBytes.
    const std::vector<std::uint8_t> bytes = b.Build();
    MemorySource source(bytes);
    // DataStart stays as Load set it. Six bytes are one 24-bit stereo frame, so only the first
    // pair of samples is extracted.
    state.DataBytes = 6;
    LoadTrackBytes(state, source);
    ASSERT_EQ(state.Wave->Bytes(), 6u);
    ASSERT_TRUE(Extract());
    EXPECT_EQ(Channel(state.ChannelSX), std::vector<std::int32_t>{1});
    EXPECT_EQ(Channel(state.ChannelDX), std::vector<std::int32_t>{2});
}

// The data is read from the file a run at a time: long tracks cross many runs, in every layout, and
// each frame comes out as it went in, with the peaks where they are; the runs' seams fall inside
// frames (a 24-bit run is not a whole number of frames) and a part frame ends the data.
TEST_F(AudioTest, ALongTrackIsReadRunByRunIntoTheSameSamples) {
    // 700001 frames is an odd count, long enough to cross many read runs. The values below stay in
    // [−full/2, full/2), so the two peaks set afterwards are the only samples that large. The
    // 32-bit case takes 2^30 as full scale, so −full and full − 1 fit in an int32 with room.
    constexpr int kFrames = 700001;
    struct Case {
        std::uint16_t bits, channels;
        std::int32_t full;  // full scale
    } cases[] = {{16, 2, 32768}, {16, 1, 32768}, {24, 2, 8388608}, {24, 1, 8388608}, {32, 2, 1 << 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels");
        WavBuilder b;
        b.bits = c.bits;
        b.channels = c.channels;
        std::vector<std::int32_t> left(kFrames), right(kFrames, 0);
        for (int i = 0; i < kFrames; ++i) {
            // Both products are taken in long long: 699999 × 104729 is about 7.3 × 10^10, past
            // what an int holds.
            left[static_cast<std::size_t>(i)] = static_cast<std::int32_t>((i * 7919LL) % c.full - c.full / 2);
            if (c.channels == 2)
                right[static_cast<std::size_t>(i)] =
                    static_cast<std::int32_t>((i * 104729LL) % c.full - c.full / 2);
        }
        left[654321] = -c.full;  // the peaks, late in the track
        if (c.channels == 2) right[699999] = c.full - 1;
        for (int i = 0; i < kFrames; ++i) {
            b.samples.push_back(left[static_cast<std::size_t>(i)]);
            if (c.channels == 2) b.samples.push_back(right[static_cast<std::size_t>(i)]);
        }
        b.samples.push_back(77);  // half a frame (a whole one, mono): it stays out of a stereo track
        // Mono reads the extra sample as frame 700002, so the expected channels grow by 77 on the
        // left and a zero on the right.
        if (c.channels == 1) {
            left.push_back(77);
            right.push_back(0);
        }
        ASSERT_TRUE(Load(b).message.empty());
        ASSERT_TRUE(Extract());
        ASSERT_EQ(Channel(state.ChannelSX), left);
        ASSERT_EQ(Channel(state.ChannelDX), right);
        EXPECT_EQ(state.PeakSX, c.full);
        EXPECT_EQ(state.PeakIndexSX, 654321);
        // In mono the right channel has no peak of its own and takes the left one's index.
        EXPECT_EQ(state.PeakIndexDX, c.channels == 2 ? 699999 : 654321);
        EXPECT_FALSE(state.Wave->Failed());
    }
}

// A read that fails part of the way (a damaged disk, a file cut short since it was opened) ends the
// extraction: the frames not read are zeros, and the data says it failed.
TEST_F(AudioTest, AReadThatFailsEndsTheExtraction) {
    WavBuilder b;
    // 1,200,000 samples of 5 make 600,000 16-bit stereo frames, 2,400,000 bytes of data.
    b.samples.assign(2 * 600000, 5);
    const std::vector<std::uint8_t> bytes = b.Build();
    // A source that either reads a whole request or fails it: any read whose end passes `readable`
    // returns −1 and copies nothing.
    struct Cut : ByteSource {
        std::span<const std::uint8_t> bytes;
        std::uint64_t readable;
        std::uint64_t Size() const override { return bytes.size(); }
        long long ReadAt(std::uint64_t at, void* out, std::size_t n) override {
            if (at + n > readable) return -1;
            std::memcpy(out, bytes.data() + at, n);
            return static_cast<long long>(n);
        }
    } cut;
    cut.bytes = bytes;
    // 3 << 19 is 1,572,864 bytes. The header and the start of the data can be read, and the read
    // that reaches past that mark fails, well before the last frame near 2.4 MB.
    cut.readable = 3u << 19;  // the second run fails
    // The memory overload of LoadWaveData is given the sample size and channels by hand, as Load
    // does for a file.
    state.BitsPerSample = 16;
    state.Channels = 2;
    ASSERT_TRUE(LoadWaveData(state, cut, "t.wav").message.empty());
    EXPECT_EQ(state.SampleCount, 600000);
    EXPECT_FALSE(Extract());
    EXPECT_TRUE(state.Wave->Failed());
    // Frames read before the failure keep their samples; the last frame lies past the readable
    // mark and stays zero.
    EXPECT_EQ(state.ChannelSX[0], 5);
    EXPECT_EQ(state.ChannelSX[599999], 0);
}

TEST_F(AudioTest, SampleCountFromTheDataChunkAndBlockAlign) {
    WavBuilder b;
    b.samples.assign(500, 7);  // 1000 bytes of 16-bit stereo
    // 1000 data bytes over a BlockAlign of 4 give 250 frames.
    Load(b);
    EXPECT_EQ(state.SampleCount, 250);
}

TEST_F(AudioTest, LoaderFailuresSayWhatWentWrong) {
    std::string notWave = "RIFF\x04\0\0\0WAVX";
    test::WriteAll(dir.File("x.wav"), notWave);
    state.BitsPerSample = 16;
    // A file that cannot be opened asks for the commands to be restored. A file not taken as a
    // wave is only a warning and does not ask for that.
    LoadOutcome out = LoadWaveData(state, dir.File("missing.wav"));
    EXPECT_EQ(out.message, "Error opening input file, rc = 2");
    EXPECT_TRUE(out.restoreCommands);
    out = LoadWaveData(state, dir.File("x.wav"));
    EXPECT_EQ(out.message, "Formato File non valido, not a wave file...\r\n" + dir.File("x.wav"));
    EXPECT_TRUE(out.warning);
    EXPECT_FALSE(out.restoreCommands);

    // Files built without a format chunk or without a data chunk each get their own message, and
    // both restore the commands.
    WavBuilder noFmt;
    noFmt.withFmt = false;
    noFmt.samples = {1, 2};
    out = Load(noFmt);
    EXPECT_EQ(out.message, "Impossibile leggere Header, (Couldn't get format chunk)");
    EXPECT_TRUE(out.restoreCommands);

    WavBuilder noData;
    noData.withData = false;
    out = Load(noData);
    EXPECT_EQ(out.message, "Impossibile trovare il chunc data");
    EXPECT_TRUE(out.restoreCommands);

    // The kept bytes are the 12-byte RIFF header, the 8-byte format chunk header and 10 of its 16
    // data bytes. The header read fails, and the track is not marked loaded.
    std::vector<std::uint8_t> cut = WavBuilder{}.Build();
    cut.resize(12 + 8 + 10);  // the file ends inside the format chunk
    test::WriteAll(dir.File("cut.wav"), std::string(cut.begin(), cut.end()));
    out = LoadWaveData(state, dir.File("cut.wav"));
    EXPECT_EQ(out.message, "Errore di lettura dell'Header, (Error reading format)");
    EXPECT_EQ(state.FlagCaricato, kFalse);
}

TEST_F(AudioTest, MalformedFilesAreRefusedCleanly) {
    // The reference file: six 16-bit stereo samples, 12 bytes of data, 3 frames.
    const std::vector<std::uint8_t> good = [] {
        WavBuilder b;
        b.samples = {1, 2, 3, 4, 5, 6};
        return b.Build();
    }();
    // Builds the same six samples with one header field changed by `change`.
    auto with = [](auto change) {
        WavBuilder b;
        b.samples = {1, 2, 3, 4, 5, 6};
        change(b);
        return b.Build();
    };
    // bits and channels are what the state is told before loading, as the summary would tell it;
    // frames is the SampleCount expected afterwards.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int16_t bits, channels;
        bool loaded;
        std::int32_t frames;
    } cases[] = {
        {"empty", {}, 16, 2, false, 0},
        {"a few bytes", {'R', 'I', 'F'}, 16, 2, false, 0},
        {"not RIFF", std::vector<std::uint8_t>(64, 'z'), 16, 2, false, 0},
        {"fmt cut", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), 16, 2, false, 0},
        {"data larger than the file", with([](WavBuilder& b) { b.dataSize = 0xFFFFFFFF; }), 16, 2, true, 3},
        {"data one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), 16, 2, true, 2},
        {"zero channels", with([](WavBuilder& b) {
             b.channels = 0;
             b.blockAlign = 4;
         }),
         16, 1, true, 3},
        {"zero bits", with([](WavBuilder& b) { b.fmtBits = 0; }), 0, 2, true, 3},
        {"block align 0", with([](WavBuilder& b) { b.blockAlign = 0; }), 16, 2, true, 0},
        {"block align smaller than a stereo frame", with([](WavBuilder& b) { b.blockAlign = 2; }), 16, 2,
         true, 5},
        {"32 bits told, 16 stored", good, 32, 2, true, 2},
        {"RIFF size lies", with([](WavBuilder& b) { b.riffSize = 0xFFFFFFFF; }), 16, 2, true, 3},
    };
    // Worked counts: data claimed larger than the file still gives the 12 real bytes, 3 frames,
    // and one byte short leaves 2 whole frames. A block align of 2 starts a 4-byte stereo frame
    // every 2 bytes, so 5 fit, the fifth at bytes 8 to 11. Told 32 bits with a block align of 4,
    // an 8-byte frame fits twice. A block align of 0 counts no frames.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisState s;
        s.BitsPerSample = c.bits;
        s.Channels = c.channels;
        MemorySource source(c.bytes);
        // Each case loads from memory into a fresh state, so nothing carries over from one case to
        // the next.
        const LoadOutcome out = LoadWaveData(s, source, "t.wav");
        EXPECT_EQ(s.FlagCaricato == kTrue, c.loaded) << out.message;
        EXPECT_EQ(out.message.empty(), c.loaded);
        EXPECT_EQ(s.SampleCount, c.frames);
        if (!c.loaded) continue;
        // Every frame the loader counted can be read.
        Settings o;
        // Zero bits goes to the 16-bit extractor too. The extraction must finish with the same
        // frame count and no failed read, so every counted frame lies inside the data.
        const bool done = c.bits == 32 ? ExtractChannels32(s, o, {}, Progress{}, kEnglish)
                                       : ExtractChannels16(s, o, {}, Progress{}, kEnglish);
        EXPECT_TRUE(done);
        EXPECT_EQ(s.SampleCount, c.frames);
        EXPECT_FALSE(s.Wave->Failed());
    }
}

TEST_F(AudioTest, ProgressEveryHalfMillionFramesAndTheStopRequest) {
    WavBuilder b;
    b.channels = 1;
    // 1,000,001 mono frames: progress is reported at 0, 500,000 and 1,000,000 frames, then once
    // more when done.
    b.samples.assign(1000001, 3);
    Load(b);
    ASSERT_TRUE(Extract());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Calcolo il massimo ...Attendere..0.00%", "Calcolo il massimo ...Attendere..50.00%",
                         "Calcolo il massimo ...Attendere..100.00%", "Calcolo il massimo ...100% "}));
    // One yield per step, and one after each 4,096-frame block within a step (122 in a whole one).
    EXPECT_EQ(yields, 3 + 2 * (500000 / 4096));

    // A stop asked before the call ends it after the first progress text. The channels are sized
    // for the whole track but left zero, and no peak is found.
    state.FlagInterrompi = kTrue;
    EXPECT_FALSE(Extract());
    EXPECT_EQ(texts, (std::vector<std::string>{"Calcolo il massimo ...Attendere..0.00%"}));
    EXPECT_EQ(state.ChannelSX.size(), 1000001u);
    EXPECT_EQ(state.ChannelSX[0], 0);
    EXPECT_EQ(state.ChannelSX[1000000], 0);
    EXPECT_EQ(state.PeakSX, 0);
}

TEST_F(AudioTest, NothingLoadedNothingExtracted) {
    state.FlagCaricato = kFalse;
    state.BitsPerSample = 16;
    state.ChannelSX = {5, 6};
    state.PeakSX = 99;
    // With FlagCaricato false the extractor only reports that no file is loaded: the channels keep
    // their old contents, but the peak is reset.
    EXPECT_FALSE(Extract());
    EXPECT_EQ(texts, (std::vector<std::string>{"file non caricato ...statistica abortita...."}));
    EXPECT_EQ(Channel(state.ChannelSX), (std::vector<std::int32_t>{5, 6}));  // left as they were
    EXPECT_EQ(state.PeakSX, 0);
}

TEST_F(AudioTest, LissajousPointsAndFrame) {
    EXPECT_EQ(LissajousPixel(32767, 32767, 181, 32768).x, 9);    // 0.05 W
    EXPECT_EQ(LissajousPixel(32767, 32767, 181, 32768).y, 171);  // 0.95 W, on the diagonal
    EXPECT_EQ(LissajousPixel(0, 0, 181, 32768).x, 90);

    WavBuilder b;
    // Sixteen stereo frames at the positive full scale with both channels equal, all on the
    // diagonal.
    for (int i = 0; i < 16; ++i) b.samples.insert(b.samples.end(), {32767, 32767});
    Load(b);
    // 181 × 15 = 2715 pixels a side; the frame's square starts at 0.05 of it, 135.75, shown as
    // 135.8.
    test::RecordingSurface picture(181 * 15, 181 * 15);
    ASSERT_TRUE(Extract(&picture));
    // Frames 0 and 8 both land on one pixel, set once; then the red frame and the diagonal.
    ASSERT_EQ(picture.calls.size(), 7u);
    EXPECT_EQ(picture.calls[0], "pixel 9,171 #000000");
    EXPECT_EQ(picture.calls[1], "pen #ff0000 1");
    EXPECT_EQ(picture.calls[2].substr(0, 17), "line 135.8,135.8 ");  // the square from 0.05 W ...
    EXPECT_EQ(picture.calls[6], "line 0,2715 2715,0");               // ... and the diagonal

    settings.FlagLissa = kFalse;  // no points; a 16-bit track still gets its frame
    picture.calls.clear();
    ASSERT_TRUE(Extract(&picture));
    // Without points, the six calls are the red pen, the four sides of the square and the
    // diagonal.
    EXPECT_EQ(picture.calls.size(), 6u);
    EXPECT_EQ(picture.calls.front(), "pen #ff0000 1");
}

}  // namespace
}  // namespace zeva

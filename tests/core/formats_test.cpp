// The containers other than WAVE: the same audio gives the same figures whatever holds it, the
// summary names the container and the codec, lossy and unknown formats are refused with their
// name, and damaged FLAC files give figures for what decodes with a notice, or a refusal.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio_encoders.h"
#include "core/audio/byte_source.h"
#include "core/audio/header_summary.h"
#include "core/audio/track_decoder.h"
#include "core/audio/track_formats.h"
#include "core/audio/track_reader.h"
#include "core/reports/batch.h"
#include "core/reports/report.h"
#include "core/road/track_road.h"
#include "core/stats/measures.h"
#include "core/tools/header_inspector.h"
#include "recording_surface.h"
#include "temp_dir.h"
#include "wav_builder.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;
using test::WavBuilder;

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    test::WriteAll(path, std::string(bytes.begin(), bytes.end()));
}

// Every figure the road gives of a track, and what it drew.
struct Figures {
    std::string summary, label4, label2, reportLine;
    std::vector<std::string> chart, thumbnail, large;
    std::vector<std::int32_t> left, right;
    std::int32_t frames = 0;
    double peakSX = 0, peakDX = 0, rmsSX = 0, rmsDX = 0, crest = 0, slew = 0;
    std::int32_t peakIndexSX = 0, peakIndexDX = 0, fullSX = 0, fullDX = 0;
    std::array<std::int32_t, 8> countSX{}, countDX{};
    double integrated = 0, range = 0, truePeak = 0;
    std::string note;                // what the summary gained after the load
    std::string reason;              // the refusal in English
    std::string damage;              // the damage in English, as the runner gives it
    std::optional<bool> md5;         // the MD5 verdict
    std::size_t spectrumPoints = 0;  // of the whole-track spectrum
};

class FormatsTest : public ::testing::Test {
  protected:
    FormatsTest() {
        InitialiseConstants(z.state);
        z.state.RootFolder = dir.File("cd_da_analizzare");
        fs::create_directories(Album());
        z.writeReport = false;
        z.settings.DimZEVA = 240;
    }
    std::string Album() const { return z.state.RootFolder + "/Album"; }
    std::string Put(const std::vector<std::uint8_t>& bytes, const std::string& name) {
        const std::string path = Album() + "/" + name;
        WriteBytes(path, bytes);
        return path;
    }

    // Selects the track and, when accepted, analyses it; the figures, or the refusal.
    Figures Analyse(const std::string& path, std::string* refusal = nullptr) {
        Figures f;
        z.state.TrackPath = path;
        const Acceptance a = AcceptTrack(z.state, z.spectrum, path, kEnglish);
        f.summary = a.summary.text;
        f.reason = a.reason;
        if (refusal) *refusal = a.refusal;
        if (!a.accepted) return f;
        test::RecordingSurface chart(2955, 3855), thumbnail(181 * 15, 181 * 15), large(240 * 15, 240 * 15);
        TrackHooks h;
        h.chart = [&](const std::function<void(Surface&)>& draw) { draw(chart); };
        h.lissajous = [&](const LissajousPass& p, const std::function<bool(const LissajousTarget&)>& run) {
            const bool thumb = p.figure == LissajousFigure::Thumbnail;
            return run(LissajousTarget{thumb ? &thumbnail : &large, p.width});
        };
        h.summaryNote = [&](std::string_view t) { f.note = std::string(t); };
        const TrackResult r = RunTrackRoad(z, "t" + fs::path(path).extension().string(), h, kEnglish);
        const AnalysisState& s = z.state;
        if (!r.analysed) {
            if (refusal) *refusal = r.refusal;
            f.reason = r.reason;
            return f;
        }
        const TrackSourceInfo source = DescribeSource(s);
        f.damage = source.noticeEnglish;
        f.md5 = source.md5Ok;
        f.spectrumPoints = WholeTrackSpectrumPoints(s);
        f.label4 = r.label4;
        f.label2 = r.label2;
        f.reportLine = r.reportLine;
        f.chart = chart.calls;
        f.thumbnail = thumbnail.calls;
        f.large = large.calls;
        f.frames = s.SampleCount;
        f.left.assign(s.ChannelSX.begin(), s.ChannelSX.begin() + std::max(0, s.SampleCount));
        f.right.assign(s.ChannelDX.begin(), s.ChannelDX.begin() + std::max(0, s.SampleCount));
        f.peakSX = s.PeakSX, f.peakDX = s.PeakDX, f.rmsSX = s.RmsSX, f.rmsDX = s.RmsDX;
        f.crest = s.CrestMax, f.slew = s.SlewRate;
        f.peakIndexSX = s.PeakIndexSX, f.peakIndexDX = s.PeakIndexDX;
        f.fullSX = s.FullScaleCountSX, f.fullDX = s.FullScaleCountDX;
        f.countSX = s.CountSX, f.countDX = s.CountDX;
        const StandardMeasures m = MeasureTrack(s);
        f.integrated = m.integrated, f.range = m.range, f.truePeak = m.truePeak;
        return f;
    }

    static void ExpectSame(const Figures& a, const Figures& b) {
        EXPECT_EQ(a.frames, b.frames);
        EXPECT_TRUE(a.left == b.left);
        EXPECT_TRUE(a.right == b.right);
        EXPECT_EQ(a.label4, b.label4);
        EXPECT_EQ(a.label2, b.label2);
        EXPECT_EQ(a.reportLine, b.reportLine);
        EXPECT_TRUE(a.chart == b.chart);
        EXPECT_TRUE(a.thumbnail == b.thumbnail);
        EXPECT_TRUE(a.large == b.large);
        EXPECT_EQ(a.peakSX, b.peakSX);
        EXPECT_EQ(a.peakDX, b.peakDX);
        EXPECT_EQ(a.peakIndexSX, b.peakIndexSX);
        EXPECT_EQ(a.peakIndexDX, b.peakIndexDX);
        EXPECT_EQ(a.rmsSX, b.rmsSX);
        EXPECT_EQ(a.rmsDX, b.rmsDX);
        EXPECT_EQ(a.crest, b.crest);
        EXPECT_EQ(a.slew, b.slew);
        EXPECT_EQ(a.fullSX, b.fullSX);
        EXPECT_EQ(a.fullDX, b.fullDX);
        EXPECT_EQ(a.countSX, b.countSX);
        EXPECT_EQ(a.countDX, b.countDX);
        EXPECT_EQ(a.integrated, b.integrated);
        EXPECT_EQ(a.range, b.range);
        EXPECT_EQ(a.truePeak, b.truePeak);
    }

    test::TempDir dir;
    Zeva z;
};

TEST_F(FormatsTest, AFlacTrackGivesEveryFigureOfTheSameAudioAsWave) {
    struct Case {
        std::uint32_t rate;
        std::uint16_t bits, channels;
        const char* firstLine;
    } cases[] = {
        {44100, 16, 2, "FLAC 16 bit 44100 Hz Stereo"}, {44100, 16, 1, "FLAC 16 bit 44100 Hz Mono"},
        {96000, 24, 2, "FLAC 24 bit 96000 Hz Stereo"}, {96000, 24, 1, "FLAC 24 bit 96000 Hz Mono"},
        {44100, 24, 2, "FLAC 24 bit 44100 Hz Stereo"}, {96000, 16, 2, "FLAC 16 bit 96000 Hz Stereo"},
        {44100, 32, 2, "FLAC 32 bit 44100 Hz Stereo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const WavBuilder audio = test::TestSignal(c.rate, c.bits, c.channels, 21000);
        const Figures wave = Analyse(Put(audio.Build(), "t.wav"));
        const Figures flac = Analyse(Put(test::EncodeFlac(audio), "t.flac"));
        ASSERT_EQ(flac.frames, 21000);
        ExpectSame(wave, flac);
        EXPECT_EQ(flac.summary.substr(0, flac.summary.find('\r')), c.firstLine);
        // The rest of the summary is the WAVE track's, from the count of frames on.
        EXPECT_EQ(flac.summary.substr(flac.summary.find('\n') + 1, 6), "21,000");
        EXPECT_EQ(flac.summary.substr(flac.summary.find(" campioni")),
                  wave.summary.substr(wave.summary.find(" campioni")));
        EXPECT_EQ(flac.note, "MD5 verificato");
        EXPECT_TRUE(wave.note.empty());
    }
}

TEST_F(FormatsTest, TheOtherLosslessContainersGiveTheSameFigures) {
    struct Case {
        int format;
        std::string extension, firstLine;
        std::uint16_t bits;
    } cases[] = {
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_16, ".aiff", "AIFF PCM 16 bit 44100 Hz Stereo", 16},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_24, ".aif", "AIFF PCM 24 bit 44100 Hz Stereo", 24},
        {SF_FORMAT_AIFF | SF_FORMAT_PCM_32, ".aif", "AIFF PCM 32 bit 44100 Hz Stereo", 32},
        {SF_FORMAT_W64 | SF_FORMAT_PCM_24, ".w64", "W64 PCM 24 bit 44100 Hz Stereo", 24},
        {SF_FORMAT_RF64 | SF_FORMAT_PCM_16, ".rf64", "RF64 PCM 16 bit 44100 Hz Stereo", 16},
        {SF_FORMAT_CAF | SF_FORMAT_PCM_16, ".caf", "CAF PCM 16 bit 44100 Hz Stereo", 16},
        {SF_FORMAT_CAF | SF_FORMAT_ALAC_16, ".caf", "CAF ALAC 16 bit 44100 Hz Stereo", 16},
        {SF_FORMAT_CAF | SF_FORMAT_ALAC_24, ".caf", "CAF ALAC 24 bit 44100 Hz Stereo", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine);
        const WavBuilder audio = test::TestSignal(44100, c.bits, 2, 9000);
        const Figures wave = Analyse(Put(audio.Build(), "t.wav"));
        const Figures other = Analyse(Put(test::EncodeSndfile(audio, c.format), "t" + c.extension));
        ASSERT_EQ(other.frames, 9000);
        ExpectSame(wave, other);
        EXPECT_EQ(other.summary.substr(0, other.summary.find('\r')), c.firstLine);
        EXPECT_TRUE(other.note.empty());  // no MD5 to check, nothing damaged
    }
    {
        SCOPED_TRACE("RF64 with tags after its data");
        const WavBuilder audio = test::TestSignal(44100, 16, 2, 9000);
        std::vector<std::uint8_t> rf64 = test::EncodeSndfile(audio, SF_FORMAT_RF64 | SF_FORMAT_PCM_16);
        const std::uint8_t tags[] = {'L', 'I', 'S', 'T', 18, 0, 0, 0,   'I', 'N', 'F', 'O', 'I',
                                     'N', 'A', 'M', 6,   0,  0, 0, 'P', 'r', 'o', 'v', 'a', 0};
        rf64.insert(rf64.end(), std::begin(tags), std::end(tags));
        const Figures tagged = Analyse(Put(rf64, "tags.rf64"));
        ASSERT_EQ(tagged.frames, 9000);
        ExpectSame(Analyse(Put(audio.Build(), "t.wav")), tagged);
        // A LIST chunk that sent libsndfile round for ever (found by fuzzing): refused at once.
        const std::vector<std::uint8_t> circular = {
            0x52, 0x46, 0x36, 0x34, 0x56, 0x01, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x4C, 0x49,
            0x53, 0x54, 0x1A, 0x00, 0x00, 0x00, 0x78, 0x78, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0x21, 0x00, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x5C, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x70, 0x17, 0x6C, 0x21, 0xA2, 0xE5, 0xA8, 0x24, 0x23, 0x28, 0x54, 0xE4,
            0xAE, 0xE3, 0x80, 0x25, 0xB4, 0xE2, 0xAC, 0x26, 0xBA, 0xE1, 0x4C, 0x49,
        };
        std::string refusal;
        Analyse(Put(circular, "circular.rf64"), &refusal);
        EXPECT_FALSE(refusal.empty());
        // The same chunk where only libsndfile's walk finds it: its ds64 table length moves it past
        // the chunk the size describes (found by fuzzing too).
        const std::vector<std::uint8_t> hiddenLoop = {
            0x52, 0x46, 0x36, 0x34, 0xFF, 0xFF, 0x12, 0x00, 0x57, 0x41, 0x56, 0x45, 0x64, 0x73, 0x36,
            0x34, 0x1C, 0x00, 0x00, 0x00, 0x68, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x52, 0x46,
            0x36, 0x34, 0x24, 0x01, 0x08, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6D, 0x74, 0x20, 0x10,
            0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x42, 0x56, 0x4C, 0x34, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x4C, 0x49, 0x53, 0x54, 0x1A, 0x00, 0x00, 0x00, 0x78, 0x78, 0xFF,
            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x00, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF, 0x5C, 0xFF,
            0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x70, 0x17, 0x6C, 0x21, 0xA2, 0xE5, 0xA8, 0x24, 0x23, 0x28,
            0x54, 0xE4, 0xAE, 0xE3, 0x80, 0x25, 0xB4, 0xE2, 0xAC, 0x26, 0xBA, 0xE1, 0x4C, 0x49,
        };
        refusal.clear();
        Analyse(Put(hiddenLoop, "hidden.rf64"), &refusal);
        EXPECT_FALSE(refusal.empty());
    }
    SCOPED_TRACE("Ogg FLAC");
    const WavBuilder audio = test::TestSignal(48000, 16, 2, 9000);
    test::FlacOptions ogg;
    ogg.ogg = true;
    const Figures wave = Analyse(Put(audio.Build(), "t.wav"));
    const Figures oga = Analyse(Put(test::EncodeFlac(audio, ogg), "t.oga"));
    ExpectSame(wave, oga);
    EXPECT_EQ(oga.summary.substr(0, oga.summary.find('\r')), "Ogg FLAC 16 bit 48000 Hz Stereo");
}

TEST_F(FormatsTest, TheWaveRulesRefuseTheSameFormatsInEveryContainer) {
    auto flac = [](std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
        return test::EncodeFlac(test::TestSignal(rate, bits, channels, 500));
    };
    auto sndfile = [](int format, std::uint16_t bits) {
        return test::EncodeSndfile(test::TestSignal(44100, bits, 2, 500), format);
    };
    // A 24-bit file whose header declares 17 bits per sample: the field `after` bytes after the tag
    // that opens its format chunk, `width` bytes wide.
    auto declaring17 = [&](int format, const std::string& tag, std::size_t after, int width, bool bigEndian) {
        std::vector<std::uint8_t> b = sndfile(format, 24);
        const std::vector<std::uint8_t> id(tag.begin(), tag.end());
        const auto at =
            static_cast<std::size_t>(std::search(b.begin(), b.end(), id.begin(), id.end()) - b.begin());
        if (at + after + 4 > b.size()) throw std::logic_error(tag + " not found");
        for (int i = 0; i < width; ++i)
            b[at + after + static_cast<std::size_t>(bigEndian ? width - 1 - i : i)] = i == 0 ? 17 : 0;
        return b;
    };
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {flac(16000, 16, 2), "campionamento inferiore a 22100: non viene analizzato...."},
        {declaring17(SF_FORMAT_W64 | SF_FORMAT_PCM_24, "fmt \xF3\xAC\xD3\x11", 24 + 14, 2, false),
         "file a 17 bit: non viene analizzato...."},
        {declaring17(SF_FORMAT_RF64 | SF_FORMAT_PCM_24, "fmt ", 8 + 14, 2, false),
         "file a 17 bit: non viene analizzato...."},
        {declaring17(SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "COMM", 8 + 6, 2, true),
         "file a 17 bit: non viene analizzato...."},

        {flac(44100, 8, 2), "file a 8 bit: non viene analizzato...."},
        {flac(44100, 20, 2), "file a 20 bit: non viene analizzato...."},
        {flac(44100, 16, 3), "file a 3 canali: non viene analizzato...."},
        {sndfile(SF_FORMAT_AIFF | SF_FORMAT_FLOAT, 32),
         "campioni non in formato PCM intero (codice 3, per es. float): non viene analizzato...."},
        {sndfile(SF_FORMAT_AIFF | SF_FORMAT_PCM_S8, 8), "file a 8 bit: non viene analizzato...."},
        {sndfile(SF_FORMAT_CAF | SF_FORMAT_ALAC_20, 20), "file a 20 bit: non viene analizzato...."},
        {sndfile(SF_FORMAT_AIFF | SF_FORMAT_ULAW, 16), "AIFF-C mu-law, formato con perdita: non analizzato"},
        {sndfile(SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, 16),
         "AIFF-C ADPCM, formato con perdita: non analizzato"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + ": " + cases[i].second);
        std::string refusal;
        Analyse(Put(cases[i].first, "t" + std::to_string(i) + ".aif"), &refusal);
        EXPECT_EQ(refusal, cases[i].second);
    }
}

TEST_F(FormatsTest, LossyAndUnreadFormatsAreRefusedWithTheirName) {
    auto bytes = [](std::string head, std::size_t size = 64) {  // zero-padded to the size
        head.resize(std::max(size, head.size()), '\0');
        return std::vector<std::uint8_t>(head.begin(), head.end());
    };
    std::string ogg = "OggS";
    ogg.resize(26, '\0');
    ogg += '\x01';
    ogg += '\x1e';
    std::string mp4 = std::string(
        "\0\0\0\x10"
        "ftypM4A \0\0\0\0",
        16);
    auto withCodec = [&](const char* codec) {
        std::string moov = std::string(
                               "\0\0\0\x18"
                               "moov",
                               8) +
                           "\0\0\0\x10stsd" + codec + std::string(4, '\0');
        return bytes(mp4 + moov, 0);
    };
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
        {bytes(std::string("ID3\x03\0\0\0\0\0\x02xx\xFF\xFB\x90", 15)),
         "MP3, formato con perdita: non analizzato"},
        {bytes("\xFF\xFB\x90\x00"), "MP3, formato con perdita: non analizzato"},
        {bytes("\xFF\xF1\x50\x80"), "AAC, formato con perdita: non analizzato"},
        {bytes(ogg + "\x01vorbis"), "Ogg Vorbis, formato con perdita: non analizzato"},
        {bytes(ogg + "OpusHead"), "Opus, formato con perdita: non analizzato"},
        {withCodec("mp4a"), "AAC in MP4 (M4A), formato con perdita: non analizzato"},
        {withCodec("alac"), "ALAC in MP4 (M4A): formato non supportato, non analizzato"},
        {bytes("wvpk"), "WavPack: formato non supportato, non analizzato"},
        {bytes("MAC \x96\x0f"), "Monkey's Audio (APE): formato non supportato, non analizzato"},
        {bytes(std::string("0&\xB2\x75\x8E\x66\xCF\x11", 8)), "WMA: formato non supportato, non analizzato"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].second);
        std::string refusal;
        const Figures f = Analyse(Put(cases[i].first, "t" + std::to_string(i) + ".mp3"), &refusal);
        EXPECT_EQ(refusal, cases[i].second);
        EXPECT_TRUE(f.summary.empty());
    }
    // An ID3 tag in front of FLAC does not hide it.
    std::vector<std::uint8_t> tagged = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 4, 'x', 'x', 'x', 'x'};
    const std::vector<std::uint8_t> flac = test::EncodeFlac(test::TestSignal(44100, 16, 2, 3000));
    tagged.insert(tagged.end(), flac.begin(), flac.end());
    std::string refusal;
    EXPECT_EQ(Analyse(Put(tagged, "tagged.flac"), &refusal).frames, 3000) << refusal;
}

// Damaged FLAC files, built here from a good one: each is analysed for what decodes and says what
// it met, or is refused with its reason; none is read outside its bytes (the asan build checks).
TEST_F(FormatsTest, DamagedFlacGivesFiguresWithANoticeOrARefusal) {
    const WavBuilder audio = test::TestSignal(44100, 16, 2, 40000);
    test::FlacOptions withTags;
    withTags.comments = {"TITLE=Prova"};
    const std::vector<std::uint8_t> good = test::EncodeFlac(audio, withTags);
    const std::size_t frames = test::FirstFrameOffset(good);
    const std::size_t md5 = test::kStreamInfoAt + 18, total = test::kStreamInfoAt + 13;
    auto damaged = [&](auto change) {
        std::vector<std::uint8_t> b = good;
        change(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string refusal;  // empty: analysed, and then
        std::int32_t frames;  // the frames analysed (-1: fewer than the 40000 in the file)
        std::string note;     // a part of what the summary gained
    } cases[] = {
        {"intact", good, "", 40000, "MD5 verificato"},
        {"truncated", damaged([&](auto& b) { b.resize(frames + (b.size() - frames) / 2); }), "", -1,
         "file troncato: "},
        {"a wrong MD5", damaged([&](auto& b) { b[md5 + 3] ^= 0x55; }), "", 40000,
         "MD5 NON corrisponde: file danneggiato"},
        {"no MD5", damaged([&](auto& b) { std::fill(b.begin() + md5, b.begin() + md5 + 16, 0); }), "", 40000,
         "MD5 non presente nel file"},
        {"a smaller total declared", damaged([&](auto& b) {
             std::fill(b.begin() + total + 1, b.begin() + total + 5, 0), b[total + 4] = 100, b[total] &= 0xF0;
         }),
         "", 40000, "lunghezza dichiarata errata: 40000 campioni invece dei 100 dichiarati"},
        {"a larger total declared", damaged([&](auto& b) { b[total] |= 0x0F; }), "", 40000,
         "file troncato: 40000 campioni"},
        {"a bad frame CRC", damaged([&](auto& b) { b[frames + (b.size() - frames) / 2] ^= 0xFF; }), "", -2,
         "file danneggiato: "},
        {"a metadata block that runs past the end",
         damaged([&](auto& b) { b[test::kStreamInfoAt + 34 + 1] = 0x7F; }), "ERRORE: LETTURA HEADER...", 0,
         ""},
        {"a metadata block that swallows frames",
         damaged([&](auto& b) { b[test::kStreamInfoAt + 34 + 2] = 0x40; }), "", -1, "file troncato: "},
        {"1 bit declared", damaged([&](auto& b) { b[test::kStreamInfoAt + 12] &= 0xFE, b[total] &= 0x0F; }),
         "ERRORE: LETTURA HEADER... (FLAC: nessun blocco audio decodificabile (blocco di formato diverso", 0,
         ""},
        {"no audio frames", damaged([&](auto& b) { b.resize(frames); }), "ERRORE: LETTURA HEADER...", 0, ""},
    };
    const Figures intact = Analyse(Put(good, "intact.flac"));
    const std::vector<std::int32_t> audioLeft = intact.left, audioRight = intact.right;
    ASSERT_EQ(audioLeft.size(), 40000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        const Figures f = Analyse(Put(c.file, "damaged.flac"), &refusal);
        EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;  // the reason may follow
        if (!c.refusal.empty()) continue;
        if (c.frames == -1) {
            EXPECT_GT(f.frames, 0);
            EXPECT_LT(f.frames, 40000);
        } else if (c.frames == -2) {
            EXPECT_GT(f.frames, 30000);  // a frame lost or given as silence, the rest analysed
        } else {
            EXPECT_EQ(f.frames, c.frames);
        }
        if (std::string(c.what) == "a smaller total declared") {
            // The frames beyond the declared count are the track's own, in order.
            EXPECT_EQ(f.left, audioLeft);
            EXPECT_EQ(f.right, audioRight);
            EXPECT_EQ(f.thumbnail, intact.thumbnail);
        }
        EXPECT_NE(f.note.find(c.note), std::string::npos) << f.note;
        EXPECT_GT(f.peakSX, 0);
    }
}

// A FLAC stream whose frames change format (two encodings joined, a STREAMINFO rewritten) is not
// analysed as if its header held throughout: it is analysed up to the change, which its damage says,
// or refused when not one frame is in the declared format.
TEST_F(FormatsTest, AFlacStreamWhoseFramesChangeFormatSaysSo) {
    auto flac = [](std::uint32_t rate, std::uint16_t bits, std::uint16_t channels) {
        return test::EncodeFlac(test::TestSignal(rate, bits, channels, 5000));
    };
    auto joined = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<std::uint8_t> unknownLength = flac(44100, 16, 2);  // STREAMINFO gives no total
    unknownLength[test::kStreamInfoAt + 13] &= 0xF0;
    std::fill(unknownLength.begin() + test::kStreamInfoAt + 14,
              unknownLength.begin() + test::kStreamInfoAt + 18, 0);
    std::vector<std::uint8_t> rewritten = flac(44100, 16, 2);  // STREAMINFO says 48000 Hz
    rewritten[test::kStreamInfoAt + 10] = 0x0B;
    rewritten[test::kStreamInfoAt + 11] = 0xB8;
    rewritten[test::kStreamInfoAt + 12] &= 0x0F;
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string damage;  // analysed for the first 5000 frames with this damage, or refused with
        std::string reason;  // this reason
    } cases[] = {
        {"two rates", joined(flac(44100, 16, 2), flac(48000, 16, 2)),
         "the sample rate changes within the stream at sample 5000 (44100 Hz, then 48000 Hz)", ""},
        {"two rates, the first stream's length not given", joined(unknownLength, flac(48000, 16, 2)),
         "the sample rate changes within the stream at sample 5000 (44100 Hz, then 48000 Hz)", ""},
        {"two channel counts", joined(flac(44100, 16, 2), flac(44100, 16, 1)),
         "the channel count changes within the stream at sample 5000 (2, then 1)", ""},
        {"two sample sizes", joined(flac(44100, 16, 2), flac(44100, 24, 2)), "the bits per sample change",
         ""},
        {"STREAMINFO's rate rewritten", rewritten, "",
         "the stream cannot be decoded (FLAC: no audio frame can be decoded (the frames do not match "
         "STREAMINFO: the sample rate 44100 Hz where STREAMINFO says 48000 Hz))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        const Figures f = Analyse(Put(c.file, "changed.flac"), &refusal);
        EXPECT_EQ(f.reason, c.reason);
        if (!c.reason.empty()) continue;
        EXPECT_EQ(f.frames, 5000);
        EXPECT_NE(f.damage.find(c.damage), std::string::npos) << f.damage;
        EXPECT_NE(f.note.find("file danneggiato: "), std::string::npos) << f.note;
        EXPECT_FALSE(f.md5.has_value());
    }
}

// The MD5 is checked only when the whole audio was delivered: a frame the reader does not take (a
// block of 65536 samples, which libFLAC decodes) leaves the MD5 without a verdict.
TEST_F(FormatsTest, ThePartOfAFlacStreamThatDecodedHasNoMd5Verdict) {
    const WavBuilder audio = test::TestSignal(44100, 16, 2, 8192 + 65536);
    std::vector<std::uint8_t> file = test::EncodeFlac(audio);  // its STREAMINFO and MD5
    file.resize(test::FirstFrameOffset(file));
    WavBuilder head = audio;
    head.samples.resize(8192 * 2);
    const std::vector<std::uint8_t> first = test::EncodeFlac(head);  // two frames of 4096
    file.insert(file.end(), first.begin() + static_cast<std::ptrdiff_t>(test::FirstFrameOffset(first)),
                first.end());
    const std::vector<std::uint8_t> big = test::VerbatimFlacFrame(audio, 8192, 65536, 2);
    file.insert(file.end(), big.begin(), big.end());
    const Figures f = Analyse(Put(file, "big.flac"));
    EXPECT_EQ(f.frames, 8192);
    EXPECT_FALSE(f.md5.has_value());
    EXPECT_NE(f.damage.find("a frame of 65536 samples"), std::string::npos) << f.damage;
}

// ALAC in CAF has no checksum, and libsndfile decodes with a damaged configuration ("magic cookie")
// without a word: each of its fields is checked against the stream's description, and a damaged one
// refuses the track rather than analyse silence or noise.
TEST_F(FormatsTest, ADamagedAlacTrackIsRefused) {
    const std::vector<std::uint8_t> good =
        test::EncodeSndfile(test::TestSignal(44100, 16, 2, 9000), SF_FORMAT_CAF | SF_FORMAT_ALAC_16);
    const std::string kuki = "kuki";
    const auto cookie = static_cast<std::size_t>(
                            std::search(good.begin(), good.end(), kuki.begin(), kuki.end()) - good.begin()) +
                        12;
    ASSERT_LT(cookie + 24, good.size());
    // Frames per packet, the three coding parameters, sample rate (libsndfile refuses a zero bit
    // depth or channel count itself).
    for (const std::size_t field : {2u, 6u, 7u, 8u, 22u}) {
        SCOPED_TRACE(field);
        std::vector<std::uint8_t> damaged = good;
        damaged[cookie + field] = 0;
        std::string refusal;
        const Figures f = Analyse(Put(damaged, "damaged.caf"), &refusal);
        EXPECT_EQ(refusal, "ALAC: configurazione (magic cookie) danneggiata, non analizzato");
        EXPECT_EQ(f.reason.rfind("ALAC: the configuration (magic cookie) is damaged (", 0), 0u) << f.reason;
    }
    // The packet table, by which libsndfile finds each packet: its count of valid frames, the size of
    // a packet.
    const std::string pakt = "pakt";
    const auto table = static_cast<std::size_t>(
                           std::search(good.begin(), good.end(), pakt.begin(), pakt.end()) - good.begin()) +
                       12;
    for (const std::size_t field : {15u, 24u}) {
        SCOPED_TRACE(field);
        std::vector<std::uint8_t> damaged = good;
        damaged[table + field] ^= 0x01;
        std::string refusal;
        const Figures f = Analyse(Put(damaged, "damaged.caf"), &refusal);
        EXPECT_EQ(refusal, "ALAC: tabella dei pacchetti danneggiata, non analizzato");
        EXPECT_EQ(f.reason.rfind("ALAC: the packet table is damaged (", 0), 0u) << f.reason;
    }
    // A packet's coding, walked through: the first packet's first byte (its element's tag), a byte
    // among the second packet's residuals.
    const std::string data = "data";
    const auto packets = static_cast<std::size_t>(
                             std::search(good.begin(), good.end(), data.begin(), data.end()) - good.begin()) +
                         16;
    struct Damage {
        std::size_t at;
        std::uint8_t mask;
        const char* packet;
    } damages[] = {{packets, 0xFF, "packet 1 of "}, {packets + 14550, 0x10, "packet 2 of "}};
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.at - packets);
        std::vector<std::uint8_t> damaged = good;
        damaged[d.at] ^= d.mask;
        std::string refusal;
        const Figures f = Analyse(Put(damaged, "damaged.caf"), &refusal);
        EXPECT_EQ(refusal.rfind("ALAC: pacchetto ", 0), 0u) << refusal;
        EXPECT_EQ(f.reason.rfind(std::string("ALAC: ") + d.packet, 0), 0u) << f.reason;
    }
}

// Refusals name their cause, in English in the reason.
TEST_F(FormatsTest, ARefusedTrackSaysWhyInEnglish) {
    const std::vector<std::uint8_t> good = test::EncodeFlac(test::TestSignal(44100, 16, 2, 3000));
    std::vector<std::uint8_t> noSamples =
        test::EncodeSndfile(test::TestSignal(44100, 16, 2, 3000), SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
    noSamples.resize(noSamples.size() - 3000 * 4);  // the header, and not one frame
    std::vector<std::uint8_t> noInfo = good;
    noInfo[4] = static_cast<std::uint8_t>((noInfo[4] & 0x80) | 1);  // the STREAMINFO block as PADDING
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        std::string refusal, reason;
    } cases[] = {
        {"12 bits", test::EncodeFlac(test::TestSignal(44100, 12, 2, 500)),
         "file a 12 bit: non viene analizzato....", "12-bit samples are not analysed"},
        {"15 bits", test::EncodeFlac(test::TestSignal(44100, 15, 1, 500)),
         "file a 15 bit: non viene analizzato....", "15-bit samples are not analysed"},
        {"frames without \"fLaC\" and STREAMINFO",
         std::vector<std::uint8_t>(good.begin() + static_cast<std::ptrdiff_t>(test::FirstFrameOffset(good)),
                                   good.end()),
         "FLAC senza \"fLaC\" né STREAMINFO (blocchi audio senza l'intestazione del flusso): non analizzato",
         "FLAC frames without the stream's \"fLaC\" marker and STREAMINFO: not analysed"},
        {"no STREAMINFO", noInfo, "ERRORE: LETTURA HEADER... (FLAC: STREAMINFO illeggibile)",
         "the stream cannot be decoded (FLAC: STREAMINFO cannot be read)"},
        {"no samples", noSamples, "file senza campioni decodificabili (0 frame): non viene analizzato....",
         "no samples could be decoded (0 frames)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        const Figures f = Analyse(Put(c.file, "refused.flac"), &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(f.reason, c.reason);
    }
}

// A header that declares far more samples than the stream holds sizes nothing after the decoding:
// the whole-track spectrum is the length of what was decoded.
TEST_F(FormatsTest, TheSpectrumOfADecodedTrackIsSizedFromWhatDecoded) {
    std::vector<std::uint8_t> flac = test::EncodeFlac(test::TestSignal(44100, 16, 2, 20000));
    const Figures intact = Analyse(Put(flac, "intact.flac"));
    const std::size_t total = test::kStreamInfoAt + 13;
    flac[total] |= 0x0F;  // 2^36 - 1 samples
    std::fill(flac.begin() + total + 1, flac.begin() + total + 5, 0xFF);
    const Figures lying = Analyse(Put(flac, "lying.flac"));
    EXPECT_EQ(lying.frames, 20000);
    EXPECT_EQ(intact.spectrumPoints, std::size_t{1} << 15);
    EXPECT_EQ(lying.spectrumPoints, intact.spectrumPoints);
}

TEST(HeaderInspectorFormats, AFlacFileListsItsStreamInfoAndItsBlocks) {
    test::FlacOptions o;
    o.comments = {"TITLE=Prova", "ARTIST=Qualcuno"};
    o.picture = o.cuesheet = true;
    o.padding = 1000;
    std::vector<std::uint8_t> flac = test::EncodeFlac(test::TestSignal(96000, 24, 2, 9600), o);
    MemorySource source(flac);
    const HeaderListing h = InspectHeader(source, "/m/a.flac", kEnglish);
    for (const char* line :
         {"fLaC al byte 1\r\n", "STREAMINFO (34 byte) al byte 5\r\n",
          "   blocchi da 4096 a 4096 campioni\r\n", "   campionamento 96,000 Hz (96000)\r\n",
          "   canali 2\r\n   bit 24\r\n   campioni per canale 9,600\r\n", "   MD5 ", "VORBIS_COMMENT (",
          "   TITLE=Prova\r\n   ARTIST=Qualcuno\r\n", "PICTURE (",
          "   Cover (front), image/png, 10 x 10, 300 byte\r\n", "CUESHEET (", "   traccia 1 al campione 0",
          "PADDING (1,000 byte)", "durata 0'0\"10.00"})
        EXPECT_NE(h.listing.find(line), std::string::npos) << line << "\n" << h.listing;
    EXPECT_EQ(h.summary, "96000/24 Stereo");

    // A block whose length runs past the end: listed up to it, and nothing read from it.
    flac[test::kStreamInfoAt + 35] = 0x7F;
    MemorySource lying(flac);
    const HeaderListing l = InspectHeader(lying, "/m/a.flac", kEnglish);
    EXPECT_NE(l.listing.find("ATTENZIONE: VORBIS_COMMENT: lunghezza dichiarata "), std::string::npos)
        << l.listing;

    const std::vector<std::uint8_t> aiff =
        test::EncodeSndfile(test::TestSignal(44100, 24, 2, 100), SF_FORMAT_AIFF | SF_FORMAT_PCM_24);
    MemorySource other(aiff);
    const HeaderListing a = InspectHeader(other, "/m/a.aiff", kEnglish);
    EXPECT_NE(a.listing.find("contenitore AIFF\r\ncodifica PCM\r\n"), std::string::npos) << a.listing;
    EXPECT_NE(a.listing.find("libsndfile:\r\n"), std::string::npos);
    EXPECT_EQ(a.summary, "44100/24 Stereo");
}

TEST(TrackFormats, OneListOfExtensionsForTheWindowAndTheRunner) {
    for (const char* name : {"01.wav", "01.WAV", "a.flac", "b.FLAC", "c.aiff", "d.aif", "e.aifc", "f.w64",
                             "g.rf64", "h.caf", "i.mp3", "j.m4a", "k.ogg", "l.opus", "m.wv", "n.ape"})
        EXPECT_TRUE(IsTrackFile(name)) << name;
    for (const char* name : {"cover.jpg", "flac", "notes.txt", ".wav.bak", "x.flac.part"})
        EXPECT_FALSE(IsTrackFile(name)) << name;
    EXPECT_EQ(TrackFilePattern().rfind("*.wav;*.flac;", 0), 0u);
    struct Stem {
        const char* name;
        const char* stem;
    } stems[] = {{"01 Song.wav", "01 Song"},
                 {"01 Song.FLAC", "01 Song"},
                 {"a.b.aiff", "a.b"},
                 {"x.mp3", "x"},
                 {"odd.name", "odd."}};
    for (const Stem& s : stems) EXPECT_EQ(TrackStem(s.name), s.stem) << s.name;
    EXPECT_EQ(FigurePaths("/a", "01 Song.flac").lissajous, "/a/01 Song_L.bmp");
}

TEST(TrackDecoders, AHeaderThatPromisesTooMuchSizesNothingFromIt) {
    // STREAMINFO says 2^36 - 1 samples for a file of a few kilobytes.
    std::vector<std::uint8_t> flac = test::EncodeFlac(test::TestSignal(44100, 16, 2, 2000));
    flac[test::kStreamInfoAt + 13] |= 0x0F;
    std::fill(flac.begin() + test::kStreamInfoAt + 14, flac.begin() + test::kStreamInfoAt + 18, 0xFF);
    MemorySource source(flac);
    const OpenedDecoder opened = OpenDecoder(source, Container::Flac);
    ASSERT_TRUE(opened.decoder) << opened.error;
    EXPECT_EQ(opened.decoder->Format().frames, (std::int64_t{1} << 36) - 1);
    EXPECT_LT(opened.decoder->FirstCapacity(),
              std::int64_t{64} * static_cast<std::int64_t>(flac.size()) + 65537);
}

}  // namespace
}  // namespace zeva

// An RF64 header whose sizes claim almost 2^63 bytes: the decoder's seeks past them are refused, not
// summed past the largest offset (the sanitizer build would stop on the overflow).
TEST(HeaderInspectorFormats, AnRf64ThatClaimsAlmostTwoToTheSixtyThirdBytesIsReadWithoutOverflow) {
    const std::vector<std::uint8_t> bytes = {
        0x52, 0x46, 0x36, 0x34, 0xff, 0xff, 0xff, 0xff, 0x57, 0x41, 0x56, 0x45, 0x64, 0x73, 0x36, 0x34, 0x1c,
        0x00, 0x00, 0x00, 0x68, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfa, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0x7f, 0x2c, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x66, 0x6d, 0x74,
        0x20, 0x28, 0x00, 0x00, 0x00, 0xfe, 0xff, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x98, 0x09, 0x04, 0x00,
        0x06, 0x00, 0x0a, 0x00, 0x16, 0x00, 0x18, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71, 0x64, 0x61, 0x74, 0x61, 0xff, 0xff,
        0xff, 0xff, 0x53, 0xf8, 0xff, 0x43, 0xf8, 0xff, 0x43, 0x38, 0x07, 0xc6, 0x06, 0x09, 0x73, 0x6e, 0x0e,
        0xdd, 0xf4, 0x11, 0xa7, 0x89, 0x15, 0x09, 0xd6, 0x1a, 0x6b, 0x97, 0x1c, 0xd6, 0x89, 0x23, 0xf0, 0x7d,
        0x23, 0x6d, 0x01, 0x2c, 0x71, 0x58, 0x2a, 0xd0, 0x29, 0x34, 0x50, 0xf5, 0x30, 0x1d, 0x11, 0x3c, 0x5e,
        0x60, 0x37, 0xd5, 0x9b, 0x43, 0xbb, 0x98, 0x3d, 0x47, 0xb4, 0x4a, 0x61, 0x9c, 0x43, 0xdf, 0x52, 0x51,
        0x87, 0x49, 0x49, 0xb7, 0x73, 0x57, 0x00, 0xc0, 0x4f, 0x8e, 0xdb, 0x8a, 0x20, 0x07, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x53, 0xf8, 0xff, 0x43, 0xf8, 0xff, 0x43, 0x34, 0x07, 0xc6, 0x06, 0x09, 0x73, 0x6e,
        0x0e, 0xdd, 0xf4, 0x6d, 0x03, 0xd2, 0x64, 0xc6, 0xf6, 0x6f, 0x64, 0x11, 0xa7, 0x89, 0x15, 0x00, 0x00,
        0x00, 0x00, 0x53, 0xf8, 0xff, 0x43, 0xf8, 0xff, 0x43, 0x34, 0x07, 0xc6, 0x06, 0x09, 0x73, 0x6e, 0x0e,
        0xdd, 0xf4, 0x6d, 0x03, 0xd2, 0x64, 0xc6, 0x01, 0xdb};
    zeva::MemorySource source(bytes);
    zeva::AnalysisState s;
    zeva::SpectrumState sp;
    const zeva::HeaderSummary h = zeva::SummariseHeader(source, s, sp, zeva::kItalian);
    // The header is read for what it says: 10 valid bits in 16-bit containers, refused as such.
    EXPECT_EQ(zeva::Refusal(s, h), "file a 10 bit: non viene analizzato....");
    EXPECT_EQ(h.text.rfind("RF64 PCM 10 bit 44100 Hz Stereo", 0), 0u) << h.text;
}

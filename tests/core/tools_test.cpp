/*
 * Tests for the wave header inspector, the memory-estimate and help texts, and the rules for typed
 * threshold limits. Inspect wraps a byte vector in a MemorySource and gives it to AnalyzeWaveFile
 * under a fixed path. The tests build files with WavBuilder, sometimes altering or truncating
 * their bytes, and compare the returned listing and summary against exact text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/audio/byte_source.h"
#include "core/stats/threshold_rules.h"
#include "core/tools/header_inspector.h"
#include "core/tools/help_texts.h"
#include "wav_builder.h"

namespace zeva {
namespace {

// The size check comes first, so s.size() - end.size() cannot wrap around when end is longer than
// s.
bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Every listing starts with "/m/a.wav", because the path is fixed. Italian separators are the
// default, so a rate prints as "44.100".
HeaderListing Inspect(const std::vector<std::uint8_t>& bytes, const Separators& seps = kItalian) {
    MemorySource source(bytes);
    return AnalyzeWaveFile(source, "/m/a.wav", seps);
}

TEST(HeaderInspector, ACanonicalHeaderFieldByField) {
    test::WavBuilder b;  // 16-bit stereo 44100 Hz, 1000 frames
    b.samples.assign(2000, 100);
    const HeaderListing h = Inspect(b.Build());
    // Worked numbers: 1000 frames × 4-byte BlockAlign = 4000 data bytes. Adding the 44-byte header
    // gives 4044. RIFF chunksize = 4044 - 8 = 4036. Offsets print one-based, so the data ID at
    // byte 36 shows as 37. 1000/44100 s prints as 0'0"02,27.
    EXPECT_EQ(h.listing,
              "/m/a.wav\r\ndim file = 4044\r\n\r\n"
              "trovo  data al 37\r\ntrovo subchunk_DATA_Size al 41\r\ni dati cominciano in  45\r\n"
              "lunghezza dati = 4000 -> Header = 44\r\n\r\n"
              "_1 RIFF\r\n_5 chunksize 4036  next crunch 8\r\n_9 WAVE\r\n13 subchunk1 = fmt \r\n"
              "17 subchunk1size = 16\r\n21 (2) formato 1\r\n23 (2) canali 2\r\n"
              "25 (4) campionamento 44.100 Hz (44100)\r\n29 (4) ByteRate 176400\r\n33 (2) BlockAlign 4\r\n"
              "35 (2) bit 16\r\n\r\n37 (4) subchunk_DATA_ID data\r\n41 (4) subchunk_DATA_Size 4000\r\n\r\n"
              "datasize 4000\r\n\r\ncampioni per canale 1000\r\ndurata 0'0\"02,27\r\n");
    EXPECT_EQ(h.summary, "44100/16 Stereo");
}

TEST(HeaderInspector, ExtraFormatFieldsDataFarAwayAndForeignFiles) {
    test::WavBuilder b;
    b.channels = 1;
    b.samples.assign(44100, 7);
    b.fmtSize = 18;
    b.beforeData = {};
    std::vector<std::uint8_t> bytes = b.Build();
    // An 18-byte format chunk: two more bytes (the extra size, 0) before the next chunk.
    bytes.insert(bytes.begin() + 36, {0, 0});
    // The two inserted bytes shift the data ID to byte 38, shown as 39. 44100 mono 16-bit frames =
    // 88200 bytes, which is one second.
    const HeaderListing f18 = Inspect(bytes);
    EXPECT_NE(f18.listing.find("\r\n35 (2) bit 16\r\n37 (2) campoExtra 0\r\n39 (4) subchunk data\r\n"
                               "43 (4) subchunk_Size 88200\r\n39 (4) subchunk_DATA_ID data\r\n"),
              std::string::npos)
        << f18.listing;
    EXPECT_NE(f18.listing.find("durata 0'1\"00,00"), std::string::npos);
    EXPECT_EQ(f18.summary, "44100/16 Mono");

    test::WavBuilder far;
    far.beforeData = {{"JUNK", std::vector<std::uint8_t>(6000, 'x')}};
    far.samples = {1, 2};
    const HeaderListing h = Inspect(far.Build());
    // With a 6000-byte JUNK chunk ahead of the data, no "trovo" lines appear. The expected ID and
    // size lines sit at positions 0 and 4 and carry the junk's bytes.
    EXPECT_EQ(h.listing.find("trovo"), std::string::npos);
    EXPECT_NE(h.listing.find("\r\n0 (4) subchunk_DATA_ID xxxx\r\n4 (4) subchunk_DATA_Size 0\r\n"),
              std::string::npos);

    const std::string text = "just some words, not a track at all";
    // Text without a RIFF header yields only "non è wax".
    EXPECT_EQ(Inspect(std::vector<std::uint8_t>(text.begin(), text.end())).listing, "non è wax");
}

TEST(HeaderInspector, DamagedFilesStopTheListingWithoutReadingPastThem) {
    test::WavBuilder b;
    b.samples.assign(100, 3);
    // The good bytes are kept only if the full file gives a non-empty listing; the ASSERT below
    // stops the test otherwise.
    const std::vector<std::uint8_t> good =
        Inspect(b.Build()).listing.empty() ? std::vector<std::uint8_t>{} : b.Build();
    ASSERT_FALSE(good.empty());
    for (std::size_t cut : {0u, 4u, 11u, 12u, 20u, 30u, 36u, 40u, 44u}) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> head(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        const HeaderListing h = Inspect(head);
        // Any cut shorter than the 44-byte header must give an empty listing or "non è wax". The
        // 44-byte cut is only run.
        if (cut < 44) {
            EXPECT_TRUE(h.listing.empty() || h.listing == "non è wax");
        }
    }
    // Byte offsets of the channel count (22), the bits (34) and the sample rate (24).
    for (auto change : {std::pair{22, 0}, std::pair{34, 0}, std::pair{24, 0}}) {  // no channels, bits, rate
        std::vector<std::uint8_t> bad = good;
        bad[static_cast<std::size_t>(change.first)] = 0;
        bad[static_cast<std::size_t>(change.first) + 1] = 0;
        // The rate is four bytes wide, so bytes 26 and 27 are cleared too.
        if (change.first == 24) bad[26] = bad[27] = 0;
        EXPECT_TRUE(Inspect(bad).listing.empty()) << change.first;
    }
}

TEST(HelpTexts, MemoryEstimateAtTheTracksRate) {
    AnalysisState s;
    const std::string before = StimaMemoria(s, kEnglish);
    EXPECT_EQ(s.SampleRate, 44100);
    // Fmin = 44100/65536 = 0.6729 Hz, and 65536/44100 = 1.49 s. Longer spans print as
    // minutes.seconds: 2^22/44100 ≈ 95 s gives "1.35 min", and 2^28 gives ≈ 6087 s, or "101.27
    // min".
    EXPECT_EQ(before.rfind("Stima della memoria necessaria in funzione della lunghezza del file wav\r\n\r\n"
                           "Fmin = 00.6729 Hz ____ 2^16 = 65536 -> 01.49 sec. Alloca 2 Mbyte\r\n",
                           0),
              0u);
    EXPECT_NE(before.find(
                  "2^21 = 2097152 -> 47.55 sec. Alloca 64 Mbyte\r\n\r\nFmin = 00.0105 Hz ____ 2^22 = 4194304 "
                  "-> 1.35 min. Alloca 128 Mbyte\r\n"),
              std::string::npos);
    EXPECT_TRUE(EndsWith(
        before, "\r\n\r\nFmin = 00.0002 Hz ____ 2^28 = 268435456 -> 101.27 min. Alloca 8192 Mbyte\r\n"));
    s.SampleRate = 48000;
    // The 71-character title plus two CRLFs puts the first Fmin at 75. 48000/65536 = 0.7324, shown
    // with an Italian comma.
    EXPECT_EQ(StimaMemoria(s, kItalian).substr(75, 14), "Fmin = 00,7324");
    const auto help = AiutoTexts();
    EXPECT_EQ(help[0].rfind(
                  "I file .wav di un singolo CD si devono trovare in una sottocartella della cartella", 0),
              0u);
    EXPECT_NE(help[1].find("\r\n- il valore medio\r\n"), std::string::npos);
    EXPECT_TRUE(EndsWith(help[2], "Questo programma è nato per analizzare file 16bit/44.1kHz."));
}

TEST(ThresholdRules, WhatATypedLimitMeans) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"32 pai a -30 dB", 32},
                 {"0.5 pari a -6dB", 0.5},
                 {" 0.707", 0.707},
                 {"0,707", 0},
                 {"abc", 0},
                 {"", 0}};
    // Only a leading number with a dot decimal counts, and trailing words are ignored. "0,707"
    // stops at the comma and gives 0.
    for (const Case& c : cases) EXPECT_EQ(LimitValue(c.text), c.value) << c.text;
    std::array<std::string, 7> texts = {"32", "16", "8", "4", "2", "0,707", "0.85"};
    const std::optional<std::string> refused = LimitRefusal(texts);
    ASSERT_TRUE(refused);
    // The refusal quotes the offending text and the sixth limit's label.
    EXPECT_NE(refused->find("\"0,707\" del limite \"sesto limite: minore di\""), std::string::npos);
    texts[5] = "0.707";
    EXPECT_FALSE(LimitRefusal(texts));
    Settings o;
    o.Lrange7 = 5;
    texts[0] = "128 pari a -42 dB";
    ApplyLimits(o, texts);
    EXPECT_EQ(o.Lrange0, 128);
    EXPECT_EQ(o.Lrange5, 0.707);
    // Lrange7 has no text among the seven, yet it comes out as 1 after ApplyLimits, whatever it
    // held before.
    EXPECT_EQ(o.Lrange7, 1);
    EXPECT_EQ(LimitTexts(o)[5], "0.707");
}

}  // namespace
}  // namespace zeva

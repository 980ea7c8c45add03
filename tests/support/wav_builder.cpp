/*
 * Serialises a WavBuilder into little-endian RIFF/WAVE bytes in the order header, beforeFmt
 * chunks, fmt, beforeData chunks, data, afterData chunks. The optional overrides replace the
 * computed sizes and fields, so tests can produce inconsistent files. DataOffset recomputes where
 * the samples start from the same layout without building the bytes, and Write saves the bytes and
 * returns that offset.
 */
#include "wav_builder.h"

#include <fstream>
#include <iterator>

namespace zeva::test {

namespace {

// Low byte first: 0x1234 goes out as 0x34 then 0x12; only the low 16 bits of v are kept.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutId(std::vector<std::uint8_t>& out, const std::string& id) {
    // Ids shorter than four characters are padded with spaces, longer ones cut to four.
    for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(i < id.size() ? id[i] : ' '));
}
void PutChunk(std::vector<std::uint8_t>& out, const ExtraChunk& c) {
    PutId(out, c.id);
    Put32(out, static_cast<std::uint32_t>(c.data.size()));
    out.insert(out.end(), c.data.begin(), c.data.end());
    // Chunks start on even offsets, so an odd-sized body gets one pad byte that its declared size
    // does not count.
    if (c.data.size() % 2) out.push_back(0);
}

}  // namespace

std::uint32_t WavBuilder::DataBytes() const {
    // Samples times whole bytes per sample: 1000 16-bit samples give 2000.
    return static_cast<std::uint32_t>(samples.size() * (bits / 8));
}

std::vector<std::uint8_t> WavBuilder::Build() const {
    std::vector<std::uint8_t> out;
    PutId(out, "RIFF");
    Put32(out, 0);  // patched below
    PutId(out, "WAVE");
    for (const ExtraChunk& c : beforeFmt) PutChunk(out, c);
    if (withFmt) {
        // Alignment defaults to channels times bytes per sample, 4 for 16-bit stereo; the byte
        // rate below is rate times alignment, 176400 at 44.1 kHz.
        const std::uint16_t align = blockAlign.value_or(static_cast<std::uint16_t>(channels * bits / 8));
        PutId(out, "fmt ");
        Put32(out, fmtSize.value_or(extensible ? 40 : 16));
        Put16(out, extensible ? 0xFFFE : formatTag);
        Put16(out, channels);
        Put32(out, rate);
        Put32(out, rate * align);
        Put16(out, align);
        Put16(out, fmtBits.value_or(bits));
        if (extensible) {
            Put16(out, 22);           // the extension's size
            Put16(out, bits);         // valid bits
            Put32(out, 0);            // channel mask
            Put16(out, *extensible);  // the sub-format GUID: its format code, then the fixed tail
            const std::uint8_t tail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
            out.insert(out.end(), std::begin(tail), std::end(tail));
        }
    }
    for (const ExtraChunk& c : beforeData) PutChunk(out, c);
    if (withData) {
        PutId(out, "data");
        Put32(out, dataSize.value_or(DataBytes()));
        const int bytes = bits / 8;
        // Least significant byte first; bytes past the fourth repeat the sign, so a 64-bit sample
        // of -1 is eight 0xFF bytes.
        for (std::int32_t s : samples)
            for (int b = 0; b < bytes; ++b)
                out.push_back(b < 4 ? static_cast<std::uint8_t>(static_cast<std::uint32_t>(s) >> (8 * b))
                                    : static_cast<std::uint8_t>(
                                          s < 0 ? 0xFF : 0x00));  // wider samples: the sign goes on
        if (DataBytes() % 2) out.push_back(0);
    }
    for (const ExtraChunk& c : afterData) PutChunk(out, c);
    // The default size counts everything after the first 8 bytes, from "WAVE" on.
    const auto riff = riffSize.value_or(static_cast<std::uint32_t>(out.size() - 8));
    for (int b = 0; b < 4; ++b)
        out[4 + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(riff >> (8 * b));
    return out;
}

std::size_t WavBuilder::DataOffset() const {
    if (!withData) return 0;
    std::size_t at = 12;
    for (const ExtraChunk& c : beforeFmt) at += 8 + c.data.size() + c.data.size() % 2;
    // The fmt body counts as the 16 or 40 bytes actually written, whatever fmtSize declares.
    if (withFmt) at += 8 + (extensible ? 40 : 16);
    for (const ExtraChunk& c : beforeData) at += 8 + c.data.size() + c.data.size() % 2;
    // The final 8 skips the data chunk's id and size: with no extra chunks and a plain fmt the
    // samples start at 44.
    return at + 8;
}

std::size_t WavBuilder::Write(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = Build();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return DataOffset();
}

}  // namespace zeva::test

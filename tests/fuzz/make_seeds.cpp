// Writes the seed corpus of the fuzz targets: the kinds of track the tests build, WAVE, FLAC and the
// libsndfile containers, well-formed and damaged, each a file of its own (the chain target's files
// start with its options byte); the container target's folder, when given, gets the containers
// other than WAVE.

#include <sndfile.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "audio_encoders.h"
#include "wav_builder.h"

using zeva::test::WavBuilder;

namespace {

// Writes folder/name, replacing any earlier file; a chain seed starts with byte 3, which the chain
// target reads as options with bits 0 and 1 set: the Lissajous flag and the full-scale count on,
// the other flags off, and 0 as its view argument.
void Put(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
         bool chain) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    if (chain) out.put(static_cast<char>(3));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 64 frames, interleaved: the left channel rises from -9000 by 300 to 9900, the right falls from
// 8000 by 250 to -7750.
WavBuilder Stereo(std::uint16_t bits) {
    WavBuilder b;
    b.bits = bits;
    for (int i = 0; i < 64; ++i) b.samples.insert(b.samples.end(), {i * 300 - 9000, 8000 - i * 250});
    return b;
}

// FLAC with every kind of metadata block, in Ogg, damaged in the ways the tests damage it, and the
// libsndfile containers.
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> OtherFormats() {
    using zeva::test::EncodeFlac;
    using zeva::test::EncodeSndfile;
    using zeva::test::TestSignal;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
    zeva::test::FlacOptions tags;
    tags.comments = {"TITLE=x"};
    tags.picture = tags.cuesheet = true;
    tags.padding = 16;
    tags.blockSize = 192;
    zeva::test::FlacOptions small;
    small.blockSize = 192;
    // 600 frames in blocks of 192 give three full blocks and one of 24; this file is the base the
    // damaged and joined seeds copy.
    const std::vector<std::uint8_t> flac = EncodeFlac(TestSignal(44100, 16, 2, 600), small);
    out.push_back({"stereo16.flac", flac});
    out.push_back({"mono24.flac", EncodeFlac(TestSignal(96000, 24, 1, 600), small)});
    out.push_back({"tags.flac", EncodeFlac(TestSignal(44100, 16, 2, 400), tags)});
    zeva::test::FlacOptions ogg = small;
    ogg.ogg = true;
    out.push_back({"ogg.oga", EncodeFlac(TestSignal(44100, 16, 2, 400), ogg)});
    std::vector<std::uint8_t> crc = flac;
    // Inverts all eight bits of the byte at the middle of the stream.
    crc[crc.size() / 2] ^= 0xFF;
    out.push_back({"crc.flac", crc});
    std::vector<std::uint8_t> cut = flac;
    // Cuts the last third of the file off, leaving its last frame or frames incomplete.
    cut.resize(cut.size() * 2 / 3);
    out.push_back({"cut.flac", cut});
    std::vector<std::uint8_t> total = flac;
    // Sets the low four bits of the byte 13 past kStreamInfoAt, so that what the header states
    // there disagrees with the frames that follow.
    total[zeva::test::kStreamInfoAt + 13] |= 0x0F;
    out.push_back({"total.flac", total});
    // One 24-bit stereo signal of 300 frames, written in several containers and codings.
    const zeva::test::WavBuilder pcm = TestSignal(44100, 24, 2, 300);
    out.push_back({"pcm24.aiff", EncodeSndfile(pcm, SF_FORMAT_AIFF | SF_FORMAT_PCM_24)});
    out.push_back({"float.aifc", EncodeSndfile(pcm, SF_FORMAT_AIFF | SF_FORMAT_FLOAT)});
    out.push_back({"pcm24.w64", EncodeSndfile(pcm, SF_FORMAT_W64 | SF_FORMAT_PCM_24)});
    out.push_back({"pcm24.rf64", EncodeSndfile(pcm, SF_FORMAT_RF64 | SF_FORMAT_PCM_24)});
    out.push_back(
        {"alac.caf", EncodeSndfile(TestSignal(44100, 16, 2, 300), SF_FORMAT_CAF | SF_FORMAT_ALAC_16)});
    out.push_back({"alac24.caf", EncodeSndfile(pcm, SF_FORMAT_CAF | SF_FORMAT_ALAC_24)});
    out.push_back(
        {"pcm16.caf", EncodeSndfile(TestSignal(44100, 16, 1, 300), SF_FORMAT_CAF | SF_FORMAT_PCM_16)});
    // The second stream's marker and STREAMINFO sit right after the first stream's last frame.
    std::vector<std::uint8_t> joined = flac;  // two encodings, the second at another rate
    const std::vector<std::uint8_t> other = EncodeFlac(TestSignal(48000, 16, 2, 300), small);
    joined.insert(joined.end(), other.begin(), other.end());
    out.push_back({"joined.flac", joined});
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    // Three folders are required; the container folder is optional, and any other count exits with
    // 2.
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: make_seeds HEADER_FOLDER READER_FOLDER CHAIN_FOLDER [CONTAINER_FOLDER]\n");
        return 2;
    }
    std::vector<std::pair<std::string, WavBuilder>> seeds;
    // Stereo seeds at each of the three bit depths, named stereo16, stereo24 and stereo32.
    for (std::uint16_t bits : {16, 24, 32}) seeds.push_back({"stereo" + std::to_string(bits), Stereo(bits)});
    WavBuilder mono = Stereo(16);
    mono.channels = 1;
    seeds.push_back({"mono16", mono});
    WavBuilder list = Stereo(16);
    list.beforeFmt = {{"LIST", std::vector<std::uint8_t>(26, 'x')}};
    // The LIST after the data begins with the bytes of "data", so that a walk that misreads chunk
    // bounds can take it for a second data chunk.
    list.afterData = {{"LIST", {'d', 'a', 't', 'a', 1, 2, 3, 4}}};
    seeds.push_back({"list", list});
    WavBuilder extensible = Stereo(24);
    extensible.extensible = 1;
    seeds.push_back({"extensible24", extensible});
    WavBuilder truncated = Stereo(16);
    // Declares 2^30 bytes of data against the 256 bytes that 64 stereo frames of 16 bits take.
    truncated.dataSize = 1u << 30;
    seeds.push_back({"truncated", truncated});
    WavBuilder align = Stereo(16);
    // A block alignment of 1, where 16-bit stereo frames take 4 bytes.
    align.blockAlign = 1;
    seeds.push_back({"align1", align});
    WavBuilder odd = Stereo(16);
    // A format chunk of 10 bytes, shorter than the 16 of a plain PCM one.
    odd.fmtSize = 10;
    seeds.push_back({"shortfmt", odd});
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    // Only the WAVE seeds get their extension here; the other formats carry theirs in their names.
    for (const auto& [name, b] : seeds) files.push_back({name + ".wav", b.Build()});
    for (const auto& [name, bytes] : OtherFormats()) {
        files.push_back({name, bytes});
        // Only the non-WAVE formats go to the container folder, and without the options byte.
        if (argc == 5) Put(argv[4], name, bytes, false);  // the containers alone
    }
    // Every file goes to the header, reader and chain folders; only the chain copy starts with the
    // options byte.
    for (const auto& [name, bytes] : files) {
        Put(argv[1], name, bytes, false);
        Put(argv[2], name, bytes, false);
        Put(argv[3], name, bytes, true);
    }
    return 0;
}

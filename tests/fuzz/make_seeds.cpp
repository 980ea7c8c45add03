// Writes the seed corpus of the fuzz targets: the kinds of track the tests build, well-formed and
// damaged, each a file of its own (the chain target's files start with its options byte).

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "wav_builder.h"

using zeva::test::WavBuilder;

namespace {

void Put(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes,
         bool chain) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    if (chain) out.put(static_cast<char>(3));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

WavBuilder Stereo(std::uint16_t bits) {
    WavBuilder b;
    b.bits = bits;
    for (int i = 0; i < 64; ++i) b.samples.insert(b.samples.end(), {i * 300 - 9000, 8000 - i * 250});
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds HEADER_FOLDER CHAIN_FOLDER\n");
        return 2;
    }
    std::vector<std::pair<std::string, WavBuilder>> seeds;
    for (std::uint16_t bits : {16, 24, 32}) seeds.push_back({"stereo" + std::to_string(bits), Stereo(bits)});
    WavBuilder mono = Stereo(16);
    mono.channels = 1;
    seeds.push_back({"mono16", mono});
    WavBuilder list = Stereo(16);
    list.beforeFmt = {{"LIST", std::vector<std::uint8_t>(26, 'x')}};
    list.afterData = {{"LIST", {'d', 'a', 't', 'a', 1, 2, 3, 4}}};
    seeds.push_back({"list", list});
    WavBuilder extensible = Stereo(24);
    extensible.extensible = 1;
    seeds.push_back({"extensible24", extensible});
    WavBuilder truncated = Stereo(16);
    truncated.dataSize = 1u << 30;
    seeds.push_back({"truncated", truncated});
    WavBuilder align = Stereo(16);
    align.blockAlign = 1;
    seeds.push_back({"align1", align});
    WavBuilder odd = Stereo(16);
    odd.fmtSize = 10;
    seeds.push_back({"shortfmt", odd});
    for (const auto& [name, b] : seeds) {
        Put(argv[1], name + ".wav", b.Build(), false);
        Put(argv[2], name + ".wav", b.Build(), true);
    }
    return 0;
}

// Any bytes as a rip's log and cue sheet beside two tracks: the documents are read, the tracks
// laid out and checked, never a read outside the bytes or the channel arrays.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/rip/rip_check.h"
#include "core/rip/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // The first byte splits the rest into a log and a cue sheet.
    const std::size_t split = size > 0 ? std::min<std::size_t>(size - 1, data[0] * size / 256) : 0;
    const std::string_view log = size > 0 ? bytes.substr(1, split) : bytes;
    const std::string_view cue = size > 0 ? bytes.substr(1 + split) : bytes;
    zeva::rip::RipDocuments d;
    zeva::rip::LogFile file = zeva::rip::ReadRipLog(log);
    if (!file.rips.empty()) d.logs.push_back({"a.log", std::move(file)});
    zeva::rip::CueSheet sheet = zeva::rip::ParseCueSheet(zeva::rip::DecodeText(cue).text);
    if (!sheet.tracks.empty()) d.cues.push_back({"a.cue", std::move(sheet)});
    const zeva::rip::AlbumPlan plan = zeva::rip::PlanAlbum(std::move(d), {"/x/01.wav", "/x/02.wav"});
    std::vector<std::int32_t> left(7000), right(7000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<std::int32_t>(i % 65536) - 32768;
        right[i] = static_cast<std::int32_t>((i * 7) % 200);
    }
    std::vector<zeva::rip::FileSums> sums;
    for (std::size_t k = 0; k < 2; ++k) {
        sums.push_back(zeva::rip::ComputeFileSums(plan, k, left, right, 44100, 16, 2));
        (void)zeva::rip::CheckFile(plan, k, sums.back());
    }
    (void)zeva::rip::JudgeAlbum(plan, sums, {true, false});
    return 0;
}

// Any bytes as the header of a selected track: a summary or a refusal, never a read outside them.

#include <cstddef>
#include <cstdint>

#include "core/audio/byte_source.h"
#include "core/audio/header_summary.h"
#include "core/road/track_road.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zeva::MemorySource source(std::span<const std::uint8_t>(data, size));
    zeva::AnalysisState s;
    zeva::SpectrumState sp;
    const zeva::HeaderSummary h = zeva::SummariseHeader(source, s, sp, zeva::kItalian);
    (void)zeva::Refusal(s, h);
    return 0;
}

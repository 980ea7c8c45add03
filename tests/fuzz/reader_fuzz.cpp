// Any bytes through the reader seam from memory: what the first bytes say, the summary, the load
// (the chunk walk or a decoder: FLAC through libFLAC, the others through libsndfile), the
// extraction straight into the channel arrays, the decoder's verdict, and the header inspector's
// listing with the FLAC metadata. Nothing reads outside the bytes, nothing is sized from a lying
// header, every decoding ends.

#include <cstddef>
#include <cstdint>

#include "bounded_surface.h"
#include "core/audio/byte_source.h"
#include "core/audio/header_summary.h"
#include "core/audio/track_reader.h"
#include "core/road/track_road.h"
#include "core/tools/header_inspector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zeva;
    MemorySource source(std::span<const std::uint8_t>(data, size));
    AnalysisState s;
    InitialiseConstants(s);
    SpectrumState sp;
    Settings o;
    o.FlagLissa = ToFlag(size & 1);
    const HeaderSummary h = SummariseHeader(source, s, sp, kItalian);
    (void)Refusal(s, h);
    (void)LoadTrack(s, source, "fuzz");
    fuzz::BoundedSurface figure(kThumbnailPixels * kTwipsPerPixel, kThumbnailPixels * kTwipsPerPixel);
    for (const LissajousPass& pass : LissajousPasses(s, o))
        (void)RunLissajousPass(s, o, pass, LissajousTarget{&figure, kThumbnailPixels}, Progress{}, kEnglish);
    (void)SourceNote(s);
    (void)DescribeSource(s);
    (void)InspectHeader(source, "fuzz", kEnglish);
    return 0;
}

#pragma once
// The reader seam: a track is either a WAVE file, whose data the chunk walk loads as it always
// has, or a file in another container, which its decoder turns straight into the channel arrays
// during the extraction. Whichever it is, the road after the extraction sees the same arrays.

#include <optional>
#include <string>

#include "core/audio/byte_source.h"
#include "core/audio/wav_loader.h"
#include "core/state/analysis_state.h"

namespace zeva {

// Loads the track at path: a WAVE file's data (LoadWaveData), or another container's decoder,
// opened and checked against the format its summary read.
LoadOutcome LoadTrack(AnalysisState& s, const std::string& path);
// The same from any byte source, which must outlive the extraction (the path only appears in
// messages).
LoadOutcome LoadTrack(AnalysisState& s, ByteSource& source, const std::string& path);

// What a track's source was and how its decoding went, for the summary and the runner's outputs.
struct TrackSourceInfo {
    std::string container = "WAVE";
    std::string codec = "PCM";
    std::optional<bool> md5Ok;  // FLAC with an MD5, decoded to the end: whether the audio matches it
    std::string notice;         // damage or truncation the decoding (or a WAVE's data) met, "" when none
    std::string noticeEnglish;  // the same in English, for the runner's own lines
};
TrackSourceInfo DescribeSource(const AnalysisState& s);

// The lines the track summary gains once a track is extracted: the MD5 verdict of a decoded one
// ("MD5 verificato" / "MD5 NON corrisponde: file danneggiato") and the damage, each on a line; for a
// WAVE track only its damage (data that ends within a frame).
std::string SourceNote(const AnalysisState& s);

}  // namespace zeva

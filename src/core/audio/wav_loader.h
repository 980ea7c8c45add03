#pragma once
// The WAVE loader: where the data chunk of a track lies (the chunk walk of a 16- or 32-bit track,
// the header summary's data start of a 24-bit one), for the extraction to read a run at a time.

#include <cstdint>
#include <string>

#include "core/audio/byte_source.h"
#include "core/state/analysis_state.h"

namespace zeva {

// What the loader has to tell the user, and whether the command buttons come back.
struct LoadOutcome {
    std::string message;           // empty: nothing to say
    bool warning = false;          // a warning box rather than a plain one
    bool restoreCommands = false;  // SetCommandState "SI"
    std::string reason;            // a refusal's cause in English, for the runner's lines
};

// Loads the track at path (its data stays in the file, which stays open in state.Wave), using
// BitsPerSample, Channels, DataStart and DataBytes as the header summary left them.
LoadOutcome LoadWaveData(AnalysisState& state, const std::string& path);
// The chunk walk of a 16- or 32-bit track from any byte source, which must outlive the extraction
// (the path only appears in messages).
LoadOutcome LoadWaveData(AnalysisState& state, ByteSource& source, const std::string& path);

// The 24-bit data: the bytes from DataStart on, as many as DataBytes says and the source holds.
void LoadTrackBytes(AnalysisState& state, const std::string& path);
void LoadTrackBytes(AnalysisState& state, ByteSource& source);

// Lets the data chunk go (and its file close): once the channels are extracted, or for a new track.
void ReleaseWaveData(AnalysisState& state);

// Bytes of one frame that the sample accessors read (left and, for stereo, right sample).
int FrameReadBytes(int bitsPerSample, int channels);

// Whole frames in `bytes` with frames `blockAlign` apart, such that the `readBytes` read from
// the last one lie inside; 0 for a block align of 0.
std::int32_t WholeFrames(std::uint64_t bytes, int blockAlign, int readBytes);

}  // namespace zeva

#include "core/audio/wav_loader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "core/audio/chunk_walker.h"
#include "core/audio/wave_data.h"

namespace zeva {

namespace {

LoadOutcome Refuse(const std::string& text, bool restore, const std::string& reason) {
    return LoadOutcome{text, true, restore, reason};
}

// The start of the format chunk up to and including block align must be readable.
constexpr long long kFormatBytesNeeded = 14;

}  // namespace

int FrameReadBytes(int bitsPerSample, int channels) {
    const int sample = bitsPerSample == 16 ? 2 : bitsPerSample == 32 ? 4 : 0;
    return sample * (channels == 2 ? 2 : 1);
}

std::int32_t WholeFrames(std::uint64_t bytes, int blockAlign, int readBytes) {
    if (blockAlign <= 0) return 0;
    std::uint64_t frames = bytes / static_cast<std::uint64_t>(blockAlign);
    // A frame read wider than the block align: the last frame's read must still fit.
    if (readBytes > blockAlign) {
        const auto need = static_cast<std::uint64_t>(readBytes);
        frames =
            bytes < need ? 0 : std::min(frames, (bytes - need) / static_cast<std::uint64_t>(blockAlign) + 1);
    }
    return static_cast<std::int32_t>(
        std::min<std::uint64_t>(frames, std::numeric_limits<std::int32_t>::max()));
}

void ReleaseWaveData(AnalysisState& state) {
    state.Wave.reset();
}

namespace {

// A source the caller keeps: the pointer owns nothing.
std::shared_ptr<ByteSource> Borrowed(ByteSource& source) {
    return std::shared_ptr<ByteSource>(&source, [](ByteSource*) {});
}

LoadOutcome LoadWave(AnalysisState& state, const std::shared_ptr<ByteSource>& source,
                     const std::string& path) {
    state.FlagCaricato = kFalse;
    ReleaseWaveData(state);
    ChunkWalker walker(*source);
    if (!walker.DescendRiff(Fourcc("WAVE"), state.RiffChunkInfo))
        return Refuse("Formato File non valido, not a wave file..." + state.CrLf + path, false,
                      "not a RIFF/WAVE file");

    // The chunks are looked for as far as the file goes, as the header summary looks for them.
    const ChunkInfo riff = walker.ToTheEnd(state.RiffChunkInfo);
    ChunkInfo format;
    if (!walker.Descend(Fourcc("fmt "), riff, format))
        return Refuse("Impossibile leggere Header, (Couldn't get format chunk)", true,
                      "no format chunk in the file");
    state.FormatChunk.fill(0);
    const long long got = walker.Read(state.FormatChunk.data(), state.FormatChunk.size());
    if (got < kFormatBytesNeeded || format.size < kFormatBytesNeeded)
        return Refuse("Errore di lettura dell'Header, (Error reading format)", true,
                      "the format chunk cannot be read");
    state.BlockAlign = static_cast<std::int16_t>(ReadLE16(state.FormatChunk, 12));
    walker.Ascend(format);

    if (!walker.Descend(Fourcc("data"), riff, state.DataChunkInfo))
        return Refuse("Impossibile trovare il chunc data", true, "no data chunk in the file");

    // A data chunk that claims more than the file holds is read as far as the file goes.
    const std::uint64_t held = walker.HeldBytes(state.DataChunkInfo);
    state.DataChunkInfo.size = static_cast<std::uint32_t>(held);
    state.Wave = std::make_shared<WaveData>(source, state.DataChunkInfo.dataOffset, held);
    state.SampleCount =
        WholeFrames(held, state.BlockAlign, FrameReadBytes(state.BitsPerSample, state.Channels));
    state.FlagCaricato = kTrue;
    return {};
}

// The 24-bit data from DataStart on: nothing when the source does not reach it.
void LocateTrackBytes(AnalysisState& state, const std::shared_ptr<ByteSource>& source) {
    ReleaseWaveData(state);
    const std::uint64_t start = state.DataStart > 0 ? static_cast<std::uint64_t>(state.DataStart) - 1 : 0;
    if (state.DataStart > 0 && source && start < source->Size()) {
        // DataBytes is the header's unsigned size; the data is what the source really has of it.
        const std::uint64_t claimed = static_cast<std::uint32_t>(state.DataBytes);
        const std::uint64_t bytes = std::min(claimed, source->Size() - start);
        if (bytes > 0) state.Wave = std::make_shared<WaveData>(source, start, bytes);
    }
    state.FlagCaricato = kTrue;
}

}  // namespace

LoadOutcome LoadWaveData(AnalysisState& state, const std::string& path) {
    if (state.BitsPerSample == 24) {
        LoadTrackBytes(state, path);
        return {};
    }
    state.FlagCaricato = kFalse;
    ReleaseWaveData(state);
    if (path.empty()) return LoadOutcome{"", false, true, ""};
    auto file = std::make_shared<FileSource>();
    if (const int rc = file->Open(path); rc != 0)
        return LoadOutcome{"Error opening input file, rc = " + std::to_string(rc), false, true,
                           "the file cannot be opened (" + std::string(std::strerror(rc)) + ")"};
    return LoadWave(state, file, path);
}

LoadOutcome LoadWaveData(AnalysisState& state, ByteSource& source, const std::string& path) {
    return LoadWave(state, Borrowed(source), path);
}

void LoadTrackBytes(AnalysisState& state, const std::string& path) {
    auto file = std::make_shared<FileSource>();
    LocateTrackBytes(state, file->Open(path) == 0 ? file : nullptr);
}

void LoadTrackBytes(AnalysisState& state, ByteSource& source) {
    LocateTrackBytes(state, Borrowed(source));
}

}  // namespace zeva

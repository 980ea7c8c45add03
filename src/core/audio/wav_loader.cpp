#include "core/audio/wav_loader.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/audio/chunk_walker.h"

namespace zeva {

namespace {

LoadOutcome Refuse(const std::string& text, bool restore) {
    return LoadOutcome{text, true, restore};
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

void FreeSampleBlock(AnalysisState& state) {
    state.SampleBlock.Clear();
}

LoadOutcome LoadWaveData(AnalysisState& state, const std::string& path) {
    if (state.BitsPerSample == 24) {
        LoadTrackBytes(state, path);
        return {};
    }
    state.FlagCaricato = kFalse;
    if (path.empty()) {
        FreeSampleBlock(state);
        return LoadOutcome{"", false, true};
    }
    FileSource file;
    if (const int rc = file.Open(path); rc != 0)
        return LoadOutcome{"Error opening input file, rc = " + std::to_string(rc), false, true};
    return LoadWaveData(state, file, path);
}

LoadOutcome LoadWaveData(AnalysisState& state, ByteSource& source, const std::string& path) {
    state.FlagCaricato = kFalse;
    ChunkWalker walker(source);
    if (!walker.DescendRiff(Fourcc("WAVE"), state.RiffChunkInfo))
        return Refuse("Formato File non valido, not a wave file..." + state.CrLf + path, false);

    ChunkInfo format;
    if (!walker.Descend(Fourcc("fmt "), state.RiffChunkInfo, format))
        return Refuse("Impossibile leggere Header, (Couldn't get format chunk)", true);
    state.FormatChunk.fill(0);
    const long long got = walker.Read(state.FormatChunk.data(), state.FormatChunk.size());
    if (got < kFormatBytesNeeded || format.size < kFormatBytesNeeded)
        return Refuse("Errore di lettura dell'Header, (Error reading format)", true);
    state.BlockAlign = static_cast<std::int16_t>(ReadLE16(state.FormatChunk, 12));
    walker.Ascend(format);

    if (!walker.Descend(Fourcc("data"), state.RiffChunkInfo, state.DataChunkInfo))
        return Refuse("Impossibile trovare il chunc data", true);

    // A data chunk that claims more than the file holds is read as far as the file goes.
    const std::uint64_t held = walker.HeldBytes(state.DataChunkInfo);
    state.DataChunkInfo.size = static_cast<std::uint32_t>(held);
    FreeSampleBlock(state);
    state.SampleCount = 0;
    try {
        state.SampleBlock.AssignForOverwrite(static_cast<std::size_t>(held));
    } catch (const std::bad_alloc&) {
        return {};  // nothing loaded: the extraction says so
    }
    const long long read = walker.Read(state.SampleBlock.data(), state.SampleBlock.size());
    const std::uint64_t usable = read > 0 ? static_cast<std::uint64_t>(read) : 0;
    // What the read did not fill is zeros, as in a block allocated zero-filled.
    std::fill(state.SampleBlock.begin() + usable, state.SampleBlock.end(), std::uint8_t{0});
    state.SampleCount =
        WholeFrames(usable, state.BlockAlign, FrameReadBytes(state.BitsPerSample, state.Channels));
    state.FlagCaricato = kTrue;
    return {};
}

void LoadTrackBytes(AnalysisState& state, const std::string& path) {
    FileSource file;
    if (file.Open(path) == 0) {
        LoadTrackBytes(state, file);
    } else {
        state.TrackBytes.Clear();
        state.FlagCaricato = kTrue;
    }
}

void LoadTrackBytes(AnalysisState& state, ByteSource& source) {
    state.TrackBytes.Clear();
    const std::uint64_t start = state.DataStart > 0 ? static_cast<std::uint64_t>(state.DataStart) - 1 : 0;
    if (state.DataStart > 0 && start < source.Size()) {
        // DataBytes is the header's unsigned size; the store holds what the source really has of it.
        const std::uint64_t claimed = static_cast<std::uint32_t>(state.DataBytes);
        const std::uint64_t bytes = std::min(claimed, source.Size() - start);
        try {
            state.TrackBytes.Assign(static_cast<std::size_t>(bytes));
            const long long got = source.ReadAt(start, state.TrackBytes.data(), state.TrackBytes.size());
            if (got < 0 || static_cast<std::uint64_t>(got) < bytes) state.TrackBytes.Clear();
        } catch (const std::bad_alloc&) {
            state.TrackBytes.Clear();
        }
    }
    state.FlagCaricato = kTrue;
}

}  // namespace zeva

#pragma once
// What identifies a result: the audio it was measured on (a content hash), the settings that change
// the figures (a settings key), and the share of a library one machine takes (a shard by album).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"

namespace zeva::store {

// XXH3-128 of a track's audio, 32 hex digits. A WAVE track: the format (channels, bits, rate) and
// then the data chunk's bytes, as the loader holds them before the extraction. A decoded track
// (FLAC, AIFF, ...), whose samples exist only once the extraction has decoded them: the format and
// the samples of each channel array. Tags, metadata blocks and other chunks do not count, so a
// moved, renamed or re-tagged file keeps its hash; a re-ripped track (new samples) gets a new one.
// "" when the audio is not at hand (a decoded track before its extraction, a WAVE track whose data
// cannot be read or has been let go after the extraction).
std::string ContentHash(const AnalysisState& s);

// The hash of a loaded WAVE track taken as the extraction reads its data (the road's dataBytes
// hook), so that the data is read once: the hash ContentHash gives, once every byte has come.
class DataChunkHash {
  public:
    explicit DataChunkHash(const AnalysisState& s);  // the format, and how many bytes are to come
    // Takes the next bytes of the data: the hash once the last has come, "" before (and for a track
    // with no data).
    std::string Take(const std::uint8_t* bytes, std::size_t n);

    ~DataChunkHash();
    DataChunkHash(const DataChunkHash&) = delete;
    DataChunkHash& operator=(const DataChunkHash&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;  // none when there is nothing to hash
    std::uint64_t left_;
};

// The same hash, read from the file at path (a WAVE file is loaded, a decoded one decoded a block
// at a time; nothing is analysed). Empty when the file is not a track the analysis accepts.
std::string HashTrackFile(const std::string& path);

// The options that change the figures, in one text (the limits, the sample windows, the counting
// flags, the band), with the program's version; and its key, 16 hex digits.
std::string SettingsText(const Settings& o, const std::string& version);
std::string SettingsKey(const std::string& settingsText);

// The shard (0 .. count-1) of an album, from its folder's name relative to the library's root, so
// that every machine that sees the library under any mount point splits it alike.
int ShardOf(const std::string& albumRelative, int count);

// "I/N" with 0 <= I < N; nothing for anything else.
struct Shard {
    int index = 0, count = 1;
};
std::optional<Shard> ParseShard(const std::string& text);

}  // namespace zeva::store

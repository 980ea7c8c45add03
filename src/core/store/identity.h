#pragma once
// What identifies a result: the audio it was measured on (a content hash), the settings that change
// the figures (a settings key), and the share of a library one machine takes (a shard by album).

#include <cstdint>
#include <optional>
#include <string>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"

namespace zeva::store {

// XXH3-128 of the audio as the loader holds it: the format (channels, bits, rate) and then the data
// chunk's bytes. Tags and other chunks do not count, so a moved, renamed or re-tagged file keeps its
// hash; a re-ripped track (new samples) gets a new one. 32 hex digits; "" when nothing is loaded.
std::string ContentHash(const AnalysisState& s);

// The same hash, read from the file at path through the loader (the file is loaded, not analysed).
// Empty when the file is not a track the analysis accepts.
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

#pragma once
// A cue sheet: its files, its tracks with their indexes, flags and ISRC, and where each track's
// audio lies in the files (one file a track, with or without its gap, or one file holding the disc).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeva::rip {

struct CueFile {
    std::string name;  // as the sheet writes it
    std::string type;  // "WAVE", "BINARY", ...
};

// A position in a file, in sectors (1/75 s, 588 frames).
struct CueIndex {
    std::size_t file = 0;  // in CueSheet::files
    std::int64_t sector = 0;
};

struct CueTrack {
    int number = 0;
    bool audio = true;
    std::optional<CueIndex> index00, index01;
    std::int64_t pregapSectors = 0;  // PREGAP: silence the files do not hold
    bool preEmphasis = false;        // FLAGS PRE
    bool copyPermitted = false;      // FLAGS DCP
    bool fourChannel = false;        // FLAGS 4CH
    std::string isrc;
    std::string title;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    std::vector<std::string> problems;  // lines not taken (in English)
    // One file holds several tracks (an image of the disc).
    bool Image() const;
};

CueSheet ParseCueSheet(std::string_view text);

// Where a track's audio lies: frames [begin, end) of a file of the sheet (end: the file's end when
// not given).
struct TrackSpan {
    int number = 0;
    std::size_t file = 0;
    std::int64_t begin = 0;
    std::optional<std::int64_t> end;
};
// The audio tracks with an INDEX 01, in the sheet's order.
std::vector<TrackSpan> CueSpans(const CueSheet& cue);

}  // namespace zeva::rip

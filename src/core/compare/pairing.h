#pragma once
// Which track of album A goes with which of album B: by the track number in the file names when
// every name has one, else in order when both albums hold as many tracks, else by duration (in
// order, a track left alone when none of the other album is near its length). Pairs the user
// names come first; a track without a partner is reported as missing on the other side.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zeva {

struct AlbumTrack {
    std::string path;
    double seconds = 0;
};

struct TrackPair {
    int a = -1, b = -1;  // positions in the two albums; -1: missing on that side
};

enum class PairedBy { User, Number, Order, Duration };

struct Pairing {
    std::vector<TrackPair> pairs;  // in album A's order, then B's tracks missing from A
    PairedBy by = PairedBy::Order;
};

// The track number in a file name: the first run of one to three digits of the name without its
// extension (a year or a catalogue number, four digits or more, is passed over).
std::optional<int> TrackNumber(std::string_view fileName);

// forced: positions (from 0) paired by the user; out-of-range positions are ignored.
Pairing PairAlbums(const std::vector<AlbumTrack>& a, const std::vector<AlbumTrack>& b,
                   const std::vector<std::pair<int, int>>& forced = {});

const char* PairedByName(PairedBy by);

}  // namespace zeva

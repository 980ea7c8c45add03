#pragma once
// The road of one album: its tracks in order, each by the road of a track, then the album's page,
// the mark of an album done (its folder renamed _N) and the empty line that closes the album in
// report.txt. The batch run of the window and the headless runner both drive it; what differs
// between them (how a track is run and shown, the yield, the stop, the rename) they lend through
// hooks, as they do to the road of a track.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/state/result.h"

namespace zeva {

// What one track gave its album.
struct AlbumTrackResult {
    bool analysed = false;   // its road ran to the end: its line belongs to the album
    std::string reportLine;  // the line of report.txt, as the album's page lists it
    bool reported = false;   // the line went to report.txt in this run
};

// What the album road is asked to do.
struct AlbumPlan {
    std::string folder;               // the album folder
    std::string rootFolder;           // the folder of report.txt
    std::vector<std::string> tracks;  // the album's tracks, in the order they are analysed
    bool page = false;                // writes the album's HTML page
    bool pageLissajous = false;       // the page shows the Lissajous thumbnails
    bool closeReport = true;          // closes the album in report.txt with an empty line
    // Closes also an album none of whose lines went to report.txt in this run (the window's batch
    // run). The runner closes only albums it wrote lines for: tracks taken from its store write none.
    bool closeEmpty = true;
};

struct AlbumHooks {  // what a caller lends the road; every member but `track` may be empty
    // Runs track k of the album (plan.tracks[k]) and says what it gave; nothing when the run stopped
    // before it. The window analyses and shows the track on the spot; the runner takes what its
    // workers computed, several tracks at once.
    std::function<std::optional<AlbumTrackResult>(std::size_t k, const std::string& track)> track;
    std::function<void()> yield;    // before each track: lets pending window events run
    std::function<bool()> stopped;  // a stop was asked: asked after each yield and after the last track
    // Lent by a caller that marks an album done: once its page is written the folder is renamed _N,
    // and this is told the old and the new path. Without it the folder keeps its name.
    std::function<void(const std::string& from, const std::string& to)> renamed;
};

struct AlbumOutcome {
    bool finished = false;            // every track ran and the album was closed; false: stopped
    std::vector<std::string> lines;   // the report lines of the tracks analysed, in order
    std::vector<std::string> titles;  // the stems the page lists
    Status page;                      // the page that could not be written, and why
    Status rename;                    // the folder that could not be renamed, and why
    bool closed = false;              // the empty line went to report.txt
    Status close;                     // report.txt could not take it, and why
};

// Runs the album's tracks in order through hooks.track, with a yield and a stop test before each
// one; then, unless stopped, writes the page, renames the folder (when a rename is lent and the
// page was written) and closes the album in report.txt.
AlbumOutcome RunAlbumRoad(const AlbumPlan& plan, const AlbumHooks& hooks);

}  // namespace zeva

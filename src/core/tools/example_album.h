#pragma once
// An album to try the program on, made here: three short 16-bit stereo WAVE tracks of one piece
// (chords, a bass, a kick and a hi-hat), as a careful master, the same master made loud and
// clipped, and a copy low-passed at 16 kHz as a lossy coder's low-pass cuts a track.

#include <string>
#include <vector>

#include "core/state/result.h"

namespace zeva {

struct ExampleTrack {
    std::string name;   // the file's name, "01 ..." to "03 ..."
    std::string bytes;  // the whole WAVE file
};

// The three tracks, the same bytes on every machine.
std::vector<ExampleTrack> ExampleAlbumTracks();

// Writes the tracks into folder, which must exist. Nothing is written when one of their names is
// already taken there (that file is the error's path); a failed write is the error, the tracks
// written before it stay.
Status WriteExampleAlbum(const std::string& folder);

}  // namespace zeva

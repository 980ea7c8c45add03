#pragma once
// The tracks the paths of a command line name. A file is a track; a folder is searched to any
// depth and every folder that holds tracks is an album of those tracks (whether or not it also
// holds folders). Hidden files and folders and trash folders are left out unless asked for, so
// are the names an exclude pattern matches; a symbolic link to a folder is followed once, and a
// link back to a folder on the way is named and not followed. Names come in natural order
// ("2" before "10"); a file named twice, or with its folder, is analysed once.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cli/analysis.h"

namespace zeva::cli {

struct TraversalRules {
    bool hidden = false;                // hidden and trash folders too
    std::vector<std::string> excludes;  // glob patterns of names (or of whole paths, with a '/')
};

struct Collected {
    std::vector<Track> tracks;
    std::vector<std::string> errors;  // a path that names nothing, no track or cannot be read
    std::vector<std::string> loops;   // the links that lead back to a folder on their own way
    std::size_t otherFiles = 0;       // files in the folders that are not tracks
    std::size_t leftOut = 0;          // hidden, trash and excluded names
};

Collected CollectTracks(const std::vector<std::string>& paths, const TraversalRules& rules);

// Whether a file name is a track the runner analyses (by its extension).
bool IsTrackName(std::string_view name);

}  // namespace zeva::cli

#pragma once
// The batch run "Fai_Tutto": what it asks before starting, which albums wait, the file names of a
// track's figures, and the mark of an album done.

#include <string>
#include <vector>

namespace zeva {

// What the run will do, as the options say it (the "Salta ZEVA" box and four settings).
struct BatchOptions {
    bool saltaZeva = false, lissa = false, soloZeva = false, musica = false, salvaBmp = false;
};
// The confirmation text, line by line as the options make it.
std::string ConfermaFaiTutto(const BatchOptions& o);

// The album folders of the root still to do, in the folder list's order (names compared without
// regard to case); folders whose name starts with "_" are done.
std::vector<std::string> AlbumDaFare(const std::string& rootFolder);

// Renames an album folder N to _N beside it. False (the name unchanged) when that cannot be done,
// for instance because a folder _N exists.
bool SegnaAlbumFatto(const std::string& albumFolder);

// The files of a track's figures, beside it: the window capture, the Lissajous figure, the chart.
struct FigureFiles {
    std::string capture, lissajous, chart;
};
FigureFiles FigurePaths(const std::string& folder, const std::string& fileName,
                        const std::string& suffix = "");

inline constexpr const char* kFineFaiTutto = "tutto fatto (salvo errori ...)";

}  // namespace zeva

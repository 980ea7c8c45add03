#pragma once
// The batch run "Fai_Tutto": what it asks before starting, which albums wait, the file names of a
// track's figures, and the mark of an album done.

#include <string>
#include <vector>

#include "core/state/result.h"

namespace zeva {

// What the run will do, as the options say it (the "Salta ZEVA" box and four settings).
struct BatchOptions {
    bool saltaZeva = false, lissa = false, soloZeva = false, musica = false, salvaBmp = false;
};
// The confirmation text, line by line as the options make it.
std::string ConfermaFaiTutto(const BatchOptions& o);

// The album folders of the root still to do, in natural order as the folder list shows them;
// folders whose name starts with "_" are done, hidden ones (a leading ".") are skipped.
std::vector<std::string> AlbumDaFare(const std::string& rootFolder);

// The tracks of an album folder, as both programs take them: the files of a track extension, not
// hidden (a leading "."), in natural order ("2" before "10").
std::vector<std::string> AlbumTrackNames(const std::string& albumFolder);
// Whether an album folder holds a track to analyse: one of AlbumTrackNames.
bool AlbumHaTracce(const std::string& albumFolder);

// Renames an album folder N to _N beside it and gives the new path; the failure (the name
// unchanged) when that cannot be done, for instance because a folder _N exists.
Result<std::string> SegnaAlbumFatto(const std::string& albumFolder);
// The folder an album done is renamed to: _N beside N.
std::string AlbumFattoPath(const std::string& albumFolder);

// The files of a track's figures, beside it: the window capture, the Lissajous figure, the chart
// and the spectrum. Every figure either program saves is named here.
struct FigureFiles {
    std::string capture, lissajous, chart, spectrum;
};
FigureFiles FigurePaths(const std::string& folder, const std::string& fileName,
                        const std::string& suffix = "");
// The same names without a folder, from the track's stem, as the album page refers to them.
FigureFiles FigureNames(const std::string& stem, const std::string& suffix = "");

inline constexpr const char* kFineFaiTutto = "tutto fatto (salvo errori ...)";

// How a run ended, for its final message: the albums analysed to their end (page written), and
// those with tracks that a stop left undone (the one in progress and those after it).
struct BatchTally {
    int done = 0;
    int left = 0;
    bool interrupted = false;
};
// The final message's first lines: a complete run says how many albums it analysed (or that none
// had tracks to analyse); a stopped run says so, with the albums done and left.
std::string FineFaiTutto(const BatchTally& t, const std::string& crlf);

}  // namespace zeva

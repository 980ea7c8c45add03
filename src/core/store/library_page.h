#pragma once
// The library's pages, from the store: one page listing every album (sortable and filterable in
// the browser by a script inside the page, nothing fetched from elsewhere) and one page per album
// with each track's figures and its distribution chart drawn as SVG. Light or dark as the reader's
// system prefers, readable on a phone's width.

#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.h"

namespace zeva::store {

struct PageFile {
    std::string name;  // relative to the pages' folder: "index.html", "albums/....html"
    std::string html;
};

// The pages of the rows of one settings key: index.html first, then the album pages.
std::vector<PageFile> LibraryPages(const std::vector<TrackRow>& tracks, const std::vector<AlbumRow>& albums,
                                   const std::string& title);

// The distribution of the samples over the eight bands of the limits, two bars a band (left and
// right channel), as an SVG element. `limits` are the eight limits as the settings hold them.
std::string DistributionSvg(const std::vector<double>& countsSx, const std::vector<double>& countsDx,
                            const std::vector<double>& limits);

// The numbers of a JSON array of numbers ("[1,2,3]"); nothing for anything else.
std::vector<double> NumberList(std::string_view text);

}  // namespace zeva::store

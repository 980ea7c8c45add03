#pragma once
// The album's HTML page: its report lines, the Lissajous thumbnails four to a row and the capture
// of the window for every track, written into the album folder as the folder's name + ".htm".

#include <string>
#include <vector>

#include "core/state/result.h"

namespace zeva {

// The page's path: the album folder joined with its own name + ".htm".
std::string PercorsoHtm(const std::string& albumFolder);

// The stem of a report line: the text before its first TAB.
std::string StemOf(const std::string& reportLine);

// The page for an album of numeroTracce WAVE files whose report lines are `lines`; fills
// listaTitoli with the lines' stems. Text is HTML-escaped and image references percent-encoded.
std::string PaginaHtm(const std::string& albumName, const std::vector<std::string>& lines, int numeroTracce,
                      bool salvaLissa, std::vector<std::string>& listaTitoli);

// ScriviPaginaHtm: when a page is asked for (paginaHtm), writes it (replacing any earlier one
// whole) and empties the album's lines. The page's path and why when it could not be written.
Status ScriviPaginaHtm(const std::string& albumFolder, std::vector<std::string>& listaBuffa, int numeroTracce,
                       bool paginaHtm, bool salvaLissa, std::vector<std::string>& listaTitoli);

// Text for HTML: & < > and " escaped.
std::string HtmlText(const std::string& text);
// A file name as an URL path segment: every byte but letters, digits and -._~ percent-encoded.
std::string UrlSegment(const std::string& name);

}  // namespace zeva

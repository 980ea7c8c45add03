/*
 * Builds an album's HTML page and writes it into the album folder. The page has a header with the
 * album name, the track lines numbered and escaped inside a pre block, an optional table of
 * lissajous thumbnails four to a row, and then one capture image per track. Each track's stem is
 * the text before the first tab of its line; the stems are returned in listaTitoli and used for
 * the figure file names. ScriviPaginaHtm builds the page, clears listaBuffa and replaces the
 * folder's .htm file, with lines joined by CRLF.
 */
#include "core/reports/album_page.h"

#include <cmath>

#include "core/reports/batch.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva {

namespace {

const std::string kCrLf = "\r\n";

// The image name comes from FigureNames(stem).lissajous and is percent-encoded by UrlSegment. An
// empty stem still produces a cell.
std::string Cell(const std::string& stem, int t) {
    return "<td width=160><IMG src=\"" + UrlSegment(FigureNames(stem).lissajous) +
           "\" border=0 width=160> <br>Traccia" + std::to_string(t) + "</td>";
}

// The line number on the page: two digits at least.
std::string Numbered(int k) {
    const std::string n = std::to_string(k);
    // 7 gives "07", while 12 and 123 are unchanged.
    return n.size() < 2 ? "0" + n : n;
}

}  // namespace

std::string PercorsoHtm(const std::string& albumFolder) {
    // The folder path joined with its own name part, as FileNamePart gives it, plus ".htm".
    return JoinPath(albumFolder, FileNamePart(albumFolder) + ".htm");
}

std::string StemOf(const std::string& line) {
    // A line without a tab is its own stem.
    return line.substr(0, line.find('\t'));
}

// Each byte outside letters, digits and -._~ becomes %XX. A space gives %20, and an accented UTF-8
// letter gives one escape per byte.
std::string UrlSegment(const std::string& name) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PaginaHtm(const std::string& albumName, const std::vector<std::string>& lines, int numeroTracce,
                      bool salvaLissa, std::vector<std::string>& listaTitoli) {
    const std::string name = HtmlEscape(albumName);
    std::vector<std::string> page = {
        "<HTML><HEAD><TITLE>Analisi Spettrale - Talbrek</TITLE>",
        // The names are UTF-8: the page says so, for accented album and track names.
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        "<META content=\"ZEVA di Talbrek\" name=Description></HEAD>",
        "<BODY>",
        "<P",
        "Style = \"MARGIN-TOP: 0px; MARGIN-BOTTOM: 0px; ",
        "WORD-SPACING: 0px; COLOR: #ffffff; LINE-HEIGHT: 100%; BACKGROUND-COLOR: #008000\"",
        "align=center><FONT face=\"Arial Black\"size=2>",
        "Fattore di Cresta del segnale musicale<br>",
        "",
        name,
        "",
        "</FONT></P>",
        "<P><FONT face=Arial size=2>",
        "",
        "Autore:.........Titolo: " + name + " edito da.................anno",
        "..........commento.........",
        "",
        "<pre><FONT face=Courier size=2>",
        "Traccia\tMax\tCF\tSlewRate",
        "",
    };
    int k = 0;
    // Lines are numbered from 01 in their given order.
    for (const std::string& line : lines) page.push_back(Numbered(++k) + " " + HtmlEscape(line));
    listaTitoli.clear();
    for (const std::string& line : lines) listaTitoli.push_back(StemOf(line));
    for (const char* l : {"</pre></FONT>", "</FONT></P>", "<table width=90% border=0>", "<tr>"})
        page.push_back(l);
    if (salvaLissa) {
        // Four thumbnails to a row: the number of full rows rounds halves to even.
        const int rows = static_cast<int>(std::nearbyint(numeroTracce / 4.0));
        // A track number beyond the lines gives an empty stem.
        auto stem = [&](int t) {
            return t >= 1 && t <= static_cast<int>(listaTitoli.size())
                       ? listaTitoli[static_cast<std::size_t>(t - 1)]
                       : std::string();
        };
        for (int r = 1; r <= rows; ++r) {
            page.push_back("<tr>");
            for (int t = 4 * r - 3; t <= 4 * r && t <= numeroTracce; ++t) page.push_back(Cell(stem(t), t));
            page.push_back("</tr>");
        }
        page.push_back("<tr>");
        // The tail row is written even when it is empty.
        for (int t = 4 * rows + 1; t <= numeroTracce; ++t) page.push_back(Cell(stem(t), t));
        page.push_back("</tr>");
        page.push_back("</table>");
    }
    page.push_back("<br>");
    // Capture images are added for every line, whether or not thumbnails are shown.
    for (const std::string& s : listaTitoli)
        page.push_back("<IMG src=\"" + UrlSegment(FigureNames(s).capture) + "\" border=0 width=80%> <br>");
    page.push_back("</BODY></HTML>");
    std::string text;
    for (const std::string& l : page) text += l + kCrLf;
    return text;
}

Status ScriviPaginaHtm(const std::string& albumFolder, std::vector<std::string>& listaBuffa, int numeroTracce,
                       bool paginaHtm, bool salvaLissa, std::vector<std::string>& listaTitoli) {
    // When no page is wanted, nothing is written and both lists are left as they are.
    if (!paginaHtm) return {};
    const std::string page =
        PaginaHtm(FileNamePart(albumFolder), listaBuffa, numeroTracce, salvaLissa, listaTitoli);
    // listaBuffa is cleared after the page is built and before the write, so it is empty even when
    // the write fails.
    listaBuffa.clear();
    const std::string path = PercorsoHtm(albumFolder);
    std::string reason;
    // A failed write returns the path with the reason ReplaceFileContents reported.
    if (!ReplaceFileContents(path, page, &reason)) return Fail(path, reason);
    return {};
}

}  // namespace zeva

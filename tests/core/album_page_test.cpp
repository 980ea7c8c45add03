/*
 * Tests the album page builder and the batch helpers. Lines fakes the tab-separated result lines
 * of a batch. PaginaHtm turns them, with a track count and a Lissajous flag, into a CR LF page and
 * fills titoli with the stems. Split and Rows read that page back so whole pages and thumbnail
 * rows can be compared. The batch tests cover how albums and tracks are listed and ordered, the
 * underscore done mark, and the figure file names.
 */
#include "core/reports/album_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/reports/batch.h"
#include "temp_dir.h"

namespace zeva {
namespace {

namespace fs = std::filesystem;

// Each line is a stem, then three figures, ending in a tab. Numbers below 10 get a leading zero,
// so track 3 gives "nome_03\t32000\t5.20\t1.10\t".
std::vector<std::string> Lines(int tracks) {
    std::vector<std::string> lines;
    for (int t = 1; t <= tracks; ++t)
        lines.push_back("nome_" + std::string(t < 10 ? "0" : "") + std::to_string(t) +
                        "\t32000\t5.20\t1.10\t");
    return lines;
}

// The lines of a page, without their CR LF.
std::vector<std::string> Split(const std::string& page) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Each pass takes the text up to the next CR LF and skips its two bytes. Text after the last
    // CR LF is never collected, which the check below catches.
    for (std::size_t end; (end = page.find("\r\n", at)) != std::string::npos; at = end + 2)
        out.push_back(page.substr(at, end - at));
    EXPECT_EQ(at, page.size());  // every line ends with CR LF
    return out;
}

// A thumbnail cell: the stem's _L image above "Traccia" and the one-based track number.
std::string Cell(const std::string& stem, int t) {
    return "<td width=160><IMG src=\"" + stem + "_L.bmp\" border=0 width=160> <br>Traccia" +
           std::to_string(t) + "</td>";
}

TEST(AlbumPage, TheWholePageOfATwoTrackAlbum) {
    std::vector<std::string> titoli;
    const std::string page = PaginaHtm("Concerto 1", Lines(2), 2, true, titoli);
    const std::vector<std::string> expected = {
        "<HTML><HEAD><TITLE>Analisi Spettrale - Talbrek</TITLE>",
        "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
        "<META content=\"ZEVA di Talbrek\" name=Description></HEAD>",
        "<BODY>",
        "<P",
        "Style = \"MARGIN-TOP: 0px; MARGIN-BOTTOM: 0px; ",
        "WORD-SPACING: 0px; COLOR: #ffffff; LINE-HEIGHT: 100%; BACKGROUND-COLOR: #008000\"",
        "align=center><FONT face=\"Arial Black\"size=2>",
        "Fattore di Cresta del segnale musicale<br>",
        "",
        "Concerto 1",
        "",
        "</FONT></P>",
        "<P><FONT face=Arial size=2>",
        "",
        "Autore:.........Titolo: Concerto 1 edito da.................anno",
        "..........commento.........",
        "",
        "<pre><FONT face=Courier size=2>",
        "Traccia\tMax\tCF\tSlewRate",
        "",
        "01 nome_01\t32000\t5.20\t1.10\t",
        "02 nome_02\t32000\t5.20\t1.10\t",
        "</pre></FONT>",
        "</FONT></P>",
        "<table width=90% border=0>",
        "<tr>",
        "<tr>",
        Cell("nome_01", 1),
        Cell("nome_02", 2),
        "</tr>",
        "</table>",
        "<br>",
        "<IMG src=\"nome_01.bmp\" border=0 width=80%> <br>",
        "<IMG src=\"nome_02.bmp\" border=0 width=80%> <br>",
        "</BODY></HTML>",
    };
    EXPECT_EQ(Split(page), expected);
    // titoli receives the first field of each line, in line order.
    EXPECT_EQ(titoli, (std::vector<std::string>{"nome_01", "nome_02"}));
}

// The thumbnail rows of an album: each row's cells by track number, 0 for a cell of no stem.
std::vector<std::string> Rows(const std::string& page) {
    std::vector<std::string> rows;
    bool inside = false;
    std::string row;
    for (const std::string& l : Split(page)) {
        // Cells are read only after the pre block closes, so nothing in the text table counts as a
        // cell.
        if (l == "</pre></FONT>") inside = true;
        if (!inside) continue;
        // A second "<tr>" before any "</tr>" restarts the row, so the page's leading bare "<tr>"
        // adds no row.
        if (l == "<tr>") row = "[";
        // The number lies between "Traccia" (7 characters) and "</td>" (5), hence the 12. For
        // "<br>Traccia10</td>" this yields "10".
        if (l.rfind("<td", 0) == 0)
            row += l.substr(l.rfind("Traccia") + 7, l.size() - l.rfind("Traccia") - 12) + " ";
        if (l == "</tr>") rows.push_back(row + "]");
    }
    return rows;
}

TEST(AlbumPage, ThumbnailsFourToARow) {
    struct Case {
        int tracks, lines;
        std::vector<std::string> rows;
    } cases[] = {
        {10, 10, {"[1 2 3 4 ]", "[5 6 7 8 ]", "[9 10 ]"}},
        {6, 6, {"[1 2 3 4 ]", "[5 6 ]", "[]"}},
        {2, 2, {"[1 2 ]"}},
    };
    // Four cells to a row: ten tracks give rows of 4, 4 and 2. The six-track case expects an empty
    // third row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracks);
        std::vector<std::string> titoli;
        EXPECT_EQ(Rows(PaginaHtm("A", Lines(c.lines), c.tracks, true, titoli)), c.rows);
    }
    // A refused track has no line: the stems shift up and the last cell has none.
    std::vector<std::string> titoli;
    // Dropping the second of three lines leaves two lines for three tracks. Cell 2 then shows
    // nome_03, and cell 3 an empty stem.
    std::vector<std::string> lines = Lines(3);
    lines.erase(lines.begin() + 1);
    const std::string page = PaginaHtm("A", lines, 3, true, titoli);
    EXPECT_NE(page.find(Cell("nome_03", 2)), std::string::npos);
    EXPECT_NE(page.find(Cell("", 3)), std::string::npos);
    // No Lissajous figures: the table stays without rows and without its closing tags.
    const std::string bare = PaginaHtm("A", Lines(3), 3, false, titoli);
    EXPECT_EQ(bare.find("<td"), std::string::npos);
    EXPECT_EQ(bare.find("</table>"), std::string::npos);
    EXPECT_NE(bare.find("<tr>\r\n<br>\r\n"), std::string::npos);
}

// The count of 2 is below the three lines, yet every line still appears in the text table, the
// third as "03".
TEST(AlbumPage, NamesAreEscapedAndImagesFoundByTheirEncodedNames) {
    std::vector<std::string> titoli;
    const std::string page = PaginaHtm("Rock & Roll #1",
                                       {"50% <live>\t30000\t4.00\t1.00\t", "Perché\t30000\t4.00\t1.00\t",
                                        "Rock 'n' \x01roll\t30000\t4.00\t1.00\t"},
                                       2, true, titoli);
    EXPECT_NE(page.find("\r\nRock &amp; Roll #1\r\n"), std::string::npos);
    // Quotes and control bytes as on every page.
    EXPECT_NE(page.find("03 Rock &#39;n&#39; \uFFFDroll\t30000"), std::string::npos) << page;
    EXPECT_NE(page.find("Titolo: Rock &amp; Roll #1 edito"), std::string::npos);
    EXPECT_NE(page.find("01 50% &lt;live&gt;\t30000"), std::string::npos);
    // Image sources are percent-encoded rather than HTML-escaped: "%" becomes %25, space %20, "<"
    // %3C, and the UTF-8 bytes of é become %C3%A9.
    EXPECT_NE(page.find("<IMG src=\"50%25%20%3Clive%3E.bmp\""), std::string::npos);
    EXPECT_NE(page.find("<IMG src=\"50%25%20%3Clive%3E_L.bmp\""), std::string::npos);
    EXPECT_NE(page.find("<IMG src=\"Perch%C3%A9.bmp\""), std::string::npos);
    EXPECT_EQ(titoli[0], "50% <live>");  // the stems stay the files' own names
}

TEST(AlbumPage, WrittenIntoTheAlbumFolderOnlyWhenAsked) {
    test::TempDir dir;
    const std::string album = dir.File("Concerto 1");
    fs::create_directory(album);
    std::vector<std::string> lines = Lines(2), titoli;
    // With the write flag false the call succeeds, creates no file and keeps the lines for a later
    // call.
    EXPECT_TRUE(ScriviPaginaHtm(album, lines, 2, false, true, titoli));
    EXPECT_FALSE(fs::exists(album + "/Concerto 1.htm"));
    EXPECT_EQ(lines.size(), 2u);  // kept
    // With the flag set the page is written inside the album folder, under the folder's name, and
    // the lines are cleared.
    EXPECT_TRUE(ScriviPaginaHtm(album, lines, 2, true, true, titoli));
    EXPECT_TRUE(lines.empty());
    std::vector<std::string> again;
    // The file equals a page built from the folder's name, so the title comes from the folder.
    EXPECT_EQ(test::ReadAll(album + "/Concerto 1.htm"), PaginaHtm("Concerto 1", Lines(2), 2, true, again));
    EXPECT_EQ(PercorsoHtm(album), album + "/Concerto 1.htm");
}

// The window's batch run and the runner take an album's tracks, and a root's albums, alike: in
// natural order, hidden files and folders left out.
TEST(Batch, AlbumsAndTracksComeInNaturalOrderWithoutHiddenOnes) {
    test::TempDir root;
    // These names cover natural order ("2" against "10"), a hidden folder and a folder already
    // marked with a leading underscore.
    for (const char* name : {"Disc 10", "Disc 2", ".cache", "_Done"}) fs::create_directory(root.File(name));
    for (const char* name : {"10 Ten.wav", "2 Two.flac", ".2 Hidden.wav", "cover.jpg", "1 One.WAV"})
        test::WriteAll(root.File(std::string("Disc 2/") + name), "x");
    // Numbers compare as numbers, so 2 precedes 10. "Disc 10" is listed though it holds no file.
    EXPECT_EQ(AlbumDaFare(root.Str()), (std::vector<std::string>{root.File("Disc 2"), root.File("Disc 10")}));
    // Extensions match without regard to case, and hidden files and non-audio files are dropped.
    EXPECT_EQ(AlbumTrackNames(root.File("Disc 2")),
              (std::vector<std::string>{"1 One.WAV", "2 Two.flac", "10 Ten.wav"}));
    test::WriteAll(root.File("Disc 10/.only hidden.wav"), "x");
    // A hidden track alone does not make an album hold tracks.
    EXPECT_FALSE(AlbumHaTracce(root.File("Disc 10")));
}

TEST(Batch, ConfirmationAlbumsAndTheDoneMark) {
    const BatchOptions o{false, true, true, true, false};  // statistics only, Lissajous, music mode
    EXPECT_EQ(
        ConfermaFaiTutto(o),
        "OK per analizzare di tutti i file .wav presenti nelle cartelle..il nome dei file possono essere a "
        "piacere ma la cartella deve corrispondere al titolo dell'album .... \r\n"
        "CHIUDERE TUTTE LE FINESTRE E I PROGRAMMI DIVERSI DA ZEVA (pena il casino assoluto).\r\n"
        "esegue ZEVA\r\nesegue Lissajous\r\n (disegna una riga spettrale ogni 8)\r\n"
        "...se comprende l'analisi FFT potrebbe essere una cosa lunga....");
    // Other options change only the middle lines. The opening and closing sentences stay the same.
    EXPECT_EQ(
        ConfermaFaiTutto({true, false, false, false, true}),
        "OK per analizzare di tutti i file .wav presenti nelle cartelle..il nome dei file possono essere a "
        "piacere ma la cartella deve corrispondere al titolo dell'album .... \r\n"
        "CHIUDERE TUTTE LE FINESTRE E I PROGRAMMI DIVERSI DA ZEVA (pena il casino assoluto).\r\n"
        "esegue anche FFT con spettro\r\nsalva il bitmap dell'analisi statistica in ..\\cd_da_analizzare\r\n"
        "...se comprende l'analisi FFT potrebbe essere una cosa lunga....");

    test::TempDir root;
    for (const char* name : {"_A", "b", "C", "a2"}) fs::create_directory(root.File(name));
    test::WriteAll(root.File("notes.txt"), "x");
    // Underscored folders and plain files are left out, and the order ignores case: a2, b, C.
    EXPECT_EQ(AlbumDaFare(root.Str()),
              (std::vector<std::string>{root.File("a2"), root.File("b"), root.File("C")}));
    // Marking done renames the album to its name with a leading underscore and returns the new
    // path.
    const Result<std::string> b = SegnaAlbumFatto(root.File("b"));
    ASSERT_TRUE(b);
    EXPECT_EQ(*b, root.File("_b"));
    EXPECT_TRUE(fs::is_directory(root.File("_b")));
    fs::create_directory(root.File("_C"));
    // When the underscored name already exists, the mark fails with the album's own path and
    // leaves the album in place.
    const Result<std::string> c = SegnaAlbumFatto(root.File("C"));  // never into an album of that name
    ASSERT_FALSE(c);
    EXPECT_EQ(c.Err().path, root.File("C"));
    EXPECT_TRUE(fs::is_directory(root.File("C")));

    // An album counts among those to do when it holds a track of any readable format, whatever
    // the case of its extension; a folder of other files does not.
    for (const char* name : {"a2/01.FLAC", "b2/cover.jpg", "b2/01.wav.txt", "c2/02.aiff"}) {
        fs::create_directories(fs::path(root.File(name)).parent_path());
        test::WriteAll(root.File(name), "x");
    }
    // An upper-case FLAC and an AIFF count. ".wav.txt" and a missing folder give false.
    EXPECT_TRUE(AlbumHaTracce(root.File("a2")));
    EXPECT_FALSE(AlbumHaTracce(root.File("b2")));
    EXPECT_TRUE(AlbumHaTracce(root.File("c2")));
    EXPECT_FALSE(AlbumHaTracce(root.File("missing")));

    // Each figure is the track's stem in the album folder as .bmp: no suffix for the capture, then
    // _L, _B and _S.
    const FigureFiles f = FigurePaths("/m/Album", "a.wav");
    EXPECT_EQ(f.capture, "/m/Album/a.bmp");
    EXPECT_EQ(f.lissajous, "/m/Album/a_L.bmp");
    EXPECT_EQ(f.chart, "/m/Album/a_B.bmp");
    EXPECT_EQ(f.spectrum, "/m/Album/a_S.bmp");
}

}  // namespace
}  // namespace zeva

/*
 * Checks how one analysed track becomes a report line and how the report file grows on disk. Track
 * builds the shared AnalysisState from peak, crest and slew figures, TrackLine formats it, and
 * ScriviReport writes the same line to the file under RootFolder. The second test needs a fixed
 * order: SeparaAlbumReport finds nothing before the first write, the first write adds the header,
 * later writes only append, and SeparaAlbumReport then closes the album with a blank line.
 */
#include "core/reports/report.h"

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace zeva {
namespace {

// Crest and slew are given as ratios and stored multiplied by FullScale, so the line divides them
// back: crest 6.2 is stored as 6.2 × 32768 and printed as "6.20".
AnalysisState Track(double peak, double crest, double slew) {
    AnalysisState s;
    s.FullScale = 32768;
    s.PeakMax = peak;
    s.CrestMax = crest * s.FullScale;
    s.SlewRate = slew * s.FullScale;
    return s;
}

// The cases check five-digit zero-padded peaks ("00950"), the decimal separator taken from the
// Separators, and " <<" only for a true 32767. The peak 32766.6 is printed as 32767 but gets no
// mark. The name loses its extension, and "a.w" leaves the first field empty.
TEST(Report, TrackLines) {
    struct Case {
        double peak, crest, slew;
        const char* name;
        const Separators* seps;
        const char* line;
    } cases[] = {
        {950, 6.2, 3.1, "nome_01.wav", &kEnglish, "nome_01\t00950\t6.20\t3.10\t"},
        {950, 6.2, 3.1, "nome_01.wav", &kItalian, "nome_01\t00950\t6,20\t3,10\t"},
        {32767, 4.125, 12.5, "nome_01.wav", &kEnglish, "nome_01\t32767\t4.13\t12.50\t <<"},
        {32766.6, 4, 1, "x.wav", &kEnglish,
         "x\t32767\t4.00\t1.00\t"},  // rounds to 32767 but is not full scale
        {100, 1, 1, "a.w", &kEnglish, "\t00100\t1.00\t1.00\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TrackLine(Track(c.peak, c.crest, c.slew), c.name, *c.seps), c.line);
    }
}

TEST(Report, TheFileOnlyGrows) {
    test::TempDir dir;
    AnalysisState s = Track(32767, 6.2, 3.1);
    s.RootFolder = dir.File("cd_da_analizzare");
    EXPECT_FALSE(SeparaAlbumReport(s.RootFolder).Value());  // no file yet: nothing to separate
    EXPECT_FALSE(std::filesystem::exists(ReportPath(s.RootFolder)));

    // The first write creates the file: a blank line, the header and another blank line come
    // before the track line, all ending in CRLF.
    EXPECT_EQ(ScriviReport(s, "nome_01.wav", kEnglish), "nome_01\t32767\t6.20\t3.10\t <<");
    const std::string first = "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\nnome_01\t32767\t6.20\t3.10\t <<\r\n";
    EXPECT_EQ(test::ReadAll(ReportPath(s.RootFolder)), first);
    ScriviReport(s, "nome_01.wav", kEnglish);
    // After a second append, SeparaAlbumReport reports true and adds a single extra CRLF, which is
    // the blank line that ends the album.
    EXPECT_TRUE(SeparaAlbumReport(s.RootFolder).Value());
    EXPECT_EQ(test::ReadAll(ReportPath(s.RootFolder)), first + "nome_01\t32767\t6.20\t3.10\t <<\r\n\r\n");
}

}  // namespace
}  // namespace zeva

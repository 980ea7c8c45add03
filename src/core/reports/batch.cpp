/*
 * Lists the album folders still to do under a root and the track files inside an album, builds the
 * batch run's confirmation and closing texts, names a track's four figure files, and renames a
 * finished album N to _N. AlbumDaFare and AlbumTrackNames each walk one directory level with error
 * codes and sort the names with NaturalLess; AlbumHaTracce reuses the track listing. Because
 * AlbumDaFare skips names starting with "_", the rename done by SegnaAlbumFatto is what keeps a
 * finished album out of a later run's list.
 */
#include "core/reports/batch.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/audio/track_formats.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva {

std::string ConfermaFaiTutto(const BatchOptions& o) {
    // Lines are joined with CR LF; each option adds its line or leaves it out.
    const std::string crlf = "\r\n";
    std::string text = "OK per analizzare di tutti i file .wav presenti nelle cartelle..";
    text +=
        "il nome dei file possono essere a piacere ma la cartella deve corrispondere al titolo dell'album "
        ".... ";
    text +=
        crlf + "CHIUDERE TUTTE LE FINESTRE E I PROGRAMMI DIVERSI DA ZEVA (pena il casino assoluto)." + crlf;
    // saltaZeva is negated: the ZEVA line appears only when the box is not ticked.
    if (!o.saltaZeva) text += "esegue ZEVA" + crlf;
    if (o.lissa) text += "esegue Lissajous" + crlf;
    if (!o.soloZeva) text += "esegue anche FFT con spettro";
    if (o.musica) text += " (disegna una riga spettrale ogni 8)";
    text += crlf;
    if (o.salvaBmp) text += "salva il bitmap dell'analisi statistica in ..\\cd_da_analizzare" + crlf;
    text += "...se comprende l'analisi FFT potrebbe essere una cosa lunga....";
    return text;
}

std::vector<std::string> AlbumDaFare(const std::string& rootFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code, a missing or unreadable root gives an empty list instead of throwing; an
    // error part way through ends the walk with the names gathered so far.
    for (fs::directory_iterator it(rootFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        // An entry whose type cannot be read counts as not a folder and is skipped.
        if (!it->is_directory(typeError)) continue;
        const std::string name = it->path().filename().string();
        if (!name.empty() && name[0] != '_' && name[0] != '.') names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    std::vector<std::string> paths;
    paths.reserve(names.size());
    // Names are sorted before the root is joined, so only the folder names decide the order, for
    // example "Album 2" before "Album 10".
    for (const std::string& n : names) paths.push_back(JoinPath(rootFolder, n));
    return paths;
}

std::string AlbumFattoPath(const std::string& albumFolder) {
    // Built by appending: GCC 12's optimiser warns of an overlap in "_" + a temporary that cannot be.
    std::string name = "_";
    // For "root/Disco" this gives "_Disco", joined to the parent as "root/_Disco", beside the
    // original.
    name += FileNamePart(albumFolder);
    return JoinPath(ParentFolder(albumFolder), name);
}

std::string FineFaiTutto(const BatchTally& t, const std::string& crlf) {
    // The stop is checked first, so a run stopped before finishing any album still reports the
    // stop instead of "nessun album".
    if (t.interrupted)
        return "Fai_Tutto interrotto: album completati " + std::to_string(t.done) + ", album da fare " +
               std::to_string(t.left) + crlf + "(gli album da fare saranno analizzati di nuovo)";
    if (t.done == 0) return "nessun album da analizzare";
    return std::string(kFineFaiTutto) + crlf + "album analizzati: " + std::to_string(t.done);
}

std::vector<std::string> AlbumTrackNames(const std::string& albumFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(albumFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // The name checks run before is_regular_file, which has to query the file system; a type
        // that cannot be read counts as not a regular file.
        if (!name.empty() && name[0] != '.' && IsTrackFile(name) && it->is_regular_file(typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
    return names;
}

bool AlbumHaTracce(const std::string& albumFolder) {
    return !AlbumTrackNames(albumFolder).empty();
}

Result<std::string> SegnaAlbumFatto(const std::string& albumFolder) {
    namespace fs = std::filesystem;
    const std::string done = AlbumFattoPath(albumFolder);
    std::error_code ec;
    // Never merged into, nor replacing, another album.
    if (fs::exists(done, ec)) return Fail(albumFolder, done + " exists already");
    // The target lies in the same parent folder, so the rename only changes the name; on failure
    // the folder keeps its old name and ec gives the reason.
    fs::rename(albumFolder, done, ec);
    if (ec) return Fail(albumFolder, ec.message());
    return done;
}

FigureFiles FigureNames(const std::string& stem, const std::string& suffix) {
    // Only the capture takes the suffix: stem "01 Intro" with suffix "_Z" gives "01 Intro_Z.bmp",
    // "01 Intro_L.bmp", "01 Intro_B.bmp" and "01 Intro_S.bmp".
    return {stem + suffix + ".bmp", stem + "_L.bmp", stem + "_B.bmp", stem + "_S.bmp"};
}

FigureFiles FigurePaths(const std::string& folder, const std::string& fileName, const std::string& suffix) {
    FigureFiles f = FigureNames(TrackStem(fileName), suffix);
    // Pointers to the four members let one loop put the folder in front of each name in place.
    for (std::string* name : {&f.capture, &f.lissajous, &f.chart, &f.spectrum})
        *name = JoinPath(folder, *name);
    return f;
}

}  // namespace zeva

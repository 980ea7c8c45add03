/*
 * Turns two paths into a plan and carries it out. PlanComparison checks that both paths exist and
 * are both files or both folders; for folders it lists each folder's tracks, reads their header
 * lengths and hands them to PairAlbums, keeping the paired paths and which pairs the user forced.
 * CompareAll then compares the pairs in order, gathering both sides' measures for each pair that
 * has both tracks. For albums, SummariseAlbum turns those measures and the pairs' matches into the
 * album's figures and verdict.
 */
#include "core/compare/album_compare.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/audio/header_summary.h"
#include "core/audio/track_formats.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"

namespace zeva {

namespace fs = std::filesystem;

namespace {

// The length of a track from its header, seconds (0 when it cannot be read).
double HeaderSeconds(const std::string& path) {
    // Fresh states on each call, so that reading a header touches none of the comparison's state.
    // Example: 1764000 data bytes, block align 4, 44100 Hz gives 10 seconds.
    AnalysisState s;
    SpectrumState sp;
    const HeaderSummary h = ReadHeaderSummary(path, s, sp, Separators{".", ","});
    if (h.text.empty() || h.format.blockAlign == 0 || h.format.rate == 0) return 0;
    return static_cast<double>(s.DataBytes) / h.format.blockAlign / h.format.rate;
}

}  // namespace

std::vector<std::string> AlbumTracks(const std::string& folder) {
    std::vector<fs::path> found;
    std::error_code ec;
    // Any error simply ends the listing, so an unreadable folder gives no tracks; an entry whose
    // type cannot be read is skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2) && IsTrackFile(it->path().filename().string()))
            found.push_back(it->path());
    }
    // Sorted by ASCII-lowercased name, with the full path breaking ties so the order is fixed;
    // "a.flac" comes before "B.flac".
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        const std::string la = LowerAscii(a.filename().string()), lb = LowerAscii(b.filename().string());
        return la != lb ? la < lb : a < b;
    });
    std::vector<std::string> out;
    for (const fs::path& p : found) out.push_back(p.string());
    return out;
}

ComparePlan PlanComparison(const std::string& a, const std::string& b,
                           const std::vector<std::pair<int, int>>& forced, Language language) {
    const CompareWords& w = WordsOf(language);
    ComparePlan plan;
    std::error_code ea, eb;
    const bool dirA = fs::is_directory(a, ea), dirB = fs::is_directory(b, eb);
    // Both paths are checked to exist before they are compared as folders, so a missing path is
    // named rather than reported as a file against a folder.
    for (const std::string& p : {a, b})
        if (std::error_code e; !fs::exists(p, e)) {
            plan.error = Fill(w.noSuchPath, {p});
            return plan;
        }
    if (dirA != dirB) {
        plan.error = w.trackWithFolder;
        return plan;
    }
    if (!dirA) {
        plan.pairs.push_back({a, b, PairedBy::User, {}});
        return plan;
    }
    plan.albums = true;
    plan.folderA = a;
    plan.folderB = b;
    const std::vector<std::string> ta = AlbumTracks(a), tb = AlbumTracks(b);
    std::vector<AlbumTrack> la, lb;
    for (const std::string& p : ta) la.push_back({p, HeaderSeconds(p)});
    for (const std::string& p : tb) lb.push_back({p, HeaderSeconds(p)});
    const Pairing pairing = PairAlbums(la, lb, forced);
    plan.pairedBy = pairing.by;
    for (const TrackPair& t : pairing.pairs) {
        ComparedPair p;
        if (t.a >= 0) p.pathA = ta[static_cast<std::size_t>(t.a)];
        if (t.b >= 0) p.pathB = tb[static_cast<std::size_t>(t.b)];
        // A pair counts as the user's only if exactly its two positions were forced.
        const bool user =
            std::find(forced.begin(), forced.end(), std::pair<int, int>{t.a, t.b}) != forced.end();
        p.pairedBy = user ? PairedBy::User : pairing.by;
        plan.pairs.push_back(std::move(p));
    }
    // Two empty folders still give an album plan with no pairs, but with this error set.
    if (ta.empty() && tb.empty()) plan.error = w.noTracks;
    return plan;
}

std::pair<CompareSide, CompareSide> ComparePlannedPair(ComparedPair& p, const Settings& settings,
                                                       const Progress& progress) {
    // The channels are given back right after measuring; the returned sides keep their measures.
    std::pair<CompareSide, CompareSide> sides = AnalyseSides(p.pathA, p.pathB, settings, false);
    p.comparison = MeasureAndCompare(sides.first, sides.second, progress);
    ReleaseChannels(sides.first);
    ReleaseChannels(sides.second);
    return sides;
}

AlbumSummary CompareAll(ComparePlan& plan, const Settings& settings, const PairDone& each,
                        const std::atomic<bool>* stop) {
    std::vector<StandardMeasures> a, b;
    int index = 0;
    for (ComparedPair& p : plan.pairs) {
        // The stop is only looked at between pairs. The index counts from 1 and includes missing
        // pairs.
        if (stop && *stop) break;
        ++index;
        std::pair<CompareSide, CompareSide> sides;
        // Missing pairs add no measures, so a and b get one entry each per pair compared.
        if (!p.Missing()) {
            sides = ComparePlannedPair(p, settings);
            a.push_back(sides.first.measures);
            b.push_back(sides.second.measures);
        }
        if (each) each(index, p, sides);
    }
    return plan.albums ? SummariseAlbum(plan, a, b) : AlbumSummary{};
}

AlbumSummary SummariseAlbum(const ComparePlan& plan, const std::vector<StandardMeasures>& a,
                            const std::vector<StandardMeasures>& b) {
    AlbumSummary s;
    s.folderA = plan.folderA;
    s.folderB = plan.folderB;
    s.pairedBy = plan.pairedBy;
    double gains = 0;
    // It stays at minus infinity when no pair has a valid match.
    s.worstResidualDb = -INFINITY;
    for (const ComparedPair& p : plan.pairs) {
        if (p.pathA.empty()) s.missingInA.push_back(FileNamePart(p.pathB));
        if (p.pathB.empty()) s.missingInB.push_back(FileNamePart(p.pathA));
        const Match& m = p.comparison.match;
        if (p.Missing() || !m.valid) continue;
        ++s.compared;
        gains += m.gainDb;
        s.worstResidualDb = std::max(s.worstResidualDb, m.residualDb);
        (m.unexplainedDb > kDifferentMixDb ? s.differentMixes : s.sameMaster)++;
    }
    if (s.compared) s.meanGainDb = gains / s.compared;
    std::vector<StandardMeasures> va, vb;
    for (const StandardMeasures& m : a)
        if (m.valid) va.push_back(m);
    for (const StandardMeasures& m : b)
        if (m.valid) vb.push_back(m);
    // The album's loudness needs at least one valid measure on each side.
    s.measured = !va.empty() && !vb.empty();
    if (s.measured) {
        s.a = MeasureAlbum(va);
        s.b = MeasureAlbum(vb);
    }
    s.verdict = AlbumVerdict(s);
    return s;
}

}  // namespace zeva

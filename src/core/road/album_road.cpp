#include "core/road/album_road.h"

#include "core/reports/album_page.h"
#include "core/reports/batch.h"
#include "core/reports/report.h"
#include "core/state/hook.h"

namespace zeva {

namespace {

// The album's end once every track ran: the page, the mark of an album done, the closing line.
void CloseAlbum(const AlbumPlan& plan, const AlbumHooks& hooks, bool reported, AlbumOutcome& out) {
    std::vector<std::string> pageLines = out.lines;  // the page empties the list it is given
    out.page = ScriviPaginaHtm(plan.folder, pageLines, static_cast<int>(plan.tracks.size()), plan.page,
                               plan.pageLissajous, out.titles);
    // An album whose page is missing keeps its name, so that the next run writes the page.
    if (out.page && hooks.renamed) {
        Result<std::string> done = SegnaAlbumFatto(plan.folder);
        if (done) {
            hooks.renamed(plan.folder, *done);
        } else {
            out.rename = done.Err();
        }
    }
    if (plan.closeReport && (reported || plan.closeEmpty)) {
        const Result<bool> closed = SeparaAlbumReport(plan.rootFolder);
        if (closed) {
            out.closed = *closed;
        } else {
            out.close = closed.Err();
        }
    }
    out.finished = true;
}

}  // namespace

AlbumOutcome RunAlbumRoad(const AlbumPlan& plan, const AlbumHooks& hooks) {
    AlbumOutcome out;
    if (!hooks.track) return out;
    auto stopped = [&] { return hooks.stopped && hooks.stopped(); };
    bool reported = false;
    for (std::size_t k = 0; k < plan.tracks.size(); ++k) {
        Call(hooks.yield);
        if (stopped()) return out;
        const std::optional<AlbumTrackResult> t = hooks.track(k, plan.tracks[k]);
        if (!t) return out;
        if (t->analysed) out.lines.push_back(t->reportLine);
        reported = reported || t->reported;
    }
    if (stopped()) return out;
    CloseAlbum(plan, hooks, reported, out);
    return out;
}

}  // namespace zeva

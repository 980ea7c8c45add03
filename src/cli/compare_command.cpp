/*
 * Checks the compare arguments, opens the JSON and CSV outputs and the HTML folder, plans how the
 * tracks of A and B are paired, then lets CompareAll call back once per pair. Each callback writes
 * that pair to the terminal table, JSON, CSV and its own page. After the last pair come the
 * album's summary and the index page, then the files are closed. Every usage problem returns 2
 * before any track is read. The callback, the page writers and the closing steps share status and
 * failures, so a problem anywhere gives 1.
 */
#include "cli/compare_command.h"

#include <charconv>
#include <filesystem>
#include <ostream>

#include "cli/outputs.h"
#include "core/compare/album_compare.h"
#include "core/compare/compare_text.h"
#include "render/compare_pictures.h"

namespace zeva::cli {

namespace fs = std::filesystem;

namespace {

const Separators kPoint{".", ","};

// Takes "I:J" with two positions counted from 1 and turns them into indexes from 0: "3:5" gives
// {2, 4}. "3:", ":5", "3:5x", "1:2:3" and "0:4" are all refused.
bool ParsePair(const std::string& text, std::pair<int, int>& out) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const char* b = text.data();
    const auto r1 = std::from_chars(b, b + colon, out.first);
    const auto r2 = std::from_chars(b + colon + 1, b + text.size(), out.second);
    // Each number must use its whole side of the colon, so trailing text fails. Signs and spaces
    // fail too, because from_chars accepts neither.
    if (r1.ec != std::errc() || r1.ptr != b + colon || r2.ec != std::errc() || r2.ptr != b + text.size())
        return false;
    // Negative values parse but are refused here, as are zeros.
    if (out.first < 1 || out.second < 1) return false;
    --out.first, --out.second;
    return true;
}

}  // namespace

int RunCompare(const CompareOptions& o, const Settings& settings, std::ostream& out, std::ostream& err,
               const std::atomic<bool>& stop, const std::function<void()>& startPictures) {
    // The --pair texts are checked before the paths, so a bad pair is the error reported even when
    // the path count is also wrong.
    std::vector<std::pair<int, int>> forced;
    for (const std::string& text : o.pairs) {
        std::pair<int, int> p;
        if (!ParsePair(text, p)) {
            err << "zeva-cli: --pair takes I:J, two track positions from 1, not " << text << "\n";
            return 2;
        }
        forced.push_back(p);
    }
    if (o.paths.size() != 2) {
        err << "zeva-cli: compare takes two tracks or two album folders\n";
        return 2;
    }
    if (o.json == "-" && o.csv == "-") {
        err << "zeva-cli: --csv - and --json - cannot share standard output\n";
        return 2;
    }
    OutputFile json, csv;
    // An empty path means that output was not asked for. Open is given out so that "-" can write
    // to standard output.
    for (auto [file, path] : {std::pair{&json, &o.json}, std::pair{&csv, &o.csv}}) {
        std::string why;
        if (!path->empty() && !file->Open(*path, out, why)) {
            err << "zeva-cli: cannot open " << *path << ": " << why << "\n";
            return 2;
        }
    }
    if (!o.html.empty()) {
        std::error_code ec;
        // The error from creating the folder is ignored; only whether a folder exists afterwards
        // decides.
        fs::create_directories(o.html, ec);
        if (!fs::is_directory(o.html, ec)) {
            err << "zeva-cli: cannot make the folder " << o.html << "\n";
            return 2;
        }
    }
    ComparePlan plan = PlanComparison(o.paths[0], o.paths[1], forced);
    if (!plan.error.empty()) {
        err << "zeva-cli: " << plan.error << "\n";
        return 2;
    }
    // The table goes to the terminal only when neither JSON nor CSV claims standard output, so it
    // never mixes with machine-read lines.
    const bool table = o.json != "-" && o.csv != "-";
    csv.Write(CompareCsvHeader());
    int status = 0;
    std::vector<std::string> failures;
    // The picture setup runs once, before the first page is drawn, and only when pages were asked
    // for.
    if (!o.html.empty() && startPictures) startPictures();
    // A missing or refused pair sets status 1 but is still written to the table, JSON and CSV.
    // Only pairs with both sides get a page, and failures collects the page files that could not
    // be written.
    auto each = [&](int index, const ComparedPair& p, std::pair<CompareSide, CompareSide>& sides) {
        if (p.Missing()) {
            err << "zeva-cli: "
                << (p.pathA.empty() ? p.pathB + ": missing from A" : p.pathA + ": missing from B") << "\n";
            status = 1;
        } else if (!p.comparison.error.empty()) {
            err << "zeva-cli: " << p.comparison.error << "\n";
            status = 1;
        }
        if (table) out << PairTable(p) << std::flush;
        json.Write(PairJson(p));
        csv.Write(PairCsv(p));
        if (!o.html.empty() && !p.Missing())
            render::WriteComparisonPage(o.html, index, p, sides, settings, failures);
    };
    const AlbumSummary summary = CompareAll(plan, settings, each, &stop);
    // Two single tracks give no album summary; only album folders do.
    if (plan.albums) {
        if (table) out << AlbumTable(summary) << std::flush;
        json.Write(AlbumJson(summary));
    }
    if (!o.html.empty())
        render::WriteComparisonIndex(o.html, plan.pairs, plan.albums ? &summary : nullptr, failures);
    for (const std::string& f : failures) err << "zeva-cli: cannot write " << f << "\n";
    if (!failures.empty()) status = 1;
    // An output counts as failed if closing it fails or an earlier write recorded a failure.
    for (OutputFile* file : {&json, &csv})
        if (file->IsOpen() && (!file->Close() || !file->Failure().empty())) {
            err << "zeva-cli: cannot write " << file->Path() << ": " << file->Failure() << "\n";
            status = 1;
        }
    // An interrupt wins over every other status, even 1.
    return stop ? 130 : status;
}

}  // namespace zeva::cli

#include "cli/compare_command.h"

#include <CLI/CLI.hpp>
#include <QFont>
#include <QGuiApplication>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <ostream>

#include "core/compare/album_compare.h"
#include "core/compare/compare_text.h"
#include "render/compare_pictures.h"

namespace zeva::cli {

namespace fs = std::filesystem;

CLI::App* AddCompareCommand(CLI::App& app, CompareOptions& o) {
    CLI::App* c = app.add_subcommand(
        "compare",
        "Compare two releases: two tracks, or two album folders (tracks paired by the number in their names, "
        "else in order, else by duration). The offset is where A's first sample stands in B (positive: B "
        "starts later); the gain and the residual are B against A.");
    c->add_option("a", o.paths, "Track or album folder A, then B")
        ->type_name("PATH")
        ->expected(2)
        ->required();
    c->add_option("--json", o.json,
                  "Write JSON Lines: one object per pair, then the album's (- for standard output)")
        ->type_name("FILE");
    c->add_option("--csv", o.csv, "Write one CSV row per pair (- for standard output)")->type_name("FILE");
    c->add_option("--html", o.html, "Write a page per pair with its pictures, and index.html, into DIR")
        ->type_name("DIR");
    c->add_option("--pair", o.pairs, "Pair A's track I with B's track J (positions from 1, repeatable)")
        ->type_name("I:J")
        ->allow_extra_args(false);
    return c;
}

namespace {

const Separators kPoint{".", ","};

bool ParsePair(const std::string& text, std::pair<int, int>& out) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const char* b = text.data();
    const auto r1 = std::from_chars(b, b + colon, out.first);
    const auto r2 = std::from_chars(b + colon + 1, b + text.size(), out.second);
    if (r1.ec != std::errc() || r1.ptr != b + colon || r2.ec != std::errc() || r2.ptr != b + text.size())
        return false;
    if (out.first < 1 || out.second < 1) return false;
    --out.first, --out.second;
    return true;
}

// An output the user names: opened before any work, truncated in place, or standard output.
struct Output {
    explicit Output(std::string p) : path(std::move(p)) {}
    std::string path;
    std::ofstream file;
    std::ostream* stream = nullptr;
    bool failed = false;
    bool Open(std::ostream& out) {
        if (path.empty()) return true;
        if (path == "-") {
            stream = &out;
            return true;
        }
        file.open(path, std::ios::binary | std::ios::trunc);
        stream = &file;
        return file.is_open();
    }
    void Write(const std::string& text) {
        if (!stream) return;
        *stream << text << std::flush;
        if (!*stream) failed = true;
    }
};

// Qt's own notices (a missing runtime folder and the like) are not the runner's output.
void QuietQt(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) std::cerr << text.toStdString() << "\n";
}

// Qt draws text only with an application; the runner's pictures need no display.
void EnsureGuiApplication() {
    if (QCoreApplication::instance()) return;
    qInstallMessageHandler(QuietQt);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "zeva-cli";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    QFont font("Liberation Sans");
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QGuiApplication::setFont(font);
}

}  // namespace

int RunCompare(const CompareOptions& o, const Settings& settings, std::ostream& out, std::ostream& err,
               const std::atomic<bool>& stop) {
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
    Output json(o.json), csv(o.csv);
    for (Output* output : {&json, &csv})
        if (!output->Open(out)) {
            err << "zeva-cli: cannot open " << output->path << "\n";
            return 2;
        }
    if (!o.html.empty()) {
        std::error_code ec;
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
    const bool table = o.json != "-" && o.csv != "-";
    csv.Write(CompareCsvHeader());
    int status = 0;
    std::vector<std::string> failures;
    if (!o.html.empty()) EnsureGuiApplication();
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
    if (plan.albums) {
        if (table) out << AlbumTable(summary) << std::flush;
        json.Write(AlbumJson(summary));
    }
    if (!o.html.empty())
        render::WriteComparisonIndex(o.html, plan.pairs, plan.albums ? &summary : nullptr, failures);
    for (const std::string& f : failures) err << "zeva-cli: cannot write " << f << "\n";
    if (!failures.empty()) status = 1;
    for (const Output* output : {&json, &csv})
        if (output->failed) {
            err << "zeva-cli: cannot write " << output->path << "\n";
            status = 1;
        }
    return stop ? 130 : status;
}

}  // namespace zeva::cli

/*
 * Builds the zeva-cli command line with CLI11: the top-level analysis, output and database
 * options, plus the compare, merge, report and example subcommands, all bound to one Options.
 * ParseArguments builds a fresh app, parses, and turns help, version and parse errors into a
 * Parsed holding a status and the text to print. It then checks combinations of options that the
 * declarations alone cannot express. A mistyped long option gets a "did you mean" taken from the
 * closest declared name by edit distance. Usage builds the same app again only for its help text.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

#include "core/state/version.h"
#include "core/store/identity.h"

namespace zeva::cli {

namespace {

// Shown as the footer of the top-level help, after the path rules.
const char* const kExitStatuses =
    "Exit status:\n"
    "  0    every track analysed and every output written\n"
    "  1    a track refused, a path not found or without tracks, or an output not written\n"
    "  2    a usage error, or an output or a database that cannot be opened\n"
    "  130  interrupted (Ctrl-C): the tracks in progress end, the outputs hold whole lines\n"
    "       (a second Ctrl-C ends at once)\n";

const char* const kTraversal =
    "Paths:\n"
    "  A file is a track; a folder is searched to any depth, and every folder that holds tracks is\n"
    "  an album of those tracks, in natural order (2 before 10). Hidden files and folders and\n"
    "  trash folders are skipped unless --hidden; symbolic links to folders are followed once.\n"
    "  report.txt goes to the folder the album was found under.\n";

// Levenshtein distance kept in one row. Before the inner loop, diagonal holds the previous row's
// value at j-1 and above holds the value being replaced. For example, "--josn" and "--json" differ
// by 2, since swapping two letters costs two edits.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The option a mistyped one most likely meant, or nothing when none is close.
std::string Suggestion(const CLI::App& app, const std::string& given) {
    // Anything after '=' is dropped, so "--jsno=x" is matched as "--jsno".
    std::string word = given.substr(0, given.find('='));
    std::string best;
    // A candidate must come strictly under this bound: for a 6-character word the bound is 3, so a
    // distance of 2 is accepted; for a 16-character word it is 5. On a tie the first name found is
    // kept.
    std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 4) + 1;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            // Only the long names of options declared on this app are tried, each prefixed with
            // "--".
            const std::size_t d = EditDistance(word, "--" + name);
            if (d < bestDistance) {
                bestDistance = d;
                best = "--" + name;
            }
        }
    }
    return best;
}

// Every parse error gives the usage status. Only an ExtrasError gets a suggestion.
std::string UsageError(const CLI::App& app, const CLI::ParseError& e) {
    std::string text = "zeva-cli: " + std::string(e.what());
    if (const auto* extras = dynamic_cast<const CLI::ExtrasError*>(&e)) {
        (void)extras;
        // The first unexpected word that looks like an option.
        const std::string what = e.what();
        // The words after the first ": " of the message are taken as the unexpected arguments.
        // Only the first one starting with "--" is looked up, and the search stops there even when
        // no suggestion is found.
        const std::size_t colon = what.find(": ");
        const std::string rest = colon == std::string::npos ? "" : what.substr(colon + 2);
        std::istringstream words(rest);
        std::string word;
        while (words >> word) {
            if (word.rfind("--", 0) == 0) {
                const std::string s = Suggestion(app, word);
                if (!s.empty()) text += " (did you mean " + s + "?)";
                break;
            }
        }
    }
    return text + "\nRun zeva-cli --help for the options.\n";
}

}  // namespace

const char* Version() {
    return kVersionText.data();  // a literal: its view ends at its terminating zero
}

// Used by both ParseArguments and Usage, so the help text always describes the options that are
// actually parsed.
void BuildCommandLine(CLI::App& app, Options& o) {
    app.description("The analysis of ZEVA without a window: tracks, album folders and whole libraries.");
    app.footer(std::string(kTraversal) + "\n" + kExitStatuses);
    // Sets the width of the options column in the help text.
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", std::string("zeva-cli ") + Version(), "Print the version and exit");
    app.add_option("paths", o.paths,
                   "Tracks (WAVE, FLAC, AIFF, AIFF-C, W64, RF64, CAF) and folders to analyse")
        ->type_name("PATH");
    app.add_option("--ini", o.ini, "Take the options and limits from this ZEVA.ini")
        ->type_name("FILE")
        ->default_str("ZEVA.ini beside the program");
    app.add_option("--limits", o.limits, "The seven amplitude limits, e.g. 32,16,8,4,2,0.707,0.85")
        ->type_name("LIST")
        ->default_str("those of ZEVA.ini");
    app.add_option("--csv", o.csv, "Write one CSV row per track (- for standard output)")->type_name("FILE");
    app.add_option("--json", o.json, "Write JSON Lines, one object per track (- for standard output)")
        ->type_name("FILE");
    app.add_flag("--force", o.force,
                 "Let --csv and --json overwrite a file that holds audio or is a track named");
    app.add_flag("--report", o.report, "Append each track's line to report.txt of its root folder");
    app.add_flag("--figures", o.figures,
                 "Write STEM_B.bmp (the chart) and STEM_L.bmp (the Lissajous figure)");
    app.add_flag("--spectrum", o.spectrum, "Compute the whole-track spectrum and write STEM_S.bmp");
    app.add_flag(
        "--measures", o.measures,
        "Loudness (LUFS, LU), sample, true and reconstruction peak, inter-sample overs, DR and clipped runs");
    app.add_flag(
        "--provenance", o.provenance,
        "Whether the track was decoded from a lossy file, upsampled, padded or mono in two channels");
    app.add_flag("--rip", o.rip,
                 "Hold each album's rip log and cue sheet (*.log, *.cue, *.accurip) against its audio: CRCs, "
                 "AccurateRip sums, the log's signature and every contradiction");
    // The empty description keeps the range text out of the help line; values outside 1 to 1024
    // are still rejected.
    app.add_option("-j,--jobs", o.jobs, "Analyse N tracks at once")
        ->type_name("N")
        ->check(CLI::Range(1, 1024).description(""))
        ->default_str("one per core");
    app.add_flag("--hidden", o.hidden, "Also analyse hidden files and folders and trash folders");
    // Each --exclude takes one glob, so a following path is not swallowed as another pattern.
    app.add_option("--exclude", o.excludes,
                   "Leave out files and folders whose name matches GLOB (repeatable)")
        ->type_name("GLOB")
        ->allow_extra_args(false);
    app.add_flag("-q,--quiet", o.quiet, "No progress line and no summary");
    app.add_flag("--no-progress", o.noProgress, "No progress line");
    AddCompareCommand(app, o.compare);
    app.add_option("--db", o.db, "Keep the results in this SQLite database; analyse only what it lacks")
        ->type_name("FILE");
    app.add_flag("--store", o.store, "Keep the results in zeva.sqlite in the library's root");
    app.add_flag("--rescan", o.rescan, "Analyse again the tracks the database holds");
    app.add_option("--db-timeout", o.dbTimeout, "Wait this long for another process's lock on the database")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 86400.0).description(""))
        ->default_str("10");
    app.add_option("--files-from", o.filesFrom, "Take the paths from FILE, one a line (- for standard input)")
        ->type_name("FILE");
    app.add_flag("-0,--null", o.nul,
                 "The paths in --files-from are separated by NUL, as find -print0 writes");
    app.add_option("--shard", o.shard, "Analyse only the albums of shard I of N (0 <= I < N)")
        ->type_name("I/N");
    // merge needs OUT and at least one input: expected(2, -1) asks for two or more names.
    CLI::App* merge = app.add_subcommand(
        "merge", "merge OUT IN...: merge the databases IN into OUT; the newest result of a track wins");
    merge->footer(
        "Exit status:\n"
        "  0    every database merged\n"
        "  1    a database not merged (named on standard error), or OUT named among the inputs\n"
        "  2    a usage error, or OUT cannot be opened");
    merge->add_option("databases", o.databases, "OUT, then the databases to merge into it")
        ->type_name("FILE")
        ->required()
        ->expected(2, -1);
    CLI::App* report =
        app.add_subcommand("report", "report --db FILE --html DIR: the library's pages from a database");
    report->footer(
        "Exit status:\n"
        "  0    every page written\n"
        "  1    a page not written (named on standard error)\n"
        "  2    a usage error, a database that cannot be opened, or a folder that cannot be made");
    // The report subcommand binds its --db and --html to the same fields as the top-level options.
    report->add_option("--db", o.db, "The database")->type_name("FILE")->required();
    report->add_option("--html", o.html, "The folder of the pages (index.html, albums/)")
        ->type_name("DIR")
        ->required();
    CLI::App* example = app.add_subcommand(
        "example", "example DIR: write an album of three short tracks to try the analysis on into DIR");
    example->footer(
        "Exit status:\n"
        "  0    the three tracks written\n"
        "  1    the folder cannot be made, one of the names is taken there, or a track not written\n"
        "  2    a usage error");
    example->add_option("folder", o.exampleFolder, "The folder (made when missing)")
        ->type_name("DIR")
        ->required();
}

Parsed ParseArguments(const std::vector<std::string>& args) {
    Parsed p;
    CLI::App app{"", "zeva-cli"};
    BuildCommandLine(app, p.options);
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        p.status = kExitOk;
        p.text = app.help();
        return p;
    } catch (const CLI::CallForVersion& e) {
        p.status = kExitOk;
        p.text = std::string(e.what()) + "\n";
        return p;
    } catch (const CLI::ParseError& e) {
        p.status = kExitUsage;
        p.text = UsageError(app, e);
        return p;
    }
    // command ends up as the name of the last parsed subcommand, or stays empty when none was
    // used.
    for (const CLI::App* sub : app.get_subcommands()) p.command = sub->get_name();
    const Options& o = p.options;
    std::string error;
    // Each failing check overwrites the message of an earlier one, so only the last failure is
    // reported. For example, "--csv - --json -" first matches the same-file check and then ends
    // with the standard output message.
    if (o.paths.empty() && o.filesFrom.empty() && p.command.empty())
        error = "no track, album or folder named";
    if (o.nul && o.filesFrom.empty()) error = "-0 goes with --files-from";
    if (!o.shard.empty() && !store::ParseShard(o.shard)) error = "--shard takes I/N with 0 <= I < N";
    // Only the analysis run rejects both names. Under a subcommand such as report, --db is the
    // subcommand's own option.
    if (o.store && !o.db.empty() && p.command.empty()) error = "--store and --db both name the database";
    // Two empty names are not "the same file", because the outputs were simply not asked for.
    if (!o.csv.empty() && o.csv == o.json) error = "--csv and --json name the same file";
    if (o.csv == "-" && o.json == "-") error = "--csv - and --json - cannot share standard output";
    if (!error.empty()) {
        p.status = kExitUsage;
        p.text = "zeva-cli: " + error + "\nRun zeva-cli --help for the options.\n";
    }
    return p;
}

// A throwaway Options lets the help text be built without parsing anything.
std::string Usage() {
    Options o;
    CLI::App app{"", "zeva-cli"};
    BuildCommandLine(app, o);
    return app.help();
}

}  // namespace zeva::cli

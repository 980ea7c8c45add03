#pragma once
// The runner's command line: what each option sets, parsed by CLI11, with the texts of --help and
// --version. A subcommand adds its own options to the same command line (see BuildCommandLine).

#include <optional>
#include <string>
#include <vector>

#include "cli/compare_options.h"

namespace CLI {
class App;
}

namespace zeva::cli {

// The exit statuses, as --help lists them.
inline constexpr int kExitOk = 0;          // everything analysed and written
inline constexpr int kExitIncomplete = 1;  // something refused, skipped by error or not written
inline constexpr int kExitUsage = 2;       // a usage error, or an output that cannot be opened
inline constexpr int kExitInterrupted = 130;

// The program's version, from the build.
const char* Version();

struct Options {
    std::vector<std::string> paths;
    std::string ini;                    // ZEVA.ini to take the limits and options from
    std::optional<std::string> limits;  // "32,16,8,4,2,0.707,0.85"
    std::string csv, json;              // "-" is standard output
    bool report = false, figures = false, spectrum = false, measures = false, provenance = false;
    bool rip = false;  // the logs and cue sheets beside the albums, against the audio
    int jobs = 0;      // 0: one per core
    bool quiet = false, noProgress = false;
    bool hidden = false;                // hidden files and folders, and trash folders, too
    std::vector<std::string> excludes;  // glob patterns of names to leave out
    CompareOptions compare;             // the subcommand compare
    // The results store and the share of a library.
    std::string db;         // --db FILE
    bool store = false;     // --store: zeva.sqlite in the library's root
    bool rescan = false;    // analyse again what the store holds
    bool force = false;     // --force: --csv and --json may overwrite a track or a file of audio
    double dbTimeout = 10;  // seconds to wait for another process's lock on the store
    std::string filesFrom;  // the paths one a line ("-": standard input)
    bool nul = false;       // -0: the paths in --files-from are NUL-separated
    std::string shard;      // "I/N": the albums of shard I of N
    // merge OUT IN... and report --db FILE --html DIR
    std::vector<std::string> databases;
    std::string html;
    std::string exampleFolder;  // the subcommand example: where its tracks go
};

// A command line taken apart. `status` is set when the program is to stop at once with it (after
// --help, --version or a usage error), `text` then holds what to print: on standard output for 0,
// on standard error otherwise. `command` names the subcommand given ("" for the analysis).
struct Parsed {
    Options options;
    std::string command;
    std::optional<int> status;
    std::string text;
};
Parsed ParseArguments(const std::vector<std::string>& args);

// Declares every option and subcommand on app, storing into o.
void BuildCommandLine(CLI::App& app, Options& o);

// The text of --help.
std::string Usage();

}  // namespace zeva::cli

#pragma once
// zeva-cli compare A B: two tracks, or two album folders whose tracks are paired, compared release
// against release: the table on the terminal, JSON Lines, CSV and an HTML page per pair.

#include <atomic>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/settings/settings.h"

namespace CLI {
class App;
}

namespace zeva::cli {

struct CompareOptions {
    std::vector<std::string> paths;  // A and B
    std::string json, csv, html;     // "-": standard output (JSON and CSV)
    std::vector<std::string> pairs;  // "I:J": A's track I with B's track J, from 1
};

// Declares the subcommand and its options on app; the subcommand is returned.
CLI::App* AddCompareCommand(CLI::App& app, CompareOptions& o);

// Runs the comparison; the exit status: 0, 1 when a track was missing, refused or a file not
// written, 2 for a usage error or an output that cannot be opened, 130 when stopped between pairs.
int RunCompare(const CompareOptions& o, const Settings& settings, std::ostream& out, std::ostream& err,
               const std::atomic<bool>& stop);

}  // namespace zeva::cli

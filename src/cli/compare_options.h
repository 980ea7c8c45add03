#pragma once
// The options of `zeva-cli compare A B`.

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace zeva::cli {

struct CompareOptions {
    std::vector<std::string> paths;  // A and B
    std::string json, csv, html;     // "-": standard output (JSON and CSV)
    std::vector<std::string> pairs;  // "I:J": A's track I with B's track J, from 1
};

// Declares the subcommand and its options on app.
void AddCompareCommand(CLI::App& app, CompareOptions& o);

}  // namespace zeva::cli

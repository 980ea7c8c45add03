// zeva-cli's command line: the usual forms of options, usage errors with status 2, and --help,
// --version, the README and the manual page telling the same options.

#include "cli/options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zeva::test {
namespace {

using cli::ParseArguments;
using cli::Parsed;

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

TEST(CliOptions, TheUsualFormsOfOptions) {
    struct Case {
        const char* line;
        int jobs;
        const char* csv;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"-j 3 a", 3, "", {"a"}},
        {"-j3 a", 3, "", {"a"}},
        {"--jobs=4 a b", 4, "", {"a", "b"}},
        {"--csv=out.csv a", 0, "out.csv", {"a"}},
        {"--csv out.csv -- -odd.wav --csv", 0, "out.csv", {"-odd.wav", "--csv"}},
        {"a --csv - b", 0, "-", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = ParseArguments(Words(c.line));
        ASSERT_FALSE(p.status) << p.text;
        EXPECT_EQ(p.options.jobs, c.jobs);
        EXPECT_EQ(p.options.csv, c.csv);
        EXPECT_EQ(p.options.paths, c.paths);
    }
    const Parsed flags =
        ParseArguments(Words("-q --no-progress --hidden --exclude *.bak --exclude tmp* "
                             "--report --figures --spectrum --measures --provenance x"));
    ASSERT_FALSE(flags.status) << flags.text;
    EXPECT_TRUE(flags.options.quiet && flags.options.noProgress && flags.options.hidden);
    EXPECT_TRUE(flags.options.report && flags.options.figures && flags.options.spectrum &&
                flags.options.measures && flags.options.provenance);
    EXPECT_EQ(flags.options.excludes, (std::vector<std::string>{"*.bak", "tmp*"}));
}

TEST(CliOptions, UsageErrorsStopWithStatusTwo) {
    struct Case {
        const char* line;
        const char* says;
    };
    const Case cases[] = {
        {"", "no track, album or folder named"},
        {"-j 0 a", "--jobs"},
        {"-j many a", "--jobs"},
        {"--csv - --json - a", "--csv - and --json - cannot share standard output"},
        {"--csv x --json x a", "name the same file"},
        {"--measurse a", "did you mean --measures?"},
        {"--jsn=x a", "did you mean --json?"},
        {"--zzzzzzzzz a", "not expected"},
        {"--csv", "--csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = ParseArguments(Words(c.line));
        ASSERT_TRUE(p.status);
        EXPECT_EQ(*p.status, cli::kExitUsage);
        EXPECT_NE(p.text.find(c.says), std::string::npos) << p.text;
    }
    EXPECT_EQ(ParseArguments(Words("--zzzzzzzzz a")).text.find("did you mean"), std::string::npos);
}

// The section of the README about the runner.
std::string ReadmeSection() {
    std::ifstream in(ZEVA_README);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t at = text.find("## Without a window");
    const std::size_t end = text.find("\n## ", at + 1);
    return at == std::string::npos ? "" : text.substr(at, end - at);
}

TEST(CliOptions, HelpVersionAndReadmeAgree) {
    const Parsed help = ParseArguments({"--help"});
    ASSERT_TRUE(help.status);
    EXPECT_EQ(*help.status, cli::kExitOk);
    const Parsed version = ParseArguments({"--version"});
    ASSERT_TRUE(version.status);
    EXPECT_EQ(version.text, std::string("zeva-cli ") + cli::Version() + "\n");

    const std::string readme = ReadmeSection();
    ASSERT_FALSE(readme.empty());
    // Every option --help lists, once, and the README names each.
    std::map<std::string, int> seen;
    std::istringstream lines(help.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
        for (std::string name; std::getline(names, name, ',');) {
            ++seen[name];
            if (name != "-h" && name != "--help") {
                EXPECT_NE(readme.find("`" + name), std::string::npos) << name << " is not in the README";
            }
        }
    }
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
    for (const char* name :
         {"--ini", "--limits", "--csv", "--json", "--report", "--figures", "--spectrum", "--measures",
          "--provenance", "-j", "--hidden", "--exclude", "-q", "--no-progress", "--version"})
        EXPECT_TRUE(seen.count(name)) << name << " is not in --help";
    // --help and the README give the same exit statuses.
    for (const char* status : {"0", "1", "2", "130"}) {
        EXPECT_TRUE(std::regex_search(help.text, std::regex(std::string("\n  ") + status + " ")));
        EXPECT_NE(readme.find(std::string("`") + status + "`"), std::string::npos) << status;
    }
}

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The options a --help text lists, by every name of each.
std::set<std::string> OptionsOf(const std::string& help) {
    std::set<std::string> out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
        for (std::string name; std::getline(names, name, ',');) out.insert(name);
    }
    return out;
}

// The options the manual page tells, by the section (.SH) or the command's subsection (.SS) that
// tells them: "OPTIONS", "zeva-cli compare". A dash is written \- and each option heads a .B, .BI
// or .BR line.
std::map<std::string, std::set<std::string>> PageOptions() {
    std::map<std::string, std::set<std::string>> out;
    std::istringstream page(ReadAll(ZEVA_MANPAGE));
    const std::regex dash(R"(\\-)");
    const std::regex name(R"(\\-(\\-)?[a-z0-9][a-z0-9\\-]*)");
    const std::regex heading(R"re(^\.S[HS] "?([^ "]+( [a-z]+)?))re");
    std::string part;
    for (std::string line; std::getline(page, line);) {
        std::smatch m;
        if (std::regex_search(line, m, heading)) {
            part = std::regex_replace(m[1].str(), dash, "-");
            out[part];
        }
        if (line.rfind(".B", 0) != 0) continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator();
             ++it)
            out[part].insert(std::regex_replace(it->str(), dash, "-"));
    }
    return out;
}

TEST(CliOptions, TheManualPageTellsTheOptionsOfHelp) {
    const std::set<std::string> inHelp = OptionsOf(ParseArguments({"--help"}).text);
    EXPECT_FALSE(inHelp.empty());
    EXPECT_EQ(PageOptions()["OPTIONS"], inHelp);
    std::istringstream page(ReadAll(ZEVA_MANPAGE));
    std::string statuses;
    for (std::string line; std::getline(page, line);)
        if (line.rfind(".B ", 0) == 0) statuses += line + "\n";
    for (const char* status : {"0", "1", "2", "130"})
        EXPECT_NE(statuses.find(std::string(".B ") + status + "\n"), std::string::npos) << status;
}

// The page has a part for each command --help lists, and no other, which tells the options the
// command's own --help lists (-h, --help: once for all of them).
TEST(CliOptions, TheManualPageTellsEachCommandsOptions) {
    const std::map<std::string, std::set<std::string>> page = PageOptions();
    std::set<std::string> commands, inPage;
    std::istringstream help(ParseArguments({"--help"}).text);
    bool listed = false;
    for (std::string line; std::getline(help, line);) {
        if (line == "Subcommands:") listed = true;
        if (listed && line.empty()) break;
        if (!listed || line.rfind("  ", 0) != 0) continue;
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        SCOPED_TRACE(command);
        commands.insert(command);
        const Parsed own = ParseArguments({command, "--help"});
        ASSERT_TRUE(own.status);
        std::set<std::string> options = OptionsOf(own.text);
        EXPECT_EQ(options.erase("-h") + options.erase("--help"), 2u) << own.text;
        const auto part = page.find("zeva-cli " + command);
        ASSERT_TRUE(part != page.end()) << "the page has no part for zeva-cli " << command;
        EXPECT_EQ(part->second, options);
    }
    for (const auto& [part, options] : page)
        if (part.rfind("zeva-cli ", 0) == 0) inPage.insert(part.substr(9));
    EXPECT_FALSE(commands.empty());
    EXPECT_EQ(inPage, commands);
}

}  // namespace
}  // namespace zeva::test

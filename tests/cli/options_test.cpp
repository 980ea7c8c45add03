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

TEST(CliOptions, TheManualPageTellsTheOptionsOfHelp) {
    std::set<std::string> inHelp, inPage;
    std::istringstream help(ParseArguments({"--help"}).text);
    for (std::string line; std::getline(help, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
        for (std::string name; std::getline(names, name, ',');) inHelp.insert(name);
    }
    // The page's OPTIONS section, where a dash is written \- and each option heads a .B, .BI or .BR.
    std::istringstream page(ReadAll(ZEVA_MANPAGE));
    bool options = false;
    std::string statuses;
    const std::regex name(R"(\\-(\\-)?[a-z0-9][a-z0-9\\-]*)");
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH", 0) == 0) options = line == ".SH OPTIONS";
        if (line.rfind(".B ", 0) == 0) statuses += line + "\n";
        if (!options || line.rfind(".B", 0) != 0) continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), name); it != std::sregex_iterator();
             ++it)
            inPage.insert(std::regex_replace(it->str(), std::regex(R"(\\-)"), "-"));
    }
    EXPECT_FALSE(inHelp.empty());
    EXPECT_EQ(inPage, inHelp);
    for (const char* status : {"0", "1", "2", "130"})
        EXPECT_NE(statuses.find(std::string(".B ") + status + "\n"), std::string::npos) << status;
}

}  // namespace
}  // namespace zeva::test

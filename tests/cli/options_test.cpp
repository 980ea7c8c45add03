// zeva-cli's command line: the usual forms of options, usage errors with status 2, and --help,
// --version, doc/zeva-cli.md and the manual page telling the same options.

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

// Checks zeva-cli's argument parser in-process through cli::ParseArguments, and holds its --help
// texts against the markdown reference at ZEVA_CLI_DOC and the manual page at ZEVA_MANPAGE. Words
// splits a test's command line on whitespace, so no case can carry a quoted argument with spaces.
// OptionNames and OptionsOf pull option names from help lines that start with two spaces and a
// dash. CliDoc, NamesOption and ExpectStatuses search the reference, and PageOptions groups the
// page's options by heading. The subcommands are read from the "Subcommands:" block of the
// top-level help, so any command listed there is checked against both documents.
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
    // When an option is absent the parser leaves jobs at 0 and csv empty. "--" ends the options,
    // so "-odd.wav" and "--csv" after it become paths. A lone "-" is an ordinary value, not an
    // option.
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
        // A set status means parsing stopped early. Here it must stay unset, and text is printed
        // only to explain a failure.
        ASSERT_FALSE(p.status) << p.text;
        EXPECT_EQ(p.options.jobs, c.jobs);
        EXPECT_EQ(p.options.csv, c.csv);
        EXPECT_EQ(p.options.paths, c.paths);
    }
    // --exclude may be repeated and keeps its patterns in order. No shell sees these words, so
    // *.bak reaches the parser unexpanded.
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
    // A misspelt option must get a suggestion of the nearest name, even with "=x" attached. A
    // trailing --csv with no value must still name the option in its message.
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
    // A name far from every option gets "not expected" and no suggestion at all.
    EXPECT_EQ(ParseArguments(Words("--zzzzzzzzz a")).text.find("did you mean"), std::string::npos);
}

// The names of the options a help text lists ("  -j,--jobs N ..." gives -j and --jobs).
std::vector<std::string> OptionNames(const std::string& help) {
    // The text runs from column 2 up to the next space, so "  -j,--jobs N" gives "-j,--jobs",
    // which is then split at commas. If there is no space after column 2, find returns npos and
    // substr takes the rest of the line. Duplicates are kept so that the caller can count them.
    std::vector<std::string> out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  -", 0) != 0) continue;
        std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
        for (std::string name; std::getline(names, name, ',');) out.push_back(name);
    }
    return out;
}

// The runner's reference, whole, or the section under a heading: up to the next heading of its level.
std::string CliDoc(const std::string& heading = "") {
    // A file that cannot be read gives an empty string, and the caller asserts against that. The
    // heading must fill a whole line. The section stops at the next "\n## ", which needs a space
    // right after ##, so deeper ### headings stay inside it.
    std::ifstream in(ZEVA_CLI_DOC);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (heading.empty()) return text;
    const std::size_t at = text.find("\n" + heading + "\n");
    if (at == std::string::npos) return "";
    const std::size_t end = text.find("\n## ", at + 1);
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Whether the text names the option in code: `--db FILE`, `--db=...` or `--db`, not `--db-timeout`.
bool NamesOption(const std::string& text, const std::string& name) {
    const std::string quoted = "`" + name;
    for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
        const std::size_t after = at + quoted.size();
        // The character after the name must be a backtick, a space or "=". So for --db,
        // `--db-timeout` fails at its "-", and a match at the very end of the text never counts.
        if (after < text.size() && std::string("` =").find(text[after]) != std::string::npos) return true;
    }
    return false;
}

// Each exit status a help text gives ("  0    every track analysed") is in the text as `0`.
void ExpectStatuses(const std::string& help, const std::string& doc, const std::string& what) {
    // Help texts list statuses as lines of two spaces, a number and a space. The regex needs the
    // newline before each one. Requiring at least three found stops an empty list from passing.
    const std::regex status(R"(\n  ([0-9]+) )");
    int found = 0;
    for (auto it = std::sregex_iterator(help.begin(), help.end(), status); it != std::sregex_iterator();
         ++it, ++found)
        EXPECT_NE(doc.find("`" + (*it)[1].str() + "`"), std::string::npos)
            << what << ": status " << (*it)[1] << " is not in doc/zeva-cli.md";
    EXPECT_GE(found, 3) << what << " --help gives no exit statuses";
}

TEST(CliOptions, HelpVersionAndTheRunnersReferenceAgree) {
    const Parsed help = ParseArguments({"--help"});
    ASSERT_TRUE(help.status);
    EXPECT_EQ(*help.status, cli::kExitOk);
    const Parsed version = ParseArguments({"--version"});
    ASSERT_TRUE(version.status);
    EXPECT_EQ(version.text, std::string("zeva-cli ") + cli::Version() + "\n");

    const std::string doc = CliDoc();
    ASSERT_FALSE(doc.empty()) << ZEVA_CLI_DOC;
    // The analysis's options: every option --help lists, once, and the reference names each
    // outside the sections of the commands.
    std::string analysis = doc;
    // Each "## zeva-cli <command>" section is cut up to the next "## " heading, searching again
    // from the start until none is left. This way an option named only under a command does not
    // count for the main analysis.
    for (std::size_t at; (at = analysis.find("\n## zeva-cli ")) != std::string::npos;) {
        const std::size_t end = analysis.find("\n## ", at + 1);
        analysis.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    std::map<std::string, int> seen;
    for (const std::string& name : OptionNames(help.text)) {
        ++seen[name];
        // The reference need not name -h and --help.
        if (name != "-h" && name != "--help") {
            EXPECT_TRUE(NamesOption(analysis, name)) << name << " is not in doc/zeva-cli.md";
        }
    }
    // A name listed twice in --help fails here, whether as two options or twice on one line.
    for (const auto& [name, times] : seen) EXPECT_EQ(times, 1) << name;
    for (const char* name :
         {"--ini", "--limits", "--csv", "--json", "--report", "--figures", "--spectrum", "--measures",
          "--provenance", "-j", "--hidden", "--exclude", "-q", "--no-progress", "--version"})
        EXPECT_TRUE(seen.count(name)) << name << " is not in --help";
    // 0, 1, 2 and 130 must each appear as a status line in the top-level help.
    for (const char* status : {"0", "1", "2", "130"})
        EXPECT_TRUE(std::regex_search(help.text, std::regex(std::string("\n  ") + status + " ")));
    ExpectStatuses(help.text, analysis, "zeva-cli");

    // Each command --help lists has a section of its own, which names each of its options and
    // gives its exit statuses.
    const std::size_t commands = help.text.find("\nSubcommands:\n");
    ASSERT_NE(commands, std::string::npos);
    // 14 is the length of "\nSubcommands:\n", so reading starts at the first command line. The
    // block ends at the first empty line, and lines indented by more than two spaces are skipped.
    std::istringstream lines(help.text.substr(commands + 14));
    std::set<std::string> names;
    for (std::string line; std::getline(lines, line) && !line.empty();)
        if (line.rfind("  ", 0) == 0 && line[2] != ' ') names.insert(line.substr(2, line.find(' ', 2) - 2));
    EXPECT_EQ(names, (std::set<std::string>{"compare", "example", "merge", "report"}));
    for (const std::string& command : names) {
        SCOPED_TRACE(command);
        const Parsed sub = ParseArguments({command, "--help"});
        ASSERT_TRUE(sub.status);
        EXPECT_EQ(*sub.status, cli::kExitOk);
        EXPECT_NE(sub.text.find("Usage: zeva-cli " + command), std::string::npos) << sub.text;
        // Each command must have its own section. That section must name every option of the
        // command except -h and --help, and give its exit statuses.
        const std::string section = CliDoc("## zeva-cli " + command);
        ASSERT_FALSE(section.empty()) << "doc/zeva-cli.md has no section ## zeva-cli " << command;
        for (const std::string& name : OptionNames(sub.text)) {
            if (name != "-h" && name != "--help") {
                EXPECT_TRUE(NamesOption(section, name))
                    << name << " of " << command << " is not in its section of doc/zeva-cli.md";
            }
        }
        ExpectStatuses(sub.text, section, command);
    }
}

std::string ReadAll(const char* path) {
    // A path that cannot be opened gives an empty string. The page comparisons then fail instead
    // of stopping the run.
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// The options a --help text lists, by every name of each.
std::set<std::string> OptionsOf(const std::string& help) {
    // This parses like OptionNames but collects into a set, so repeats collapse and the comparison
    // with the page ignores order.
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
    // In the page a dash is written \-. name matches \- or \-\- followed by lowercase letters,
    // digits and further \- escapes, so \-\-no\-progress is one name. dash turns each \- back into
    // "-".
    const std::regex name(R"(\\-(\\-)?[a-z0-9][a-z0-9\\-]*)");
    // This captures the first word after .SH or .SS, with or without a quote, plus at most one
    // lowercase word. So ".SS "zeva\-cli compare"" gives "zeva-cli compare" once the dash is
    // replaced.
    const std::regex heading(R"re(^\.S[HS] "?([^ "]+( [a-z]+)?))re");
    std::string part;
    for (std::string line; std::getline(page, line);) {
        std::smatch m;
        if (std::regex_search(line, m, heading)) {
            part = std::regex_replace(m[1].str(), dash, "-");
            // The entry is created at every heading, so a part with no options still appears,
            // empty. Options found before the first heading go under the empty name.
            out[part];
        }
        // Only lines starting with .B, .BI or .BR are scanned, so dashes in running text are not
        // taken as options.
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
    // The page's OPTIONS section must list exactly the top-level help's options, no more and no
    // fewer.
    EXPECT_EQ(PageOptions()["OPTIONS"], inHelp);
    std::istringstream page(ReadAll(ZEVA_MANPAGE));
    std::string statuses;
    // Every ".B " line is gathered so that each status can be found as a line holding only ".B "
    // and the number.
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
    // listed turns on at "Subcommands:", and the first empty line after it ends the scan. Inside
    // the block, any line starting with two spaces is taken as a command.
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
        // erase returns how many names it removed, so 2 means the command's help listed both -h
        // and --help. Both are then gone before the comparison with the page.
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

/*
 * Reads and rewrites profile files as vectors of lines. Each read loads the file afresh and uses
 * Find to locate the section and key. Each write loads the lines once, applies every entry to that
 * vector in order, then replaces the file in one step. A section runs from its header to the next
 * header. Only the first section with the wanted name is searched, and within it only the first
 * matching key counts.
 */
#include "core/settings/profile_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "core/state/file_write.h"
#include "core/state/text_util.h"

namespace zeva {

namespace {

// A missing or unreadable file gives no lines, so a later write creates the file with just the new
// section. One trailing CR is dropped per line, so CR LF and LF files read alike.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in) return lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[Section]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
    line = TrimSpace(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    // A '[' with no ']' takes the rest of the line as the name; for "[ Options ]" close is 11 and
    // the trimmed name is "Options".
    std::size_t close = line.find(']');
    if (close == std::string_view::npos) close = line.size();
    return TrimSpace(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    std::string_view t = TrimSpace(line);
    // Lines starting with ';' are comments, and lines without '=' are not entries. The split is at
    // the first '=', so "a=b=c" gives key "a" and value "b=c".
    if (t.empty() || t.front() == ';') return std::nullopt;
    std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{TrimSpace(t.substr(0, eq)), TrimSpace(t.substr(eq + 1))};
}

struct Location {
    std::optional<std::size_t> sectionLine;  // the "[Section]" line
    std::optional<std::size_t> keyLine;      // the key's line within it
    // Meaningful only when sectionLine is set.
    std::size_t lastEntryLine = 0;           // the section's last key line, or its header
};

Location Find(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    Location loc;
    bool inside = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionName(lines[i])) {
            // Stops at the header after the matching section, so a later section of the same name
            // is never read or written.
            if (inside) break;
            inside = EqualsNoCase(*name, section);
            if (inside) loc.sectionLine = loc.lastEntryLine = i;
            continue;
        }
        if (!inside) continue;
        auto kl = ParseKeyLine(lines[i]);
        if (!kl) continue;
        // Only key lines move this, so a new entry goes straight after the last key, ahead of any
        // blank or comment lines that end the section.
        loc.lastEntryLine = i;
        if (!loc.keyLine && EqualsNoCase(kl->key, key)) loc.keyLine = i;
    }
    return loc;
}

std::optional<std::string> FindValue(const std::string& path, std::string_view section,
                                     std::string_view key) {
    const std::vector<std::string> lines = ReadLines(path);
    Location loc = Find(lines, section, key);
    if (!loc.keyLine) return std::nullopt;
    std::string_view v = ParseKeyLine(lines[*loc.keyLine])->value;
    // Quotes are stripped only when both ends hold the same mark: 'x' gives x, but "x' stays as
    // typed.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A value is one line: line breaks inside it would make lines of their own.
std::string OneLine(std::string_view value) {
    std::string out;
    for (char c : value)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

bool ReplaceFile(const std::string& path, const std::vector<std::string>& lines, std::string* error) {
    std::string bytes;
    // Every line, the last included, ends in CR LF.
    for (const std::string& line : lines) bytes += line + "\r\n";
    return ReplaceFileContents(path, bytes, error);
}

void SetEntry(std::vector<std::string>& lines, std::string_view section, std::string_view key,
              std::string_view value) {
    const std::string entry = std::string(key) + "=" + OneLine(value);
    Location loc = Find(lines, section, key);
    if (loc.keyLine) {
        lines[*loc.keyLine] = entry;
    } else if (loc.sectionLine) {
        // In a section with no keys, lastEntryLine is the header, so the entry goes on the line
        // after it.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(loc.lastEntryLine + 1), entry);
    } else {
        // A missing section is added at the end of the file, after every other line.
        lines.push_back("[" + std::string(section) + "]");
        lines.push_back(entry);
    }
}

}  // namespace

std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t bound) {
    std::string value = FindValue(path, section, key).value_or(std::string(fallback));
    // The bound applies to the fallback as well as to a read value.
    if (value.size() > bound) value.resize(bound);
    return value;
}

std::int32_t ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                            std::int32_t fallback) {
    std::optional<std::string> value = FindValue(path, section, key);
    if (!value) return fallback;
    std::string_view v = *value;
    bool negative = !v.empty() && v.front() == '-';
    if (negative || (!v.empty() && v.front() == '+')) v.remove_prefix(1);
    long long n = 0;
    // Digits are read until the first non-digit: "12abc" gives 12, and "abc" or an empty value
    // gives 0. Holding n at 2^31 while scanning keeps it from overflowing.
    for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 2147483648LL) n = 2147483648LL;  // clamp: the result is a 32-bit integer
    }
    if (negative) n = -n;
    // "-2147483648" keeps the 32-bit minimum, while "2147483648" or any longer run of digits
    // becomes 2147483647.
    if (n > 2147483647LL) n = 2147483647LL;
    return static_cast<std::int32_t>(n);
}

bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value) {
    return WriteProfileStrings(path, {{std::string(section), std::string(key), std::string(value)}});
}

bool WriteProfileStrings(const std::string& path, const std::vector<ProfileEntry>& entries,
                         std::string* error) {
    std::vector<std::string> lines = ReadLines(path);
    // Find runs again for each entry, so an entry added earlier is seen, and a later entry for the
    // same key overwrites it.
    for (const ProfileEntry& e : entries) SetEntry(lines, e.section, e.key, e.value);
    return ReplaceFile(path, lines, error);
}

}  // namespace zeva

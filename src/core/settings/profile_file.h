#pragma once
// Profile files ("[Section]" lines, then "Key=value" lines), as ZEVA.ini and cdex.ini are kept.
// Sections and keys compare without regard to case. Reading takes LF or CR LF line ends; writing
// uses CR LF and replaces the file in one step, leaving every other line as it was.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeva {

// The value of a key, trimmed and unquoted, cut to `bound` characters; `fallback` when the file,
// the section or the key is missing.
std::string ReadProfileString(const std::string& path, std::string_view section, std::string_view key,
                              std::string_view fallback, std::size_t bound = 255);

// The signed decimal number at the start of a key's value (0 when it starts with no digits);
// `fallback` when the key is missing.
std::int32_t ReadProfileInt(const std::string& path, std::string_view section, std::string_view key,
                            std::int32_t fallback);

// Replaces the key's value, or adds "key=value" at the end of its section, creating the section and
// the file when they are missing. False when the file could not be written.
bool WriteProfileString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

struct ProfileEntry {
    std::string section, key, value;
};
// Writes every entry as WriteProfileString would, in order, in a single replace of the file: a
// crash leaves the old file or the new one, never part of a save. On failure `error` (when given)
// says why.
bool WriteProfileStrings(const std::string& path, const std::vector<ProfileEntry>& entries,
                         std::string* error = nullptr);

}  // namespace zeva

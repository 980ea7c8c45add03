#pragma once
// The texts beside a rip: logs and cue sheets, in UTF-16 (with its byte-order mark, or without one
// when every other byte is zero), UTF-8 (with or without its mark) or Latin-1, read as UTF-8.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeva::rip {

struct DecodedText {
    std::string text;      // UTF-8
    std::string encoding;  // "UTF-16LE", "UTF-16BE", "UTF-8", "Latin-1"
};
DecodedText DecodeText(std::string_view bytes);

// The UTF-16 code units of a UTF-8 text (an invalid byte becomes U+FFFD).
std::u16string Utf16Units(std::string_view utf8);

// The lines of a text, without their CR or LF.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text without the spaces and tabs at its ends.
std::string_view Trim(std::string_view s);
bool StartsWith(std::string_view s, std::string_view prefix);
// Whether `s` starts with `prefix`, ignoring the case of ASCII letters.
bool StartsWithNoCase(std::string_view s, std::string_view prefix);

// Eight hex digits (a CRC as the logs write it), or nothing.
std::optional<std::uint32_t> ParseHex32(std::string_view s);
// A whole number within [min, max], with an optional sign, or nothing.
std::optional<std::int64_t> ParseInteger(std::string_view s, std::int64_t min, std::int64_t max);
// A decimal number ("98.0", "0,987"), or nothing.
std::optional<double> ParseDecimal(std::string_view s);

}  // namespace zeva::rip

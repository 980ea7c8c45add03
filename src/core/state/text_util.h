#pragma once
// Small text helpers shared by the core.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zeva {

// Drops leading and trailing blanks (spaces only).
std::string_view TrimBlanks(std::string_view s);
// Drops leading and trailing spaces, tabs, CR and LF.
std::string_view TrimSpace(std::string_view s);
// The text with ASCII letters in lower case.
std::string LowerAscii(std::string_view s);
// ASCII case-insensitive equality.
bool EqualsNoCase(std::string_view a, std::string_view b);
// The decimal number at the start of a text (point as decimal separator, leading blanks skipped);
// nothing when the text does not start with a number.
std::optional<double> LeadingNumber(std::string_view s);
// One UTF-8 character of s at `at`: its code point and length; a length of 0 where the bytes are
// not UTF-8 (a stray or short sequence, an overlong form, a surrogate, beyond U+10FFFF).
struct Utf8Char {
    char32_t c = 0;
    std::size_t length = 0;
};
Utf8Char DecodeUtf8(std::string_view s, std::size_t at);
// Text made safe inside HTML elements and quoted attributes (& < > " ' escaped); control bytes but
// tab and line feed, and bytes that are not UTF-8, become U+FFFD. The one escaper of every page.
std::string HtmlEscape(std::string_view text);
// Natural order of names: digit runs compare as numbers ("2" before "10"), letters without regard
// to case; names equal but for case or leading zeros still have one order.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace zeva

#pragma once
// Small text helpers shared by the core.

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
// Text made safe inside HTML elements and quoted attributes (& < > " ' escaped); control bytes but
// tab and line feed, and bytes that are not UTF-8, become U+FFFD. The one escaper of every page.
std::string HtmlEscape(std::string_view text);
// Natural order of names: digit runs compare as numbers ("2" before "10"), letters without regard
// to case; names equal but for case or leading zeros still have one order.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace zeva

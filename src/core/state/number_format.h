#pragma once
// Number display: the patterns the program shows numbers with, and the plain number text.

#include <string>
#include <string_view>

namespace zeva {

// The user's decimal and grouping separators (UTF-8).
struct Separators {
    std::string decimal = ".";
    std::string grouping = ",";
};

inline const Separators kItalian{",", "."};
inline const Separators kEnglish{".", ","};
// What ZEVA.ini holds: a point, never grouped.
inline const Separators kIniSeparators{".", ""};

// Formats a value with a display pattern such as "#0.00", "00000" or "###,###,###,###,##0":
// as many integer digits as the pattern has zeros before the point, as many decimals as it has
// characters after it, grouping when it holds a comma. Halves round away from zero.
std::string FormatNumber(double value, std::string_view pattern, const Separators& seps);

// The plain text of a number: no grouping, no leading blank, at most `significant` significant
// digits (15 for double values, 7 for single-precision ones), trailing zeros dropped, and the
// exponent form for very large or very small magnitudes ("1E+15", "1E-05").
std::string PlainNumber(double value, const Separators& seps, int significant = 15);

}  // namespace zeva

/*
 * Checks FormatNumber, which writes a value by a pattern of digit placeholders using a language's
 * decimal and group separators. Also checks PlainNumber, which writes the shortest text up to a
 * given count of significant digits. The cases pin down how halves round, zero padding, grouping
 * by thousands, and the switch to exponent notation.
 */
#include "core/state/number_format.h"

#include <gtest/gtest.h>

namespace zeva {
namespace {

// A "0" forces a digit and a "#" adds one only when needed. So 5 under "00" is "05", and 123456
// under "00000" keeps all six digits. -0.001 rounds to zero and drops its sign, 999.995 carries
// into a fourth integer digit, and Italian swaps comma and dot.
TEST(FormatNumber, PatternsInItalianAndEnglish) {
    struct Case {
        double value;
        const char* pattern;
        const char* italian;
        const char* english;
    } cases[] = {
        {3.14159, "#0.00", "3,14", "3.14"},
        {0.125, "#0.00", "0,13", "0.13"},  // an exact half rounds away from zero
        {-0.125, "#0.00", "-0,13", "-0.13"},
        {2.675, "#0.00", "2,67", "2.67"},  // 2.675 is stored just below the half
        {1.005, "#0.00", "1,00", "1.00"},
        {0.005, "#0.00", "0,01", "0.01"},  // 0.005 is stored just above the half
        {999.995, "#0.00", "1000,00", "1000.00"},
        {-0.001, "#0.00", "0,00", "0.00"},
        {12.25, "#0.0", "12,3", "12.3"},
        {0.0005, "#0.000", "0,001", "0.001"},
        {2.5, "#0", "3", "3"},
        {-2.5, "#0", "-3", "-3"},
        {0.4, "#0", "0", "0"},
        {5, "00", "05", "05"},
        {5.5, "00.00", "05,50", "05.50"},
        {0.70710678, "0.0000", "0,7071", "0.7071"},
        {7.5, "00.0000", "07,5000", "07.5000"},
        {42, "00000", "00042", "00042"},
        {123456, "00000", "123456", "123456"},
        {10584000, "###,###,###,###,##0", "10.584.000", "10,584,000"},
        {999, "###,###,###,###,##0", "999", "999"},
        {1000, "###,###,###,###,##0", "1.000", "1,000"},
        {0, "###,###,###,###,##0", "0", "0"},
        {-1234567, "###,###,###,###,##0", "-1.234.567", "-1,234,567"},
        {5, "###,###,###,###,000", "005", "005"},
        {1234.5, "###,###,###,###,000", "1.235", "1,235"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(FormatNumber(c.value, c.pattern, kItalian), c.italian);
        EXPECT_EQ(FormatNumber(c.value, c.pattern, kEnglish), c.english);
    }
}

// Separators are whole strings, so a multi-byte group mark goes in intact. 1234567.891 rounds to
// 1234568 before grouping by three.
TEST(FormatNumber, OtherSeparatorsPassThrough) {
    const Separators french{",", "\u202f"};
    EXPECT_EQ(FormatNumber(1234567.891, "###,###,###,###,##0", french), "1\u202f234\u202f568");
}

// Plain text holds while the digits fit. 0.0001 stays plain but 0.00001 becomes 1E-05, and a
// 15-digit integer stays plain while 1e15 needs 16 and becomes 1E+15. A float's 0.1 shows its
// error at 15 digits but reads 0.1 at 7.
TEST(PlainNumber, ShortestTextUpToTheSignificantDigits) {
    struct Case {
        double value;
        int significant;
        const char* text;
    } cases[] = {
        {0.707, 15, "0.707"},
        {20000, 15, "20000"},
        {32, 15, "32"},
        {-1, 15, "-1"},
        {0, 15, "0"},
        {1.0 / 3, 15, "0.333333333333333"},
        {2.0 / 3, 15, "0.666666666666667"},
        {0.0001, 15, "0.0001"},
        {0.00001, 15, "1E-05"},
        {123456789012345.0, 15, "123456789012345"},
        {1e15, 15, "1E+15"},
        {123456789012345678.0, 15, "1.23456789012346E+17"},
        {static_cast<double>(0.1f), 7, "0.1"},
        {static_cast<double>(0.1f), 15, "0.100000001490116"},
        {static_cast<double>(44100.5f), 7, "44100.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlainNumber(c.value, kEnglish, c.significant), c.text);
    }
    EXPECT_EQ(PlainNumber(0.707, kItalian), "0,707");
    EXPECT_EQ(PlainNumber(1234567, kItalian), "1234567");  // never grouped
}

}  // namespace
}  // namespace zeva

#include "core/state/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace zeva {

namespace {

struct Pattern {
    int minIntegerDigits = 0;
    int decimals = 0;
    bool grouped = false;
};

Pattern ParsePattern(std::string_view pattern) {
    Pattern p;
    std::size_t point = pattern.find('.');
    std::string_view integer = pattern.substr(0, point);
    for (char c : integer) {
        if (c == '0') ++p.minIntegerDigits;
        if (c == ',') p.grouped = true;
    }
    if (point != std::string_view::npos) p.decimals = static_cast<int>(pattern.size() - point - 1);
    return p;
}

// The exact decimal expansion of |value| far enough past the digits kept that halves are seen as
// halves: a double that is not exactly a half differs from one well within 40 extra digits.
std::string ExactDigits(double magnitude, int decimals) {
    std::vector<char> buf(400 + static_cast<std::size_t>(decimals));
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), magnitude, std::chars_format::fixed,
                             decimals + 40);
    return std::string(buf.data(), res.ptr);
}

// Adds one unit in the last place of a string of decimal digits.
void IncrementDigits(std::string& digits) {
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return;
        }
    }
    digits.insert(digits.begin(), '1');
}

std::string Group(const std::string& integer, const std::string& sep) {
    std::string out;
    std::size_t n = integer.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += integer[i];
    }
    return out;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Inf" : "Inf";
}

}  // namespace

std::string FormatNumber(double value, std::string_view pattern, const Separators& seps) {
    if (!std::isfinite(value)) return NonFinite(value);
    const Pattern p = ParsePattern(pattern);
    const std::string exact = ExactDigits(std::fabs(value), p.decimals);
    const std::size_t point = exact.find('.');
    std::string integer = exact.substr(0, point);
    std::string fraction = exact.substr(point + 1);
    // Round half away from zero on the exact digits, then carry through the integer part.
    std::string kept = integer + fraction.substr(0, static_cast<std::size_t>(p.decimals));
    if (fraction[static_cast<std::size_t>(p.decimals)] >= '5') IncrementDigits(kept);
    integer = kept.substr(0, kept.size() - static_cast<std::size_t>(p.decimals));
    fraction = kept.substr(integer.size());

    std::size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string() : integer.substr(firstNonZero);
    if (static_cast<int>(integer.size()) < p.minIntegerDigits)
        integer.insert(0, static_cast<std::size_t>(p.minIntegerDigits) - integer.size(), '0');

    const bool allZero = (integer + fraction).find_first_not_of('0') == std::string::npos;
    std::string out = (value < 0 && !allZero) ? "-" : "";
    out += p.grouped ? Group(integer, seps.grouping) : integer;
    if (p.decimals > 0) out += seps.decimal + fraction;
    return out;
}

std::string PlainNumber(double value, const Separators& seps, int significant) {
    if (!std::isfinite(value)) return NonFinite(value);
    if (value == 0) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                             significant - 1);
    std::string sci(buf, res.ptr);  // d.ddddde+XX
    const std::size_t e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits = sci.substr(0, 1) + (e > 1 ? sci.substr(2, e - 2) : std::string());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    if (exponent >= significant || exponent < -4) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += seps.decimal + digits.substr(1);
        // At least two exponent digits; appended, never inserted in front (GCC 12's optimiser sees an
        // overlap in an insert at 0 that cannot happen and warns).
        out += exponent < 0 ? "E-" : "E+";
        if (std::abs(exponent) < 10) out += '0';
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        out += "0" + seps.decimal + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else {
        const auto intDigits = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intDigits) {
            out += digits + std::string(intDigits - digits.size(), '0');
        } else {
            out += digits.substr(0, intDigits) + seps.decimal + digits.substr(intDigits);
        }
    }
    return out;
}

}  // namespace zeva

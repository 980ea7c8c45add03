/*
 * Small text helpers for trimming, ASCII case folding, number parsing, UTF-8 decoding, HTML
 * escaping and a natural sort order. Most take string_view input and return a view or a plain
 * value; only LowerAscii and HtmlEscape build new strings. LeadingNumber builds on TrimSpace, and
 * NaturalLess folds case by hand for ASCII letters alone.
 */
#include "core/state/text_util.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace zeva {

// Only the space character is trimmed; tabs and line ends stay, unlike in TrimSpace.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view TrimSpace(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// from_chars stops at the first byte it cannot use, so "12abc" gives 12; text with no number at
// its start gives nothing.
std::optional<double> LeadingNumber(std::string_view s) {
    s = TrimSpace(s);
    // from_chars takes no leading '+': skip it by hand.
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // After a skipped '+', from_chars would still take a '-', so "+-5" is refused here.
    if (plus && !s.empty() && s.front() == '-') return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // A value beyond double's range, such as "1e400", gives nothing.
    if (ec == std::errc::result_out_of_range) return std::nullopt;
    if (ec != std::errc() || end == s.data() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Returns the code point and its byte length, or the empty Utf8Char {} for an invalid sequence; at
// must be below s.size(), as the lead byte is read before any bounds check.
Utf8Char DecodeUtf8(std::string_view s, std::size_t at) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char lead = b(0);
    if (lead < 0x80) return {lead, 1};
    std::size_t n;
    char32_t c, min;
    // For "é" (C3 A9): lead C3 gives two bytes and 0x03; adding A9's low six bits gives 0x03 << 6
    // | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        n = 2, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        n = 3, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        n = 4, c = lead & 0x07, min = 0x10000;
    } else {
        return {};
    }
    if (at + n > s.size()) return {};
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return {};
        c = c << 6 | (b(k) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and code points beyond Unicode are not UTF-8.
    if (c < min || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {};
    return {c, n};
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '&':
                    out += "&amp;";
                    break;
                case '<':
                    out += "&lt;";
                    break;
                case '>':
                    out += "&gt;";
                    break;
                case '"':
                    out += "&quot;";
                    break;
                case '\'':
                    out += "&#39;";
                    break;
                default:
                    // Control characters other than tab and newline, carriage return among them,
                    // become U+FFFD.
                    out +=
                        c < 0x20 && c != '\t' && c != '\n' ? std::string("\uFFFD") : std::string(1, char(c));
            }
            ++i;
            continue;
        }
        // A whole, shortest UTF-8 sequence passes; anything else is one replacement character.
        const int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= text.size();
        for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // E0 followed by a byte below A0 is an overlong form; ED followed by A0 or more encodes a
        // surrogate.
        if (ok && len == 3) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        // F0 followed by a byte below 90 is overlong; F4 followed by 90 or more lies past
        // U+10FFFF.
        if (ok && len == 4) {
            const auto c1 = static_cast<unsigned char>(text[i + 1]);
            ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (ok) {
            out.append(text.substr(i, static_cast<std::size_t>(len)));
            i += static_cast<std::size_t>(len);
        } else {
            // Only the failing byte is consumed, so the next byte is examined afresh and may start
            // a valid sequence.
            out += "\uFFFD";
            ++i;
        }
    }
    return out;
}

namespace {

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char LowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// Digit runs compare by numeric value and other bytes case-insensitively, so "file9" sorts before
// "file10".
bool NaturalLess(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsAsciiDigit(a[i]) && IsAsciiDigit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && IsAsciiDigit(a[ie])) ++ie;
            while (je < b.size() && IsAsciiDigit(b[je])) ++je;
            // Leading zeros do not count; then the longer run is the larger number.
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            // With leading zeros gone, the longer run is the larger; "007" against "12" compares
            // runs "7" and "12", so 7 comes first.
            if (ie - is != je - js) return ie - is < je - js;
            const int c = a.substr(is, ie - is).compare(b.substr(js, je - js));
            if (c != 0) return c < 0;
            i = ie;
            j = je;
            continue;
        }
        const char x = LowerChar(a[i]), y = LowerChar(b[j]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    // When one name runs out first, the shorter remainder comes first.
    if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
    // A plain byte comparison breaks ties, so "File" precedes "file" and "01" precedes "1".
    return a < b;  // names equal but for case or leading zeros: still one order
}

}  // namespace zeva

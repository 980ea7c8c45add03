/*
 * Turns the bytes of a log or cue sheet into UTF-8 text and gives the readers their small line and
 * number helpers. DecodeText tries, in order, a UTF-16 mark, a UTF-8 mark over valid UTF-8,
 * unmarked UTF-16 judged by where the zero bytes fall, plain valid UTF-8, and last Latin-1.
 * FromUtf16 joins surrogate pairs and AppendUtf8 writes each code point, while Utf16Units goes
 * back from UTF-8 to UTF-16 units. The parsers trim spaces and tabs first and give nothing unless
 * the whole text is taken.
 */
#include "core/rip/text.h"

#include <charconv>
#include <cmath>

#include "core/state/text_util.h"

namespace zeva::rip {

namespace {

// The byte count follows the code point's range; U+00E9, say, gives 0xC3 (0xC0 | 3) then 0xA9
// (0x80 | 0x29).
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// An odd last byte is dropped; a high surrogate is joined only with a low one right after it.
std::string FromUtf16(std::string_view bytes, bool little) {
    std::string out;
    out.reserve(bytes.size() / 2);
    const auto unit = [&](std::size_t k) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[k]), b = static_cast<unsigned char>(bytes[k + 1]);
        return static_cast<char16_t>(little ? (b << 8 | a) : (a << 8 | b));
    };
    for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) {
        const char16_t u = unit(k);
        // k + 3 < size keeps the second unit within the bytes.
        if (u >= 0xD800 && u <= 0xDBFF && k + 3 < bytes.size()) {
            const char16_t v = unit(k + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (v - 0xDC00));
                k += 2;
                continue;
            }
        }
        // A lone surrogate, high or low, becomes U+FFFD.
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

bool ValidUtf8(std::string_view s) {
    for (std::size_t at = 0; at < s.size();) {
        // A length of zero is how DecodeUtf8 reports bytes it cannot read; an empty text passes.
        const std::size_t n = DecodeUtf8(s, at).length;
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// UTF-16 without a mark: the zero bytes of ASCII text fall on every other byte.
std::optional<bool> UnmarkedUtf16(std::string_view bytes) {
    // Only the first 512 bytes, taken as an even count, are weighed; fewer than four say nothing.
    const std::size_t n = std::min<std::size_t>(bytes.size() & ~std::size_t{1}, 512);
    if (n < 4) return std::nullopt;
    std::size_t evenZero = 0, oddZero = 0;
    for (std::size_t k = 0; k < n; k += 2) {
        evenZero += bytes[k] == '\0';
        oddZero += bytes[k + 1] == '\0';
    }
    // At least nine in ten odd bytes zero and no even byte zero means little-endian ASCII; 512
    // bytes need 231 of the 256 odd bytes zero.
    if (oddZero * 10 >= n / 2 * 9 && evenZero == 0) return true;
    if (evenZero * 10 >= n / 2 * 9 && oddZero == 0) return false;
    return std::nullopt;
}

}  // namespace

DecodedText DecodeText(std::string_view bytes) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return {FromUtf16(bytes.substr(2), true), "UTF-16LE"};
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return {FromUtf16(bytes.substr(2), false), "UTF-16BE"};
    // A mark over invalid bytes falls through, mark removed, to the tests below.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        if (ValidUtf8(bytes)) return {std::string(bytes), "UTF-8"};
    }
    if (const std::optional<bool> little = UnmarkedUtf16(bytes))
        return {FromUtf16(bytes, *little), *little ? "UTF-16LE" : "UTF-16BE"};
    if (ValidUtf8(bytes)) return {std::string(bytes), "UTF-8"};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    // Each byte becomes the code point of its value, so bytes from 0x80 take two bytes, hence the
    // extra eighth reserved.
    for (const char c : bytes) AppendUtf8(out, static_cast<unsigned char>(c));
    return {out, "Latin-1"};
}

std::u16string Utf16Units(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t at = 0; at < s.size();) {
        const Utf8Char d = DecodeUtf8(s, at);
        // An unreadable byte is stepped over alone and stands as U+FFFD.
        const char32_t c = d.length ? d.c : 0xFFFD;
        const std::size_t n = d.length ? d.length : 1;
        // Code points past U+FFFF become a high and a low surrogate.
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        at += n;
    }
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        // CR LF ends one line, a lone CR or LF ends one too: "a\r\rb" gives "a", "" and "b", and a
        // final line break adds no empty line.
        at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t");
    // A text of only blanks gives an empty view.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    // substr clips, so a shorter s simply fails the comparison.
    return s.substr(0, prefix.size()) == prefix;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(s[k]) != lower(prefix[k])) return false;
    }
    return true;
}

std::optional<std::uint32_t> ParseHex32(std::string_view s) {
    s = Trim(s);
    // from_chars takes no sign or 0x, so "0000ABCD" reads but "0xABCD12" stops at the x and gives
    // nothing.
    if (s.size() != 8) return std::nullopt;
    std::uint32_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<std::int64_t> ParseInteger(std::string_view s, std::int64_t min, std::int64_t max) {
    s = Trim(s);
    // from_chars accepts a minus but not a plus; "+ 5" still fails on its space, and an overflow
    // gives an error and nothing.
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    std::int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < min || v > max)
        return std::nullopt;
    return v;
}

std::optional<double> ParseDecimal(std::string_view s) {
    s = Trim(s);
    std::string t(s);
    // Commas become points, so "0,987" reads as 0.987.
    for (char& c : t)
        if (c == ',') c = '.';
    double v = 0;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // from_chars reads "inf" and "nan"; isfinite turns them away.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

}  // namespace zeva::rip

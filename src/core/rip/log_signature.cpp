/*
 * Checks the signature that Eac, Xld and Whipper logs carry at their end by computing it again
 * from the log text above it, then sets log.signature to Valid or Invalid. A log without its
 * signature marker is left as it was, and CueTools or unknown logs are not checked. The Eac
 * checksum chains Rijndael encryptions of 32-byte blocks of the log's UTF-16 text with kEacKey.
 * The Xld signature is SHA-256 run from kXldInitial instead of the standard start, then scrambled
 * with kXldScramble and encoded in kXldAlphabet. The Whipper hash is plain SHA-256 from OpenSSL.
 */
#include "core/rip/log_signature.h"

#include <openssl/evp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/rip/rijndael.h"
#include "core/rip/text.h"

namespace zeva::rip {

namespace {

// EAC's key, as published.
constexpr std::array<std::uint8_t, 32> kEacKey = {
    0x93, 0x78, 0x71, 0x6c, 0xf1, 0x3e, 0x42, 0x65, 0xae, 0x55, 0x33, 0x8e, 0x94, 0x0b, 0x37, 0x61,
    0x84, 0xda, 0x38, 0x9e, 0x50, 0x64, 0x77, 0x26, 0xb3, 0x5f, 0x6f, 0x34, 0x1e, 0xe3, 0xef, 0xd9};

// XLD's initial state and the constants of its scramble, as published.
constexpr std::array<std::uint32_t, 8> kXldInitial = {0x1D95E3A4, 0x06520EF5, 0x3A9CFB75, 0x6104BCAE,
                                                      0x09CEDA82, 0xBA55E60B, 0xEAEC16C6, 0xEB19AF15};
constexpr std::array<std::uint32_t, 8> kXldScramble = {0x99036946, 0xE99DB8E7, 0xE3AE2FA7, 0x0A339740,
                                                       0xF06EB6A9, 0x92FF9B65, 0x028F7873, 0x9070E316};
// 64 characters, one for each 6-bit value XldBase64 produces.
constexpr std::string_view kXldAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz._";

// k must be between 1 and 31, since a shift by 32 is undefined; the calls here use 1, 2, 4, 8 and
// 16.
std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}
std::uint32_t Rotr(std::uint32_t x, int k) {
    return (x >> k) | (x << (32 - k));
}

// The first 32 bits of the fractional part of a root of the first primes (SHA-256's constants).
std::array<std::uint32_t, 64> RoundConstants() {
    // Primes are found by trial division from 2 until 64 are found; each constant is the fraction
    // of the cube root multiplied by 2^32 and truncated, done in long double to keep more bits of
    // the fraction than double would.
    std::array<std::uint32_t, 64> k{};
    int found = 0;
    for (int n = 2; found < 64; ++n) {
        bool prime = true;
        for (int d = 2; d * d <= n; ++d) prime = prime && n % d != 0;
        if (!prime) continue;
        const long double root = std::cbrt(static_cast<long double>(n));
        k[static_cast<std::size_t>(found++)] =
            static_cast<std::uint32_t>((root - std::floor(root)) * 4294967296.0L);
    }
    return k;
}

// High nibble first: byte 0x3A gives "3A" or "3a".
std::string Hex(std::span<const std::uint8_t> bytes, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Only a to f are raised, which covers every letter a hex string can hold.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string XldScramble(std::string_view data) {
    // Whole 8-byte blocks are copied; a shorter tail is replaced by one zero block, whose
    // scrambled bytes are later XORed with the tail.
    const std::size_t whole = data.size() / 8 * 8;
    std::string padded(data.substr(0, whole));
    const std::string_view rest = data.substr(whole);
    if (!rest.empty()) padded.append(8, '\0');
    // Reads four bytes as a big-endian word.
    const auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<unsigned char>(padded[at + k]);
        return v;
    };
    std::string out;
    // x and y carry over from block to block: each block is XORed into the previous result before
    // it is scrambled, so every output byte depends on all earlier input.
    std::uint32_t x = 0x6479B873, y = 0x48853AFC;
    for (std::size_t at = 0; at < padded.size(); at += 8) {
        x ^= be32(at);
        y ^= be32(at + 4);
        // Four passes of two rounds; round i uses constants 4i to 4i+3, so each pass uses all
        // eight.
        for (int pass = 0; pass < 4; ++pass) {
            for (std::size_t i = 0; i < 2; ++i) {
                y ^= x;
                const std::uint32_t a = kXldScramble[4 * i] + y;
                const std::uint32_t b = a - 1 + Rotl(a, 1);
                x ^= b ^ Rotl(b, 4);
                const std::uint32_t c = kXldScramble[4 * i + 1] + x;
                const std::uint32_t d = c + 1 + Rotl(c, 2);
                const std::uint32_t e = kXldScramble[4 * i + 2] + (d ^ Rotl(d, 8));
                const std::uint32_t f = Rotl(e, 1) - e;
                y ^= (x | f) ^ Rotl(f, 16);
                const std::uint32_t g = kXldScramble[4 * i + 3] + y;
                x ^= g + 1 + Rotl(g, 2);
            }
        }
        // Each block gives eight bytes: x then y, both big-endian.
        for (const std::uint32_t v : {x, y})
            for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
    }
    if (!rest.empty()) {
        // For 20 input bytes, 24 are scrambled and cut back to 20; the last 4 are the tail XORed
        // with the bytes the zero block produced.
        out.resize(whole + rest.size());
        for (std::size_t k = 0; k < rest.size(); ++k) out[whole + k] ^= rest[k];
    }
    return out;
}

// Base64 of XLD's alphabet, without padding.
std::string XldBase64(std::string_view data) {
    // Input bits are gathered and one character is emitted for each 6 bits; fewer than 14 bits are
    // ever pending, so the 32-bit buffer does not overflow.
    std::string out;
    std::uint32_t bits = 0;
    int held = 0;
    for (const char ch : data) {
        bits = bits << 8 | static_cast<unsigned char>(ch);
        held += 8;
        while (held >= 6) {
            held -= 6;
            out += kXldAlphabet[(bits >> held) & 63];
        }
    }
    // Leftover bits are shifted up to fill a last character and no "=" is added: 1, 2 or 3 bytes
    // give 2, 3 or 4 characters.
    if (held > 0) out += kXldAlphabet[(bits << (6 - held)) & 63];
    return out;
}

// The first run of characters of `set` after `from`.
std::string_view Token(std::string_view s, std::size_t from, std::string_view set) {
    // Any characters outside the set after from are skipped, so the token can follow a colon and
    // spaces; when none is found the result is empty.
    const std::size_t begin = s.find_first_of(set, from);
    if (begin == std::string_view::npos) return {};
    const std::size_t end = std::min(s.find_first_not_of(set, begin), s.size());
    return s.substr(begin, end - begin);
}

constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

}  // namespace

// The standard SHA-256 starting values, so Sha256From given these computes plain SHA-256.
const std::array<std::uint32_t, 8> kSha256Initial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// CR, LF and both byte-order marks are dropped, so the line-ending style and any BOM do not change
// the result; each UTF-16 unit adds two bytes, low byte first, so 16 units fill a block.
std::string EacChecksum(std::u16string_view text) {
    static const Rijndael cipher(kEacKey, 32);
    std::array<std::uint8_t, 32> state{};
    std::array<std::uint8_t, 32> block{};
    std::size_t filled = 0;
    const auto encrypt = [&] {
        // Each block is XORed into the running state before it is encrypted; clearing the block
        // afterwards zero-pads a final partial block.
        for (std::size_t k = 0; k < 32; ++k) state[k] ^= block[k];
        cipher.Encrypt(state);
        block.fill(0);
        filled = 0;
    };
    for (const char16_t u : text) {
        if (u == u'\r' || u == u'\n' || u == 0xFEFF || u == 0xFFFE) continue;
        block[filled++] = static_cast<std::uint8_t>(u & 0xFF);
        block[filled++] = static_cast<std::uint8_t>(u >> 8);
        if (filled == 32) encrypt();
    }
    if (filled > 0) encrypt();
    // 32 state bytes give 64 upper-case hex digits.
    return Hex(state, true);
}

std::array<std::uint8_t, 32> Sha256From(std::string_view message,
                                        const std::array<std::uint32_t, 8>& initial) {
    static const std::array<std::uint32_t, 64> k = RoundConstants();
    std::array<std::uint32_t, 8> h = initial;
    std::string m(message);
    const std::uint64_t bits = static_cast<std::uint64_t>(message.size()) * 8;
    // Standard padding: 0x80, zeros up to 56 mod 64, then the message length in bits as 64
    // big-endian bits; a 3-byte message fills exactly one 64-byte block.
    m += '\x80';
    while (m.size() % 64 != 56) m += '\0';
    for (int shift = 56; shift >= 0; shift -= 8) m += static_cast<char>((bits >> shift) & 0xFF);
    std::array<std::uint32_t, 64> w{};
    for (std::size_t at = 0; at < m.size(); at += 64) {
        // Message words are read big-endian.
        for (std::size_t i = 0; i < 16; ++i) {
            w[i] = 0;
            for (std::size_t b = 0; b < 4; ++b)
                w[i] = w[i] << 8 | static_cast<unsigned char>(m[at + 4 * i + b]);
        }
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::array<std::uint32_t, 8> v = h;
        for (std::size_t i = 0; i < 64; ++i) {
            const std::uint32_t s1 = Rotr(v[4], 6) ^ Rotr(v[4], 11) ^ Rotr(v[4], 25);
            const std::uint32_t ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            const std::uint32_t t1 = v[7] + s1 + ch + k[i] + w[i];
            const std::uint32_t s0 = Rotr(v[0], 2) ^ Rotr(v[0], 13) ^ Rotr(v[0], 22);
            const std::uint32_t maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            // The eight working values shift along one place, with a and e taking the new values.
            v = {t1 + s0 + maj, v[0], v[1], v[2], v[3] + t1, v[4], v[5], v[6]};
        }
        for (std::size_t i = 0; i < 8; ++i) h[i] += v[i];
    }
    std::array<std::uint8_t, 32> out{};
    // Each word of the hash is written big-endian.
    for (std::size_t i = 0; i < 32; ++i) out[i] = static_cast<std::uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return out;
}

std::string XldSignature(std::string_view utf8) {
    const std::array<std::uint8_t, 32> digest = Sha256From(utf8, kXldInitial);
    // 64 lower-case hex digits plus "\nVersion=0001" make 77 bytes; the scramble keeps that length
    // and base64 turns 616 bits into 103 characters.
    return XldBase64(XldScramble(Hex(digest, false) + "\nVersion=0001"));
}

std::string Sha256Hex(std::string_view bytes) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> md{};
    unsigned int n = 0;
    // On a digest failure the result is an empty string.
    if (EVP_Digest(bytes.data(), bytes.size(), md.data(), &n, EVP_sha256(), nullptr) != 1) return {};
    return Hex(std::span<const std::uint8_t>(md.data(), n), true);
}

void CheckSignature(RipLog& log) {
    const std::string_view text = log.text;
    switch (log.ripper) {
        case Ripper::Eac: {
            // The checksum covers only the text before the marker.
            const std::size_t at = text.find("==== Log checksum");
            if (at == std::string_view::npos) return;
            // 17 is the marker's length, so the search for hex digits starts right after it.
            const std::string_view claimed = Token(text, at + 17, kHexDigits);
            const std::string computed = EacChecksum(Utf16Units(text.substr(0, at)));
            // computed is upper-case hex, so the claimed value is raised before the comparison.
            log.signature = Upper(claimed) == computed ? Signature::Valid : Signature::Invalid;
            return;
        }
        case Ripper::Xld: {
            constexpr std::string_view kBegin = "\n-----BEGIN XLD SIGNATURE-----\n";
            // The marker starts with a newline, so the signed text ends before that newline.
            const std::size_t at = text.find(kBegin);
            if (at == std::string_view::npos) return;
            const std::size_t end = text.find("\n-----END XLD SIGNATURE-----", at + kBegin.size());
            if (end == std::string_view::npos) {
                log.signature = Signature::Invalid;
                log.signatureNote = "the signature block has no end";
                return;
            }
            // Only surrounding space is trimmed; the comparison is case-sensitive, as the alphabet
            // holds both cases.
            const std::string_view claimed = Trim(text.substr(at + kBegin.size(), end - at - kBegin.size()));
            log.signature =
                claimed == XldSignature(text.substr(0, at)) ? Signature::Valid : Signature::Invalid;
            return;
        }
        case Ripper::Whipper: {
            // The hash covers everything before this line, excluding its leading newline.
            constexpr std::string_view kLine = "\nSHA-256 hash:";
            const std::size_t at = text.find(kLine);
            if (at == std::string_view::npos) return;
            const std::string_view claimed = Token(text, at + kLine.size(), kHexDigits);
            log.signature =
                Upper(claimed) == Sha256Hex(text.substr(0, at)) ? Signature::Valid : Signature::Invalid;
            return;
        }
        // These logs carry no signature this code checks, so log.signature keeps its value.
        case Ripper::CueTools:
        case Ripper::Unknown:
            return;
    }
}

}  // namespace zeva::rip

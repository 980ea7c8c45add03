#pragma once
// The signatures the rippers put at the end of their logs. A valid one says the log's text was not
// edited by hand since the ripper wrote it; it says nothing of the audio.
//   EAC      Rijndael with a 256-bit block and key, in CBC with a zero IV, over the UTF-16LE text
//            before the checksum line with its CR and LF removed; the last block, in hex.
//   XLD      SHA-256 with its own initial state over the UTF-8 text before the signature block;
//            its hex digest and "\nVersion=0001" scrambled, in a base64 of its own alphabet.
//   whipper  SHA-256 of the text before "\nSHA-256 hash:", in hex.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/rip/rip_log.h"

namespace zeva::rip {

// EAC's checksum of a text (CR and LF and byte-order marks are left out here), 64 hex digits.
std::string EacChecksum(std::u16string_view text);

// SHA-256's compression over a message, from a given initial state (the standard one gives SHA-256).
std::array<std::uint8_t, 32> Sha256From(std::string_view message,
                                        const std::array<std::uint32_t, 8>& initial);
extern const std::array<std::uint32_t, 8> kSha256Initial;

// XLD's signature of a text, as its signature block holds it.
std::string XldSignature(std::string_view utf8);

// The standard SHA-256 of a text in upper-case hex (OpenSSL).
std::string Sha256Hex(std::string_view bytes);

// Sets log.signature (and signatureNote) from its text.
void CheckSignature(RipLog& log);

}  // namespace zeva::rip

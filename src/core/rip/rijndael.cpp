/*
 * Encrypts with the Rijndael cipher for any of its block and key sizes, built from arithmetic in
 * GF(2^8). The S-box is computed once, on first use, from its mathematical definition and is
 * shared by the key schedule and by encryption. The constructor checks the sizes and expands the
 * key into roundKeys_, a flat byte array of rounds + 1 blocks. Encrypt then runs every round in
 * place over one block, and RoundKeyWords repacks the same expanded key as little-endian words. A
 * Rijndael must be constructed with its key before Encrypt can use the schedule.
 */
#include "core/rip/rijndael.h"

#include <algorithm>
#include <stdexcept>

namespace zeva::rip {

namespace {

// Multiplies by x modulo x^8+x^4+x^3+x+1: the shift drops bit 7, and 0x1B puts the reduction back
// in. For example, 0x80 gives 0x00 ^ 0x1B = 0x1B, and 0x57 gives 0xAE.
std::uint8_t Times2(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
}

// Shift-and-add multiplication: for each set bit of b, the current a is XORed into p, and a is
// doubled for the next bit. Tracing 0x03·0x03: p = 0x03 and a = 0x06, then p = 0x03 ^ 0x06 = 0x05.
std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t p = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1) p ^= a;
    return p;
}

// The S-box from its definition: the inverse in GF(2^8), then the affine map.
const std::array<std::uint8_t, 256>& SBox() {
    static const std::array<std::uint8_t, 256> box = [] {
        std::array<std::uint8_t, 256> s{};
        for (int x = 0; x < 256; ++x) {
            std::uint8_t inverse = 0;
            // Finds the inverse by trying every y, which is 255×255 products at most and happens
            // once thanks to the static. The `&& x` skips x = 0, so zero keeps inverse 0 and maps
            // to 0x63.
            for (int y = 1; y < 256 && x; ++y)
                if (Multiply(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y)) == 1) {
                    inverse = static_cast<std::uint8_t>(y);
                    break;
                }
            // XORs b and its four left rotations into 0x63. For x = 1 the inverse is 1, and the
            // terms 0x01, 0x02, 0x04, 0x08 and 0x10 give 0x1F, so the result is 0x63 ^ 0x1F =
            // 0x7C.
            std::uint8_t b = inverse, out = 0x63;
            for (int r = 0; r < 5; ++r) {
                out ^= b;
                b = static_cast<std::uint8_t>((b << 1) | (b >> 7));
            }
            s[static_cast<std::size_t>(x)] = out;
        }
        return s;
    }();
    return box;
}

}  // namespace

Rijndael::Rijndael(std::span<const std::uint8_t> key, int blockBytes) {
    if ((key.size() != 16 && key.size() != 24 && key.size() != 32) ||
        (blockBytes != 16 && blockBytes != 24 && blockBytes != 32))
        throw std::invalid_argument("Rijndael: a key and a block of 16, 24 or 32 bytes");
    // Nb and Nk are counted in 32-bit columns, and the number of rounds is the larger of the two
    // plus 6. A 16-byte block with a 16-byte key gives 10 rounds, and a 32-byte block with a
    // 32-byte key gives 14.
    nb_ = blockBytes / 4;
    nk_ = static_cast<int>(key.size() / 4);
    rounds_ = std::max(nb_, nk_) + 6;
    const auto& s = SBox();
    // There is one block of key per round plus the initial AddRoundKey. With a 32-byte block and
    // key this is 8 × 15 = 120 words, or 480 bytes.
    const std::size_t words = static_cast<std::size_t>(nb_ * (rounds_ + 1));
    roundKeys_.assign(words * 4, 0);
    std::copy(key.begin(), key.end(), roundKeys_.begin());
    std::uint8_t rcon = 1;
    for (std::size_t i = static_cast<std::size_t>(nk_); i < words; ++i) {
        std::array<std::uint8_t, 4> t;
        std::copy_n(roundKeys_.begin() + static_cast<std::ptrdiff_t>(4 * (i - 1)), 4, t.begin());
        const auto nk = static_cast<std::size_t>(nk_);
        // At every Nk-th word the schedule applies RotWord, then SubWord, then XORs the round
        // constant into the first byte. The constant doubles each time through 1, 2, 4 … 0x80,
        // 0x1B, 0x36.
        if (i % nk == 0) {
            std::rotate(t.begin(), t.begin() + 1, t.end());
            for (std::uint8_t& b : t) b = s[b];
            t[0] ^= rcon;
            rcon = Times2(rcon);
        } else if (nk > 6 && i % nk == 4) {
            for (std::uint8_t& b : t) b = s[b];
        }
        // Each new word is the word Nk positions back XORed with t.
        for (std::size_t b = 0; b < 4; ++b) roundKeys_[4 * i + b] = roundKeys_[4 * (i - nk) + b] ^ t[b];
    }
}

// The block is column-major: byte 4c + r holds row r of column c. The span is indexed without a
// size check, so it must hold at least BlockBytes() bytes.
void Rijndael::Encrypt(std::span<std::uint8_t> block) const {
    const auto& s = SBox();
    const auto nb = static_cast<std::size_t>(nb_);
    // The rows' shifts: 1, 2, 3 for blocks of 4 and 6 columns, 1, 3, 4 for 8.
    const std::array<std::size_t, 4> shift =
        nb == 8 ? std::array<std::size_t, 4>{0, 1, 3, 4} : std::array<std::size_t, 4>{0, 1, 2, 3};
    const auto addKey = [&](int round) {
        for (std::size_t k = 0; k < 4 * nb; ++k)
            block[k] ^= roundKeys_[static_cast<std::size_t>(round) * 4 * nb + k];
    };
    // Sized for the largest block (8 columns). Only the first 4·nb bytes are used.
    std::array<std::uint8_t, 32> t{};
    addKey(0);
    for (int round = 1; round <= rounds_; ++round) {
        // SubBytes and ShiftRows: byte (row r, column c) takes the one of column c + shift[r].
        for (std::size_t c = 0; c < nb; ++c)
            for (std::size_t r = 0; r < 4; ++r) t[4 * c + r] = s[block[4 * ((c + shift[r]) % nb) + r]];
        // The final round leaves out MixColumns.
        if (round < rounds_) {
            for (std::size_t c = 0; c < nb; ++c) {
                const std::uint8_t a0 = t[4 * c], a1 = t[4 * c + 1], a2 = t[4 * c + 2], a3 = t[4 * c + 3];
                const std::uint8_t all = a0 ^ a1 ^ a2 ^ a3;
                // a0 ^ (a0^a1^a2^a3) ^ 2(a0^a1) reduces to 2a0 ^ 3a1 ^ a2 ^ a3, which is the
                // MixColumns row computed with a single doubling.
                t[4 * c] = static_cast<std::uint8_t>(a0 ^ all ^ Times2(a0 ^ a1));
                t[4 * c + 1] = static_cast<std::uint8_t>(a1 ^ all ^ Times2(a1 ^ a2));
                t[4 * c + 2] = static_cast<std::uint8_t>(a2 ^ all ^ Times2(a2 ^ a3));
                t[4 * c + 3] = static_cast<std::uint8_t>(a3 ^ all ^ Times2(a3 ^ a0));
            }
        }
        std::copy_n(t.begin(), 4 * nb, block.begin());
        addKey(round);
    }
}

// Word i packs bytes 4i … 4i+3, with byte 4i in the low eight bits.
std::vector<std::uint32_t> Rijndael::RoundKeyWords() const {
    std::vector<std::uint32_t> words(roundKeys_.size() / 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = static_cast<std::uint32_t>(roundKeys_[4 * i]) |
                   static_cast<std::uint32_t>(roundKeys_[4 * i + 1]) << 8 |
                   static_cast<std::uint32_t>(roundKeys_[4 * i + 2]) << 16 |
                   static_cast<std::uint32_t>(roundKeys_[4 * i + 3]) << 24;
    return words;
}

}  // namespace zeva::rip

#pragma once
// Rijndael, the cipher AES was chosen from, with its block and key of 128, 192 or 256 bits each
// (AES is the 128-bit block only, so the libraries at hand do not have the others). Encryption
// only: EAC's log checksum needs no more.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zeva::rip {

class Rijndael {
  public:
    // key: 16, 24 or 32 bytes; blockBytes: 16, 24 or 32.
    Rijndael(std::span<const std::uint8_t> key, int blockBytes);
    int BlockBytes() const { return 4 * nb_; }
    // Encrypts one block in place (BlockBytes() bytes).
    void Encrypt(std::span<std::uint8_t> block) const;
    // The expanded key, as 32-bit words of four key bytes, the first byte the lowest.
    std::vector<std::uint32_t> RoundKeyWords() const;

  private:
    int nb_, nk_, rounds_;
    std::vector<std::uint8_t> roundKeys_;  // (rounds + 1) blocks
};

}  // namespace zeva::rip

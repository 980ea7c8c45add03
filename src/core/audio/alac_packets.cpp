#include "core/audio/alac_packets.h"

#include <algorithm>
#include <bit>

namespace zeva {

namespace {

// The coder's constants: the mean is kept in units of 2^-9, a prefix of nine ones escapes.
constexpr std::uint32_t kQbShift = 9, kQb = 1u << kQbShift;
constexpr std::uint32_t kMulShift = 2, kDenShift = kQbShift - kMulShift - 1,
                        kMeanOffset = 1u << (kDenShift - 2);
constexpr std::uint32_t kBitOffset = 24, kMaxPrefix = 9, kEscapeBits16 = 16, kMeanClamp = 0xFFFF;

enum Element {
    kSingle = 0,
    kPair = 1,
    kCoupling = 2,
    kLfe = 3,
    kData = 4,
    kProgram = 5,
    kFill = 6,
    kEnd = 7
};

// The packet's bits, read most significant first; past its end every bit is 0, and a walk that
// goes there is caught by its position.
class Bits {
  public:
    explicit Bits(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const { return std::uint64_t{bytes_.size()} * 8; }
    // n bits (at most 32) from bit `at`.
    std::uint32_t At(std::uint64_t at, int n) const {
        if (n == 0) return 0;
        std::uint64_t w = 0;
        for (std::uint64_t i = 0; i < 5; ++i) {
            const std::uint64_t byte = at / 8 + i;
            w = w << 8 | (byte < bytes_.size() ? bytes_[byte] : 0);
        }
        w = (w << (at & 7)) & ((std::uint64_t{1} << 40) - 1);
        return static_cast<std::uint32_t>(w >> (40 - n));
    }
    std::uint32_t Read(int n) {
        const std::uint32_t v = At(position, n);
        position += static_cast<std::uint64_t>(n);
        return v;
    }
    std::uint64_t position = 0;

  private:
    std::span<const std::uint8_t> bytes_;
};

int Lead(std::uint32_t x) {
    return std::countl_zero(x);
}

// A residual: a unary prefix, then k bits; nine ones escape to `maxBits` bits.
std::uint32_t Get32(Bits& b, std::uint32_t m, int k, int maxBits) {
    const std::uint32_t stream = b.At(b.position, 32);
    std::uint32_t result = static_cast<std::uint32_t>(Lead(~stream));
    if (result >= kMaxPrefix) {
        result = b.At(b.position + kMaxPrefix, maxBits);
        b.position += kMaxPrefix + static_cast<std::uint64_t>(maxBits);
        return result;
    }
    b.position += result + 1;
    if (k != 1) {
        const std::uint32_t v = (stream << (result + 1)) >> (32 - k);
        b.position += static_cast<std::uint64_t>(k) - 1;
        result *= m;
        if (v >= 2) {
            result += v - 1;
            b.position += 1;
        }
    }
    return result;
}

// A run of zeros' length: the same code with 16 escaped bits.
std::uint32_t Get16(Bits& b, std::uint32_t m, int k) {
    std::uint32_t stream = b.At(b.position, 32);
    std::uint32_t prefix = static_cast<std::uint32_t>(Lead(~stream));
    if (prefix >= kMaxPrefix) {
        b.position += kMaxPrefix;
        const std::uint32_t result = b.At(b.position, kEscapeBits16);
        b.position += kEscapeBits16;
        return result;
    }
    b.position += prefix + 1;
    stream <<= prefix + 1;
    const std::uint32_t v = stream >> (32 - k);
    b.position += static_cast<std::uint64_t>(k);
    std::uint32_t result = prefix * m + v - 1;
    if (v < 2) {
        result -= v - 1;
        b.position -= 1;
    }
    return result;
}

// The residuals of one channel: false when they run past the packet or a run of zeros past the
// samples.
bool Residuals(Bits& b, const AlacConfig& c, std::uint32_t pb, std::uint32_t samples, int maxBits) {
    const std::uint32_t kb = static_cast<std::uint32_t>(c.kb), wb = (1u << kb) - 1;
    std::uint32_t mb = static_cast<std::uint32_t>(c.mb), zmode = 0;
    for (std::uint32_t done = 0; done < samples;) {
        if (b.position >= b.Size()) return false;
        const std::uint32_t m = mb >> kQbShift;
        const int k = std::min(31 - Lead(m + 3), static_cast<int>(kb));
        const std::uint32_t n = Get32(b, (1u << k) - 1, k, maxBits);
        ++done;
        mb = pb * (n + zmode) + mb - ((pb * mb) >> kQbShift);
        if (n > kMeanClamp) mb = kMeanClamp;
        zmode = 0;
        if ((mb << kMulShift) < kQb && done < samples) {
            zmode = 1;
            const int kz =
                Lead(mb) - static_cast<int>(kBitOffset) + static_cast<int>((mb + kMeanOffset) >> kDenShift);
            if (kz < 1 || kz > 16) return false;
            const std::uint32_t zeros = Get16(b, ((1u << kz) - 1) & wb, kz);
            if (zeros > samples - done) return false;
            done += zeros;
            if (zeros >= 65535) zmode = 0;
            mb = 0;
        }
    }
    return b.position <= b.Size();
}

// One element of one or two channels (kSingle, kLfe or kPair), from after its tag.
bool Channels(Bits& b, const AlacConfig& c, int channels) {
    b.Read(4);                          // the element's instance
    if (b.Read(12) != 0) return false;  // unused, always 0
    const std::uint32_t header = b.Read(4);
    const bool partial = header >> 3, escape = header & 1;
    const std::uint32_t shifted = (header >> 1) & 3;
    if (shifted == 3) return false;
    std::uint32_t samples = c.frameLength;
    if (partial) {
        samples = b.Read(16) << 16;
        samples |= b.Read(16);
        if (samples == 0 || samples > c.frameLength) return false;
    }
    if (escape) {
        // Samples as they are.
        b.position += std::uint64_t{samples} * static_cast<std::uint64_t>(channels * c.bitDepth);
        return b.position <= b.Size();
    }
    const int chanBits = c.bitDepth - static_cast<int>(shifted) * 8 + (channels == 2 ? 1 : 0);
    if (chanBits < 1 || chanBits > 32) return false;
    b.Read(16);  // the mixing of a pair
    std::uint32_t pbFactor[2] = {};
    for (int ch = 0; ch < channels; ++ch) {
        b.Read(8);  // prediction mode and shift
        const std::uint32_t h = b.Read(8);
        pbFactor[ch] = h >> 5;
        b.position += std::uint64_t{h & 31} * 16;  // the predictor's coefficients
    }
    // The low bytes of a shifted sample come before the residuals.
    b.position += std::uint64_t{shifted} * 8 * static_cast<std::uint64_t>(channels) * samples;
    if (b.position > b.Size()) return false;
    for (int ch = 0; ch < channels; ++ch) {
        const std::uint32_t pb = static_cast<std::uint32_t>(c.pb) * pbFactor[ch] / 4;
        if (!Residuals(b, c, pb, samples, chanBits)) return false;
    }
    return true;
}

}  // namespace

bool AlacPacketWhole(std::span<const std::uint8_t> packet, const AlacConfig& config) {
    if (config.kb < 1 || config.kb > 31 || config.bitDepth < 1 || config.bitDepth > 32) return false;
    Bits b(packet);
    int channels = 0;
    for (int elements = 0; elements < 64 && b.position + 3 <= b.Size(); ++elements) {
        switch (b.Read(3)) {
            case kSingle:
            case kLfe:
                if (!Channels(b, config, 1)) return false;
                channels += 1;
                break;
            case kPair:
                if (!Channels(b, config, 2)) return false;
                channels += 2;
                break;
            case kFill: {
                std::uint32_t count = b.Read(4);
                if (count == 15) count += b.Read(8) - 1;
                b.position += std::uint64_t{count} * 8;
                break;
            }
            case kData: {
                b.Read(4);
                const bool align = b.Read(1);
                std::uint32_t count = b.Read(8);
                if (count == 255) count += b.Read(8);
                if (align) b.position = (b.position + 7) / 8 * 8;
                b.position += std::uint64_t{count} * 8;
                break;
            }
            case kEnd:
                // The packet ends with the byte that holds the closing element.
                return channels == config.channels && (b.position + 7) / 8 == packet.size();
            default:
                return false;  // coupling and program elements are not in ALAC streams
        }
        if (b.position > b.Size()) return false;
    }
    return false;
}

}  // namespace zeva

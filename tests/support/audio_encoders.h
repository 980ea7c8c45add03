#pragma once
// Builds tracks in the other containers in memory, from the same description as a WavBuilder:
// FLAC (plain or in Ogg, with metadata blocks) through libFLAC's encoder, AIFF, AIFF-C, W64, RF64
// and CAF (PCM or ALAC) through libsndfile. The same audio as WAVE and as these must give the
// same figures.

#include <cstdint>
#include <string>
#include <vector>

#include "wav_builder.h"

namespace zeva::test {

struct FlacOptions {
    unsigned blockSize = 4096;
    bool ogg = false;
    std::vector<std::string> comments;  // "TITLE=..." entries of a VORBIS_COMMENT block
    bool picture = false;               // a small PICTURE block
    bool cuesheet = false;              // a CUESHEET block with one track
    unsigned padding = 0;               // a PADDING block of this many bytes
};

// The samples of b (rate, bits, channels; the WAVE-only fields are ignored) as a FLAC stream.
std::vector<std::uint8_t> EncodeFlac(const WavBuilder& b, const FlacOptions& options = {});

// The samples of b in a libsndfile format (major | subtype, e.g. SF_FORMAT_AIFF | SF_FORMAT_PCM_24).
std::vector<std::uint8_t> EncodeSndfile(const WavBuilder& b, int format);

// Where a FLAC stream's fields stand, for damaging them: the STREAMINFO data starts at byte 8.
inline constexpr std::size_t kStreamInfoAt = 8;
// The byte offset of the first audio frame (after the last metadata block).
std::size_t FirstFrameOffset(const std::vector<std::uint8_t>& flac);

// A FLAC frame of `count` 16-bit stereo frames of b from frame `first` (44.1 kHz, numbered
// `number`), its samples stored verbatim: any block size up to 65536, which the encoder does not make.
std::vector<std::uint8_t> VerbatimFlacFrame(const WavBuilder& b, std::size_t first, unsigned count,
                                            std::uint8_t number);

// A signal that uses its whole range: a sine near full scale with a deterministic dither, one
// frame at each channel's extreme values, so that peaks and full-scale counts are exercised.
WavBuilder TestSignal(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels, int frames);

}  // namespace zeva::test

#include "core/audio/track_formats.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/state/text_util.h"

namespace zeva {

namespace {

// Analysed first, then the refused ones; ".ogg" may hold FLAC, which is analysed.
const std::vector<std::string> kExtensions = {".wav",  ".flac", ".oga", ".aif", ".aiff", ".aifc", ".w64",
                                              ".rf64", ".caf",  //
                                              ".mp3",  ".mp2",  ".m4a", ".aac", ".ogg",  ".opus", ".wv",
                                              ".ape",  ".wma",  ".dsf", ".dff", ".mpc",  ".tta"};

bool Is(const std::uint8_t* p, const char* text) {
    return std::memcmp(p, text, std::strlen(text)) == 0;
}

std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// An ID3v2 tag in front of the audio (some rippers put one before FLAC too): its whole length, or
// 0 where there is none. Its size is four 7-bit bytes, so it can never claim more than 256 MB.
std::uint64_t Id3Length(const std::uint8_t* p) {
    if (!Is(p, "ID3") || ((p[6] | p[7] | p[8] | p[9]) & 0x80)) return 0;
    const std::uint64_t size = std::uint64_t{p[6]} << 21 | std::uint64_t{p[7]} << 14 | p[8] << 7 | p[9];
    return 10 + size + ((p[5] & 0x10) ? 10 : 0);  // the footer flag adds a copy of the header
}

// An MPEG audio frame header: layers I-III are MP1/MP2/MP3, "layer 0" is AAC in ADTS frames.
const char* MpegName(const std::uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return nullptr;
    if ((p[1] & 0xF6) == 0xF0) return "AAC";
    switch ((p[1] >> 1) & 3) {
        case 1:
            return "MP3";
        case 2:
            return "MP2";
        case 3:
            return "MP1";
        default:
            return nullptr;
    }
}

// The CRC-8 of a FLAC frame header (polynomial x^8 + x^2 + x + 1).
std::uint8_t Crc8(const std::uint8_t* p, std::size_t n) {
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = static_cast<std::uint8_t>(crc & 0x80 ? crc << 1 ^ 0x07 : crc << 1);
    }
    return crc;
}

// A FLAC frame header in the `n` bytes at p: its sync code (which an AAC frame's can equal), its
// fields' lengths, its reserved bits clear and its CRC-8 right.
bool IsFlacFrame(const std::uint8_t* p, std::size_t n) {
    if (n < 6 || p[0] != 0xFF || (p[1] & 0xFE) != 0xF8 || (p[3] & 1) != 0) return false;
    const int blockCode = p[2] >> 4, rateCode = p[2] & 15;
    if (blockCode == 0 || rateCode == 15 || (p[3] >> 4) > 10 || ((p[3] >> 1) & 7) == 3) return false;
    // The frame or sample number, coded as UTF-8 is (up to seven bytes).
    const std::uint8_t lead = p[4];
    const std::size_t more = lead < 0x80    ? 0
                             : lead < 0xC0  ? 9
                             : lead < 0xE0  ? 1
                             : lead < 0xF0  ? 2
                             : lead < 0xF8  ? 3
                             : lead < 0xFC  ? 4
                             : lead < 0xFE  ? 5
                             : lead == 0xFE ? 6
                                            : 9;
    if (more == 9) return false;
    std::size_t length = 5 + more;
    length += blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0;
    length += rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0;
    return length < n && Crc8(p, length) == p[length];
}

Sniffed Lossy(const std::string& name) {
    return Sniffed{Container::Refused, name, LossyRefusal(name), LossyReason(name)};
}
Sniffed Unsupported(const std::string& name) {
    return Sniffed{Container::Refused, name, UnsupportedRefusal(name), UnsupportedReason(name)};
}

// The first packet of an Ogg stream says its codec.
Sniffed OggCodec(ByteSource& source) {
    std::array<std::uint8_t, 27 + 255 + 8> page{};
    const long long got = source.ReadAt(0, page.data(), page.size());
    if (got < 28) return Unsupported("Ogg");
    const std::size_t packet = 27 + std::size_t{page[26]};
    if (static_cast<std::size_t>(got) < packet + 8) return Unsupported("Ogg");
    const std::uint8_t* p = page.data() + packet;
    if (Is(p,
           "\x7F"
           "FLAC"))
        return Sniffed{Container::OggFlac, "Ogg FLAC", "", ""};
    if (Is(p, "\x01vorbis")) return Lossy("Ogg Vorbis");
    if (Is(p, "OpusHead")) return Lossy("Opus");
    if (Is(p, "Speex   ")) return Lossy("Speex");
    return Unsupported("Ogg");
}

// An MP4 file's codec: the sample description names it inside the "moov" box, which may stand
// after the media data. Only box headers are read on the way, and at most 4 MB of "moov".
Sniffed Mp4Codec(ByteSource& source) {
    const std::uint64_t size = source.Size();
    for (std::uint64_t at = 0; at + 8 <= size;) {
        std::uint8_t h[16] = {};
        if (source.ReadAt(at, h, sizeof h) < 8) break;
        std::uint64_t box = Be32(h);
        if (box == 1) box = std::uint64_t{Be32(h + 8)} << 32 | Be32(h + 12);
        if (box == 0) box = size - at;
        if (box < 8) break;
        if (Is(h + 4, "moov")) {
            std::vector<std::uint8_t> moov(std::min<std::uint64_t>({box, size - at, std::uint64_t{4} << 20}));
            const long long read = source.ReadAt(at, moov.data(), moov.size());
            moov.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
            auto has = [&](const char* id) {
                return std::search(moov.begin(), moov.end(), id, id + 4) != moov.end();
            };
            if (has("alac")) return Unsupported("ALAC in MP4 (M4A)");
            if (has("fLaC")) return Unsupported("FLAC in MP4");
            if (has("mp4a")) return Lossy("AAC in MP4 (M4A)");
            if (has("Opus")) return Lossy("Opus in MP4");
            if (has("ac-3") || has("ec-3")) return Lossy("Dolby Digital in MP4");
            break;
        }
        at += box;
    }
    return Unsupported("MP4");
}

Sniffed SniffAt(ByteSource& source, std::uint64_t at, bool afterTag) {
    std::uint8_t p[16] = {};
    if (source.ReadAt(at, p, sizeof p) < 12) {
        // A tag and a few bytes: as much as can be said is the tag's usual owner.
        return afterTag ? Lossy("MP3") : Sniffed{};
    }
    if (Is(p, "fLaC")) return Sniffed{Container::Flac, "FLAC", "", ""};
    if (afterTag) {
        const char* mpeg = MpegName(p);
        return Lossy(mpeg ? mpeg : "MP3");
    }
    if (Is(p, "RIFF") && Is(p + 8, "WAVE")) return Sniffed{Container::Wave, "WAVE", "", ""};
    if ((Is(p, "RF64") || Is(p, "BW64")) && Is(p + 8, "WAVE"))
        return Sniffed{Container::Rf64, "RF64", "", ""};
    static const std::uint8_t kW64[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                          0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
    if (std::memcmp(p, kW64, sizeof kW64) == 0) return Sniffed{Container::W64, "W64", "", ""};
    if (Is(p, "FORM") && Is(p + 8, "AIFF")) return Sniffed{Container::Aiff, "AIFF", "", ""};
    if (Is(p, "FORM") && Is(p + 8, "AIFC")) return Sniffed{Container::Aifc, "AIFF-C", "", ""};
    if (Is(p, "caff")) return Sniffed{Container::Caf, "CAF", "", ""};
    if (Is(p, "OggS")) return OggCodec(source);
    if (Is(p + 4, "ftyp")) return Mp4Codec(source);
    if (const std::uint64_t tag = Id3Length(p); tag > 0) return SniffAt(source, at + tag, true);
    if (IsFlacFrame(p, sizeof p))
        return Sniffed{Container::Refused, "FLAC",
                       "FLAC senza \"fLaC\" né STREAMINFO (blocchi audio senza l'intestazione del flusso): "
                       "non analizzato",
                       "FLAC frames without the stream's \"fLaC\" marker and STREAMINFO: not analysed"};
    if (const char* mpeg = MpegName(p)) return Lossy(mpeg);
    if (Is(p, "wvpk")) return Unsupported("WavPack");
    if (Is(p, "MAC ")) return Unsupported("Monkey's Audio (APE)");
    if (Is(p, "TTA1")) return Unsupported("TTA");
    if (Is(p, "DSD ")) return Unsupported("DSD (DSF)");
    if (Is(p, "FRM8")) return Unsupported("DSD (DSDIFF)");
    if (Is(p, "MPCK") || Is(p, "MP+")) return Lossy("Musepack");
    static const std::uint8_t kAsf[8] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11};
    if (std::memcmp(p, kAsf, sizeof kAsf) == 0) return Unsupported("WMA");
    return Sniffed{};
}

}  // namespace

const std::vector<std::string>& TrackExtensions() {
    return kExtensions;
}

bool IsTrackFile(std::string_view name) {
    const std::string lower = LowerAscii(name);
    return std::any_of(kExtensions.begin(), kExtensions.end(), [&](const std::string& e) {
        return lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    });
}

std::string TrackFilePattern() {
    std::string pattern;
    for (const std::string& e : kExtensions) pattern += (pattern.empty() ? "*" : ";*") + e;
    return pattern;
}

std::string TrackStem(const std::string& fileName) {
    const std::string lower = LowerAscii(fileName);
    for (const std::string& e : kExtensions)
        if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0)
            return fileName.substr(0, fileName.size() - e.size());
    return fileName.size() >= 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
}

std::string LossyRefusal(std::string_view format) {
    return std::string(format) + ", formato con perdita: non analizzato";
}

std::string UnsupportedRefusal(std::string_view format) {
    return std::string(format) + ": formato non supportato, non analizzato";
}

std::uint64_t LeadingTagBytes(ByteSource& source) {
    std::uint8_t p[10] = {};
    return source.ReadAt(0, p, sizeof p) == sizeof p ? Id3Length(p) : 0;
}

std::string LossyReason(std::string_view format) {
    return std::string(format) + ": a lossy format, not analysed";
}

std::string UnsupportedReason(std::string_view format) {
    return std::string(format) + ": format not supported, not analysed";
}

Sniffed SniffContainer(ByteSource& source) {
    return SniffAt(source, 0, false);
}

}  // namespace zeva

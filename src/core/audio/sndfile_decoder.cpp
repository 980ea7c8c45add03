// AIFF, AIFF-C, W64, RF64 and CAF through libsndfile, reading from a byte source: integer samples
// at their own size (libsndfile gives 16-bit samples as shorts, and wider ones left-justified in
// 32 bits, which a shift brings back exactly), a bounded block of frames at a time.

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/audio/alac_packets.h"
#include "core/audio/track_decoder.h"

namespace zeva {

namespace {

// Frames per libsndfile read: the one interleaved buffer the decoder keeps.
constexpr std::int32_t kBlockFrames = 4096;

struct Cursor {
    ByteSource& source;
    std::uint64_t position = 0;
    // libsndfile's parser of LIST chunks (tags) can be sent round for ever by a damaged one, and its
    // walk of a damaged header need not be the walk the chunk sizes describe (an RF64 ds64 table
    // length moves it). The analysis needs no tags: while the header is parsed, every "LIST" its
    // reads see is shown as "JUNK", a chunk it skips by its size, in a RIFF-like file (RF64, BW64,
    // RIFF: other forms have no such chunk, and their headers may hold those bytes as numbers).
    // The samples, read after, are given as they are.
    bool parsingHeader = false;

    explicit Cursor(ByteSource& s) : source(s) {
        char form[4];
        parsingHeader = source.ReadAt(0, form, 4) == 4 &&
                        (std::memcmp(form, "RF64", 4) == 0 || std::memcmp(form, "BW64", 4) == 0 ||
                         std::memcmp(form, "RIFF", 4) == 0);
    }
};

sf_count_t Length(void* data) {
    return static_cast<sf_count_t>(static_cast<Cursor*>(data)->source.Size());
}

sf_count_t Seek(sf_count_t offset, int whence, void* data) {
    auto& c = *static_cast<Cursor*>(data);
    const auto size = static_cast<sf_count_t>(c.source.Size());
    sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(c.position)
                      : whence == SEEK_END ? size
                                           : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;  // a lying size asks for it
    c.position = static_cast<std::uint64_t>(to);
    return to;
}

// Shows as "JUNK" every "LIST" of the source that overlaps the `got` bytes just read at the
// cursor's position, also one begun or ended just outside them (a parser that steps back a few
// bytes reads an id in two parts).
void HideListIds(const Cursor& c, std::uint8_t* buffer, long long got) {
    const std::uint64_t from = c.position >= 3 ? c.position - 3 : 0;
    const std::uint64_t end = c.position + static_cast<std::uint64_t>(got);
    std::vector<std::uint8_t> around(static_cast<std::size_t>(end + 3 - from));
    const long long held = c.source.ReadAt(from, around.data(), around.size());
    if (held < 4) return;
    for (std::size_t i = 0; i + 4 <= static_cast<std::size_t>(held); ++i) {
        if (std::memcmp(around.data() + i, "LIST", 4) != 0) continue;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::uint64_t byte = from + i + k;
            if (byte >= c.position && byte < end)
                buffer[byte - c.position] = static_cast<std::uint8_t>("JUNK"[k]);
        }
    }
}

sf_count_t ReadBytes(void* buffer, sf_count_t count, void* data) {
    auto& c = *static_cast<Cursor*>(data);
    if (count <= 0) return 0;
    const long long got = c.source.ReadAt(c.position, buffer, static_cast<std::size_t>(count));
    if (got <= 0) return 0;
    if (c.parsingHeader) HideListIds(c, static_cast<std::uint8_t*>(buffer), got);
    c.position += static_cast<std::uint64_t>(got);
    return got;
}

sf_count_t WriteNothing(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t Tell(void* data) {
    return static_cast<sf_count_t>(static_cast<Cursor*>(data)->position);
}

struct Subtype {
    int bits;
    const char* codec;
    bool integer;
    bool lossy;  // a lossy or companded coding: refused as such
};

// What a libsndfile subtype is, for the rules of the analysis. Bits 0: a coding not read here.
Subtype Describe(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return {8, "PCM", true, false};
        case SF_FORMAT_PCM_16:
            return {16, "PCM", true, false};
        case SF_FORMAT_PCM_24:
            return {24, "PCM", true, false};
        case SF_FORMAT_PCM_32:
            return {32, "PCM", true, false};
        case SF_FORMAT_FLOAT:
            return {32, "float", false, false};
        case SF_FORMAT_DOUBLE:
            return {64, "float", false, false};
        case SF_FORMAT_ALAC_16:
            return {16, "ALAC", true, false};
        case SF_FORMAT_ALAC_20:
            return {20, "ALAC", true, false};
        case SF_FORMAT_ALAC_24:
            return {24, "ALAC", true, false};
        case SF_FORMAT_ALAC_32:
            return {32, "ALAC", true, false};
        case SF_FORMAT_ULAW:
            return {8, "mu-law", true, true};
        case SF_FORMAT_ALAW:
            return {8, "A-law", true, true};
        case SF_FORMAT_IMA_ADPCM:
        case SF_FORMAT_MS_ADPCM:
        case SF_FORMAT_VOX_ADPCM:
        case SF_FORMAT_G721_32:
        case SF_FORMAT_G723_24:
        case SF_FORMAT_G723_40:
        case SF_FORMAT_NMS_ADPCM_16:
        case SF_FORMAT_NMS_ADPCM_24:
        case SF_FORMAT_NMS_ADPCM_32:
            return {0, "ADPCM", true, true};
        case SF_FORMAT_GSM610:
            return {0, "GSM 6.10", true, true};
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return {0, "MPEG", true, true};
        default:
            return {0, "sconosciuto", true, false};
    }
}

std::uint64_t Be(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | p[i];
    return v;
}
std::uint64_t Le(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// How a container lays out its chunks: where the first stands, how long an id and a size are, the
// size's byte order, whether it counts its own header, and the alignment of the next chunk.
struct ChunkLayout {
    std::uint64_t first;
    int idBytes, sizeBytes;
    bool bigEndian, sizeHasHeader;
    std::uint64_t align;
};

// The data offset of the first chunk whose id starts with `id`, within the file; 0 when none.
std::uint64_t FindChunk(ByteSource& source, const ChunkLayout& l, const std::uint8_t* id,
                        std::size_t idBytes) {
    const std::uint64_t size = source.Size();
    const auto header = static_cast<std::uint64_t>(l.idBytes + l.sizeBytes);
    std::uint64_t at = l.first;
    for (int n = 0; n < 4096 && at + header <= size; ++n) {
        std::uint8_t h[24] = {};
        if (source.ReadAt(at, h, static_cast<std::size_t>(header)) != static_cast<long long>(header))
            return 0;
        if (std::memcmp(h, id, idBytes) == 0) return at + header;
        std::uint64_t length = l.bigEndian ? Be(h + l.idBytes, l.sizeBytes) : Le(h + l.idBytes, l.sizeBytes);
        if (l.sizeHasHeader) length = length >= header ? length - header : 0;
        if (length > size) return 0;  // past the end: nothing more to find
        at += header + length;
        at += (l.align - at % l.align) % l.align;
    }
    return 0;
}

// The bits per sample a PCM container's own header declares (libsndfile gives the size each sample
// is stored in, 24 for a 17-bit one); 0 when it cannot be read.
int DeclaredBits(ByteSource& source, const std::string& container) {
    static const std::uint8_t kW64Format[16] = {'f',  'm',  't',  ' ',  0xF3, 0xAC, 0xD3, 0x11,
                                                0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
    std::uint64_t at = 0;
    int offset = 0, bytes = 2;
    bool bigEndian = false;
    if (container == "W64") {
        at = FindChunk(source, {40, 16, 8, false, true, 8}, kW64Format, 16);
        offset = 14;
    } else if (container == "RF64") {
        at = FindChunk(source, {12, 4, 4, false, false, 2}, reinterpret_cast<const std::uint8_t*>("fmt "), 4);
        offset = 14;
    } else if (container == "AIFF" || container == "AIFF-C") {
        at = FindChunk(source, {12, 4, 4, true, false, 2}, reinterpret_cast<const std::uint8_t*>("COMM"), 4);
        offset = 6;
        bigEndian = true;
    } else if (container == "CAF") {
        at = FindChunk(source, {8, 4, 8, true, false, 1}, reinterpret_cast<const std::uint8_t*>("desc"), 4);
        offset = 28;
        bytes = 4;
        bigEndian = true;
    }
    std::uint8_t field[4] = {};
    if (at == 0 || source.ReadAt(at + static_cast<std::uint64_t>(offset), field,
                                 static_cast<std::size_t>(bytes)) != bytes)
        return 0;
    const std::uint64_t bits = bigEndian ? Be(field, bytes) : Le(field, bytes);
    return bits > 0 && bits <= 64 ? static_cast<int>(bits) : 0;
}

// What is wrong with an ALAC stream in CAF, in both languages; empty texts when nothing is.
struct AlacProblem {
    std::string italian, english;
};

AlacProblem CookieProblem(const std::string& field) {
    return {"ALAC: configurazione (magic cookie) danneggiata, non analizzato",
            "ALAC: the configuration (magic cookie) is damaged (" + field + "), not analysed"};
}

AlacProblem PacketTableProblem(const std::string& what) {
    return {"ALAC: tabella dei pacchetti danneggiata, non analizzato",
            "ALAC: the packet table is damaged (" + what + "), not analysed"};
}

// Each packet the file holds, walked through its coding (AlacPacketWhole): the first damaged one.
AlacProblem CheckPackets(ByteSource& source, const AlacConfig& config, std::uint64_t table,
                         std::uint64_t tableEnd, std::uint64_t first, std::uint64_t packets) {
    // No packet is larger than its samples stored as they are, and a few bytes of header.
    const std::uint64_t largest = std::uint64_t{config.frameLength} *
                                      static_cast<std::uint64_t>(config.channels * config.bitDepth) / 8 +
                                  64;
    std::vector<std::uint8_t> packet;
    std::uint64_t at = first, value = 0, index = 0;
    std::uint8_t block[4096];
    for (std::uint64_t from = table; index < packets && from < tableEnd;) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, tableEnd - from));
        const long long got = source.ReadAt(from, block, want);
        if (got <= 0) break;
        from += static_cast<std::uint64_t>(got);
        for (long long i = 0; i < got && index < packets; ++i) {
            value = value << 7 | (block[i] & 0x7F);
            if (block[i] & 0x80) continue;
            ++index;
            if (at + value > source.Size()) return {};  // cut short: the decoding says how far it got
            if (value > largest)
                return PacketTableProblem("packet " + std::to_string(index) + " of " + std::to_string(value) +
                                          " bytes");
            packet.resize(static_cast<std::size_t>(value));
            if (source.ReadAt(at, packet.data(), packet.size()) != static_cast<long long>(packet.size()) ||
                !AlacPacketWhole(packet, config))
                return {"ALAC: pacchetto " + std::to_string(index) + " danneggiato, non analizzato",
                        "ALAC: packet " + std::to_string(index) + " of " + std::to_string(packets) +
                            " is damaged (its coding does not end where the packet does), not analysed"};
            at += value;
            value = 0;
        }
    }
    return {};
}

// The packet table of a CAF file against its description and its data: the frames of its packets
// are the valid, priming and remainder frames, and the bytes of its packets fill the data chunk.
// libsndfile finds each packet by this table and decodes from wherever it points.
AlacProblem CheckPacketTable(ByteSource& source, const AlacConfig& config) {
    const std::uint64_t framesPerPacket = config.frameLength;
    const ChunkLayout caf{8, 4, 8, true, false, 1};
    const std::uint64_t pakt = FindChunk(source, caf, reinterpret_cast<const std::uint8_t*>("pakt"), 4);
    const std::uint64_t data = FindChunk(source, caf, reinterpret_cast<const std::uint8_t*>("data"), 4);
    std::uint8_t h[24] = {}, paktSize[8] = {}, dataSize[8] = {};
    if (pakt == 0 || source.ReadAt(pakt - 8, paktSize, 8) != 8 ||
        source.ReadAt(pakt, h, sizeof h) != sizeof h)
        return PacketTableProblem("no packet table");
    if (data == 0 || source.ReadAt(data - 8, dataSize, 8) != 8) return PacketTableProblem("no data");
    const std::uint64_t packets = Be(h, 8), valid = Be(h + 8, 8), priming = Be(h + 16, 4),
                        remainder = Be(h + 20, 4);
    if (packets > (std::uint64_t{1} << 40) || valid > (std::uint64_t{1} << 50) ||
        packets * framesPerPacket != valid + priming + remainder)
        return PacketTableProblem(std::to_string(packets) + " packets for " + std::to_string(valid) +
                                  " frames");
    // The packets' sizes, each a variable-length number, read a block at a time.
    const std::uint64_t tableEnd = pakt + std::min<std::uint64_t>(Be(paktSize, 8), source.Size() - pakt);
    std::uint64_t at = pakt + sizeof h, bytes = 0, counted = 0, value = 0;
    std::uint8_t block[4096];
    while (counted < packets && at < tableEnd) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, tableEnd - at));
        const long long got = source.ReadAt(at, block, want);
        if (got <= 0) break;
        for (long long i = 0; i < got && counted < packets; ++i) {
            value = value << 7 | (block[i] & 0x7F);
            if (value > (std::uint64_t{1} << 40)) return PacketTableProblem("a packet size out of range");
            if (block[i] & 0x80) continue;
            bytes += value;
            value = 0;
            ++counted;
        }
        at += static_cast<std::uint64_t>(got);
    }
    if (counted != packets)
        return PacketTableProblem(std::to_string(counted) + " packet sizes of " + std::to_string(packets));
    // The data chunk starts with an edit count of four bytes; a size of -1 runs to the end of the file.
    const std::uint64_t declared = Be(dataSize, 8);
    if (declared != ~std::uint64_t{0} && declared < 4) return PacketTableProblem("no data");
    // The table describes the whole chunk, of which a file cut short holds less (analysed for what it
    // holds, as a truncated file); a chunk that runs to the end of the file ends with its last packet.
    const std::uint64_t held = data + 4 <= source.Size() ? source.Size() - data - 4 : 0;
    const bool toTheEnd = declared == ~std::uint64_t{0};
    if (toTheEnd ? bytes < held : bytes != declared - 4)
        return PacketTableProblem(std::to_string(bytes) + " bytes of packets in " +
                                  std::to_string(toTheEnd ? held : declared - 4) + " bytes of data");
    return CheckPackets(source, config, pakt + sizeof h, tableEnd, data + 4, packets);
}

// What is wrong with the ALAC configuration (the "magic cookie") of a CAF file, against the
// stream's description and the values every ALAC encoder writes, or with its packet table. ALAC
// has no checksum, and libsndfile decodes with a damaged one and says nothing: silence or noise
// would be analysed as the track.
AlacProblem CheckAlac(ByteSource& source, int channels, std::int64_t rate, int bits) {
    const ChunkLayout caf{8, 4, 8, true, false, 1};
    const std::uint64_t desc = FindChunk(source, caf, reinterpret_cast<const std::uint8_t*>("desc"), 4);
    const std::uint64_t kuki = FindChunk(source, caf, reinterpret_cast<const std::uint8_t*>("kuki"), 4);
    std::uint8_t d[32] = {}, size[8] = {}, c[48] = {};
    if (desc == 0 || source.ReadAt(desc, d, sizeof d) != sizeof d)
        return CookieProblem("no stream description");
    if (kuki == 0 || source.ReadAt(kuki - 8, size, 8) != 8) return CookieProblem("no configuration");
    const long long got =
        source.ReadAt(kuki, c, static_cast<std::size_t>(std::min<std::uint64_t>(Be(size, 8), sizeof c)));
    // The configuration may stand inside a "frma" and an "alac" atom.
    std::size_t at = 0;
    if (got >= 12 && std::memcmp(c + 4, "frma", 4) == 0) at += 12;
    if (got >= static_cast<long long>(at + 12) && std::memcmp(c + at + 4, "alac", 4) == 0) at += 12;
    if (got < static_cast<long long>(at + 24))
        return CookieProblem("a configuration of " + std::to_string(got) + " bytes");
    const std::uint8_t* k = c + at;
    if (Be(k, 4) != Be(d + 20, 4) || Be(k, 4) == 0) return CookieProblem("frames per packet");
    if (k[4] != 0) return CookieProblem("version");
    if (k[5] != bits) return CookieProblem("bit depth");
    if (k[6] != 40 || k[7] != 10 || k[8] != 14) return CookieProblem("coding parameters");
    if (k[9] != channels) return CookieProblem("channels");
    if (static_cast<std::int64_t>(Be(k + 20, 4)) != rate) return CookieProblem("sample rate");
    AlacConfig config;
    config.frameLength = static_cast<std::uint32_t>(Be(k, 4));
    config.bitDepth = k[5];
    config.pb = k[6];
    config.mb = k[7];
    config.kb = k[8];
    config.channels = k[9];
    return CheckPacketTable(source, config);
}

class SndfileDecoder final : public TrackDecoder {
  public:
    explicit SndfileDecoder(ByteSource& source) : cursor_{source} {}
    ~SndfileDecoder() override { Release(); }

    std::string Open(const std::string& container);
    std::int32_t Read(std::int32_t* left, std::int32_t* right, std::int32_t count) override;
    void Finish() override { Release(); }

  private:
    void Release();

    Cursor cursor_;
    SF_VIRTUAL_IO io_{Length, Seek, ReadBytes, WriteNothing, Tell};
    SNDFILE* file_ = nullptr;
    int fileChannels_ = 0;
    std::vector<short> shorts_;
    std::vector<int> ints_;
};

std::string SndfileDecoder::Open(const std::string& container) {
    format_.container = container;
    SF_INFO info{};
    file_ = sf_open_virtual(&io_, SFM_READ, &info, &cursor_);
    cursor_.parsingHeader = false;
    if (!file_) return sf_strerror(nullptr);
    const Subtype t = Describe(info.format & SF_FORMAT_SUBMASK);
    format_.codec = t.codec;
    format_.channels = info.channels;
    format_.bits = t.bits;
    format_.integer = t.integer;
    format_.rate = info.samplerate;
    format_.frames = std::max<sf_count_t>(info.frames, 0);
    fileChannels_ = info.channels;
    // The same rule as for WAVE: the bits per sample the header declares, not the size that holds
    // them, decide whether the samples are analysed.
    if (format_.codec == "PCM" && t.bits > 8) {
        if (const int declared = DeclaredBits(cursor_.source, container); declared > 0)
            format_.bits = declared;
    }
    if (format_.codec == "ALAC" && container == "CAF") {
        const AlacProblem problem = CheckAlac(cursor_.source, info.channels, info.samplerate, t.bits);
        format_.unsupported = problem.italian;
        format_.unsupportedEnglish = problem.english;
    }
    if (t.lossy) {
        format_.unsupported = LossyRefusal(container + " " + t.codec);
        format_.unsupportedEnglish = LossyReason(container + " " + t.codec);
    } else if (t.bits == 0) {
        format_.unsupported = UnsupportedRefusal(container + " con codifica " + t.codec);
        format_.unsupportedEnglish = UnsupportedReason(container + " coded as " + t.codec);
    }
    // PCM frames take their whole size in the file; ALAC packs them, as FLAC does.
    const int frameBytes = std::max(1, info.channels) * std::max(1, t.bits / 8);
    SizeFromSource(cursor_.source.Size(), format_.codec == "ALAC" ? 64.0 : 1.0 / frameBytes);
    return "";
}

std::int32_t SndfileDecoder::Read(std::int32_t* left, std::int32_t* right, std::int32_t count) {
    if (!file_ || report_.ended || report_.failed || fileChannels_ < 1 || fileChannels_ > 2) return 0;
    const bool stereo = fileChannels_ == 2;
    const auto ch = static_cast<std::size_t>(fileChannels_);
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t want = std::min(kBlockFrames, count - done);
        sf_count_t got = 0;
        if (format_.bits == 16) {
            shorts_.resize(static_cast<std::size_t>(kBlockFrames) * ch);
            got = sf_readf_short(file_, shorts_.data(), want);
            for (sf_count_t i = 0; i < got; ++i) {
                left[done + i] = shorts_[static_cast<std::size_t>(i) * ch];
                if (stereo) right[done + i] = shorts_[static_cast<std::size_t>(i) * 2 + 1];
            }
        } else {
            // 24-bit samples come left-justified: an arithmetic shift gives them back exactly.
            const int shift = format_.bits == 24 ? 8 : 0;
            ints_.resize(static_cast<std::size_t>(kBlockFrames) * ch);
            got = sf_readf_int(file_, ints_.data(), want);
            for (sf_count_t i = 0; i < got; ++i) {
                left[done + i] = ints_[static_cast<std::size_t>(i) * ch] >> shift;
                if (stereo) right[done + i] = ints_[static_cast<std::size_t>(i) * 2 + 1] >> shift;
            }
        }
        done += static_cast<std::int32_t>(got);
        // libsndfile keeps its error state: a read that met one stops the decoding there.
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            report_.failed = true;
            report_.firstError = report_.firstErrorEnglish = sf_strerror(file_);
            break;
        }
        if (got < want) {
            report_.ended = true;
            break;
        }
    }
    report_.frames += done;
    return done;
}

void SndfileDecoder::Release() {
    if (file_) sf_close(file_);
    file_ = nullptr;
    shorts_ = {};
    ints_ = {};
    ReleaseSource();
}

}  // namespace

OpenedDecoder OpenSndfileDecoder(ByteSource& source, Container container) {
    static const char* const kNames[] = {"",       "WAVE", "FLAC", "Ogg FLAC", "AIFF",
                                         "AIFF-C", "W64",  "RF64", "CAF",      ""};
    auto decoder = std::make_unique<SndfileDecoder>(source);
    const std::string name = kNames[static_cast<int>(container)];
    if (std::string error = decoder->Open(name); !error.empty())
        return {nullptr, name + ": " + error, name + ": " + error};  // libsndfile's words are English
    return {std::move(decoder), "", ""};
}

std::string SndfileLog(ByteSource& source) {
    Cursor cursor{source};
    SF_VIRTUAL_IO io{Length, Seek, ReadBytes, WriteNothing, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &cursor);
    std::string log(4096, '\0');
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    log.resize(log.find('\0'));
    if (file) sf_close(file);
    return log;
}

}  // namespace zeva

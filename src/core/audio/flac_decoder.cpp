// FLAC through libFLAC's stream decoder, reading from a byte source: the STREAMINFO, the audio
// frames straight into the caller's arrays (a frame that does not fit waits in a spill of one
// frame), the MD5 check of the whole stream and a count of the frames the decoder reported damaged.

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/audio/flac_metadata.h"
#include "core/audio/track_decoder.h"

namespace zeva {

namespace {

// A FLAC frame holds at most 65535 samples per channel, however its header is damaged.
constexpr std::size_t kMaxBlock = 65535;

// The byte source as libFLAC's input, with a position of its own. libFLAC hands every callback
// the same client pointer, so a client keeps its cursor as its first member.
struct Cursor {
    ByteSource& source;
    // Starts at 0, the start of the source; ReadBytes advances it and SeekBytes sets it.
    std::uint64_t position = 0;
};

FLAC__StreamDecoderReadStatus ReadBytes(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                        void* data) {
    auto& c = *static_cast<Cursor*>(data);
    // A request for zero bytes is treated as an abort, not as a read.
    if (*bytes == 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    const long long got = c.source.ReadAt(c.position, buffer, *bytes);
    if (got < 0) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    *bytes = static_cast<std::size_t>(got);
    c.position += static_cast<std::uint64_t>(got);
    // A read of 0 bytes is how the end of the source reaches libFLAC.
    return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                    : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderSeekStatus SeekBytes(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data) {
    auto& c = *static_cast<Cursor*>(data);
    // Any offset up to the source size is accepted, including the end itself.
    if (offset > c.source.Size()) return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    c.position = offset;
    return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
}

FLAC__StreamDecoderTellStatus TellBytes(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<Cursor*>(data)->position;
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
}

FLAC__StreamDecoderLengthStatus LengthBytes(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data) {
    *length = static_cast<Cursor*>(data)->source.Size();
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
}

// Compares against Size on every call, so the end is wherever the source ends at that moment.
FLAC__bool AtEnd(const FLAC__StreamDecoder*, void* data) {
    const auto& c = *static_cast<Cursor*>(data);
    return c.position >= c.source.Size();
}

// libFLAC's word for an error in the stream, as the user reads it, and in English.
struct Words {
    const char* italian;
    const char* english;
};
// Every status not listed, including any added later, is reported with the bad-metadata words.
Words ErrorText(FLAC__StreamDecoderErrorStatus status) {
    switch (status) {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
            return {"sincronismo perso", "lost sync"};
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
            return {"intestazione di blocco non valida", "a bad frame header"};
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
            return {"CRC del blocco errato", "a frame CRC mismatch"};
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
            return {"flusso non decodificabile", "an unparseable stream"};
        default:
            return {"metadati non validi", "bad metadata"};
    }
}

// Why a stream cannot be opened, in both languages.
struct OpenError {
    std::string italian, english;
    // An error is recognised by its Italian text alone; every error Open returns fills both texts.
    bool empty() const { return italian.empty(); }
};

class FlacDecoder final : public TrackDecoder {
  public:
    // The cursor starts at 0, and &client_ is the single client pointer given to libFLAC: the I/O
    // callbacks read it as a Cursor, and the decoder callbacks reach this object through Of.
    explicit FlacDecoder(ByteSource& source) : client_{Cursor{source}, this} {}
    ~FlacDecoder() override { Release(); }

    // Reads the metadata and the first audio frame: empty, or why the stream cannot be decoded.
    OpenError Open(bool ogg);
    std::int32_t Read(std::int32_t* left, std::int32_t* right, std::int32_t count) override;
    void Finish() override;

  private:
    static FLAC__StreamDecoderWriteStatus OnFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self);

    // Decodes one more frame (or finds the end): false when nothing more will come.
    bool Step();
    std::int32_t Drain(std::int32_t* left, std::int32_t* right, std::int32_t count);
    void Release();

    struct Client {
        Cursor cursor;
        FlacDecoder* self;
    };
    static FlacDecoder& Of(void* client) { return *static_cast<Client*>(client)->self; }
    void NoteError(const std::string& italian, const std::string& english);
    // Whether the frame's rate, channels and bits are the stream's; when not, says what changed.
    bool SameFormat(const FLAC__FrameHeader& h);

    Client client_;
    FLAC__StreamDecoder* decoder_ = nullptr;
    bool haveInfo_ = false;
    // Counts the oversized frames OnFrame drops only through lost_, not here; SameFormat uses 0
    // here to tell a mismatch at the very first frame from a change later on.
    std::int64_t decoded_ = 0;  // samples of the frames accepted, delivered or waiting in the spill
    // When set, Finish does not trust the MD5 comparison.
    bool lost_ = false;         // a frame libFLAC decoded was not delivered
    // Where the frames of the current Read go, and how many more fit.
    std::int32_t *left_ = nullptr, *right_ = nullptr;
    // These are non-zero only inside a Read; at other times OnFrame has no room, so a whole frame
    // goes to the spill, which is what Open relies on.
    std::int32_t room_ = 0, written_ = 0;
    // The part of the last frame that did not fit.
    std::vector<std::int32_t> spillLeft_, spillRight_;
    // The waiting samples lie in [spillAt_, spillEnd_); both return to 0 once drained, so
    // spillEnd_ == 0 means the spill is empty.
    std::size_t spillAt_ = 0, spillEnd_ = 0;
};

void FlacDecoder::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* self) {
    auto& d = Of(self);
    // Only the first STREAMINFO sets the format; a later one is ignored.
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO || d.haveInfo_) return;
    const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
    d.haveInfo_ = true;
    d.format_.channels = static_cast<int>(info.channels);
    d.format_.bits = static_cast<int>(info.bits_per_sample);
    d.format_.rate = info.sample_rate;
    d.format_.frames = static_cast<std::int64_t>(std::min<FLAC__uint64>(info.total_samples, INT64_MAX));
    // An all-zero signature counts as none recorded, so Finish then leaves md5Match unset.
    d.format_.md5Known = std::any_of(info.md5sum, info.md5sum + 16, [](FLAC__byte b) { return b != 0; });
}

void FlacDecoder::NoteError(const std::string& italian, const std::string& english) {
    // Only the first error is kept as the reason; later ones only add to the damaged count through
    // OnError.
    if (!report_.firstError.empty()) return;
    report_.firstError = italian;
    report_.firstErrorEnglish = english;
}

void FlacDecoder::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* self) {
    auto& d = Of(self);
    // Each reported error counts as one damaged frame, whatever its kind.
    ++d.report_.damaged;
    const Words w = ErrorText(status);
    d.NoteError(w.italian, w.english);
}

bool FlacDecoder::SameFormat(const FLAC__FrameHeader& h) {
    struct Field {
        std::int64_t stream, frame;
        const char *italian, *english, *unit;
    } fields[] = {
        {format_.rate, h.sample_rate, "il campionamento", "the sample rate", " Hz"},
        {format_.channels, h.channels, "il numero di canali", "the channel count", ""},
        {format_.bits, h.bits_per_sample, "i bit per campione", "the bits per sample", " bit"},
    };
    for (const Field& f : fields) {
        if (f.stream == f.frame) continue;
        const std::string was = std::to_string(f.stream) + f.unit, now = std::to_string(f.frame) + f.unit;
        // For example, a 44100 Hz STREAMINFO whose first frame says 48000 gets the first text; the
        // same change after 4096 samples names sample 4096.
        if (decoded_ == 0) {
            // Not one frame is in the format STREAMINFO declares: the header is not the stream's.
            report_.change = std::string("blocco di formato diverso da STREAMINFO: ") + f.italian + " " +
                             now + " invece di " + was;
            report_.changeEnglish = std::string("the frames do not match STREAMINFO: ") + f.english + " " +
                                    now + " where STREAMINFO says " + was;
        } else {
            const std::string at = std::to_string(decoded_);
            report_.change = std::string(f.italian) + " cambia nel flusso al campione " + at + " (" + was +
                             ", poi " + now + ")";
            report_.changeEnglish = std::string(f.english) + " changes within the stream at sample " + at +
                                    " (" + was + ", then " + now + ")";
        }
        return false;
    }
    return true;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::OnFrame(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[], void* self) {
    auto& d = Of(self);
    const FLAC__FrameHeader& h = frame->header;
    // A frame in another format than the stream's would be analysed as if it were the stream's (its
    // samples at the wrong rate, in the wrong channels): the decoding ends at it.
    if (!d.SameFormat(h)) return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    // A frame this large is dropped, not copied; it counts as damaged and blocks the MD5 check,
    // while decoding goes on with the next frame.
    if (h.blocksize > kMaxBlock) {
        ++d.report_.damaged;
        d.lost_ = true;
        d.NoteError("blocco di " + std::to_string(h.blocksize) + " campioni",
                    "a frame of " + std::to_string(h.blocksize) + " samples");
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    const bool stereo = d.format_.channels == 2;
    const auto n = static_cast<std::int32_t>(h.blocksize);
    d.decoded_ += n;
    // This copies into left_ + written_, and left_ already points past what Drain delivered in the
    // same Read.
    const std::int32_t take = std::min(n, d.room_);
    if (take > 0) {
        std::memcpy(d.left_ + d.written_, buffer[0], static_cast<std::size_t>(take) * sizeof(std::int32_t));
        if (stereo)
            std::memcpy(d.right_ + d.written_, buffer[1],
                        static_cast<std::size_t>(take) * sizeof(std::int32_t));
        d.written_ += take;
        d.room_ -= take;
    }
    const auto rest = static_cast<std::size_t>(n - take);
    // A spill is only filled when it is empty, because Read and Open stop stepping once spillEnd_
    // is non-zero; so one frame never overwrites another.
    if (rest > 0) {
        d.spillLeft_.assign(buffer[0] + take, buffer[0] + n);
        if (stereo) d.spillRight_.assign(buffer[1] + take, buffer[1] + n);
        d.spillAt_ = 0;
        d.spillEnd_ = rest;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

OpenError FlacDecoder::Open(bool ogg) {
    format_.container = ogg ? "Ogg FLAC" : "FLAC";
    format_.codec = "FLAC";
    decoder_ = FLAC__stream_decoder_new();
    if (!decoder_) return {"memoria insufficiente", "not enough memory"};
    // This must be set before init for libFLAC to compute the MD5 that Finish compares.
    FLAC__stream_decoder_set_md5_checking(decoder_, true);
    const FLAC__StreamDecoderInitStatus init =
        ogg ? FLAC__stream_decoder_init_ogg_stream(decoder_, ReadBytes, SeekBytes, TellBytes, LengthBytes,
                                                   AtEnd, OnFrame, OnMetadata, OnError, &client_)
            : FLAC__stream_decoder_init_stream(decoder_, ReadBytes, SeekBytes, TellBytes, LengthBytes, AtEnd,
                                               OnFrame, OnMetadata, OnError, &client_);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return {FLAC__StreamDecoderInitStatusString[init], FLAC__StreamDecoderInitStatusString[init]};
    if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || !haveInfo_)
        return {"STREAMINFO illeggibile", "STREAMINFO cannot be read"};
    // STREAMINFO must already be read here, because it runs after the metadata pass.
    SizeFromSource(client_.cursor.source.Size(), 64);
    // The first frame shows that there is audio to decode; it waits in the spill for the first Read.
    while (spillEnd_ == 0 && Step()) {
    }
    // Step stopped without any frame reaching the spill: a format change is given as the reason
    // first, otherwise the first error.
    if (spillEnd_ == 0) {
        const std::string& why = report_.change.empty() ? report_.firstError : report_.change;
        const std::string& english =
            report_.change.empty() ? report_.firstErrorEnglish : report_.changeEnglish;
        return {"nessun blocco audio decodificabile" + (why.empty() ? "" : " (" + why + ")"),
                "no audio frame can be decoded" + (english.empty() ? "" : " (" + english + ")")};
    }
    return {};
}

bool FlacDecoder::Step() {
    // Once any of these outcomes is recorded, Step never calls libFLAC again, so later Reads
    // return only what is left in the spill.
    if (!decoder_ || report_.ended || report_.failed || !report_.change.empty()) return false;
    const bool processed = FLAC__stream_decoder_process_single(decoder_);
    // This is checked before the state: an abort from OnFrame leaves libFLAC in an error state,
    // which would otherwise be reported as a failure instead of the format change.
    if (!report_.change.empty()) return false;  // ended at a change of format, said as such
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(decoder_);
    if (processed && state == FLAC__STREAM_DECODER_END_OF_STREAM) {
        report_.ended = true;
        return false;
    }
    // An aborted decoder says it processed, and would say so for ever.
    if (!processed || state > FLAC__STREAM_DECODER_END_OF_STREAM) {
        report_.failed = true;
        NoteError("decodifica interrotta", "the decoder stopped");
        return false;
    }
    return true;
}

// Gives out at most count samples from the spill, in order, and empties it when its last sample
// leaves.
std::int32_t FlacDecoder::Drain(std::int32_t* left, std::int32_t* right, std::int32_t count) {
    const auto take = static_cast<std::int32_t>(
        std::min<std::size_t>(static_cast<std::size_t>(count), spillEnd_ - spillAt_));
    if (take <= 0) return 0;
    std::copy_n(spillLeft_.data() + spillAt_, take, left);
    if (format_.channels == 2) std::copy_n(spillRight_.data() + spillAt_, take, right);
    spillAt_ += static_cast<std::size_t>(take);
    if (spillAt_ == spillEnd_) spillAt_ = spillEnd_ = 0;
    return take;
}

// Reads in three steps: the spill first, then frames decoded straight into the rest of the arrays
// until they are full, a frame spills over or decoding ends. For example, count 4096 with 1000
// samples waiting takes those 1000, then 3096 of a 4608-sample frame, leaving 1512 waiting.
std::int32_t FlacDecoder::Read(std::int32_t* left, std::int32_t* right, std::int32_t count) {
    std::int32_t done = Drain(left, right, count);
    left_ = left + done;
    right_ = format_.channels == 2 ? right + done : nullptr;
    room_ = count - done;
    written_ = 0;
    while (room_ > 0 && spillEnd_ == 0 && Step()) {
    }
    done += written_;
    // The pointers are cleared so that no callback outside a Read writes into the caller's arrays.
    left_ = right_ = nullptr;
    room_ = 0;
    // report_.frames counts only delivered samples, not those still waiting in the spill.
    report_.frames += done;
    return done;
}

void FlacDecoder::Finish() {
    if (decoder_) {
        // libFLAC's finish returns false on an MD5 mismatch when MD5 checking is on.
        const bool match = FLAC__stream_decoder_finish(decoder_);
        // The MD5 is of the whole audio: only a decoding that delivered all of it is checked.
        const bool whole = report_.ended && !report_.failed && report_.change.empty() && !lost_ &&
                           report_.frames >= format_.frames;
        if (whole && format_.md5Known.value_or(false)) report_.md5Match = match;
    }
    Release();
}

// Called from both Finish and the destructor; decoder_ is set to null, so the delete never runs
// twice.
void FlacDecoder::Release() {
    if (decoder_) FLAC__stream_decoder_delete(decoder_);
    decoder_ = nullptr;
    spillLeft_ = {};
    spillRight_ = {};
    spillAt_ = spillEnd_ = 0;
    ReleaseSource();
}

}  // namespace

// When opening fails, no decoder is returned, only the reason prefixed with "FLAC: " in both
// languages.
OpenedDecoder OpenFlacDecoder(ByteSource& source, bool ogg) {
    auto decoder = std::make_unique<FlacDecoder>(source);
    if (const OpenError error = decoder->Open(ogg); !error.empty())
        return {nullptr, "FLAC: " + error.italian, "FLAC: " + error.english};
    return {std::move(decoder), "", ""};
}

}  // namespace zeva

// ---- The metadata, for the header inspector ----

namespace zeva {

namespace {

std::string Printable(const FLAC__byte* text, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length && out.size() < 200; ++i)
        out += text[i] < 0x20 || text[i] == 0x7F ? '?' : static_cast<char>(text[i]);
    return out;
}

std::string Hex(const FLAC__byte* bytes, std::size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        // Two lowercase digits per byte, high nibble first: 0xA5 gives "a5".
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string BlockName(int type) {
    static const char* const kNames[] = {"STREAMINFO",     "PADDING",  "APPLICATION", "SEEKTABLE",
                                         "VORBIS_COMMENT", "CUESHEET", "PICTURE"};
    // Types 0 to 6 have names; any other type is shown by its number.
    return type >= 0 && type < 7 ? kNames[type] : "tipo " + std::to_string(type);
}

std::vector<std::string> Details(const FLAC__StreamMetadata& m) {
    std::vector<std::string> out;
    switch (m.type) {
        case FLAC__METADATA_TYPE_VORBIS_COMMENT: {
            const auto& vc = m.data.vorbis_comment;
            out.push_back("vendor: " + Printable(vc.vendor_string.entry, vc.vendor_string.length));
            for (std::uint32_t i = 0; i < vc.num_comments; ++i)
                out.push_back(Printable(vc.comments[i].entry, vc.comments[i].length));
            break;
        }
        case FLAC__METADATA_TYPE_PICTURE: {
            const auto& p = m.data.picture;
            // The clamp keeps an out-of-range picture type inside libFLAC's name table.
            const int type = std::min<int>(p.type, FLAC__STREAM_METADATA_PICTURE_TYPE_UNDEFINED);
            out.push_back(
                std::string(FLAC__StreamMetadata_Picture_TypeString[type]) + ", " +
                Printable(reinterpret_cast<const FLAC__byte*>(p.mime_type), std::strlen(p.mime_type)) + ", " +
                std::to_string(p.width) + " x " + std::to_string(p.height) + ", " +
                std::to_string(p.data_length) + " byte");
            break;
        }
        case FLAC__METADATA_TYPE_CUESHEET: {
            const auto& c = m.data.cue_sheet;
            out.push_back("catalogo " +
                          Printable(reinterpret_cast<const FLAC__byte*>(c.media_catalog_number),
                                    strnlen(c.media_catalog_number, 128)) +
                          ", " + std::to_string(c.num_tracks) + " tracce" + (c.is_cd ? ", CD" : ""));
            for (std::uint32_t i = 0; i < c.num_tracks; ++i)
                out.push_back("traccia " + std::to_string(c.tracks[i].number) + " al campione " +
                              std::to_string(c.tracks[i].offset));
            break;
        }
        case FLAC__METADATA_TYPE_SEEKTABLE:
            out.push_back(std::to_string(m.data.seek_table.num_points) + " punti");
            break;
        case FLAC__METADATA_TYPE_APPLICATION:
            out.push_back("id " + Printable(m.data.application.id, 4));
            break;
        default:
            break;
    }
    return out;
}

struct MetadataReader {
    Cursor cursor;
    FlacMetadata* out;
    // Keeps the match in order: a libFLAC block pairs with the next walked block of the same type.
    std::size_t next = 0;  // the first block not yet given its details
};

FLAC__StreamDecoderWriteStatus NoAudio(const FLAC__StreamDecoder*, const FLAC__Frame*,
                                       const FLAC__int32* const[], void*) {
    // Only metadata is wanted: any audio frame that reaches this ends the decoding.
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

// Errors are ignored, and a block that is not read simply gets no details.
void NoError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

void OnBlock(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* data) {
    auto& r = *static_cast<MetadataReader*>(data);
    // Only the first STREAMINFO fills info.
    if (m->type == FLAC__METADATA_TYPE_STREAMINFO && !r.out->info) {
        const auto& si = m->data.stream_info;
        r.out->info = FlacStreamInfo{si.min_blocksize,   si.max_blocksize, si.min_framesize,
                                     si.max_framesize,   si.sample_rate,   si.channels,
                                     si.bits_per_sample, si.total_samples, Hex(si.md5sum, 16)};
    }
    // libFLAC hands the blocks over in file order; a block it could not read is passed by.
    auto& blocks = r.out->blocks;
    // Walked blocks of another type are passed by, and keep empty details.
    for (std::size_t i = r.next; i < blocks.size(); ++i) {
        if (blocks[i].type != static_cast<int>(m->type)) continue;
        blocks[i].details = Details(*m);
        r.next = i + 1;
        break;
    }
}

}  // namespace

FlacMetadata ReadFlacMetadata(ByteSource& source) {
    FlacMetadata out;
    // The header walk starts at the offset LeadingTagBytes gives.
    out.start = LeadingTagBytes(source);
    std::uint8_t magic[4] = {};
    if (source.ReadAt(out.start, magic, 4) != 4 || std::memcmp(magic, "fLaC", 4) != 0) {
        out.problem = "\"fLaC\" non trovato";
        return out;
    }
    const std::uint64_t size = source.Size();
    for (std::uint64_t at = out.start + 4;;) {
        std::uint8_t h[4] = {};
        if (source.ReadAt(at, h, 4) != 4) {
            out.problem = "intestazione di blocco troncata al byte " + std::to_string(at);
            return out;
        }
        FlacBlock b;
        // The low 7 bits are the type, bit 0x80 marks the last block, and the length is 24-bit
        // big-endian; for example, 84 00 00 28 is a last block of type 4 (VORBIS_COMMENT), 40
        // bytes long.
        b.type = h[0] & 0x7F;
        b.name = BlockName(b.type);
        b.length = static_cast<std::uint32_t>(h[1] << 16 | h[2] << 8 | h[3]);
        b.offset = at;
        out.blocks.push_back(b);
        at += 4 + std::uint64_t{b.length};
        // A block running past the end of the file ends the walk with the blocks found so far, and
        // libFLAC is never run.
        if (at > size) {
            out.problem =
                b.name + ": lunghezza dichiarata " + std::to_string(b.length) + " oltre la fine del file";
            return out;
        }
        if (h[0] & 0x80) break;
    }
    // Every length fits in the file: libFLAC reads the blocks themselves.
    MetadataReader reader{Cursor{source}, &out};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    // Without a decoder, the walked blocks are returned without details.
    if (!d) return out;
    // Without this call, libFLAC would hand only STREAMINFO to OnBlock.
    FLAC__stream_decoder_set_metadata_respond_all(d);
    if (FLAC__stream_decoder_init_stream(d, ReadBytes, SeekBytes, TellBytes, LengthBytes, AtEnd, NoAudio,
                                         OnBlock, NoError, &reader) == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_metadata(d);
    FLAC__stream_decoder_delete(d);
    return out;
}

}  // namespace zeva

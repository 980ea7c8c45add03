/*
 * Builds the test tracks as bytes in memory: TestSignal makes a WavBuilder of interleaved samples,
 * and EncodeFlac or EncodeSndfile turns it into plain or Ogg FLAC or a libsndfile container,
 * writing only into a MemoryFile through the libraries' callbacks. Blocks turns FlacOptions into
 * the metadata blocks the FLAC encoder writes before the audio, and EncodeFlac frees them only
 * once the encoder has finished with them. FirstFrameOffset walks the metadata of a FLAC file to
 * where its audio begins, and VerbatimFlacFrame builds a single FLAC frame by hand, with both of
 * its CRCs, for splicing into such a file.
 */
#include "audio_encoders.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace zeva::test {

namespace {

// A growing file in memory that the encoders write, seek in and read back.
struct MemoryFile {
    // Written and read bytes; the size is the furthest point ever written, not the position.
    std::vector<std::uint8_t> bytes;
    // Shared by reads and writes, and moved freely by both seek callbacks.
    std::size_t position = 0;
    void Write(const void* data, std::size_t n) {
        // A write that starts past the end after a seek grows the vector first; resize zero-fills
        // the gap between the old end and the position.
        if (bytes.size() < position + n) bytes.resize(position + n);
        std::memcpy(bytes.data() + position, data, n);
        position += n;
    }
    std::size_t Read(void* data, std::size_t n) {
        // At or past the end nothing is read and 0 comes back, which FlacRead turns into end of
        // stream.
        const std::size_t take = position >= bytes.size() ? 0 : std::min(n, bytes.size() - position);
        std::memcpy(data, bytes.data() + position, take);
        position += take;
        return take;
    }
};

FLAC__StreamEncoderWriteStatus FlacWrite(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                         std::size_t bytes, std::uint32_t, std::uint32_t, void* data) {
    static_cast<MemoryFile*>(data)->Write(buffer, bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
FLAC__StreamEncoderSeekStatus FlacSeek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data) {
    // No bounds check: a position past the end only matters to the next Write, which grows the
    // vector up to it.
    static_cast<MemoryFile*>(data)->position = static_cast<std::size_t>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}
FLAC__StreamEncoderTellStatus FlacTell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data) {
    *offset = static_cast<MemoryFile*>(data)->position;
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}
FLAC__StreamEncoderReadStatus FlacRead(const FLAC__StreamEncoder*, FLAC__byte buffer[], std::size_t* bytes,
                                       void* data) {
    *bytes = static_cast<MemoryFile*>(data)->Read(buffer, *bytes);
    // Zero bytes read means the encoder has reached the end of what was written so far.
    return *bytes ? FLAC__STREAM_ENCODER_READ_STATUS_CONTINUE
                  : FLAC__STREAM_ENCODER_READ_STATUS_END_OF_STREAM;
}

// Returns blocks made with FLAC__metadata_object_new that the caller owns; EncodeFlac deletes them
// after FLAC__stream_encoder_finish, because the encoder works from these pointers until then.
std::vector<FLAC__StreamMetadata*> Blocks(const FlacOptions& o) {
    std::vector<FLAC__StreamMetadata*> blocks;
    if (!o.comments.empty()) {
        FLAC__StreamMetadata* vc = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        for (const std::string& c : o.comments) {
            FLAC__StreamMetadata_VorbisComment_Entry e{
                static_cast<FLAC__uint32>(c.size()),
                reinterpret_cast<FLAC__byte*>(const_cast<char*>(c.data()))};
            // With copy set to true libFLAC copies the entry's bytes, so the const_cast pointer
            // into the string is not kept past this call.
            FLAC__metadata_object_vorbiscomment_append_comment(vc, e, true);
        }
        blocks.push_back(vc);
    }
    if (o.picture) {
        FLAC__StreamMetadata* p = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PICTURE);
        p->data.picture.type = FLAC__STREAM_METADATA_PICTURE_TYPE_FRONT_COVER;
        FLAC__metadata_object_picture_set_mime_type(p, const_cast<char*>("image/png"), true);
        // 300 bytes of the value 7 under a PNG MIME type: a picture block of plausible size, not a
        // real image; it too is copied.
        std::vector<FLAC__byte> image(300, 7);
        FLAC__metadata_object_picture_set_data(p, image.data(), static_cast<FLAC__uint32>(image.size()),
                                               true);
        p->data.picture.width = p->data.picture.height = 10;
        blocks.push_back(p);
    }
    if (o.cuesheet) {
        FLAC__StreamMetadata* c = FLAC__metadata_object_new(FLAC__METADATA_TYPE_CUESHEET);
        // Track one with a single index numbered 1, then a second track numbered 255 to close the
        // sheet.
        FLAC__metadata_object_cuesheet_insert_blank_track(c, 0);
        c->data.cue_sheet.tracks[0].number = 1;
        FLAC__metadata_object_cuesheet_track_insert_blank_index(c, 0, 0);
        c->data.cue_sheet.tracks[0].indices[0].number = 1;
        FLAC__metadata_object_cuesheet_insert_blank_track(c, 1);
        c->data.cue_sheet.tracks[1].number = 255;  // the lead-out of a sheet that is not a CD's
        blocks.push_back(c);
    }
    if (o.padding > 0) {
        FLAC__StreamMetadata* p = FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING);
        // The padding block's length in bytes, taken from the options.
        p->length = o.padding;
        blocks.push_back(p);
    }
    return blocks;
}

// libsndfile's virtual I/O over a MemoryFile.
sf_count_t SfLength(void* d) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(d)->bytes.size());
}
sf_count_t SfSeek(sf_count_t offset, int whence, void* d) {
    auto& f = *static_cast<MemoryFile*>(d);
    const auto base = whence == SEEK_CUR   ? static_cast<sf_count_t>(f.position)
                      : whence == SEEK_END ? static_cast<sf_count_t>(f.bytes.size())
                                           : 0;
    // Positions past the end are allowed here as in FlacSeek; SfWrite fills the gap.
    f.position = static_cast<std::size_t>(base + offset);
    return base + offset;
}
sf_count_t SfRead(void* p, sf_count_t n, void* d) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(d)->Read(p, static_cast<std::size_t>(n)));
}
sf_count_t SfWrite(const void* p, sf_count_t n, void* d) {
    static_cast<MemoryFile*>(d)->Write(p, static_cast<std::size_t>(n));
    // Always reports all n bytes written, since MemoryFile grows to take them.
    return n;
}
sf_count_t SfTell(void* d) {
    return static_cast<sf_count_t>(static_cast<MemoryFile*>(d)->position);
}

}  // namespace

std::vector<std::uint8_t> EncodeFlac(const WavBuilder& b, const FlacOptions& o) {
    FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(enc, b.channels);
    FLAC__stream_encoder_set_bits_per_sample(enc, b.bits);
    FLAC__stream_encoder_set_sample_rate(enc, b.rate);
    FLAC__stream_encoder_set_compression_level(enc, 5);
    FLAC__stream_encoder_set_blocksize(enc, o.blockSize);
    // With the streamable subset off, libFLAC accepts block sizes and parameters that the subset
    // would refuse.
    FLAC__stream_encoder_set_streamable_subset(enc, false);
    std::vector<FLAC__StreamMetadata*> blocks = Blocks(o);
    // Set before init, as libFLAC requires; with no blocks, the file carries only STREAMINFO.
    if (!blocks.empty())
        FLAC__stream_encoder_set_metadata(enc, blocks.data(), static_cast<std::uint32_t>(blocks.size()));
    MemoryFile file;
    const FLAC__StreamEncoderInitStatus init =
        o.ogg ? FLAC__stream_encoder_init_ogg_stream(enc, FlacRead, FlacWrite, FlacSeek, FlacTell, nullptr,
                                                     &file)
              : FLAC__stream_encoder_init_stream(enc, FlacWrite, FlacSeek, FlacTell, nullptr, &file);
    if (init != FLAC__STREAM_ENCODER_INIT_STATUS_OK) throw std::runtime_error("FLAC encoder init");
    // Frames are whole interleaved groups: 600 stereo frames are 1200 samples, so 600; a leftover
    // partial group is not encoded.
    const auto frames = static_cast<std::uint32_t>(b.samples.size() / b.channels);
    if (frames > 0 && !FLAC__stream_encoder_process_interleaved(enc, b.samples.data(), frames))
        throw std::runtime_error("FLAC encoding");
    // Finishing flushes the last partial block and, through the seek callback, goes back to fill
    // in STREAMINFO's totals and MD5.
    FLAC__stream_encoder_finish(enc);
    FLAC__stream_encoder_delete(enc);
    for (FLAC__StreamMetadata* m : blocks) FLAC__metadata_object_delete(m);
    return file.bytes;
}

std::vector<std::uint8_t> EncodeSndfile(const WavBuilder& b, int format) {
    MemoryFile file;
    SF_VIRTUAL_IO io{SfLength, SfSeek, SfRead, SfWrite, SfTell};
    SF_INFO info{};
    info.samplerate = static_cast<int>(b.rate);
    info.channels = b.channels;
    info.format = format;
    // On failure sf_strerror(nullptr) gives the error of the last open.
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) throw std::runtime_error(std::string("libsndfile: ") + sf_strerror(nullptr));
    // libsndfile takes integers left-justified in 32 bits, whatever the size it stores.
    const int shift = 32 - b.bits;
    std::vector<int> samples(b.samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int>(static_cast<std::uint32_t>(b.samples[i]) << shift);
    // Counts frames, not samples, as sf_writef_int expects: samples divided by channels.
    sf_writef_int(sf, samples.data(), static_cast<sf_count_t>(samples.size() / b.channels));
    sf_close(sf);
    return file.bytes;
}

// Skips the four-byte stream marker, then each metadata block header (flag byte with bit 7 marking
// the last block, then a 24-bit big-endian length); a lone 34-byte STREAMINFO gives 4 + 4 + 34 =
// 42.
std::size_t FirstFrameOffset(const std::vector<std::uint8_t>& flac) {
    std::size_t at = 4;
    while (at + 4 <= flac.size()) {
        const bool last = flac[at] & 0x80;
        at += 4 + (std::size_t{flac[at + 1]} << 16 | std::size_t{flac[at + 2]} << 8 | flac[at + 3]);
        // A file whose last block is never flagged stops instead once a header no longer fits, and
        // the offset can then lie past the end.
        if (last) break;
    }
    return at;
}

std::vector<std::uint8_t> VerbatimFlacFrame(const WavBuilder& b, std::size_t first, unsigned count,
                                            std::uint8_t number) {
    // MSB-first CRC with a zero start and no reflection: width 8 with polynomial 0x07 is FLAC's
    // header CRC-8, width 16 with 0x8005 its frame CRC-16.
    auto crc = [](const std::vector<std::uint8_t>& bytes, unsigned width, unsigned poly) {
        unsigned c = 0;
        const unsigned top = 1u << (width - 1), mask = (1u << width) - 1;
        for (std::uint8_t byte : bytes) {
            c ^= static_cast<unsigned>(byte) << (width - 8);
            for (int k = 0; k < 8; ++k) c = (c & top ? c << 1 ^ poly : c << 1) & mask;
        }
        return c;
    };
    // Block size from 16 bits at the end of the header, 44.1 kHz; two channels, 16 bits.
    std::vector<std::uint8_t> f = {0xFF,
                                   0xF8,
                                   0x79,
                                   0x18,
                                   number,
                                   static_cast<std::uint8_t>((count - 1) >> 8),
                                   static_cast<std::uint8_t>(count - 1)};
    // CRC-8 over the seven header bytes; the frame number is one UTF-8 byte, which holds 0 to 127,
    // and count - 1 fills 16 bits, so count runs from 1 to 65536.
    f.push_back(static_cast<std::uint8_t>(crc(f, 8, 0x07)));
    for (std::size_t c = 0; c < 2; ++c) {
        // Zero padding bit, type 000001 for verbatim, no wasted bits.
        f.push_back(0x02);  // a verbatim subframe
        for (std::size_t i = first; i < first + count; ++i) {
            // Reads interleaved stereo, so b must hold at least first + count frames of two
            // channels; each sample goes out as 16 bits big-endian.
            const auto v = static_cast<std::uint16_t>(b.samples[i * 2 + c]);
            f.push_back(static_cast<std::uint8_t>(v >> 8));
            f.push_back(static_cast<std::uint8_t>(v));
        }
    }
    // The CRC-16 covers the whole frame, header and CRC-8 included; with 16-bit samples the frame
    // already ends on a byte, so no padding precedes it.
    const unsigned c16 = crc(f, 16, 0x8005);
    f.push_back(static_cast<std::uint8_t>(c16 >> 8));
    f.push_back(static_cast<std::uint8_t>(c16));
    return f;
}

WavBuilder TestSignal(std::uint32_t rate, std::uint16_t bits, std::uint16_t channels, int frames) {
    WavBuilder b;
    b.rate = rate;
    b.bits = bits;
    b.channels = channels;
    // Full scale for the bit depth: 16 bits give 32768, so samples lie in -32768..32767.
    const double top = std::ldexp(1.0, bits - 1);
    // A fixed seed makes every call with the same arguments return the same samples.
    std::uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            // The top 12 bits of the generator, 0..4095, centred to -2048..2047.
            const double dither = static_cast<double>(noise >> 20) - 2048;
            // Each channel has its own tone (440 Hz, 550 Hz and so on) at 90% of full scale; at 16
            // bits the peak 29491 plus dither stays below full scale.
            double v = 0.9 * top * std::sin(2 * M_PI * (440.0 + 110 * c) * i / rate) + dither;
            // Every channel of the frames at one third and one half of the length hits the top and
            // bottom codes exactly.
            if (i == frames / 3) v = top - 1;  // the extremes of the range
            if (i == frames / 2) v = -top;
            b.samples.push_back(static_cast<std::int32_t>(std::clamp(std::nearbyint(v), -top, top - 1)));
        }
    }
    return b;
}

}  // namespace zeva::test

#pragma once
// A track in another container than WAVE, decoded by a codec library: FLAC through libFLAC (which
// checks the MD5 of the audio and reports each damaged frame), AIFF, AIFF-C, W64, RF64 and CAF
// (PCM or ALAC) through libsndfile. Integer samples come out at their own size (a 16-bit sample as
// 16 bits, 24 as 24, never through float), a bounded block at a time, straight into the caller's
// arrays; a decoder never holds more of the audio than one of the codec's blocks.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/audio/byte_source.h"
#include "core/audio/track_formats.h"

namespace zeva {

// What the stream's header says.
struct DecodedFormat {
    std::string container;  // "FLAC", "AIFF-C", "CAF", ...
    std::string codec;      // "FLAC", "PCM", "ALAC", "float", ...
    int channels = 0;
    int bits = 0;  // bits per sample as stored (ALAC 20 is 20)
    std::int64_t rate = 0;
    bool integer = true;      // integer samples (not float)
    std::string unsupported;  // a codec inside the container that is not read here: the refusal
    std::string unsupportedEnglish;
    std::int64_t frames = 0;       // as the header declares them; 0 when it does not say
    std::optional<bool> md5Known;  // FLAC: whether the header carries the audio's MD5
};

// How the decoding went, once it ran to the end (or stopped).
struct DecodeReport {
    std::int64_t frames = 0;   // frames delivered
    std::int64_t damaged = 0;  // codec blocks that could not be decoded (lost, bad CRC, wrong layout)
    bool ended = false;        // the stream was read to its end
    bool failed = false;       // the decoding stopped at an error it could not pass
    // FLAC with an MD5, every sample the header declares decoded and delivered: whether it
    // matches. A partial decoding (stopped early, fewer samples than declared, a frame not
    // delivered) has no verdict: the MD5 of part of the audio says nothing.
    std::optional<bool> md5Match;
    std::string firstError;         // the codec library's word for the first error
    std::string firstErrorEnglish;  // the same in English
    // The stream's format changed within it (its sample rate, channels or bits per sample): the
    // decoding ended at the change, these say what changed ("" when nothing did).
    std::string change, changeEnglish;
};

class TrackDecoder {
  public:
    virtual ~TrackDecoder() = default;
    TrackDecoder(const TrackDecoder&) = delete;
    TrackDecoder& operator=(const TrackDecoder&) = delete;

    const DecodedFormat& Format() const { return format_; }
    const DecodeReport& Report() const { return report_; }

    // Decodes the next frames, at most `count`, into left and (for two channels) right; the count
    // decoded, 0 at the end of the stream or at an error the decoder cannot pass.
    virtual std::int32_t Read(std::int32_t* left, std::int32_t* right, std::int32_t count) = 0;
    // Ends the decoding: the MD5 verdict when the stream was read to its end; the codec's state
    // and the file are released, the format and the report stay.
    virtual void Finish() = 0;

    // The frames the channel arrays are first sized for: the header's count when the file's size
    // makes it plausible, else what the file's size allows (arrays grow past it if need be).
    std::int64_t FirstCapacity() const { return firstCapacity_; }

    // Keeps a source alive as long as the decoder (a file the decoder opened itself).
    void Own(std::unique_ptr<ByteSource> source) { owned_ = std::move(source); }

  protected:
    TrackDecoder() = default;
    // Sets FirstCapacity from the declared frames, the source's size and the most frames one byte
    // of the codec's data can carry.
    void SizeFromSource(std::uint64_t sourceBytes, double framesPerByte);
    void ReleaseSource() { owned_.reset(); }

    DecodedFormat format_;
    DecodeReport report_;

  private:
    std::int64_t firstCapacity_ = 0;
    std::unique_ptr<ByteSource> owned_;
};

struct OpenedDecoder {
    std::unique_ptr<TrackDecoder> decoder;
    std::string error;         // why the stream cannot be read, when there is no decoder
    std::string errorEnglish;  // the same in English
};

// Opens a stream of a container the sniffing found (not WAVE) for decoding, reading it from the
// source, which must outlive the decoder unless the decoder owns it.
OpenedDecoder OpenDecoder(ByteSource& source, Container container);
// The same for the file at path, the decoder owning the file.
OpenedDecoder OpenDecoder(const std::string& path);

// FLAC through libFLAC, plain or in Ogg; the others through libsndfile.
OpenedDecoder OpenFlacDecoder(ByteSource& source, bool ogg);
OpenedDecoder OpenSndfileDecoder(ByteSource& source, Container container);

// What libsndfile noted while reading the header of the file in source (its own listing of the
// header's fields), for the header inspector.
std::string SndfileLog(ByteSource& source);

}  // namespace zeva

/*
 * Reads a track's header into a summary and into the analysis and spectrum state. SummariseHeader
 * first clears the track flags, the decoder and the data span. A file that starts "RIFF....WAVE"
 * then goes through Walk and ReadFormat to SummariseWave. Any other file is sniffed and is marked
 * foreign, refused, or opened through a decoder in SummariseDecoded. Both the WAVE and the decoder
 * path end in FinishSummary, which derives the scales, the text, the spectrum resolution and the
 * transform-length list from the frame count.
 */
#include "core/audio/header_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/audio/chunk_walker.h"
#include "core/audio/track_decoder.h"
#include "core/audio/track_formats.h"
#include "core/spectrum/fft.h"
#include "core/state/paths.h"

namespace zeva {

namespace {

std::string Grouped(double v, const Separators& seps) {
    return FormatNumber(v, "###,###,###,###,##0", seps);
}

// Lists one entry per exponent from minExponent to n-1, then a final "n Tutto" entry for the whole
// track; e.g. minExponent 10 and n 12 give the 2^10 and 2^11 entries, then "12 Tutto".
std::vector<std::string> LengthEntries(int minExponent, int n, const Separators& seps) {
    std::vector<std::string> out;
    for (int i = minExponent; i <= n - 1; ++i) out.push_back("2^" + FormatNumber(i, "00", seps) + " punti");
    out.push_back(std::to_string(n) + " Tutto");
    return out;
}

// The fields of a format chunk, as far as it holds them (a field it does not hold reads as 0).
WaveFormat ReadFormat(ByteSource& source, const ChunkInfo& chunk) {
    // At most 40 bytes are read, enough for the extensible fields; a read error (got <= 0) leaves
    // the buffer empty.
    std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(chunk.size, 40));
    const long long got = source.ReadAt(chunk.dataOffset, bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    WaveFormat f;
    f.tag = ReadLE16(bytes, 0);
    f.channels = ReadLE16(bytes, 2);
    f.rate = ReadLE32(bytes, 4);
    f.blockAlign = ReadLE16(bytes, 12);
    f.bits = ReadLE16(bytes, 14);
    // The cbSize field at offset 16 must be at least 22 for the extension to reach the sub-format
    // GUID, whose first two bytes stand at offset 24.
    if (f.tag == kFormatExtensible && ReadLE16(bytes, 16) >= 22) f.subFormat = ReadLE16(bytes, 24);
    return f;
}

struct Chunks {
    std::optional<WaveFormat> format;
    std::optional<ChunkInfo> data;
};

Chunks Walk(ByteSource& source) {
    Chunks c;
    ChunkWalker walker(source);
    ChunkInfo riff;
    if (!walker.DescendRiff(Fourcc("WAVE"), riff)) return c;
    // Only the first "fmt " and the first data chunk count; later duplicates are ignored, and an
    // upper-case "DATA" id is accepted too.
    for (const ChunkInfo& chunk : walker.List(walker.ToTheEnd(riff))) {
        if (!c.format && chunk.id == Fourcc("fmt ")) c.format = ReadFormat(source, chunk);
        if (!c.data && (chunk.id == Fourcc("data") || chunk.id == Fourcc("DATA"))) c.data = chunk;
    }
    return c;
}

// The lines of the summary for a track of `frames` frames.
std::string SummaryText(const AnalysisState& s, double frames, bool truncated, const Separators& seps,
                        std::string& head) {
    const double rate = EffectiveRate(s.SampleRate);
    std::string text = head + FormatNumber(frames, "###,###,###,###,000", seps) + " campioni pari a " +
                       DurationText(frames / rate, seps);
    if (truncated) text += " - file troncato";
    text += s.CrLf;
    const int e = BitPerCampioni(static_cast<std::int64_t>(frames));
    // An exact power of two needs no padding. Otherwise the length pads up to 2^e; e.g. with e =
    // 10 and 1000 frames, 512 < 1000 gives 2^10 with 24 padding samples.
    if (e > 0 && std::ldexp(1.0, e - 1) == frames) {
        text += "bit per FFT = " + std::to_string(e - 1) + " senza padding.";
    } else if (e > 0 && std::ldexp(1.0, e - 1) < frames) {
        text += "FFT: 2^" + std::to_string(e) + " con padding di " +
                FormatNumber(std::ldexp(1.0, e) - frames, "###,###,###,###,000", seps) + " campioni.";
    }
    return text;
}

// The scales, the text and the transform lengths of a track of `frames` frames, whose head (its
// format) starts the text.
void FinishSummary(AnalysisState& s, SpectrumState& sp, const Separators& seps, std::string head,
                   double frames, HeaderSummary& out) {
    // Full scale is 2^(bits-1), e.g. 32768 for 16 bits; the scales are its reciprocals times 1, 2
    // and 4.
    s.FullScale = std::ldexp(1.0, s.BitsPerSample - 1);
    s.Scale1 = 1 / s.FullScale;
    s.Scale2 = 2 / s.FullScale;
    s.Scale4 = 4 / s.FullScale;
    s.ScaleNow = s.Scale1;
    out.text = SummaryText(s, frames, out.truncated, seps, head);
    // The resolution is rate / frames in Hz per bin; zero frames give 0 rather than a division by
    // zero.
    sp.Risoluzione = frames > 0 ? EffectiveRate(s.SampleRate) / frames : 0;
    const int e = BitPerCampioni(static_cast<std::int64_t>(frames));
    // For an exact power of two the list stops one exponent lower, so its "Tutto" entry is the
    // whole track itself; otherwise "Tutto" is the padded length 2^e.
    out.lengths =
        LengthEntries(s.MinFftExponent, e > 0 && std::ldexp(1.0, e - 1) == frames ? e - 1 : e, seps);
}

HeaderSummary SummariseWave(ByteSource& source, AnalysisState& s, SpectrumState& sp, const Separators& seps) {
    HeaderSummary out;
    const Chunks chunks = Walk(source);
    if (!chunks.format || !chunks.data) return out;
    const WaveFormat& f = *chunks.format;
    out.format = f;
    // The rate is capped at the int32 maximum before the narrowing cast.
    s.SampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(f.rate, 0x7FFFFFFF));
    s.BitsPerSample = static_cast<std::int16_t>(f.bits);
    s.Channels = static_cast<std::int16_t>(f.channels);
    // The data the file really holds: a truncated rip shows (and is analysed for) what is there.
    const ChunkInfo& data = *chunks.data;
    const std::uint64_t size = source.Size();
    // The bytes present after the data offset, never more than the chunk declares; e.g. a
    // 1,000,000-byte chunk with 600,000 bytes left in the file gives 600,000 and sets truncated.
    const std::uint64_t held =
        data.dataOffset >= size ? 0 : std::min<std::uint64_t>(data.size, size - data.dataOffset);
    out.truncated = held < data.size;
    // DataStart is stored as the data offset plus one; both it and DataBytes are narrowed to
    // int32.
    s.DataStart = static_cast<std::int32_t>(data.dataOffset + 1);
    s.DataBytes = static_cast<std::int32_t>(std::min<std::uint64_t>(held, 0x7FFFFFFF));

    std::string head = Grouped(s.BitsPerSample, seps) + "/" + Grouped(s.SampleRate, seps) + " ";
    double frames = static_cast<double>(held);
    // Only exactly two channels count as stereo; any other count is analysed as one channel, the
    // left ("SX").
    if (s.Channels == 2) {
        head += "Stereo ";
        frames /= 2;
    } else {
        head += "Mono ";
        s.Channels = 1;
        s.FftChannel = "SX";
    }
    // Bytes per sample for 16, 24 and 32 bits; any other depth divides by 1. E.g. 1,764,000 bytes
    // of 16-bit stereo give 882,000, then 441,000 frames.
    const int divisor = s.BitsPerSample == 16 ? 2 : s.BitsPerSample == 24 ? 3 : s.BitsPerSample == 32 ? 4 : 1;
    frames = std::nearbyint(frames / divisor);
    FinishSummary(s, sp, seps, head, frames, out);
    return out;
}

// A track another library decodes: the format from its decoder's header, in the shape of a WAVE
// format so that the same rules accept or refuse it.
HeaderSummary SummariseDecoded(ByteSource& source, const Sniffed& sniffed, AnalysisState& s,
                               SpectrumState& sp, const Separators& seps) {
    HeaderSummary out;
    out.container = sniffed.name;
    // A decoder that cannot open leaves the summary with no text and the error in both refusal
    // texts.
    const OpenedDecoder opened = OpenDecoder(source, sniffed.container);
    if (!opened.decoder) {
        out.refusal = "ERRORE: LETTURA HEADER... (" + opened.error + ")";
        out.refusalEnglish = "the stream cannot be decoded (" + opened.errorEnglish + ")";
        return out;
    }
    const DecodedFormat& d = opened.decoder->Format();
    out.codec = d.codec;
    // The decoder's own refusal, empty when the format is analysed, passes through unchanged.
    out.refusal = d.unsupported;
    out.refusalEnglish = d.unsupportedEnglish;
    const auto channels = static_cast<std::uint16_t>(std::clamp(d.channels, 0, 0xFFFF));
    const auto bits = static_cast<std::uint16_t>(std::clamp(d.bits, 0, 0xFFFF));
    // Tag 3 marks float samples. blockAlign is channels * bits / 8, e.g. 2 * 24 / 8 = 6 bytes.
    out.format = WaveFormat{d.integer ? kFormatPcm : std::uint16_t{3},
                            channels,
                            static_cast<std::uint32_t>(std::clamp<std::int64_t>(d.rate, 0, 0x7FFFFFFF)),
                            static_cast<std::uint16_t>(channels * bits / 8),
                            bits,
                            0};
    s.SampleRate = static_cast<std::int32_t>(out.format.rate);
    s.BitsPerSample = static_cast<std::int16_t>(std::min<int>(bits, 0x7FFF));
    s.Channels = channels == 2 ? 2 : 1;
    if (channels != 2) s.FftChannel = "SX";
    const double frames = static_cast<double>(d.frames);
    // DataStart is 0 because the samples come through the decoder, not from a file offset.
    s.DataStart = 0;
    // The bytes of the audio as PCM: the frames the header declares as far as the file can hold
    // them (a header may claim any count), or what the file can hold when it does not say.
    const auto held = static_cast<double>(opened.decoder->FirstCapacity());
    // DataBytes is the decoder's first capacity in frames times the frame size, capped at the
    // int32 maximum.
    s.DataBytes = static_cast<std::int32_t>(std::min(held * out.format.blockAlign, double{0x7FFFFFFF}));
    std::string head = sniffed.name;
    // The codec is added to the head only when it differs from the container name and is not FLAC.
    if (d.codec != sniffed.name && d.codec != "FLAC") head += " " + d.codec;
    head += " " + std::to_string(d.bits) + " bit " + std::to_string(d.rate) + " Hz " +
            (channels == 2   ? "Stereo"
             : channels == 1 ? "Mono"
                             : std::to_string(channels) + " canali") +
            s.CrLf;
    FinishSummary(s, sp, seps, head, frames, out);
    return out;
}

}  // namespace

bool IsIntegerPcm(const WaveFormat& f) {
    return f.tag == kFormatPcm || (f.tag == kFormatExtensible && f.subFormat == kFormatPcm);
}

HeaderSummary SummariseHeader(ByteSource& source, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps) {
    // The track flags and the decoder are cleared before any read, so every early return leaves no
    // track marked ready.
    s.FlagNoTrack = kTrue;
    s.FlagWaveReady = kFalse;
    s.Decoder.reset();
    HeaderSummary out;
    std::uint8_t start[12] = {};
    const long long got = source.ReadAt(0, start, sizeof start);
    // Only a read error stops here. A file shorter than 12 bytes still goes to the sniffer.
    if (got < 0) {
        out.unreadable = true;
        out.reason = "errore di lettura";
        return out;
    }
    // Without a format or a data chunk there is nothing to show, and nothing of an earlier track.
    s.DataStart = 0;
    s.DataBytes = 0;
    // All 12 bytes must be present, with "RIFF" at offset 0 and "WAVE" at offset 8.
    if (got == 12 && std::memcmp(start, "RIFF", 4) == 0 && std::memcmp(start + 8, "WAVE", 4) == 0)
        return SummariseWave(source, s, sp, seps);
    const Sniffed sniffed = SniffContainer(source);
    if (sniffed.container == Container::Unknown) {
        out.foreign = true;
        // The "WAVE"/"PCM" defaults are cleared so that a foreign file names no container or
        // codec.
        out.container = out.codec = "";
    } else if (sniffed.container == Container::Refused) {
        out.container = sniffed.name;
        out.codec = "";
        out.refusal = sniffed.refusal;
        out.refusalEnglish = sniffed.refusalEnglish;
    } else {
        out = SummariseDecoded(source, sniffed, s, sp, seps);
    }
    return out;
}

HeaderSummary SummariseHeader(const std::vector<std::uint8_t>& bytes, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps) {
    // Runs the same reading over an in-memory byte buffer.
    MemorySource source(bytes);
    return SummariseHeader(source, s, sp, seps);
}

HeaderSummary ReadHeaderSummary(const std::string& path, AnalysisState& s, SpectrumState& sp,
                                const Separators& seps) {
    FileSource file;
    // A file that cannot be opened is reported as unreadable, with the system's text for the error
    // code as the reason.
    if (const int err = file.Open(path); err != 0) {
        s.FlagNoTrack = kTrue;
        s.FlagWaveReady = kFalse;
        HeaderSummary out;
        out.unreadable = true;
        out.reason = std::strerror(err);
        return out;
    }
    return SummariseHeader(file, s, sp, seps);
}

}  // namespace zeva

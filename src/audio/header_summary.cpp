/*
 * Reads a track's format from the first bytes of a RIFF/WAVE file and fills the format fields of
 * AnalysisState and the provisional resolution of SpectrumState. ReadHeaderSummary reads up to
 * kHeaderScanBytes from disk and passes them to SummariseHeader, which reads fixed offsets, looks
 * for the data chunk, and builds the one-glance text and the transform-length list. A summary
 * comes out in one of three ways: marked foreign, with empty text and lengths when no data chunk
 * is found, or whole.
 */
#include "audio/header_summary.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "audio/byte_source.h"
#include "audio/chunk_walker.h"
#include "spectrum/fft.h"
#include "state/paths.h"

namespace zeva {

namespace {

// The first "data" or "DATA" from offset 23 on, within the bytes scanned and with its size field.
std::optional<std::size_t> FindData(const std::vector<std::uint8_t>& head) {
    // p + 8 <= size keeps the 4-byte tag and its 4-byte size field inside the bytes read; a tag at
    // offset 5000 or later is never seen.
    for (std::size_t p = 23; p < kHeaderScanBytes && p + 8 <= head.size(); ++p) {
        if (std::memcmp(head.data() + p, "data", 4) == 0 || std::memcmp(head.data() + p, "DATA", 4) == 0)
            return p;
    }
    return std::nullopt;
}

std::string Grouped(double v, const Separators& seps) {
    return FormatNumber(v, "###,###,###,###,##0", seps);
}

// One entry per exponent from minExponent to n - 1, then n with "Tutto": minExponent 10 and n 16
// give "2^10 punti" to "2^15 punti" and "16 Tutto". When minExponent > n - 1, only the last entry
// remains.
std::vector<std::string> LengthEntries(int minExponent, int n, const Separators& seps) {
    std::vector<std::string> out;
    for (int i = minExponent; i <= n - 1; ++i) out.push_back("2^" + FormatNumber(i, "00", seps) + " punti");
    out.push_back(std::to_string(n) + " Tutto");
    return out;
}

}  // namespace

HeaderSummary SummariseHeader(const std::vector<std::uint8_t>& head, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps) {
    // Both flags are set before any check, so a foreign or refused header still leaves the track
    // marked absent and its wave not ready.
    s.FlagNoTrack = kTrue;
    s.FlagWaveReady = kFalse;
    HeaderSummary out;
    if (head.size() < 12 || std::memcmp(head.data(), "RIFF", 4) != 0 ||
        std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        out.foreign = true;
        return out;
    }
    s.SampleRate = static_cast<std::int32_t>(ReadLE32(head, 24));
    s.BitsPerSample = static_cast<std::int16_t>(ReadLE16(head, 34));
    s.Channels = static_cast<std::int16_t>(ReadLE16(head, 22));
    // Without a data chunk in sight there is no data position or size: the track is refused.
    s.DataStart = 0;
    s.DataBytes = 0;
    const std::optional<std::size_t> data = FindData(head);
    if (!data) return out;
    // The samples begin 8 bytes after the tag (zero-based p + 8); the stored position is one more
    // than that.
    s.DataStart = static_cast<std::int32_t>(*data + 9);
    s.DataBytes = static_cast<std::int32_t>(ReadLE32(head, *data + 4));

    // With 16 bits, FullScale is 32768 and Scale1 is 1/32768; Scale2 and Scale4 are twice and four
    // times that.
    s.FullScale = std::ldexp(1.0, s.BitsPerSample - 1);
    s.Scale1 = 1 / s.FullScale;
    s.Scale2 = 2 / s.FullScale;
    s.Scale4 = 4 / s.FullScale;
    s.ScaleNow = s.Scale1;

    out.text = Grouped(s.BitsPerSample, seps) + "/" + Grouped(s.SampleRate, seps) + " ";
    double frames = static_cast<std::uint32_t>(s.DataBytes);  // the size field is unsigned
    if (s.Channels == 2) {
        out.text += "Stereo ";
        frames /= 2;
    } else {
        // Any channel count other than 2 is shown and stored as 1, with FftChannel set to "SX".
        out.text += "Mono ";
        s.Channels = 1;
        s.FftChannel = "SX";
    }
    // Bytes per sample by bit depth; any other depth divides by 1. For example, 10,584,000 stereo
    // 16-bit data bytes become 5,292,000, then 2,646,000 frames, which is 60 s at 44,100 Hz.
    const int divisor = s.BitsPerSample == 16 ? 2 : s.BitsPerSample == 24 ? 3 : s.BitsPerSample == 32 ? 4 : 1;
    frames = std::nearbyint(frames / divisor);
    const double rate = EffectiveRate(s.SampleRate);
    out.text += FormatNumber(frames, "###,###,###,###,000", seps) + " campioni pari a " +
                DurationText(frames / rate, seps) + s.CrLf;
    // Zero frames leave the resolution at 0 rather than dividing by zero. For example, 44,100 /
    // 2,646,000 is about 0.0167.
    sp.Risoluzione = frames > 0 ? rate / frames : 0;

    const int e = BitPerCampioni(static_cast<std::int64_t>(frames));
    int n = e;
    // An exact power of two (65,536 frames when e is 17) needs no padding, so the list stops one
    // exponent lower, at n = 16.
    if (e > 0 && std::ldexp(1.0, e - 1) == frames) {
        out.text += "bit per FFT = " + std::to_string(e - 1) + " senza padding.";
        n = e - 1;
    } else if (e > 0 && std::ldexp(1.0, e - 1) < frames) {
        // Otherwise the transform is padded up to 2^e, and the text gives the 2^e - frames samples
        // added.
        out.text += "FFT: 2^" + std::to_string(e) + " con padding di " +
                    FormatNumber(std::ldexp(1.0, e) - frames, "###,###,###,###,000", seps) + " campioni.";
    }
    out.lengths = LengthEntries(s.MinFftExponent, n, seps);
    return out;
}

HeaderSummary ReadHeaderSummary(const std::string& path, AnalysisState& s, SpectrumState& sp,
                                const Separators& seps) {
    FileSource file;
    std::vector<std::uint8_t> head;
    if (file.Open(path) == 0) {
        head.resize(std::min<std::uint64_t>(file.Size(), kHeaderScanBytes));
        const long long got = file.ReadAt(0, head.data(), head.size());
        // A failed open or an empty read leaves head empty, which SummariseHeader reports as
        // foreign because it is shorter than 12 bytes.
        head.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    return SummariseHeader(head, s, sp, seps);
}

}  // namespace zeva

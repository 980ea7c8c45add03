// Containers with their bytes mutated (FLAC, Ogg FLAC, AIFF, W64, RF64, CAF with PCM or ALAC),
// checked against a second decoding of the same bytes: what the reader gives a track it analyses
// without a word of damage must be what the codec library gives when it is run directly (libFLAC's
// stream decoder with its MD5 check, libsndfile's own reading). A difference, or an MD5 the reader
// calls verified that libFLAC does not, stops the run.

#include <FLAC/stream_decoder.h>
#include <sndfile.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/audio/byte_source.h"
#include "core/audio/header_summary.h"
#include "core/audio/track_reader.h"
#include "core/road/track_road.h"

namespace {

// What the second decoding gave: the first two channels, whether it met an error.
struct Second {
    std::vector<std::int32_t> left, right;
    int channels = 0;
    bool error = false;
    bool tooLong = false;  // more frames than a run compares
    bool md5Match = false;
};

constexpr std::size_t kMostFrames = std::size_t{1} << 22;  // beyond this the run is not compared

struct FlacInput {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    Second* out;
};

FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[], std::size_t* bytes,
                                       void* client) {
    auto& in = *static_cast<FlacInput*>(client);
    const std::size_t n = std::min(*bytes, in.size - in.at);
    std::memcpy(buffer, in.data + in.at, n);
    in.at += n;
    *bytes = n;
    return n == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                  : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* client) {
    Second& out = *static_cast<FlacInput*>(client)->out;
    if (out.left.size() + frame->header.blocksize > kMostFrames) {
        out.tooLong = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    out.channels = static_cast<int>(frame->header.channels);
    out.left.insert(out.left.end(), buffer[0], buffer[0] + frame->header.blocksize);
    if (frame->header.channels > 1)
        out.right.insert(out.right.end(), buffer[1], buffer[1] + frame->header.blocksize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* client) {
    static_cast<FlacInput*>(client)->out->error = true;
}

Second DecodeFlac(const std::uint8_t* data, std::size_t size, bool ogg) {
    Second out;
    FlacInput in{data, size, 0, &out};
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    if (!d) return out;
    FLAC__stream_decoder_set_md5_checking(d, true);
    const FLAC__StreamDecoderInitStatus init =
        ogg ? FLAC__stream_decoder_init_ogg_stream(d, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacWrite,
                                                   nullptr, FlacError, &in)
            : FLAC__stream_decoder_init_stream(d, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacWrite,
                                               nullptr, FlacError, &in);
    if (init == FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        if (!FLAC__stream_decoder_process_until_end_of_stream(d)) out.error = true;
        out.md5Match = FLAC__stream_decoder_finish(d);
    } else {
        out.error = true;
    }
    FLAC__stream_decoder_delete(d);
    return out;
}

struct SndInput {
    const std::uint8_t* data;
    sf_count_t size, at = 0;
};

sf_count_t SndLength(void* c) {
    return static_cast<SndInput*>(c)->size;
}
sf_count_t SndSeek(sf_count_t offset, int whence, void* c) {
    auto& in = *static_cast<SndInput*>(c);
    const sf_count_t base = whence == SEEK_CUR ? in.at : whence == SEEK_END ? in.size : 0;
    sf_count_t to = 0;
    if (__builtin_add_overflow(base, offset, &to) || to < 0) return -1;
    return in.at = to;
}
sf_count_t SndRead(void* buffer, sf_count_t count, void* c) {
    auto& in = *static_cast<SndInput*>(c);
    const sf_count_t n = in.at >= in.size || count <= 0 ? 0 : std::min(count, in.size - in.at);
    if (n > 0) std::memcpy(buffer, in.data + in.at, static_cast<std::size_t>(n));
    in.at += n;
    return n;
}
sf_count_t SndWrite(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t SndTell(void* c) {
    return static_cast<SndInput*>(c)->at;
}

// libsndfile's own reading, as integers left-justified in 32 bits, shifted back to `bits`.
Second DecodeSndfile(const std::uint8_t* data, std::size_t size, int bits) {
    Second out;
    SndInput in{data, static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{SndLength, SndSeek, SndRead, SndWrite, SndTell};
    SF_INFO info{};
    SNDFILE* f = sf_open_virtual(&io, SFM_READ, &info, &in);
    if (!f) {
        out.error = true;
        return out;
    }
    out.channels = info.channels;
    const auto ch = static_cast<std::size_t>(std::max(1, info.channels));
    std::vector<int> block(4096 * ch);
    const int shift = 32 - bits;
    for (;;) {
        const sf_count_t got = sf_readf_int(f, block.data(), 4096);
        if (sf_error(f) != SF_ERR_NO_ERROR) out.error = true;
        for (sf_count_t i = 0; i < got; ++i) {
            out.left.push_back(block[static_cast<std::size_t>(i) * ch] >> shift);
            if (ch > 1) out.right.push_back(block[static_cast<std::size_t>(i) * ch + 1] >> shift);
        }
        out.tooLong = out.left.size() > kMostFrames;
        if (got < 4096 || out.error || out.tooLong) break;
    }
    sf_close(f);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zeva;
    MemorySource source(std::span<const std::uint8_t>(data, size));
    AnalysisState s;
    InitialiseConstants(s);
    SpectrumState sp;
    Settings o;
    const HeaderSummary h = SummariseHeader(source, s, sp, kEnglish);
    if (h.container == "WAVE" || !RefusalOf(s, h).text.empty()) return 0;  // refused: nothing to compare
    if (!LoadTrack(s, source, "fuzz").message.empty() || !s.Decoder) return 0;
    s.KeepChannels = true;
    const std::vector<LissajousPass> passes = LissajousPasses(s, o);
    if (passes.empty() || !RunLissajousPass(s, o, passes.front(), LissajousTarget{}, Progress{}, kEnglish))
        return 0;
    const TrackSourceInfo info = DescribeSource(s);
    if (!info.notice.empty() || s.SampleCount <= 0) return 0;  // damage said: the reader told the user
    const bool flac = h.container == "FLAC" || h.container == "Ogg FLAC";
    // The reader shows libsndfile an RF64's LIST chunks as JUNK: libsndfile's own reading of them
    // is no oracle.
    static const char kList[] = "LIST";
    if (h.container == "RF64" && std::search(data, data + size, kList, kList + 4) != data + size) return 0;
    const Second second =
        flac ? DecodeFlac(data, size, h.container == "Ogg FLAC") : DecodeSndfile(data, size, s.BitsPerSample);
    if (second.tooLong) return 0;
    // libFLAC run directly met an error the reader did not report, or gave other samples.
    if (flac && second.error) __builtin_trap();
    if (flac && info.md5Ok == true && !second.md5Match) __builtin_trap();
    if (second.error) return 0;  // libsndfile's own reading failed where the reader's did not: no oracle
    const auto n = static_cast<std::size_t>(s.SampleCount);
    if (second.left.size() != n) __builtin_trap();
    const bool stereo = s.Channels == 2;
    if (!std::equal(second.left.begin(), second.left.end(), s.ChannelSX.data())) __builtin_trap();
    if (stereo && (second.right.size() != n ||
                   !std::equal(second.right.begin(), second.right.end(), s.ChannelDX.data())))
        __builtin_trap();
    return 0;
}

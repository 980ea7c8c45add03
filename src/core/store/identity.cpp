/*
 * Computes the identifiers that tie a stored result to its audio, to its settings and to one
 * machine's share of the library. Content hashes use streaming XXH3-128. A WAVE track is hashed as
 * its format bytes followed by its data chunk, either fed through DataChunkHash while the
 * extraction reads or read back from the file in runs by ContentHash. A decoded track's channels
 * are hashed separately by DecodedHash and then folded together with a tag and the format.
 * HashTrackFile loads a file into a local Zeva to reach the same hashes without analysing it. The
 * settings and shard helpers are plain text and XXH3-64 functions.
 */
#include "core/store/identity.h"

#include <xxhash.h>
#if defined(__x86_64__)
// The library's own choice of kernel (SSE2, AVX2, AVX-512) at run time: the same hashes, faster.
#include <xxh_x86dispatch.h>
#endif

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>
#include <new>
#include <vector>

#include "core/audio/track_decoder.h"
#include "core/audio/track_reader.h"
#include "core/audio/wav_loader.h"
#include "core/audio/wave_data.h"
#include "core/road/track_road.h"

namespace zeva::store {

namespace {

// Writes the low 4 × digits bits of v as lowercase hex, most significant digit first and
// zero-padded; higher bits are dropped. Hex(255, 4) gives "00ff".
std::string Hex(std::uint64_t v, int digits) {
    static const char* kDigits = "0123456789abcdef";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

// to_chars gives the shortest round-trip text and ignores the locale, so the same setting always
// produces the same text and therefore the same key.
std::string Num(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

using Xxh3State = std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)>;

// Returns an empty pointer when the allocation or the reset fails; every caller treats that as "no
// hash".
Xxh3State NewState() {
    Xxh3State h(XXH3_createState(), &XXH3_freeState);
    if (h && XXH3_128bits_reset(h.get()) != XXH_OK) h.reset();
    return h;
}

// The format, little-endian: channels, bits, rate.
std::array<unsigned char, 8> FormatBytes(const AnalysisState& s) {
    std::array<unsigned char, 8> format{};
    const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            format[at + static_cast<std::size_t>(k)] = static_cast<unsigned char>(v >> (8 * k));
    };
    put(0, static_cast<std::uint16_t>(s.Channels), 2);
    put(2, static_cast<std::uint16_t>(s.BitsPerSample), 2);
    put(4, static_cast<std::uint32_t>(s.SampleRate), 4);
    return format;
}

std::string HexDigest(const XXH128_hash_t& d) {
    return Hex(d.high64, 16) + Hex(d.low64, 16);
}

// The hash of a decoded track: each channel's samples as the extraction stores them (32-bit
// integers at the track's own size) hashed on their own, then the format and the channels'
// digests together. A channel is hashed block by block as a decoder gives it or whole from its
// array: the same samples, the same hash.
class DecodedHash {
  public:
    DecodedHash() : left_(NewState()), right_(NewState()) {}
    bool Valid() const { return left_ && right_; }
    // Blocks must arrive in order. For mono the right state is never updated, and Digest leaves it
    // out.
    void Take(const std::int32_t* left, const std::int32_t* right, std::size_t frames) {
        XXH3_128bits_update(left_.get(), left, frames * sizeof(std::int32_t));
        if (right) XXH3_128bits_update(right_.get(), right, frames * sizeof(std::int32_t));
    }
    std::string Digest(const AnalysisState& s) const {
        XXH128_canonical_t parts[2];
        XXH128_canonicalFromHash(&parts[0], XXH3_128bits_digest(left_.get()));
        XXH128_canonicalFromHash(&parts[1], XXH3_128bits_digest(right_.get()));
        const Xxh3State h = NewState();
        if (!h) return "";
        static const char kDecoded[4] = {'D', 'E', 'C', '1'};  // never a WAVE track's hash
        const std::array<unsigned char, 8> format = FormatBytes(s);
        XXH3_128bits_update(h.get(), kDecoded, sizeof kDecoded);
        XXH3_128bits_update(h.get(), format.data(), format.size());
        // The canonical digests are big-endian bytes, so the combined hash does not depend on the
        // machine. Mono feeds only the first 16 bytes.
        XXH3_128bits_update(h.get(), parts, s.Channels == 2 ? 2 * sizeof parts[0] : sizeof parts[0]);
        return HexDigest(XXH3_128bits_digest(h.get()));
    }

  private:
    Xxh3State left_, right_;
};

}  // namespace

struct DataChunkHash::State {
    Xxh3State h = NewState();
};

// left_ is the number of bytes still expected. With no Wave, an empty chunk or a failed state,
// state_ is dropped and every Take returns "".
DataChunkHash::DataChunkHash(const AnalysisState& s)
    : state_(std::make_unique<State>()), left_(s.Wave ? s.Wave->Bytes() : 0) {
    if (!state_->h || left_ == 0) {
        state_.reset();
        return;
    }
    // The format first, so that the same bytes read as another format differ.
    const std::array<unsigned char, 8> format = FormatBytes(s);
    XXH3_128bits_update(state_->h.get(), format.data(), format.size());
}

DataChunkHash::~DataChunkHash() = default;

std::string DataChunkHash::Take(const std::uint8_t* bytes, std::size_t n) {
    // A run larger than what remains is refused with "" and not hashed. The digest comes only when
    // left_ reaches exactly zero: with 10 bytes expected, taking 6 and then 4 gives "" and then
    // the hash.
    if (!state_ || n > left_) return "";
    XXH3_128bits_update(state_->h.get(), bytes, n);
    left_ -= n;
    return left_ == 0 ? HexDigest(XXH3_128bits_digest(state_->h.get())) : "";
}

std::string ContentHash(const AnalysisState& s) {
    if (s.Decoder) {
        // A decoded track: its channel arrays, once the extraction has filled them.
        const auto n = static_cast<std::size_t>(std::max<std::int32_t>(0, s.SampleCount));
        const bool stereo = s.Channels == 2;
        // The decoder's reported frame count must equal SampleCount, so arrays filled by a partial
        // decode are never hashed.
        if (s.FlagCaricato != kTrue || n == 0 || s.Decoder->Report().frames != s.SampleCount ||
            s.ChannelSX.size() < n || (stereo && s.ChannelDX.size() < n))
            return "";
        DecodedHash h;
        if (!h.Valid()) return "";
        h.Take(s.ChannelSX.data(), stereo ? s.ChannelDX.data() : nullptr, n);
        return h.Digest(s);
    }
    if (s.FlagCaricato != kTrue || !s.Wave) return "";
    // A WAVE track: its data chunk, read from its file a run at a time.
    DataChunkHash h(s);
    std::vector<std::uint8_t> run;
    try {
        // The run buffer holds at most kWaveRunBytes. A failed allocation yields "" instead of
        // throwing out of this function.
        run.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kWaveRunBytes, s.Wave->Bytes())));
    } catch (const std::bad_alloc&) {
        return "";
    }
    // A short read ends with "". The loop returns as soon as DataChunkHash reports a digest, which
    // happens with the last run.
    for (std::uint64_t at = 0; at < s.Wave->Bytes();) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), s.Wave->Bytes() - at));
        if (s.Wave->ReadAside(at, run.data(), n) != static_cast<long long>(n)) return "";
        at += n;
        if (std::string digest = h.Take(run.data(), n); !digest.empty()) return digest;
    }
    // Reached when the chunk has no bytes or DataChunkHash has no state.
    return "";
}

std::string HashTrackFile(const std::string& path) {
    // A local Zeva gives the load its own state, apart from any analysis in progress.
    Zeva z;
    AnalysisState& s = z.state;
    InitialiseConstants(s);
    s.TrackPath = path;
    const Acceptance a = AcceptTrack(s, z.spectrum, path, Separators{".", ","});
    if (!a.accepted) return "";
    LoadTrack(s, path);
    // A WAVE track needs no decoding: ContentHash reads its data chunk from the file.
    if (!s.Decoder) return ContentHash(s);
    if (s.FlagCaricato != kTrue) return "";
    // Decoded a block at a time, as the extraction reads it, without holding the track.
    constexpr std::int32_t kBlock = 8192;
    std::vector<std::int32_t> left(kBlock), right(kBlock);
    const bool stereo = s.Channels == 2;
    DecodedHash h;
    if (!h.Valid()) return "";
    std::size_t frames = 0;
    // Each Read returns the frames it decoded, and 0 or less ends the loop. frames counts them so
    // that an empty decode gives "" rather than the hash of nothing; for mono the right buffer is
    // filled but never hashed.
    for (std::int32_t got; (got = s.Decoder->Read(left.data(), right.data(), kBlock)) > 0;) {
        h.Take(left.data(), stereo ? right.data() : nullptr, static_cast<std::size_t>(got));
        frames += static_cast<std::size_t>(got);
    }
    s.Decoder->Finish();
    return frames ? h.Digest(s) : "";
}

std::string SettingsText(const Settings& o, const std::string& version) {
    // The names and their order are fixed. Any change in this text changes SettingsKey, so a field
    // added or renamed gives every setting a new key.
    std::string t = "version=" + version + ";limits=";
    const double limits[] = {o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3,
                             o.Lrange4, o.Lrange5, o.Lrange6, o.Lrange7};
    for (std::size_t k = 0; k < 8; ++k) {
        if (k) t += ',';
        t += Num(limits[k]);
    }
    t += ";campioni=" + std::to_string(o.Campioni) + ";campioni_rms=" + std::to_string(o.CampioniRMS);
    t += ";conta_saturazioni=" + std::to_string(o.FlagContaSaturazioni) +
         ";flag250ms=" + std::to_string(o.Flag250mS) + ";dinamica=" + std::to_string(o.FlagDinamica) +
         ";banda=" + std::to_string(o.FlagBanda) + ";fpa=" + Num(o.Fpa_ric) + ";fpb=" + Num(o.Fpb_ric);
    return t;
}

std::string SettingsKey(const std::string& settingsText) {
    return Hex(XXH3_64bits(settingsText.data(), settingsText.size()), 16);
}

// count ≤ 1 gives 0 without hashing. Otherwise the 64-bit hash of the exact bytes is taken modulo
// count.
int ShardOf(const std::string& albumRelative, int count) {
    if (count <= 1) return 0;
    return static_cast<int>(XXH3_64bits(albumRelative.data(), albumRelative.size()) %
                            static_cast<std::uint64_t>(count));
}

// Both numbers must fill their side of the first slash exactly. "2/5" gives {2, 5}, while "2/5x",
// " 2/5", "+2/5", "1/2/3", "5/5" and "0/0" give nothing.
std::optional<Shard> ParseShard(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::nullopt;
    Shard s;
    const char* end = text.data() + text.size();
    const auto a = std::from_chars(text.data(), text.data() + slash, s.index);
    const auto b = std::from_chars(text.data() + slash + 1, end, s.count);
    if (a.ec != std::errc() || a.ptr != text.data() + slash || b.ec != std::errc() || b.ptr != end)
        return std::nullopt;
    if (s.count < 1 || s.index < 0 || s.index >= s.count) return std::nullopt;
    return s;
}

}  // namespace zeva::store

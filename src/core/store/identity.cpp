#include "core/store/identity.h"

#include <xxhash.h>

#include <charconv>
#include <memory>

#include "core/audio/wav_loader.h"
#include "core/road/track_road.h"

namespace zeva::store {

namespace {

std::string Hex(std::uint64_t v, int digits) {
    static const char* kDigits = "0123456789abcdef";
    std::string s(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

std::string Num(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string ContentHash(const AnalysisState& s) {
    const HugeArray<std::uint8_t>& data = s.BitsPerSample == 24 ? s.TrackBytes : s.SampleBlock;
    if (s.FlagCaricato != kTrue || data.size() == 0) return "";
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> h(XXH3_createState(), &XXH3_freeState);
    if (!h || XXH3_128bits_reset(h.get()) != XXH_OK) return "";
    // The format first, little-endian, so that the same bytes read as another format differ.
    unsigned char format[8];
    const auto put = [&](int at, std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) format[at + k] = static_cast<unsigned char>(v >> (8 * k));
    };
    put(0, static_cast<std::uint16_t>(s.Channels), 2);
    put(2, static_cast<std::uint16_t>(s.BitsPerSample), 2);
    put(4, static_cast<std::uint32_t>(s.SampleRate), 4);
    XXH3_128bits_update(h.get(), format, sizeof format);
    XXH3_128bits_update(h.get(), data.data(), data.size());
    const XXH128_hash_t d = XXH3_128bits_digest(h.get());
    return Hex(d.high64, 16) + Hex(d.low64, 16);
}

std::string HashTrackFile(const std::string& path) {
    Zeva z;
    InitialiseConstants(z.state);
    z.state.TrackPath = path;
    const Acceptance a = AcceptTrack(z.state, z.spectrum, path, Separators{".", ","});
    if (!a.accepted) return "";
    LoadWaveData(z.state, path);
    return ContentHash(z.state);
}

std::string SettingsText(const Settings& o, const std::string& version) {
    std::string t = "version=" + version + ";limits=";
    const double limits[] = {o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3,
                             o.Lrange4, o.Lrange5, o.Lrange6, o.Lrange7};
    for (std::size_t k = 0; k < 8; ++k) t += (k ? "," : "") + Num(limits[k]);
    t += ";campioni=" + std::to_string(o.Campioni) + ";campioni_rms=" + std::to_string(o.CampioniRMS);
    t += ";conta_saturazioni=" + std::to_string(o.FlagContaSaturazioni) +
         ";flag250ms=" + std::to_string(o.Flag250mS) + ";dinamica=" + std::to_string(o.FlagDinamica) +
         ";banda=" + std::to_string(o.FlagBanda) + ";fpa=" + Num(o.Fpa_ric) + ";fpb=" + Num(o.Fpb_ric);
    return t;
}

std::string SettingsKey(const std::string& settingsText) {
    return Hex(XXH3_64bits(settingsText.data(), settingsText.size()), 16);
}

int ShardOf(const std::string& albumRelative, int count) {
    if (count <= 1) return 0;
    return static_cast<int>(XXH3_64bits(albumRelative.data(), albumRelative.size()) %
                            static_cast<std::uint64_t>(count));
}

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

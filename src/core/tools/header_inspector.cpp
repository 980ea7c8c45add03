#include "core/tools/header_inspector.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/state/text_util.h"

namespace zeva {

namespace {

// Reads little-endian fields at 1-based positions; a field that does not lie wholly inside the file
// marks the reading failed.
class Fields {
  public:
    explicit Fields(ByteSource& file) : file_(file) {}
    bool ok() const { return ok_; }
    std::string Text(std::int64_t pos) {
        std::uint8_t b[4] = {};
        if (!Read(pos, b, 4)) return "";
        return std::string(reinterpret_cast<const char*>(b), 4);
    }
    std::int32_t Int32(std::int64_t pos) {
        std::uint8_t b[4] = {};
        if (!Read(pos, b, 4)) return 0;
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    std::int16_t Int16(std::int64_t pos) {
        std::uint8_t b[2] = {};
        if (!Read(pos, b, 2)) return 0;
        return static_cast<std::int16_t>(b[0] | b[1] << 8);
    }
    // The 4 characters at pos when the file holds them, without counting a failure.
    std::optional<std::string> Peek(std::int64_t pos) {
        std::uint8_t b[4] = {};
        if (pos < 1 || file_.ReadAt(static_cast<std::uint64_t>(pos - 1), b, 4) != 4) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(b), 4);
    }

  private:
    bool Read(std::int64_t pos, std::uint8_t* out, std::size_t n) {
        if (!ok_ || pos < 1 ||
            file_.ReadAt(static_cast<std::uint64_t>(pos - 1), out, n) != static_cast<long long>(n))
            ok_ = false;
        return ok_;
    }
    ByteSource& file_;
    bool ok_ = true;
};

std::string N(double v) {
    return PlainNumber(v, Separators{".", ""});
}

}  // namespace

HeaderListing AnalyzeWaveFile(ByteSource& file, const std::string& path, const Separators& seps) {
    const std::string crlf = "\r\n";
    HeaderListing out;
    const auto L = static_cast<std::int64_t>(file.Size());
    // The file's name and size, then its RIFF and WAVE marks (positions are 1-based offsets).
    std::string text = path + crlf + "dim file = " + std::to_string(L) + crlf + crlf;
    Fields f(file);
    const std::string riff = f.Text(1);
    f.Int32(5);
    const std::string wave = f.Text(9);
    if (!f.ok()) return out;
    if (!EqualsNoCase(riff, "RIFF") || !EqualsNoCase(wave, "WAVE")) {
        out.listing = "non è wax";
        return out;
    }
    // The first "data" mark between offsets 30 and 5000, its size and where the samples start.
    std::int64_t D = 0;
    std::int32_t S = 0;
    std::string lastRead;
    for (std::int64_t p = 30; p <= 5000; ++p) {
        const std::optional<std::string> id = f.Peek(p);
        if (!id) break;
        lastRead = *id;
        if (EqualsNoCase(*id, "data")) {
            D = p;
            S = f.Int32(D + 4);
            text += "trovo  " + *id + " al " + std::to_string(D) + crlf;
            text += "trovo subchunk_DATA_Size al " + std::to_string(D + 4) + crlf;
            text += "i dati cominciano in  " + std::to_string(D + 8) + crlf;
            text += "lunghezza dati = " + std::to_string(S) + " -> Header = " + std::to_string(L - S) + crlf +
                    crlf;
            break;
        }
    }
    // The fields of the canonical header at their fixed places, as the listing names them.
    const std::string t1 = f.Text(1), t13 = f.Text(13);
    const std::int32_t chunk = f.Int32(5);
    const std::string t9 = f.Text(9);
    const std::int32_t F = f.Int32(17);
    const int e = F == 18 ? 2 : 0;
    const std::int16_t tag = f.Int16(21), channels = f.Int16(23);
    const std::int32_t rate = f.Int32(25), v29 = f.Int32(29);
    const std::int16_t v33 = f.Int16(33), bits = f.Int16(35);
    const std::int16_t extra = F == 18 ? f.Int16(37) : 0;
    const std::string nextId = f.Text(37 + e);
    const std::int32_t nextSize = f.Int32(41 + e);
    if (!f.ok()) return out;
    text += "_1 " + t1 + crlf;
    text += "_5 chunksize " + std::to_string(chunk) + "  next crunch " + std::to_string(L - chunk) + crlf;
    text += "_9 " + t9 + crlf;
    text += "13 subchunk1 = " + t13 + crlf;
    text += "17 subchunk1size = " + std::to_string(F) + crlf;
    text += "21 (2) formato " + std::to_string(tag) + crlf;
    text += "23 (2) canali " + std::to_string(channels) + crlf;
    text += "25 (4) campionamento " + FormatNumber(rate, "###,###,###,###,##0", seps) + " Hz (" +
            std::to_string(rate) + ")" + crlf;
    text += "29 (4) ByteRate " + std::to_string(v29) + crlf;
    text += "33 (2) BlockAlign " + std::to_string(v33) + crlf;
    text += "35 (2) bit " + std::to_string(bits) + crlf;
    out.summary = std::to_string(rate) + "/" + std::to_string(bits) + (channels == 2 ? " Stereo" : " Mono");
    // An 18-byte format chunk carries the extra field's size; the next chunk follows it.
    if (F == 18) {
        text += std::to_string(35 + e) + " (2) campoExtra " + std::to_string(extra) + crlf;
        text += std::to_string(37 + e) + " (4) subchunk " + nextId + crlf;
        text += std::to_string(41 + e) + " (4) subchunk_Size " + std::to_string(nextSize) + crlf;
    } else {
        text += crlf;
    }
    // The data chunk's mark and size as found above (or the last mark read when none was).
    const std::string idAtD = D > 0 ? f.Text(D) : lastRead;
    text += std::to_string(D) + " (4) subchunk_DATA_ID " + idAtD + crlf;
    text += std::to_string(D + 4) + " (4) subchunk_DATA_Size " + std::to_string(S) + crlf + crlf;
    text += "datasize " + std::to_string(S) + crlf + crlf;
    // Nothing to divide by: the listing stops here.
    if (channels == 0 || bits == 0 || rate == 0 || !f.ok()) return out;
    // The samples per channel and the duration in minutes, seconds and hundredths.
    const double n = static_cast<double>(S) / channels / (bits / 8.0);
    text += "campioni per canale " + N(n) + crlf;
    const double T = n / rate;
    const double M = std::floor(T / 60);
    const double s = std::floor(T - 60 * M);
    const double h = (T - 60 * M - s) * 100;
    text += "durata " + N(M) + "'" + N(s) + "\"" + FormatNumber(h, "00.00", seps) + crlf;
    out.listing = text;
    return out;
}

HeaderListing AnalyzeWaveFile(const std::string& path, const Separators& seps) {
    FileSource file;
    if (file.Open(path) != 0) return {};
    return AnalyzeWaveFile(file, path, seps);
}

}  // namespace zeva

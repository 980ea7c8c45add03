#include "core/audio/track_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace zeva {

void TrackDecoder::SizeFromSource(std::uint64_t sourceBytes, double framesPerByte) {
    // A header may claim any count; what the file's bytes can carry bounds it (plus one block of
    // the codec). With no count at all, a start of twice the PCM the bytes would hold.
    constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
    const double bytes = static_cast<double>(sourceBytes);
    const double plausible = std::min(kLimit, bytes * framesPerByte + 65536);
    const double pcm = bytes / std::max(1, format_.channels * std::max(1, format_.bits / 8));
    const double first = format_.frames > 0 ? std::min(static_cast<double>(format_.frames), plausible)
                                            : std::min(plausible, 2 * pcm + 4096);
    firstCapacity_ = static_cast<std::int64_t>(first);
}

OpenedDecoder OpenDecoder(ByteSource& source, Container container) {
    switch (container) {
        case Container::Flac:
            return OpenFlacDecoder(source, false);
        case Container::OggFlac:
            return OpenFlacDecoder(source, true);
        case Container::Aiff:
        case Container::Aifc:
        case Container::W64:
        case Container::Rf64:
        case Container::Caf:
            return OpenSndfileDecoder(source, container);
        default:
            return {nullptr, "formato sconosciuto", "unknown format"};
    }
}

OpenedDecoder OpenDecoder(const std::string& path) {
    auto file = std::make_unique<FileSource>();
    if (const int err = file->Open(path); err != 0) return {nullptr, std::strerror(err), std::strerror(err)};
    OpenedDecoder opened = OpenDecoder(*file, SniffContainer(*file).container);
    if (opened.decoder) opened.decoder->Own(std::move(file));
    return opened;
}

}  // namespace zeva

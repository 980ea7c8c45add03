#pragma once
// The files that are tracks: the extensions listed with the tracks of an album, and what a file's
// first bytes say it holds. WAVE goes to the chunk walk; FLAC (plain or in Ogg) to libFLAC;
// AIFF, AIFF-C, W64, RF64 and CAF to libsndfile. Lossy formats and the containers neither library
// reads are recognised too, so that they are refused with their name rather than skipped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/byte_source.h"

namespace zeva {

enum class Container { Unknown, Wave, Flac, OggFlac, Aiff, Aifc, W64, Rf64, Caf, Refused };

// The extensions of the files listed as tracks, lower case with their dot: the containers
// analysed and the formats users keep that are refused with their reason.
const std::vector<std::string>& TrackExtensions();
// Whether a file name ends with one of them, whatever the case.
bool IsTrackFile(std::string_view name);
// The same list as a file list's pattern: "*.wav;*.flac;...".
std::string TrackFilePattern();
// A track's name without its extension, for its report line and its figures ("01 Song.flac" is
// "01 Song"); a name without a track extension loses its last four characters, as a ".wav" does.
std::string TrackStem(const std::string& fileName);

struct Sniffed {
    Container container = Container::Unknown;
    std::string name;     // the container's name as the summary shows it ("FLAC", "AIFF-C", ...)
    std::string refusal;  // Refused: the text that names the format and why it is not analysed
    std::string refusalEnglish;
};

// What the first bytes of a file say it is. A lossy format is refused with "formato con perdita:
// non analizzato", a container no reader here takes with "formato non supportato".
Sniffed SniffContainer(ByteSource& source);

// The bytes of an ID3v2 tag in front of the stream (some rippers put one before FLAC), or 0.
std::uint64_t LeadingTagBytes(ByteSource& source);

// The texts of the two refusals, for a format's name, and the same in English.
std::string LossyRefusal(std::string_view format);
std::string UnsupportedRefusal(std::string_view format);
std::string LossyReason(std::string_view format);
std::string UnsupportedReason(std::string_view format);

}  // namespace zeva

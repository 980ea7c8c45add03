#pragma once
// The header inspector: what the header of one WAVE file holds, field by field, read by the
// inspector itself with positions counted from 1.

#include <optional>
#include <string>

#include "core/audio/byte_source.h"
#include "core/state/number_format.h"

namespace zeva {

struct HeaderListing {
    std::string listing;                 // the field-by-field listing (empty when it stopped)
    std::optional<std::string> summary;  // rate/bits and Stereo or Mono, once it was read
};

// AnalyzeWaveFile: the listing of the file at path. "non è wax" for a file that is not RIFF/WAVE;
// a field beyond the end of the file, or no channels, bits or rate to divide by, stop it (the
// listing stays empty). Nothing is ever read outside the file.
HeaderListing AnalyzeWaveFile(ByteSource& file, const std::string& path, const Separators& seps);
HeaderListing AnalyzeWaveFile(const std::string& path, const Separators& seps);

// The inspector for any track: a WAVE file (or a file nothing recognises) as AnalyzeWaveFile lists
// it; a FLAC file's STREAMINFO fields and its metadata blocks with their sizes (the comments, the
// picture, the cue sheet, the padding); another container as libsndfile reads it; a lossy or
// unread format, the text that refuses it.
HeaderListing InspectHeader(ByteSource& file, const std::string& path, const Separators& seps);
HeaderListing InspectHeader(const std::string& path, const Separators& seps);

}  // namespace zeva

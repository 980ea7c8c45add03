#pragma once
// The header summary: a track's format read from its "fmt " chunk when it is selected, the
// one-glance text shown for it, and the transform lengths offered for it.

#include <cstdint>
#include <string>
#include <vector>

#include "core/audio/byte_source.h"
#include "core/spectrum/spectrum_state.h"
#include "core/state/analysis_state.h"
#include "core/state/number_format.h"

namespace zeva {

// What the "fmt " chunk says.
struct WaveFormat {
    std::uint16_t tag = 0;  // 1 integer PCM, 3 float, 0xFFFE extensible (see subFormat)
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    std::uint16_t subFormat = 0;  // extensible: the format code at the start of the sub-format GUID
};

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Integer PCM, plain or in an extensible format chunk: the only samples the analysis reads.
bool IsIntegerPcm(const WaveFormat& f);

struct HeaderSummary {
    std::string text;                  // empty: the file could not be read as RIFF/WAVE with data
    bool foreign = false;              // not RIFF/WAVE: "Formato sconosciuto"
    bool unreadable = false;           // the file could not be opened or read
    std::string reason;                // why, when unreadable
    std::vector<std::string> lengths;  // the entries of the transform-length list
    WaveFormat format;                 // as the file says it, channels not folded to mono
    bool truncated = false;            // the data chunk claims more than the file holds
    std::string container = "WAVE";    // what holds the samples: "WAVE", "FLAC", "AIFF-C", ...
    std::string codec = "PCM";         // how they are coded: "PCM", "FLAC", "ALAC", ...
    std::string refusal;               // a format recognised but not analysed: the text that says so
    std::string refusalEnglish;        // and the same in English, for the runner's messages
};

// Reads the summary from a file's bytes: a WAVE file's by walking its chunks to the "fmt " and the data chunk
// wherever they stand; sets the track's format fields of the state (DataBytes: the data bytes the
// file really holds) and the provisional resolution of the spectrum.
HeaderSummary SummariseHeader(ByteSource& source, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps);
HeaderSummary SummariseHeader(const std::vector<std::uint8_t>& bytes, AnalysisState& s, SpectrumState& sp,
                              const Separators& seps);

// The same for the file at path.
HeaderSummary ReadHeaderSummary(const std::string& path, AnalysisState& s, SpectrumState& sp,
                                const Separators& seps);

}  // namespace zeva

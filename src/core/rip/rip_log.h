#pragma once
// A ripper's log: EAC (English), XLD and whipper, and CUETools' AccurateRip report (.accurip). A
// file may hold several rips one after another; each is read on its own. What the log says is
// kept as it says it; nothing here is checked against the audio.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeva::rip {

enum class Ripper { Unknown, Eac, Xld, Whipper, CueTools };
const char* RipperName(Ripper r);

// Whether the log's own signature says it was not edited by hand.
enum class Signature { Absent, Valid, Invalid, NotChecked };
const char* SignatureName(Signature s);

// What the log says of a track in the AccurateRip database, for one version of the sum.
struct ArClaim {
    std::optional<std::uint32_t> crc;       // the rip's sum, as the ripper computed it
    std::optional<std::uint32_t> database;  // what the database held, when the log says
    std::optional<int> confidence;
    bool accurate = false, mismatch = false, notPresent = false;
};

struct LogTrack {
    int number = 0;
    std::string filename;
    std::optional<std::int64_t> pregapSectors;
    std::optional<double> peakPercent;  // of full scale
    std::optional<std::uint32_t> testCrc, copyCrc, testCrcSkipZero, copyCrcSkipZero;
    ArClaim arV1, arV2;
    std::vector<std::string> suspicious;  // the positions, as written
    std::optional<bool> preEmphasis;
    std::optional<bool> copyOk;
};

// A track of the disc's table of contents, in sectors.
struct TocEntry {
    int track = 0;
    std::int64_t start = 0, length = 0;
    bool data = false;  // the data track of an enhanced CD, after the gap between its sessions
};
// The sectors between the sessions of an enhanced CD, before its data track.
inline constexpr std::int64_t kSessionGapSectors = 11400;

struct RipLog {
    Ripper ripper = Ripper::Unknown;
    std::string version;
    std::optional<int> readOffset;
    std::string gapHandling;  // as written
    std::optional<bool> nullSamplesInCrc;
    std::optional<bool> silentBlocksDeleted;
    std::string normalise;  // what the ripper normalised to ("98 %"); empty: no normalisation said
    std::vector<TocEntry> toc;
    std::vector<LogTrack> tracks;
    // An image rip: one range, one CRC for the whole disc.
    bool range = false;
    std::optional<std::uint32_t> rangeTestCrc, rangeCopyCrc, rangeCopyCrcSkipZero;
    std::optional<double> rangePeakPercent;
    Signature signature = Signature::Absent;
    std::string signatureNote;  // why it is not checked, or what it said
    std::string text;           // the rip's own text, as UTF-8
    const LogTrack* Track(int number) const;
};

struct LogFile {
    std::string encoding;
    std::vector<RipLog> rips;
    std::string unknown;  // why no rip was read (not a log this program knows, damaged), in English
};

// Reads the bytes of a log (any of the encodings of DecodeText).
LogFile ReadRipLog(std::string_view bytes);

}  // namespace zeva::rip

#pragma once
// A rip held against its own log and cue sheet: which of the album's files hold which tracks of
// the disc, the checksums each file's tracks give, and every way the files contradict the log.
// The figures and codes only; the runner words them.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/rip/checksums.h"
#include "core/rip/cue_sheet.h"
#include "core/rip/rip_log.h"

namespace zeva::rip {

// The logs and cue sheets beside an album's tracks (*.log, *.cue, *.accurip).
struct RipDocuments {
    struct Log {
        std::string path;
        LogFile file;
    };
    struct Cue {
        std::string path;
        CueSheet sheet;
    };
    std::vector<Log> logs;  // those read as a ripper's log; the others are in notRead
    std::vector<Cue> cues;
    std::vector<std::pair<std::string, std::string>> notRead;  // path, why
};
RipDocuments ReadRipDocuments(const std::string& folder);

// A track of the disc in one of the album's files.
struct FileTrack {
    int number = 0;
    std::int64_t begin = 0;
    std::optional<std::int64_t> end;  // the file's end when not given
    DiscPlace place;                  // first, last, TOC length in frames (0: unknown)
    std::int64_t gapInNextFile = 0;   // frames of the next track's pre-gap its own file holds
    bool preEmphasis = false;         // FLAGS PRE, or the log's word
    std::string isrc;
};

struct AlbumPlan {
    RipDocuments documents;
    std::vector<std::string> files;              // the album's audio files, in order
    std::vector<std::vector<FileTrack>> tracks;  // for each file
    std::string layout;                          // "cue sheet", "log", "file order"
    std::string cuePath;                         // the cue sheet the layout comes from
    bool Any() const {
        return !documents.logs.empty() || !documents.cues.empty() || !documents.notRead.empty();
    }
};
// Reads the documents beside the files (all in one folder) and lays the disc's tracks on them.
AlbumPlan PlanAlbum(const std::string& folder, const std::vector<std::string>& files);
AlbumPlan PlanAlbum(RipDocuments documents, const std::vector<std::string>& files);

// What one track of a file gives.
struct TrackSums {
    int number = 0;
    CrcSums crc;  // over the file when it holds this track alone, over the track's frames otherwise
    AccurateRipSums ar;
    std::int64_t frames = 0;    // the frames of the track in the file
    std::int64_t expected = 0;  // what the TOC says it should hold (0: unknown)
    bool preEmphasis = false;
    std::string isrc;
};

struct FileSums {
    bool computed = false;
    std::string refusal;  // why not (not 16-bit stereo at 44.1 kHz), in English
    CrcSums whole;
    std::int64_t frames = 0;
    std::vector<TrackSums> tracks;
};
FileSums ComputeFileSums(const AlbumPlan& plan, std::size_t file, std::span<const std::int32_t> left,
                         std::span<const std::int32_t> right, int sampleRate, int bits, int channels);

enum class Match { Unknown, Yes, No };

// A track held against a rip of a log.
struct TrackCheck {
    int number = 0;
    std::size_t file = 0;
    TrackSums sums;
    std::optional<std::uint32_t> logCrc;  // the copy CRC of the log's kind (with or without null samples)
    Match crc = Match::Unknown, arV1 = Match::Unknown, arV2 = Match::Unknown, peak = Match::Unknown,
          length = Match::Unknown;
    std::optional<double> logPeakPercent, filePeakPercent;
    std::optional<int> arConfidence;  // the log's
    int holdsTrack = 0;               // another track of the log whose CRC the file's audio has
    std::vector<std::string> suspicious;
    bool preEmphasis = false;
};

// The checks of a file's tracks against the log rip that fits them best.
std::vector<TrackCheck> CheckFile(const AlbumPlan& plan, std::size_t file, const FileSums& sums);

enum class Finding {
    CrcMismatch,         // the audio is not what the ripper wrote: edited, normalised, resampled, re-encoded
    RangeCrcMismatch,    // the image's CRC is not the log's
    ArMismatch,          // its AccurateRip sum is not the one the log has
    PeakChanged,         // its peak is not the log's: a gain change
    LengthChanged,       // its length is not the TOC's: silence removed, or another gap handling
    TracksSwapped,       // it holds another track's audio
    LossyWithLog,        // a log of a lossless rip beside files decoded from a lossy source
    NormalisedByRipper,  // the ripper itself normalised
    SilenceDeleted,      // the ripper deleted the silent blocks at the ends
    Suspicious,          // the ripper found suspicious positions
    TestCopyDiffer,      // the log's own test and copy CRCs differ
    TrackMissing,        // the log names a track no file holds
    SignatureInvalid,    // the log's text was changed after the ripper signed it
};
const char* FindingCode(Finding f);

struct AlbumFinding {
    Finding kind = Finding::CrcMismatch;
    int track = 0;  // 0: the album
    std::string file;
    int other = 0;  // TracksSwapped: the track whose audio it holds
    std::optional<std::uint32_t> expectedCrc, foundCrc;
    std::optional<double> expected, found;  // peaks in %, lengths in frames
    std::string detail;                     // positions, what the ripper normalised to, ...
};

struct AlbumVerdict {
    bool documents = false;  // a log or a cue sheet is there
    std::string folder;      // where the tracks and the documents are
    std::string logPath;
    std::size_t rip = 0, rips = 0;  // which rip of the log (1-based) the files match, and how many it holds
    Ripper ripper = Ripper::Unknown;
    std::string version;
    Signature signature = Signature::Absent;
    std::string encoding;
    std::optional<int> readOffset;
    std::string gapHandling;
    std::optional<bool> nullSamplesInCrc;
    std::string normalise;            // what the ripper normalised to, when it did
    int matched = 0, total = 0;       // tracks whose copy CRC matches, of the tracks with one
    int arMatched = 0, arTotal = 0;   // tracks whose AccurateRip sums match the log's, of those it has
    std::optional<int> arConfidence;  // the least confidence of the tracks, per the log
    std::string layout;
    std::vector<TrackCheck> tracks;
    std::vector<AlbumFinding> findings;
    std::vector<std::pair<std::string, std::string>> notRead;
    std::vector<std::string> cueProblems;
};

// The album's verdict from every file's sums (in the plan's order; a file not computed is skipped)
// and, for each file, whether its provenance says it was decoded from a lossy source.
AlbumVerdict JudgeAlbum(const AlbumPlan& plan, const std::vector<FileSums>& files,
                        const std::vector<bool>& lossy);

}  // namespace zeva::rip

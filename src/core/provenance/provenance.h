#pragma once
// Provenance: whether a track stored as lossless PCM really is what it claims, from its samples
// and its spectrum. Four findings, each with a confidence 0..1 and a one-line reason:
//   lossy_source   decoded from a lossy coder (MP3, AAC, Vorbis, Opus): a steep wall where the
//                  encoder's low-pass cut, nothing above it, and below it the bands the coder
//                  emptied in some frames and filled in others; or, from MP3 or AAC at any rate,
//                  the coefficients its transform quantised to zero, on the grid of its blocks;
//   upsampled      a high-rate track with nothing above the band of 44.1 or 48 kHz, or only the
//                  band below mirrored there (a resampler's images); the band below is then looked
//                  at for a coder's marks as a track of that rate;
//   padded_bits    low bits that never change (16-bit audio in a 24-bit file);
//   mono_as_stereo the two channels one signal (equal, or one the negative of the other).
// The verdict is "suspect" when a finding reaches 0.5, "genuine" when the music reaches the top
// of the band (or a real noise floor fills it), and "uncertain" otherwise: a band limit without a
// coder's marks (a 32 kHz master, an old recording), or too little treble to tell.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/provenance/band_evidence.h"
#include "core/provenance/coder_grid.h"

namespace zeva {

enum class Verdict { Genuine, Suspect, Uncertain };
enum class FindingKind { LossySource, Upsampled, PaddedBits, MonoAsStereo };

// A coder setting whose low-pass lies where a wall's cut-off is.
struct CoderMatch {
    std::string codec;  // "MP3", "AAC", "Vorbis", "Opus"
    int kbps = 0;       // the bit rate; 0 for a quality setting, or for a coder that cuts there at every rate
    std::string quality;  // a quality setting ("q2", "V2") when the rate is not one
    bool operator==(const CoderMatch&) const = default;
};

// The common coder settings whose low-pass a cut-off at this sample rate matches, as the wall's
// cut-off reads them (44.1 and 48 kHz; none elsewhere). Coders share cut-offs: 16.6 kHz is MP3 at
// 128 kbps, AAC at 96 and Vorbis at q2 alike, so a cut-off often names several.
std::vector<CoderMatch> CoderMatches(double cutoffHz, int sampleRate);
// "MP3 ~128 kbps", and several as "MP3 ~128 kbps, AAC ~96 kbps" + `lastJoin` + "Vorbis q2".
std::string CoderMatchesText(const std::vector<CoderMatch>& matches, std::string_view lastJoin);

struct Finding {
    FindingKind kind = FindingKind::LossySource;
    double confidence = 0;
    std::string reason;              // one line, English, for the runner's output
    std::optional<double> cutoffHz;  // lossy_source, upsampled: the wall
    std::optional<double> depthDb;   // lossy_source: the drop at the wall
    std::optional<double> widthHz;   // lossy_source: the wall's width
    std::optional<double> holes;     // lossy_source: the share of frames with emptied bands
    std::string gridCodec;  // lossy_source: the coder whose transform's grid was found ("AAC or Vorbis":
                            // one of the two, whose grids are alike)
    std::optional<double> gridShare;   // lossy_source: the share of its lines near zero on the grid
    std::vector<CoderMatch> matches;   // lossy_source: the coder settings the cut-off matches
    std::string codec;                 // lossy_source: the coder, when every match is the same coder
    int bitrateKbps = 0;               // lossy_source: the rate, when the cut-off matches one rate only
    std::optional<int> effectiveBits;  // padded_bits
    bool inverted = false;             // mono_as_stereo: one channel the negative of the other
    bool mirrored = false;  // upsampled: above the cut-off lie a resampler's images of the band below
};

// Names the coder settings a lossy_source finding's wall matches (matches; codec when they are all
// one coder's; bitrateKbps when they are one rate), from its cut-off; a finding without a wall, or of
// another kind, names none; `sampleRate` is the rate of the table (NamingRate, below). A finding with
// a coder's grid (gridCodec) is that coder's, and of the settings its wall matches only that coder's
// are named (only those of the two coders a grid of "AAC or Vorbis" leaves). The names follow from the
// cut-off, the grid and that rate alone, so a stored finding is named again as it is read.
void NameCoders(Finding& f, int sampleRate);

struct Provenance {
    Verdict verdict = Verdict::Uncertain;
    std::optional<double> cutoffHz;    // where the music ends, when it ends below the top of the band
    std::optional<int> effectiveBits;  // the bits that change, when the samples say
    std::vector<Finding> findings;
    WallEvidence wall;  // the evidence behind them, for the message and the tests
    HoleEvidence holes;
    GridEvidence mp3Grid;    // the grid of MP3's filter bank
    GridEvidence aacGrid;    // the grid of AAC's transform (looked for when MP3's is not found)
    bool topFilled = false;  // the top of the band holds music or a noise floor above dither
    bool tooShort = false;   // too few frames of sound to look for a coder's holes (about a second)
};

// The rate a track's lossy_source finding is judged at: the track's own, or for an upsampled track
// the rate below its resampler's wall (44.1 or 48 kHz).
int SourceRate(const Provenance& p, int sampleRate);

// The rate whose coder table names a track's lossy_source finding: SourceRate, or 0, which names
// none, for one signal (one channel, or two identical ones). The tables are of two channels, and a
// coder given one channel cuts where it cuts two at about twice the rate: the rate would be wrong.
int NamingRate(const Provenance& p, int sampleRate, int channels);

struct ProvenanceInput {
    std::span<const std::int32_t> left;
    std::span<const std::int32_t> right;  // empty for a one-channel track
    int sampleRate = 0;
    int bitsPerSample = 16;
};

Provenance AnalyseProvenance(const ProvenanceInput& in);

// A finding is asserted when its confidence reaches this and the verdict is "suspect".
inline constexpr double kAssertedConfidence = 0.5;

const char* VerdictName(Verdict v);
const char* FindingName(FindingKind k);

// The JSON object {"verdict":..., "cutoff_hz":..., "effective_bits":..., "findings":[...]}.
std::string ProvenanceJson(const Provenance& p);
// The findings in one CSV/table cell: "lossy_source:0.93;mono_as_stereo:1" ("" when none).
std::string FindingsCell(const Provenance& p);
// The Italian text of the window's message box, one line per asserted finding.
std::string ProvenanceMessage(const Provenance& p, std::string_view newline = "\n");

}  // namespace zeva

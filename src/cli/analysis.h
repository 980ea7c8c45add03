#pragma once
// One track of the runner: where it was found, its analysis with its own records (the window's
// road), and what it gave.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/provenance/provenance.h"
#include "core/rip/rip_check.h"
#include "core/road/track_road.h"
#include "core/stats/measures.h"

namespace zeva::cli {

// One track to analyse: its file, its album folder, and the root it was found under (report.txt).
struct Track {
    std::string path, album, root;
    bool lastOfAlbum = false;
    std::uint64_t bytes = 0;  // the file's size, for the progress line
    // With --rip: the album's logs and cue sheets laid on its files, and this file's place there.
    std::shared_ptr<const rip::AlbumPlan> rip{};
    std::size_t ripFile = 0;
};

// A file the runner wrote, or could not write: told on standard error, with the status 1.
struct WriteFailure {
    std::string path, reason;
};

// What one track gave.
struct TrackFigures {
    Track track;
    bool analysed = false;
    std::string refusal;        // the window's text that says why it was refused (Italian)
    std::string reason;         // the same in English, for the runner's own lines
    bool truncated = false;     // the data chunk claims more than the file holds
    std::string container;      // what holds the samples ("WAVE", "FLAC", "CAF", ...; "" unknown)
    std::string codec;          // how they are coded ("PCM", "FLAC", "ALAC", ...; "" unknown)
    std::optional<bool> md5Ok;  // a FLAC track's MD5 against its decoded audio, when it has one
    std::string damage;         // what the decoding met (damaged blocks, truncation), in English
    std::string reportLine;
    AnalysisState state;                     // the figures (channel arrays given back)
    std::string stats;                       // the statistics' result texts
    StandardMeasures measures;               // with --measures
    std::optional<Provenance> provenance;    // with --provenance
    std::optional<rip::FileSums> ripSums;    // with --rip: the checksums of the file's tracks
    std::vector<rip::TrackCheck> ripChecks;  // and each against the log
    std::vector<WriteFailure> failedWrites;  // figures and spectrum pictures
};

// Settings for the run: ZEVA.ini of the program folder or --ini, then --limits.
std::optional<Settings> RunSettings(const Options& o, const std::string& programFolder, std::string& error);

// What a caller lends the analysis of a track to draw its figures (empty: none). Each saver
// returns the files it could not write.
struct FigureMakers {
    std::function<void(const Track&, TrackHooks&, std::function<std::vector<WriteFailure>()>& save)> prepare;
    // The spectrum picture; `releasing` (when given) asks it to keep the channel arrays if it can,
    // and is called before it gives them back.
    std::function<std::vector<WriteFailure>(const Track&, AnalysisState&, SpectrumState&, const Settings&,
                                            const std::function<void()>& releasing)>
        spectrum;
    // Told of an analysed track while its channel arrays are still whole.
    std::function<void(const Track&, const AnalysisState&)> extracted;
};

// The checksums of a track's file laid out by its album's rip plan (t.rip), from its channel arrays.
rip::FileSums TrackRipSums(const Track& t, const AnalysisState& s);

// The provenance of an extracted track, from its channel arrays.
Provenance TrackProvenance(const AnalysisState& s);

// Analyses one track with its own records, as the window's road does. Once the track is accepted,
// `reserve` (when given) is told the memory it needs and may wait until that is free. With two
// cores or more for the track, the measures and the provenance run beside the spectrum and the
// channels of a stereo track are measured side by side; the figures are the same.
TrackFigures AnalyseOne(const Track& t, const Settings& settings, const FigureMakers& figures,
                        unsigned extras = 0, const std::function<void(std::uint64_t need)>& reserve = {},
                        int cores = 1);

}  // namespace zeva::cli

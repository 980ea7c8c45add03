#pragma once
// zeva-cli: the same analysis as the window, without one, over files, album folders and roots of
// album folders; a table, CSV and JSON Lines, report.txt, figures and spectra.

#include <atomic>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/road/track_road.h"
#include "core/stats/measures.h"

namespace zeva::cli {

struct Options {
    std::vector<std::string> paths;
    std::string ini;                    // ZEVA.ini to take the limits and options from
    std::optional<std::string> limits;  // "32,16,8,4,2,0.707,0.85"
    std::string csv, json;              // "-" is standard output
    bool report = false, figures = false, spectrum = false, measures = false, help = false;
    int jobs = 0;  // 0: one per core
    // The results store.
    std::string db;         // --db FILE
    bool store = false;     // --store: zeva.sqlite in the library's root
    bool rescan = false;    // analyse again what the store holds
    double dbTimeout = 10;  // seconds to wait for another process's lock
    std::string filesFrom;  // names one a line ("-": standard input)
    bool nul = false;       // -0: the names are NUL-separated
    std::string shard;      // "I/N"
    std::string command;    // "", "merge" or "report"
    std::string html;       // report --html DIR
};

// The options of a command line, or what is wrong with it.
struct Parsed {
    Options options;
    std::string error;
};
Parsed ParseArguments(const std::vector<std::string>& args);
std::string Usage();

// One track to analyse: its file, its album folder, and the root it was found under (report.txt).
struct Track {
    std::string path, album, root;
    bool lastOfAlbum = false;
};
// The tracks the paths name, in order: a file; an album folder's *.wav in the track list's order; a
// root's album folders (skipping none), each with its tracks. A path that is none of these is named
// in `errors`.
std::vector<Track> CollectTracks(const std::vector<std::string>& paths, std::vector<std::string>& errors);

// What one track gave.
struct TrackFigures {
    Track track;
    bool analysed = false;
    std::string error;  // why it was refused
    std::string reportLine;
    AnalysisState state;        // the figures (channel arrays given back)
    std::string stats;          // the statistics' result texts
    StandardMeasures measures;  // with --measures
};

// Settings for the run: ZEVA.ini of the program folder or --ini, then --limits.
std::optional<Settings> RunSettings(const Options& o, const std::string& programFolder, std::string& error);

// What a caller lends the analysis of a track to draw its figures (empty: none).
struct FigureMakers {
    std::function<void(const Track&, TrackHooks&, std::function<void()>& save)> prepare;
    std::function<void(const Track&, AnalysisState&, SpectrumState&, const Settings&)> spectrum;
};

// Analyses one track with its own records, as the window's road does.
TrackFigures AnalyseOne(const Track& t, const Settings& settings, const FigureMakers& figures,
                        bool measures = false);

// The lines of the outputs.
std::string TableHeader(bool measures = false);
std::string TableLine(const TrackFigures& f, bool measures = false);
std::string CsvHeader(bool measures = false);
std::string CsvLine(const TrackFigures& f, bool measures = false);
// The album's line, after its last track, with --measures.
std::string AlbumTableLine(const std::string& album, const AlbumMeasures& a);
std::string AlbumJsonLine(const std::string& album, const AlbumMeasures& a);
std::string JsonLine(const TrackFigures& f, const Settings& settings);

// What the store lends a run: the tracks it already holds (not analysed again), and where each
// finished track and album goes.
struct RunHooks {
    std::vector<std::optional<TrackFigures>> known;  // by track; empty: none
    // A finished track, analysed now (`fresh`) or taken from the store; false: stop taking tracks.
    std::function<bool(const TrackFigures&, bool fresh)> finished;
    std::function<std::optional<AlbumMeasures>(const std::string& album)> knownAlbum;
    std::function<bool(const std::string& album, const AlbumMeasures&)> album;
};

// Runs every track, jobs at a time, writing each output in input order, whole lines only. Stops
// taking tracks when `stop` is set. Returns the exit status: 0, or 1 when a track was refused.
int Run(const Options& o, const Settings& settings, const std::vector<Track>& tracks,
        const FigureMakers& figures, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop,
        RunHooks hooks = {});

}  // namespace zeva::cli

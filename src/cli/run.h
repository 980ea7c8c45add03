#pragma once
// The run of the analysis over the tracks a command line names: several at once, within the
// memory the process may take; every output written in the input's order, whole lines only; each
// refusal and each failed write named on standard error; a summary at the end.

#include <atomic>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/analysis.h"
#include "cli/outputs.h"
#include "cli/traversal.h"
#include "core/state/version.h"

namespace zeva::cli {

struct Outputs {
    OutputFile csv, json;
};

// Opens the outputs the options name, before any work. False, with the message, when one cannot
// be opened.
bool OpenOutputs(const Options& o, std::ostream& standardOutput, Outputs& outputs, std::string& error);

struct RunHooks {
    // After each track's lines are written, with the number of tracks written so far (tests stop a
    // run here, as Ctrl-C would).
    std::function<void(std::size_t written)> afterTrack;
    // The memory the run may take (MemoryAvailable() unless given).
    std::function<std::optional<std::uint64_t>()> memory;
    // The results store: the tracks it holds already (by track; those are not analysed again),
    // each finished track, analysed now (`fresh`) or taken from the store (false: the store cannot
    // be written, the run stops taking tracks), the album figures it holds, and each album measured.
    std::shared_ptr<std::vector<std::optional<TrackFigures>>> known;
    std::function<bool(const TrackFigures&, bool fresh)> finished;
    std::function<std::optional<AlbumMeasures>(const std::string& album)> knownAlbum;
    std::function<bool(const std::string& album, const AlbumMeasures&)> album;
};

// Runs every track, jobs at a time, and returns the exit status. Stops taking tracks when `stop`
// is set (the tracks in progress end and are written).
int Run(const Options& o, const Settings& settings, const Collected& collected, const FigureMakers& figures,
        Outputs& outputs, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop,
        const RunHooks& hooks = {});

// What the program lends the runner.
struct Environment {
    std::string programFolder;                                // where ZEVA.ini is looked for
    std::function<FigureMakers(const Options&)> makeFigures;  // the pictures (none when empty)
    RunHooks hooks;
    std::string version{kVersionText};  // the version the store keeps results under
    // The subcommand compare, with the settings of the command line.
    std::function<int(const Options&, const Settings&, std::ostream& out, std::ostream& err,
                      const std::atomic<bool>& stop)>
        compare;
};

// The whole program for a command line (without the program's name): the exit status.
int Main(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err,
         const std::atomic<bool>& stop);

}  // namespace zeva::cli

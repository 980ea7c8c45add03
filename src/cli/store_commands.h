#pragma once
// The runner's results store: what a run takes from it (the tracks whose audio and settings it has
// seen), what it puts back (each track as it finishes), the split of a library into shards, the
// list of files from a file, and the commands `merge` and `report`.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/analysis.h"
#include "cli/run.h"
#include "core/store/identity.h"
#include "core/store/store.h"

namespace zeva::cli {

// The exact record of what a track gave, from which its table, CSV and JSON lines are written
// again; and back. False when the record cannot be read.
std::string FiguresRecord(const TrackFigures& f);
bool ReadFiguresRecord(const std::string& record, TrackFigures& f);

// The columns a user queries: the figures of an analysed track, by the names of the CSV and JSON.
std::vector<store::Figure> FigureColumns(const TrackFigures& f, const Settings& settings);

// The database a run uses: --db FILE, or with --store alone zeva.sqlite in the library's root
// (the folder named first, or the root of the first track).
std::string DefaultDatabase(const std::vector<std::string>& paths, const std::vector<Track>& tracks);

// The store's part in one run.
class RunStore {
  public:
    // Opens the database and records the run's start; nothing when it cannot (the message in
    // `error`): the run must stop before any analysis.
    // `extras` (kMeasures, kProvenance): what the run adds to the base figures; `version`: the
    // program's, under which results are kept (another version's are analysed again).
    static std::unique_ptr<RunStore> Open(const std::string& path, const Settings& settings, unsigned extras,
                                          bool rescan, const std::string& shard, const std::string& version,
                                          std::string& error, double timeoutSeconds = 10);

    // For each track, its figures when the store holds them for its audio and these settings: the
    // same path, size and modification time (no audio is read), or a moved or renamed file of the
    // same content (read and hashed). With the measures, an album is taken from the store only
    // whole, with its album figures; otherwise all its tracks are analysed again.
    std::vector<std::optional<TrackFigures>> Plan(const std::vector<Track>& tracks);
    std::optional<AlbumMeasures> KnownAlbum(const std::string& album);

    // Lends the run what the store knows (Plan) and where each result goes; the figure makers
    // take the content hash from what the analysis loaded. Messages go to err.
    void Lend(const std::vector<Track>& tracks, RunHooks& hooks, FigureMakers& figures, std::ostream& err);
    FigureMakers Hashing(const FigureMakers& figures);

    // Puts a finished track (analysed now, or found under a new path or time). False with the
    // message when the store cannot be written.
    bool Record(const TrackFigures& f, bool fresh, std::string& error);
    bool RecordAlbum(const std::string& album, const AlbumMeasures& a, std::string& error);
    // Records the run's end.
    bool Finish(int status, std::string& error);

    int Analysed() const { return analysed_; }
    int Reused() const { return reused_; }

  private:
    RunStore() = default;
    std::optional<TrackFigures> Reuse(const Track& t, const store::TrackRow& row);
    store::TrackRow RowOf(const TrackFigures& f);

    std::unique_ptr<store::Store> db_;
    Settings settings_;
    bool measures_ = false, provenance_ = false, rescan_ = false;
    std::string settingsKey_, version_;
    store::RunRow run_;
    std::mutex lock_;
    std::map<std::string, store::FileIdentity> files_;  // by path, as stat saw them
    std::map<std::string, std::string> hashes_;         // by path
    std::set<std::string> moved_;                       // reused under a new path or time: stored again
    int analysed_ = 0, reused_ = 0, refused_ = 0;
};

// The files named one a line (or NUL-separated) in `from` ("-": standard input).
std::optional<std::vector<std::string>> ReadFileList(const std::string& from, bool nul, std::string& error);

// The tracks of one shard: whole albums, by the album's folder relative to its root.
std::vector<Track> ShardTracks(const std::vector<Track>& tracks, const store::Shard& shard);

// zeva-cli merge OUT IN...: exit status 0, 1 (an input could not be merged) or 2 (OUT unusable).
int MergeCommand(const std::string& out, const std::vector<std::string>& ins, std::ostream& err);
// zeva-cli report --db FILE --html DIR
int ReportCommand(const std::string& db, const std::string& htmlDir, std::ostream& out, std::ostream& err);

}  // namespace zeva::cli

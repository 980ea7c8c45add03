#pragma once
// The results store: every track's figures in one SQLite database, so that a library is analysed
// once, queried with the sqlite3 shell, split over machines and merged back.
//
// One row per track file and set of analysis settings (the settings key, which includes the
// program's version), its long texts in a table beside it. The figures are columns, added by name as the
// runner names them (a new figure is one more column: ALTER TABLE ADD COLUMN), beside the whole JSON line of
// the track and the record the runner rebuilds its outputs from. The database is in WAL mode; each Put is one
// transaction, so a process killed at any moment leaves every track it had put.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace zeva::store {

// The layout this program writes (PRAGMA user_version), and the mark of a ZEVA database
// (PRAGMA application_id: "ZEVA").
inline constexpr int kSchemaVersion = 1;
inline constexpr std::int32_t kApplicationId = 0x5A455641;

// What went wrong, for the user: the file and the reason. `busy` when another process held the
// database longer than the wait allowed.
struct Failure {
    std::string path, reason;
    bool busy = false;
    std::string Text() const { return path + ": " + reason; }
};

// A figure: nothing, a whole number, a real number or a text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
struct Figure {
    std::string name;  // a column name: lower-case letters, digits and '_', starting with a letter
    Value value;
};

// The file of a track as the file system shows it.
struct FileIdentity {
    std::string path;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;  // modification time, nanoseconds since the epoch
};

struct TrackRow {
    FileIdentity file;
    std::string album, albumName, root;  // the album folder, its name, the folder it was found in
    std::string contentHash;             // of the audio data (ContentHash)
    std::string settingsKey;             // of the settings that change the figures (SettingsKey)
    std::string version;
    std::string run;                // the run that analysed it
    std::int64_t analysedAtNs = 0;  // when: the newest wins in a merge
    bool measured = false;          // the standard measures are among the figures
    std::string error;              // why the track was refused; empty when analysed
    std::vector<Figure> figures;    // empty when refused
    std::string json, reportLine, record;
};

// The album figures that need every track of the album together (the album's loudness).
struct AlbumRow {
    std::string album, settingsKey, run;
    std::vector<Figure> figures;
};

struct RunRow {
    std::string id;  // unique across machines
    std::int64_t startedNs = 0, finishedNs = 0;
    std::string version, settingsKey, settings, host, shard;
    std::int64_t tracks = 0, analysed = 0, reused = 0, refused = 0;
    int status = -1;  // -1 while running
};

enum class Access { ReadWrite, ReadOnly };

class Store {
  public:
    // Opens the database at path, creating it (ReadWrite) when it does not exist, and checks that it
    // is a ZEVA database this program can use: a file that is not SQLite, a database of another
    // program or of a newer layout is refused untouched; an older layout is brought up to date in
    // one transaction. `busyMs` is how long a statement waits for another process's lock.
    static std::unique_ptr<Store> Open(const std::string& path, Access access, Failure& failure,
                                       int busyMs = 10000);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::string& Path() const { return path_; }

    // The stored row of this path for these settings, if any.
    std::optional<TrackRow> Find(const std::string& path, const std::string& settingsKey);
    // Rows of other paths with this content and these settings (a moved or renamed file).
    std::vector<TrackRow> FindByContent(const std::string& contentHash, const std::string& settingsKey);
    // Whether any row with these settings has a file of this size (a candidate for a moved file).
    std::vector<std::int64_t> SizesOf(const std::string& settingsKey);

    // Stores rows in one transaction, each replacing the row of its path and settings. Adds a
    // column for a figure not seen before.
    bool Put(const std::vector<TrackRow>& rows, Failure& failure);
    bool PutAlbum(const AlbumRow& row, Failure& failure);
    bool PutRun(const RunRow& run, Failure& failure);

    // Every row of these settings (every row when the key is empty), albums in order, tracks in
    // path order within their album.
    std::vector<TrackRow> Tracks(const std::string& settingsKey = "");
    std::vector<AlbumRow> Albums(const std::string& settingsKey = "");
    std::vector<RunRow> Runs();
    // The settings key of the newest run that stored tracks ("" when there is none).
    std::string NewestSettingsKey();

    // Merges the database at `from` into this one: runs, albums and tracks; of two rows of the same
    // path and settings, the one analysed last wins.
    bool Merge(const std::string& from, Failure& failure);

    // PRAGMA integrity_check: "ok" or what it found.
    std::string IntegrityCheck();
    // The figure columns of the tracks table, in order.
    std::vector<std::string> FigureColumns();

    sqlite3* Handle() { return db_; }

  private:
    Store() = default;
    bool Exec(const std::string& sql, Failure& failure);
    bool EnsureColumns(const std::string& table, const std::vector<Figure>& figures, Failure& failure);
    bool Migrate(Failure& failure);
    bool PutAlbumRow(const AlbumRow& row, Failure& failure);
    Failure Fail(const std::string& what) const;
    std::vector<std::string> SelectedColumns() const;

    sqlite3* db_ = nullptr;
    std::string path_;
    std::vector<std::string> trackColumns_, albumColumns_;  // known columns
};

// Whether a name can be a figure column.
bool ValidColumnName(const std::string& name);

// Nanoseconds since the epoch, now.
std::int64_t NowNs();

// A new run id: time, host and randomness, unique across machines.
std::string NewRunId();

}  // namespace zeva::store

/*
 * Keeps analysis results in a SQLite database: tracks, their long texts, albums and runs, each
 * track and album row keyed by its identity together with a settings key. Store::Open checks the
 * file's application id and layout version before anything is written. For a writer it also turns
 * on WAL and calls Migrate on an empty or older layout. It then caches the column lists of tracks
 * and albums, which EnsureColumns, the readers and Merge keep in step with the table. Writes go
 * through BEGIN IMMEDIATE transactions that roll back on failure, and figure columns beyond the
 * fixed ones are added on demand with ALTER TABLE. Statement wraps one prepared statement, and
 * Fail turns SQLite's last error into a Failure with a plainer reason.
 */
#include "core/store/store.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

namespace zeva::store {

namespace {

// The figure columns every database has from the start, so that the views can name them. The
// runner may add more: each is one ALTER TABLE ADD COLUMN.
constexpr const char* kTrackFigures[] = {
    "channels INTEGER",
    "bits INTEGER",
    "rate INTEGER",
    "frames INTEGER",
    "peak_sx REAL",
    "peak_dx REAL",
    "peak_max REAL",
    "crest_sx REAL",
    "crest_dx REAL",
    "crest_max REAL",
    "rms_volts_sx REAL",
    "rms_volts_dx REAL",
    "slew_rate_v_us REAL",
    "above_70_ms_sx REAL",
    "above_70_ms_dx REAL",
    "at_peak_sx INTEGER",
    "at_peak_dx INTEGER",
    "lufs REAL",
    "lu REAL",
    "sample_peak_dbfs REAL",
    "true_peak_dbtp REAL",
    "dr_sx REAL",
    "dr_dx REAL",
    "dr REAL",
    "dr_rounded INTEGER",
    "clip_runs_sx INTEGER",
    "clip_runs_dx INTEGER",
    "clip_longest_sx INTEGER",
    "clip_longest_dx INTEGER",
};
// Appended after the album's fixed columns; album_lufs is the figure Merge tests when choosing
// which album row's figures survive.
constexpr const char* kAlbumFigures[] = {"album_lufs REAL", "album_dr REAL", "album_dr_rounded INTEGER"};

// Each definition gets a leading comma, newline and two spaces, so the result can follow a table's
// last fixed column directly; an empty range gives an empty string.
std::string Columns(const char* const* begin, const char* const* end) {
    std::string s;
    for (auto it = begin; it != end; ++it) s += std::string(",\n  ") + *it;
    return s;
}

// The whole layout of a new database as one script, run by Migrate inside its transaction. The
// primary key of albums, tracks and track_lines pairs the row's identity with settings_key, so one
// path or album holds one row per settings key.
std::string SchemaSql() {
    return "CREATE TABLE runs(\n"
           "  id TEXT PRIMARY KEY, started_ns INTEGER, finished_ns INTEGER, started TEXT, version TEXT,\n"
           "  settings_key TEXT, settings TEXT, host TEXT, shard TEXT, tracks INTEGER, analysed INTEGER,\n"
           "  reused INTEGER, refused INTEGER, status INTEGER);\n"
           "CREATE TABLE albums(\n"
           "  album TEXT NOT NULL, settings_key TEXT NOT NULL, name TEXT, root TEXT, run TEXT" +
           Columns(std::begin(kAlbumFigures), std::end(kAlbumFigures)) +
           ",\n  PRIMARY KEY(album, settings_key));\n"
           "CREATE TABLE tracks(\n"
           "  path TEXT NOT NULL, settings_key TEXT NOT NULL, album TEXT, album_name TEXT, root TEXT,\n"
           "  size INTEGER, mtime_ns INTEGER, content_hash TEXT, version TEXT, run TEXT,\n"
           "  analysed_at_ns INTEGER, analysed_at TEXT, measured INTEGER, error TEXT" +
           Columns(std::begin(kTrackFigures), std::end(kTrackFigures)) +
           ",\n  PRIMARY KEY(path, settings_key));\n"
           // The long texts of a track apart from its figures, so that a scan of the figures
           // reads small rows.
           "CREATE TABLE track_lines(path TEXT NOT NULL, settings_key TEXT NOT NULL, json TEXT, report_line "
           "TEXT,\n"
           "  record TEXT, PRIMARY KEY(path, settings_key));\n"
           "CREATE INDEX tracks_by_content ON tracks(content_hash, settings_key);\n"
           "CREATE INDEX tracks_by_album ON tracks(album, settings_key);\n"
           // The newest analysis of each path.
           "CREATE VIEW current_tracks AS SELECT * FROM tracks t WHERE t.analysed_at_ns =\n"
           "  (SELECT MAX(u.analysed_at_ns) FROM tracks u WHERE u.path = t.path);\n"
           "CREATE VIEW album_summary AS SELECT t.album AS album, MAX(t.album_name) AS name,\n"
           "  t.settings_key AS settings_key, COUNT(*) AS tracks, SUM(t.error IS NOT NULL) AS refused,\n"
           "  a.album_lufs AS album_lufs, a.album_dr AS album_dr, a.album_dr_rounded AS album_dr_rounded,\n"
           "  AVG(t.dr) AS mean_dr, MIN(t.dr_rounded) AS lowest_dr, MAX(t.true_peak_dbtp) AS "
           "worst_true_peak_dbtp,\n"
           "  MAX(t.peak_max) AS peak_max, SUM(t.clip_runs_sx + t.clip_runs_dx) AS clip_runs,\n"
           "  MAX(MAX(IFNULL(t.clip_longest_sx, 0), IFNULL(t.clip_longest_dx, 0))) AS longest_clip,\n"
           "  MIN(t.rate) AS min_rate, MAX(t.rate) AS max_rate, COUNT(DISTINCT t.rate) AS rates,\n"
           "  SUM(t.frames * 1.0 / t.rate) AS seconds\n"
           "  FROM current_tracks t LEFT JOIN albums a ON a.album = t.album AND a.settings_key = "
           "t.settings_key\n"
           "  GROUP BY t.album, t.settings_key;\n"
           "CREATE VIEW clipped_tracks AS SELECT album_name, path, clip_runs_sx + clip_runs_dx AS "
           "clip_runs,\n"
           "  MAX(IFNULL(clip_longest_sx, 0), IFNULL(clip_longest_dx, 0)) AS longest_clip\n"
           "  FROM current_tracks WHERE clip_runs > 0 ORDER BY longest_clip DESC;\n";
}

// Owns one prepared statement and finalizes it when destroyed; copying is deleted so it is
// finalized once. A failed prepare leaves it null, so callers test Ok before Step.
class Statement {
  public:
    // The length is passed so SQLite need not scan for the terminator; on any error the pointer is
    // reset, and Ok then reports false.
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &st_, nullptr) != SQLITE_OK)
            st_ = nullptr;
    }
    // sqlite3_finalize accepts a null statement, so a failed prepare needs no special case here.
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return st_ != nullptr; }
    // The raw handle, for sqlite3 calls the wrapper lacks, such as sqlite3_column_type in
    // ReadTrack and Albums.
    sqlite3_stmt* operator*() const { return st_; }

    // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of IsoTime
    // may be bound and destroyed before Step runs.
    void Bind(int i, const std::string& s) {
        sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, std::int64_t v) { sqlite3_bind_int64(st_, i, v); }
    // Binds whichever alternative the Value holds; the empty alternative becomes SQL NULL, which
    // is how Put stores a track without an error and PutRun a status below zero.
    void Bind(int i, const Value& v) {
        if (const auto* n = std::get_if<std::int64_t>(&v)) {
            sqlite3_bind_int64(st_, i, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            sqlite3_bind_double(st_, i, *d);
        } else if (const auto* s = std::get_if<std::string>(&v)) {
            Bind(i, *s);
        } else {
            sqlite3_bind_null(st_, i);
        }
    }
    int Step() { return sqlite3_step(st_); }
    // The byte count is read after the text pointer so it measures the UTF-8 form; a NULL column
    // yields an empty string, so callers cannot tell NULL from empty text through this method.
    std::string Text(int i) const {
        const auto* p = sqlite3_column_text(st_, i);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<std::size_t>(sqlite3_column_bytes(st_, i)))
                 : std::string();
    }
    std::int64_t Int(int i) const { return sqlite3_column_int64(st_, i); }
    // Maps the column's storage class back to a Value: INTEGER, FLOAT and NULL directly, while
    // TEXT and BLOB both come back as text.
    Value Get(int i) const {
        switch (sqlite3_column_type(st_, i)) {
            case SQLITE_INTEGER:
                return Int(i);
            case SQLITE_FLOAT:
                return sqlite3_column_double(st_, i);
            case SQLITE_NULL:
                return std::monostate{};
            default:
                return Text(i);
        }
    }

  private:
    sqlite3_stmt* st_ = nullptr;
};

// Puts sep between items and prefix before each one: {"a","b"} with "," gives "a,b".
std::string Join(const std::vector<std::string>& v, const std::string& sep, const std::string& prefix = "") {
    std::string s;
    for (std::size_t i = 0; i < v.size(); ++i) s += (i ? sep : "") + prefix + v[i];
    return s;
}

// n question marks joined by commas: 3 gives "?,?,?", and 0 gives an empty string.
std::string Placeholders(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

// The columns of a table (of a schema: "main" or an attached one).
std::vector<std::string> TableColumns(sqlite3* db, const std::string& schema, const std::string& table) {
    std::vector<std::string> out;
    // Column 1 of table_info is the column name. Rows come in column order, the order SELECT *
    // returns, which is what lets ReadTrack and Albums name each result position.
    Statement st(db, "PRAGMA " + schema + ".table_info(" + table + ")");
    while (st.Ok() && st.Step() == SQLITE_ROW) out.push_back(st.Text(1));
    return out;
}

// The identity and bookkeeping columns of a track, before its figures.
const std::vector<std::string> kTrackFixed = {
    "path",         "settings_key", "album", "album_name",     "root",        "size",     "mtime_ns",
    "content_hash", "version",      "run",   "analysed_at_ns", "analysed_at", "measured", "error"};
// The track_lines texts in the order kTrackSelect appends them after t.*; SelectedColumns adds
// them to the table's columns to name every selected position.
const std::vector<std::string> kTrackLines = {"json", "report_line", "record"};
// The rows of tracks with their texts.
const char* kTrackSelect =
    "SELECT t.*, l.json, l.report_line, l.record FROM tracks t LEFT JOIN track_lines l USING(path, "
    "settings_key)";
// Album columns that are not figures: Albums and Merge skip them when collecting figures.
const std::vector<std::string> kAlbumFixed = {"album", "settings_key", "name", "root", "run"};

bool IsFixed(const std::vector<std::string>& fixed, const std::string& c) {
    return std::find(fixed.begin(), fixed.end(), c) != fixed.end();
}

// Whole seconds in UTC; the nanosecond remainder is dropped, so 1500000000 ns and 1999999999 ns
// give the same text.
std::string IsoTime(std::int64_t ns) {
    const std::time_t t = static_cast<std::time_t>(ns / 1000000000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // 32 bytes hold the 20 characters the format produces plus the terminator.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Matches each selected position to its column name. Fixed columns and texts go to their TrackRow
// fields, and analysed_at is skipped because it only restates analysed_at_ns. Every other non-NULL
// column becomes a figure with its stored type, so a row lists only the figures it has.
TrackRow ReadTrack(const Statement& st, const std::vector<std::string>& columns) {
    TrackRow r;
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const std::string& c = columns[static_cast<std::size_t>(i)];
        if (c == "path")
            r.file.path = st.Text(i);
        else if (c == "settings_key")
            r.settingsKey = st.Text(i);
        else if (c == "album")
            r.album = st.Text(i);
        else if (c == "album_name")
            r.albumName = st.Text(i);
        else if (c == "root")
            r.root = st.Text(i);
        else if (c == "size")
            r.file.size = st.Int(i);
        else if (c == "mtime_ns")
            r.file.mtimeNs = st.Int(i);
        else if (c == "content_hash")
            r.contentHash = st.Text(i);
        else if (c == "version")
            r.version = st.Text(i);
        else if (c == "run")
            r.run = st.Text(i);
        else if (c == "analysed_at_ns")
            r.analysedAtNs = st.Int(i);
        else if (c == "measured")
            r.measured = st.Int(i) != 0;
        else if (c == "error")
            r.error = st.Text(i);
        else if (c == "json")
            r.json = st.Text(i);
        else if (c == "report_line")
            r.reportLine = st.Text(i);
        else if (c == "record")
            r.record = st.Text(i);
        else if (c != "analysed_at" && sqlite3_column_type(*st, i) != SQLITE_NULL)
            r.figures.push_back({c, st.Get(i)});
    }
    return r;
}

}  // namespace

// Figure names are spliced unquoted into ALTER TABLE and column lists, so they must be 1 to 64
// lowercase letters, digits and underscores, starting with a letter: "dr_sx" passes, while "DR",
// "2x" and "a-b" fail.
bool ValidColumnName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] < 'a' || name[0] > 'z') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Wall-clock nanoseconds since the epoch, the unit of analysed_at_ns, started_ns and finished_ns.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Start time to the second, host name and process id, then 64 random bits, so ids sharing the
// first three parts are told apart by the random part.
std::string NewRunId() {
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    gethostname(host, sizeof host - 1);
    std::random_device rd;
    char buf[64];
    // Two 32-bit draws, each printed as eight hex digits.
    std::snprintf(buf, sizeof buf, "-%d-%08x%08x", static_cast<int>(getpid()), rd(), rd());
    return IsoTime(NowNs()) + "-" + host + buf;
}

// Reads the connection's last error. Masking with 0xff reduces an extended code to its primary
// one, so any BUSY or LOCKED variant counts as busy. Without a connection, it reports a failed
// open.
Failure Store::Fail(const std::string& what) const {
    Failure f;
    f.path = path_;
    const int code = db_ ? sqlite3_extended_errcode(db_) & 0xff : SQLITE_CANTOPEN;
    f.busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    std::string reason = db_ ? sqlite3_errmsg(db_) : "cannot open";
    if (code == SQLITE_NOTADB)
        reason = "not a SQLite database";
    else if (code == SQLITE_READONLY)
        reason = "the database is read-only (" + reason + ")";
    else if (code == SQLITE_FULL)
        reason = "the disk is full (" + reason + ")";
    else if (f.busy)
        reason = "the database is locked by another process (" + reason + ")";
    // An empty `what` gives the reason alone; otherwise the reason is prefixed, as in "cannot
    // open: not a SQLite database".
    f.reason = what.empty() ? reason : what + ": " + reason;
    return f;
}

// Retries only statements beginning with BEGIN, which fail before starting anything: up to three
// more tries after the first, sleeping 50, 100 and 200 ms between them. Any other statement, or
// any other error, fails at once, with Fail recording why.
bool Store::Exec(const std::string& sql, Failure& failure) {
    // The busy timeout waits for another process's lock; a few more tries cover a writer that
    // keeps taking it back.
    for (int attempt = 0;; ++attempt) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
        const int code = sqlite3_extended_errcode(db_) & 0xff;
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || attempt >= 3 || sql.rfind("BEGIN", 0) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << attempt));
    }
    failure = Fail("");
    return false;
}

// Returns null with `failure` filled on every refusal. Checks run in order: open, access, header
// probe, application id, layout version, then for a writer page size, WAL, synchronous and
// migration. busyMs is both SQLite's lock wait and the limit on retrying the switch to WAL.
std::unique_ptr<Store> Store::Open(const std::string& path, Access access, Failure& failure, int busyMs) {
    std::unique_ptr<Store> s(new Store);
    s->path_ = path;
    // A reader opens the file for writing when it may, and only queries: as the last connection to
    // close, it then takes the log and its index away, as a writer does; one that cannot write would
    // leave them beside the database.
    const int common = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int opened = sqlite3_open_v2(
        path.c_str(), &s->db_,
        SQLITE_OPEN_READWRITE | (access == Access::ReadWrite ? SQLITE_OPEN_CREATE : 0) | common, nullptr);
    // A reader whose read-write open fails, as on a file it may not write, tries again read-only;
    // the first handle is closed because sqlite3_open_v2 can return one even on error.
    if (opened != SQLITE_OK && access == Access::ReadOnly) {
        sqlite3_close_v2(std::exchange(s->db_, nullptr));
        opened = sqlite3_open_v2(path.c_str(), &s->db_, SQLITE_OPEN_READONLY | common, nullptr);
    }
    if (opened != SQLITE_OK) {
        failure = s->Fail("cannot open");
        return nullptr;
    }
    // Extended result codes are on from here, which is why every error check masks with 0xff.
    sqlite3_busy_timeout(s->db_, busyMs);
    sqlite3_extended_result_codes(s->db_, 1);
    if (access == Access::ReadOnly) {
        // query_only makes any write through this connection fail, even when the file was opened
        // read-write.
        if (!s->Exec("PRAGMA query_only=1", failure)) return nullptr;
    } else if (sqlite3_db_readonly(s->db_, "main") == 1) {
        // Told before anything is read: reading a database in WAL mode would leave its log behind.
        failure = {path, "the database is read-only: cannot store results in it"};
        return nullptr;
    }
    // Reading the header tells a file that is not SQLite, before anything is written.
    bool empty = true;
    std::int64_t app = 0, version = 0;
    {
        Statement probe(s->db_,
                        "SELECT (SELECT count(*) FROM sqlite_master),"
                        " (SELECT application_id FROM pragma_application_id),"
                        " (SELECT user_version FROM pragma_user_version)");
        if (!probe.Ok() || probe.Step() != SQLITE_ROW) {
            failure = s->Fail("");
            if ((sqlite3_extended_errcode(s->db_) & 0xff) == SQLITE_NOTADB)
                failure.reason = "not a SQLite database, so not a ZEVA results store; nothing was changed";
            return nullptr;
        }
        empty = probe.Int(0) == 0;
        app = probe.Int(1);
        version = probe.Int(2);
    }
    // An empty database passes whatever its application id, since Migrate stamps the id when it
    // builds the schema.
    if (!empty && app != kApplicationId) {
        failure = {path,
                   "a SQLite database of another program, not a ZEVA results store; nothing was changed"};
        return nullptr;
    }
    // Checked before readers and writers part, so neither touches a layout newer than this program
    // knows.
    if (version > kSchemaVersion) {
        failure = {path, "made by a newer ZEVA (store layout " + std::to_string(version) +
                             ", this program knows up to " + std::to_string(kSchemaVersion) +
                             "); nothing was changed"};
        return nullptr;
    }
    if (access == Access::ReadOnly) {
        // A reader never migrates, so it refuses both an empty file and an older layout.
        if (empty || version < kSchemaVersion) {
            failure = {
                path,
                empty
                    ? "not a ZEVA results store (empty)"
                    : "an older ZEVA results store: open it once with zeva-cli --db to bring it up to date"};
            return nullptr;
        }
    } else {
        // A new database takes 16 KiB pages: a track's lines (about 2 kB) fill them well, where
        // 4 KiB pages hold one row each and stay half empty. Only possible before its first write.
        if (empty && !s->Exec("PRAGMA page_size=16384", failure)) return nullptr;
        // WAL: readers never wait for the writer, and a commit is one append to the log. The switch
        // takes a lock SQLite does not wait for (another process making the same new database holds
        // it for a moment): it is tried again until the wait allowed is over.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
        for (;;) {
            Statement wal(s->db_, "PRAGMA journal_mode=WAL");
            if (wal.Ok() && wal.Step() == SQLITE_ROW) break;
            const int code = sqlite3_extended_errcode(s->db_) & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || std::chrono::steady_clock::now() >= until) {
                failure = s->Fail("");
                return nullptr;
            }
            // The Statement is made anew each pass, so a failed one is finalized before the next
            // try.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // With WAL, NORMAL lets a commit finish without waiting for a sync of the log.
        if (!s->Exec("PRAGMA synchronous=NORMAL", failure)) return nullptr;
        // Migrate reads the layout again under its own lock, so when two writers open an older
        // file, the second finds it current and only commits.
        if (empty || version < kSchemaVersion) {
            if (!s->Migrate(failure)) return nullptr;
        }
    }
    // Cached in table order; EnsureColumns and Merge refresh them when columns are added.
    s->trackColumns_ = TableColumns(s->db_, "main", "tracks");
    s->albumColumns_ = TableColumns(s->db_, "main", "albums");
    return s;
}

// close_v2 accepts null, and it defers the close until any statement still open is finalized.
Store::~Store() {
    sqlite3_close_v2(db_);
}

// Brings an older layout up to date in one transaction: a failure leaves it as it was. Layout 0
// is a new, empty database. The layout is read again once the write lock is held: another process
// may have made or brought up the database meanwhile.
bool Store::Migrate(Failure& failure) {
    // IMMEDIATE takes the write lock now, so the layout read below cannot change before the script
    // runs; Exec retries it while busy.
    if (!Exec("BEGIN IMMEDIATE", failure)) return false;
    int from = 0;
    {
        Statement probe(
            db_,
            "SELECT (SELECT count(*) FROM sqlite_master), (SELECT user_version FROM pragma_user_version)");
        if (!probe.Ok() || probe.Step() != SQLITE_ROW) {
            failure = Fail("");
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // A database without tables counts as layout 0, whatever its user_version says.
        from = probe.Int(0) == 0 ? 0 : static_cast<int>(probe.Int(1));
    }
    std::string sql;
    // From 0, the whole schema is made and the application id stamped. Every path ends by setting
    // user_version and COMMIT in the same script, so a failure anywhere rolls back to the earlier
    // layout.
    if (from == 0) sql += SchemaSql() + "PRAGMA application_id=" + std::to_string(kApplicationId) + ";\n";
    // Later layouts add their steps here, each from the one before.
    if (from < kSchemaVersion) sql += "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";\n";
    if (Exec(sql + "COMMIT;", failure)) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Adds a column for each figure name the table lacks, typed from the figure's value; a Value
// holding nothing gives a column with no declared type. `known` refers to the cached list, so new
// names are recorded there, and the table is re-read at most once per call, at the first unknown
// name.
bool Store::EnsureColumns(const std::string& table, const std::vector<Figure>& figures, Failure& failure) {
    // Any table name other than "tracks" uses the album cache.
    std::vector<std::string>& known = table == "tracks" ? trackColumns_ : albumColumns_;
    bool reread = false;
    for (const Figure& f : figures) {
        if (std::find(known.begin(), known.end(), f.name) != known.end()) continue;
        // Another process may have added it since they were read: read them again, once.
        if (!reread) {
            known = TableColumns(db_, "main", table);
            reread = true;
            if (std::find(known.begin(), known.end(), f.name) != known.end()) continue;
        }
        // Tested only for names not already present, since the name goes into the SQL unquoted.
        if (!ValidColumnName(f.name)) {
            failure = {path_, "cannot store a figure named \"" + f.name + "\""};
            return false;
        }
        const char* type = std::holds_alternative<std::int64_t>(f.value)  ? " INTEGER"
                           : std::holds_alternative<double>(f.value)      ? " REAL"
                           : std::holds_alternative<std::string>(f.value) ? " TEXT"
                                                                          : "";
        if (!Exec("ALTER TABLE " + table + " ADD COLUMN " + f.name + type, failure)) return false;
        known.push_back(f.name);
    }
    return true;
}

bool Store::Put(const std::vector<TrackRow>& rows, Failure& failure) {
    // All rows go in one write transaction, and any failure rolls every row back. Each row writes
    // its tracks row and replaces its track_lines texts. Its album is inserted only if that album
    // and settings key are new, so an existing album keeps its name, root and run.
    if (!Exec("BEGIN IMMEDIATE", failure)) return false;
    auto fail = [&] {
        failure = Fail("cannot store the results");
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    for (const TrackRow& r : rows) {
        if (!EnsureColumns("tracks", r.figures, failure)) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
        // Built for each row because rows may carry different figures; the fixed names come first,
        // in the order of the binds below. INSERT OR REPLACE deletes the old row for the same path
        // and key, so a figure this row lacks becomes NULL instead of keeping its older value.
        std::vector<std::string> cols = kTrackFixed;
        for (const Figure& f : r.figures) cols.push_back(f.name);
        Statement st(db_, "INSERT OR REPLACE INTO tracks(" + Join(cols, ",") + ") VALUES(" +
                              Placeholders(cols.size()) + ")");
        if (!st.Ok()) return fail();
        int i = 0;
        st.Bind(++i, r.file.path);
        st.Bind(++i, r.settingsKey);
        st.Bind(++i, r.album);
        st.Bind(++i, r.albumName);
        st.Bind(++i, r.root);
        st.Bind(++i, r.file.size);
        st.Bind(++i, r.file.mtimeNs);
        st.Bind(++i, r.contentHash);
        st.Bind(++i, r.version);
        st.Bind(++i, r.run);
        st.Bind(++i, r.analysedAtNs);
        // analysed_at is the readable form of analysed_at_ns for anyone querying the file;
        // ReadTrack ignores it.
        st.Bind(++i, IsoTime(r.analysedAtNs));
        st.Bind(++i, std::int64_t{r.measured});
        // An empty error is stored as NULL, which FindByContent, SizesOf and album_summary treat
        // as success.
        st.Bind(++i, r.error.empty() ? Value{} : Value{r.error});
        for (const Figure& f : r.figures) st.Bind(++i, f.value);
        if (st.Step() != SQLITE_DONE) return fail();
        Statement lines(db_,
                        "INSERT OR REPLACE INTO track_lines(path, settings_key, json, report_line, record)"
                        " VALUES(?,?,?,?,?)");
        lines.Bind(1, r.file.path);
        lines.Bind(2, r.settingsKey);
        lines.Bind(3, r.json);
        lines.Bind(4, r.reportLine);
        lines.Bind(5, r.record);
        if (lines.Step() != SQLITE_DONE) return fail();
        Statement album(
            db_, "INSERT OR IGNORE INTO albums(album, settings_key, name, root, run) VALUES(?,?,?,?,?)");
        album.Bind(1, r.album);
        album.Bind(2, r.settingsKey);
        album.Bind(3, r.albumName);
        album.Bind(4, r.root);
        album.Bind(5, r.run);
        if (album.Step() != SQLITE_DONE) return fail();
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    return true;
}

bool Store::PutAlbum(const AlbumRow& row, Failure& failure) {
    // Its columns and its row in one write transaction, as a track's.
    if (!Exec("BEGIN IMMEDIATE", failure)) return false;
    const bool ok = PutAlbumRow(row, failure);
    if (ok && Exec("COMMIT", failure)) return true;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Upserts by album and settings key. A new album gets its run and figures, while an existing one
// has its run and the given figures overwritten; its name, root and any figures not given keep
// their values.
bool Store::PutAlbumRow(const AlbumRow& row, Failure& failure) {
    if (!EnsureColumns("albums", row.figures, failure)) return false;
    std::vector<std::string> cols = {"album", "settings_key", "run"};
    for (const Figure& f : row.figures) cols.push_back(f.name);
    std::string update;
    // Starts at 2 to leave the key columns out; with figures album_lufs and album_dr, update reads
    // "run=excluded.run,album_lufs=excluded.album_lufs,album_dr=excluded.album_dr".
    for (std::size_t k = 2; k < cols.size(); ++k)
        update += (k > 2 ? "," : "") + cols[k] + "=excluded." + cols[k];
    Statement st(db_, "INSERT INTO albums(" + Join(cols, ",") + ") VALUES(" + Placeholders(cols.size()) +
                          ") ON CONFLICT(album, settings_key) DO UPDATE SET " + update);
    if (!st.Ok()) {
        failure = Fail("cannot store the album");
        return false;
    }
    st.Bind(1, row.album);
    st.Bind(2, row.settingsKey);
    st.Bind(3, row.run);
    int i = 3;
    for (const Figure& f : row.figures) st.Bind(++i, f.value);
    if (st.Step() != SQLITE_DONE) {
        failure = Fail("cannot store the album");
        return false;
    }
    return true;
}

// One row per run id, replaced whole if the id repeats. This is a single statement, committed on
// its own. A status below zero is stored as NULL, which Runs reads back as -1.
bool Store::PutRun(const RunRow& r, Failure& failure) {
    Statement st(
        db_,
        "INSERT OR REPLACE INTO runs(id, started_ns, finished_ns, started, version, settings_key, settings,"
        " host, shard, tracks, analysed, reused, refused, status) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!st.Ok()) {
        failure = Fail("cannot record the run");
        return false;
    }
    int i = 0;
    st.Bind(++i, r.id);
    st.Bind(++i, r.startedNs);
    st.Bind(++i, r.finishedNs);
    st.Bind(++i, IsoTime(r.startedNs));
    st.Bind(++i, r.version);
    st.Bind(++i, r.settingsKey);
    st.Bind(++i, r.settings);
    st.Bind(++i, r.host);
    st.Bind(++i, r.shard);
    st.Bind(++i, r.tracks);
    st.Bind(++i, r.analysed);
    st.Bind(++i, r.reused);
    st.Bind(++i, r.refused);
    st.Bind(++i, r.status < 0 ? Value{} : Value{std::int64_t{r.status}});
    if (st.Step() != SQLITE_DONE) {
        failure = Fail("cannot record the run");
        return false;
    }
    return true;
}

// Exact path and settings key, rows with an error included; nothing if absent or if the query
// cannot be prepared.
std::optional<TrackRow> Store::Find(const std::string& path, const std::string& settingsKey) {
    Statement st(db_, std::string(kTrackSelect) + " WHERE t.path = ? AND t.settings_key = ?");
    if (!st.Ok()) return std::nullopt;
    st.Bind(1, path);
    st.Bind(2, settingsKey);
    if (st.Step() != SQLITE_ROW) return std::nullopt;
    return ReadTrack(st, SelectedColumns());
}

// Successful analyses of the same content under this settings key, whatever their path.
std::vector<TrackRow> Store::FindByContent(const std::string& contentHash, const std::string& settingsKey) {
    std::vector<TrackRow> out;
    Statement st(db_, std::string(kTrackSelect) +
                          " WHERE t.content_hash = ? AND t.settings_key = ? AND t.error IS NULL");
    if (!st.Ok()) return out;
    st.Bind(1, contentHash);
    st.Bind(2, settingsKey);
    while (st.Step() == SQLITE_ROW) out.push_back(ReadTrack(st, SelectedColumns()));
    return out;
}

// Distinct sizes of successful tracks under the key, smallest first.
std::vector<std::int64_t> Store::SizesOf(const std::string& settingsKey) {
    std::vector<std::int64_t> out;
    Statement st(db_,
                 "SELECT DISTINCT size FROM tracks WHERE settings_key = ? AND error IS NULL ORDER BY size");
    if (!st.Ok()) return out;
    st.Bind(1, settingsKey);
    while (st.Step() == SQLITE_ROW) out.push_back(st.Int(0));
    return out;
}

// An empty settings key means every key; rows come grouped by album, then by path.
std::vector<TrackRow> Store::Tracks(const std::string& settingsKey) {
    std::vector<TrackRow> out;
    Statement st(db_, kTrackSelect + std::string(settingsKey.empty() ? "" : " WHERE t.settings_key = ?") +
                          " ORDER BY t.album, t.path, t.settings_key");
    if (!st.Ok()) return out;
    if (!settingsKey.empty()) st.Bind(1, settingsKey);
    while (st.Step() == SQLITE_ROW) out.push_back(ReadTrack(st, SelectedColumns()));
    return out;
}

// Result positions are named through albumColumns_, the cached column order. Name and root are not
// read into the row, and NULL figures are left out.
std::vector<AlbumRow> Store::Albums(const std::string& settingsKey) {
    std::vector<AlbumRow> out;
    Statement st(db_, "SELECT * FROM albums" +
                          std::string(settingsKey.empty() ? "" : " WHERE settings_key = ?") +
                          " ORDER BY album, settings_key");
    if (!st.Ok()) return out;
    if (!settingsKey.empty()) st.Bind(1, settingsKey);
    while (st.Step() == SQLITE_ROW) {
        AlbumRow a;
        for (int i = 0; i < static_cast<int>(albumColumns_.size()); ++i) {
            const std::string& c = albumColumns_[static_cast<std::size_t>(i)];
            if (c == "album")
                a.album = st.Text(i);
            else if (c == "settings_key")
                a.settingsKey = st.Text(i);
            else if (c == "run")
                a.run = st.Text(i);
            else if (!IsFixed(kAlbumFixed, c) && sqlite3_column_type(*st, i) != SQLITE_NULL)
                a.figures.push_back({c, st.Get(i)});
        }
        out.push_back(std::move(a));
    }
    return out;
}

// Oldest first, by start time and then by id; a NULL status comes back as -1, mirroring PutRun.
std::vector<RunRow> Store::Runs() {
    std::vector<RunRow> out;
    Statement st(
        db_,
        "SELECT id, started_ns, finished_ns, version, settings_key, settings, host, shard, tracks, analysed,"
        " reused, refused, IFNULL(status, -1) FROM runs ORDER BY started_ns, id");
    while (st.Ok() && st.Step() == SQLITE_ROW) {
        RunRow r;
        r.id = st.Text(0);
        r.startedNs = st.Int(1);
        r.finishedNs = st.Int(2);
        r.version = st.Text(3);
        r.settingsKey = st.Text(4);
        r.settings = st.Text(5);
        r.host = st.Text(6);
        r.shard = st.Text(7);
        r.tracks = st.Int(8);
        r.analysed = st.Int(9);
        r.reused = st.Int(10);
        r.refused = st.Int(11);
        r.status = static_cast<int>(st.Int(12));
        out.push_back(std::move(r));
    }
    return out;
}

// The settings key of the most recently analysed track row of any key; empty when there are no
// tracks.
std::string Store::NewestSettingsKey() {
    Statement st(db_, "SELECT settings_key FROM tracks ORDER BY analysed_at_ns DESC LIMIT 1");
    return st.Ok() && st.Step() == SQLITE_ROW ? st.Text(0) : std::string();
}

// Joins every line integrity_check returns; a sound database gives the single line "ok". No lines
// at all means the check could not run, which is reported with SQLite's message.
std::string Store::IntegrityCheck() {
    Statement st(db_, "PRAGMA integrity_check");
    std::string out;
    while (st.Ok() && st.Step() == SQLITE_ROW) {
        if (!out.empty()) out += '\n';
        out += st.Text(0);
    }
    return out.empty() ? "cannot check: " + std::string(sqlite3_errmsg(db_)) : out;
}

// Tracks columns outside kTrackFixed, in table order; analysed_at is in kTrackFixed, so it is not
// listed.
std::vector<std::string> Store::FigureColumns() {
    std::vector<std::string> out;
    for (const std::string& c : trackColumns_)
        if (!IsFixed(kTrackFixed, c)) out.push_back(c);
    return out;
}

// Names each position of a kTrackSelect row: the table's columns as t.* yields them, then the
// three texts.
std::vector<std::string> Store::SelectedColumns() const {
    std::vector<std::string> c = trackColumns_;
    c.insert(c.end(), kTrackLines.begin(), kTrackLines.end());
    return c;
}

// Copies another store into this one. Runs with new ids are copied, and tracks that are absent
// here or newer by analysed_at_ns. The texts of the tracks that came across follow, then album
// figures from the newer run. Missing columns are added before the transaction begins, so they
// remain even if the merge rolls back.
bool Store::Merge(const std::string& from, Failure& failure) {
    {
        // The other database is checked as any store is, read-only: it is never changed.
        Failure f;
        // Opening it read-only runs every check Open makes, application id and layout included,
        // and the handle is closed again at the end of the block.
        if (!Open(from, Access::ReadOnly, f)) {
            failure = f;
            return false;
        }
    }
    Statement attach(db_, "ATTACH DATABASE ? AS src");
    // A URI filename, understood because Open set SQLITE_OPEN_URI; mode=ro keeps the attached file
    // read-only.
    attach.Bind(1, "file:" + from + "?mode=ro");
    if (!attach.Ok() || attach.Step() != SQLITE_DONE) {
        failure = Fail("cannot read " + from);
        return false;
    }
    bool ok = true;
    // Columns the other database has and this one lacks are added first.
    for (const std::string& table : {std::string("tracks"), std::string("albums")}) {
        std::vector<Figure> extra;
        const std::vector<std::string>& fixed = table == "tracks" ? kTrackFixed : kAlbumFixed;
        // Types come as declared. The placeholder Value only carries that type into EnsureColumns,
        // and an undeclared type gives an untyped column.
        Statement info(db_, "SELECT name, type FROM pragma_table_info('" + table + "', 'src')");
        while (info.Ok() && info.Step() == SQLITE_ROW) {
            const std::string name = info.Text(0), type = info.Text(1);
            if (IsFixed(fixed, name)) continue;
            extra.push_back({name, type == "INTEGER" ? Value{std::int64_t{0}}
                                   : type == "REAL"  ? Value{0.0}
                                   : type == "TEXT"  ? Value{std::string()}
                                                     : Value{}});
        }
        // Once ok is false, the short-circuit skips the remaining table.
        ok = ok && EnsureColumns(table, extra, failure);
    }
    // Inserts every source row using the columns both sides share. On a key conflict it does
    // nothing when `newer` is empty; otherwise, when `newer` holds, it sets shared non-key columns
    // from the source and columns only this side has to NULL. WHERE true keeps SQLite from reading
    // ON CONFLICT as a join's ON clause.
    auto merge = [&](const std::string& table, const std::vector<std::string>& keys,
                     const std::string& newer) {
        const std::vector<std::string> mine = TableColumns(db_, "main", table);
        const std::vector<std::string> theirs = TableColumns(db_, "src", table);
        std::vector<std::string> common, update;
        for (const std::string& c : mine) {
            const bool shared = std::find(theirs.begin(), theirs.end(), c) != theirs.end();
            if (shared) common.push_back(c);
            if (!IsFixed(keys, c)) update.push_back(c + (shared ? "=excluded." + c : "=NULL"));
        }
        std::string sql = "INSERT INTO main." + table + "(" + Join(common, ",") + ") SELECT " +
                          Join(common, ",") + " FROM src." + table + " WHERE true ON CONFLICT(" +
                          Join(keys, ",") + ") DO ";
        sql += newer.empty() ? "NOTHING" : "UPDATE SET " + Join(update, ",") + " WHERE " + newer;
        return Exec(sql, failure);
    };
    ok = ok && Exec("BEGIN IMMEDIATE", failure);
    if (ok) {
        // Runs go first, and the album rule reads started_ns from both run tables. An incoming
        // album row wins only if it has album_lufs, and the row here either lacks album_lufs or
        // has a run that started earlier or is unknown.
        ok = merge("runs", {"id"}, "") &&
             merge("tracks", {"path", "settings_key"}, "excluded.analysed_at_ns > analysed_at_ns");
        // A track's texts come with the row that won.
        ok = ok &&
             Exec(
                 "INSERT OR REPLACE INTO main.track_lines SELECT l.* FROM src.track_lines l"
                 " JOIN src.tracks s USING(path, settings_key) JOIN main.tracks t USING(path, settings_key)"
                 " WHERE t.run IS s.run AND t.analysed_at_ns IS s.analysed_at_ns",
                 failure);
        // An album's figures come with the newest of its rows.
        ok = ok &&
             merge(
                 "albums", {"album", "settings_key"},
                 "excluded.album_lufs IS NOT NULL AND (album_lufs IS NULL OR (SELECT started_ns FROM src.runs"
                 " WHERE id = excluded.run) > IFNULL((SELECT started_ns FROM main.runs WHERE id = "
                 "albums.run), 0))");
        if (ok) ok = Exec("COMMIT", failure);
        if (!ok) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Detached whether or not the merge succeeded; both caches are then re-read because columns
    // may have been added.
    sqlite3_exec(db_, "DETACH DATABASE src", nullptr, nullptr, nullptr);
    trackColumns_ = TableColumns(db_, "main", "tracks");
    albumColumns_ = TableColumns(db_, "main", "albums");
    return ok;
}

}  // namespace zeva::store

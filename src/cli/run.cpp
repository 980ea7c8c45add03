#include "cli/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <ostream>
#include <set>
#include <thread>

#include "cli/columns.h"
#include "cli/rip_words.h"
#include "cli/store_commands.h"
#include "core/audio/byte_source.h"
#include "core/audio/track_formats.h"
#include "core/reports/report.h"
#include "core/road/album_road.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"
#include "core/state/stopwatch.h"
#include "core/tools/example_album.h"

namespace zeva::cli {

namespace {

// A path on one line of standard error.
std::string Shown(const std::string& path) {
    return LineSafeName(ValidUtf8(path));
}

std::string Plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The tracks analysed at once, and the memory they hold: a track waits until it fits beside the
// others (alone, it always runs).
class Scheduler {
  public:
    Scheduler(std::size_t count, std::uint64_t budget, std::size_t ahead)
        : results_(count), budget_(budget), ahead_(ahead) {}

    // A track whose result is known before the run (from the store): it is not analysed.
    void Preset(std::size_t i, TrackFigures f) {
        results_[i] = std::move(f);
        preset_.resize(results_.size());
        preset_[i] = true;
    }
    bool Fresh(std::size_t i) const { return i >= preset_.size() || !preset_[i]; }
    // No more tracks are taken (the results cannot be kept).
    void Halt() {
        halted_ = true;
        changed_.notify_all();
    }
    bool Halted() const { return halted_; }

    // The next track to analyse, or nothing when all are taken or the run stops. The analysis runs
    // at most `ahead` tracks before the outputs, so a stop ends within that many tracks.
    std::optional<std::size_t> Take(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> g(lock_);
        while (next_ < results_.size() && !Fresh(next_)) ++next_;
        while (next_ < results_.size() && !stop && !halted_ && next_ >= written_ + ahead_)
            changed_.wait_for(g, std::chrono::milliseconds(50));
        while (next_ < results_.size() && !Fresh(next_)) ++next_;
        if (next_ >= results_.size() || stop || halted_) return std::nullopt;
        return next_++;
    }
    void Reserve(std::uint64_t need, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> g(lock_);
        while (holding_ > 0 && reserved_ + need > budget_ && !stop)
            changed_.wait_for(g, std::chrono::milliseconds(50));
        ++holding_;
        reserved_ += need;
    }
    void Done(std::size_t i, TrackFigures f, std::uint64_t need) {
        {
            const std::lock_guard<std::mutex> g(lock_);
            results_[i] = std::move(f);
            if (need > 0) {
                --holding_;
                reserved_ -= need;
            }
        }
        changed_.notify_all();
    }
    // The result of track i, once there; nothing when the run stopped before taking it.
    std::optional<TrackFigures> Result(std::size_t i, const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> g(lock_);
        while (!(results_[i].has_value() || ((stop || halted_) && next_ <= i)))
            changed_.wait_for(g, std::chrono::milliseconds(50));
        std::optional<TrackFigures> r = std::move(results_[i]);
        results_[i].reset();
        if (r) written_ = i + 1;
        g.unlock();
        changed_.notify_all();
        return r;
    }
    void Wake() { changed_.notify_all(); }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::optional<TrackFigures>> results_;
    std::vector<bool> preset_;
    std::atomic<bool> halted_{false};
    std::size_t next_ = 0, holding_ = 0, written_ = 0;
    std::uint64_t reserved_ = 0;
    const std::uint64_t budget_;
    const std::size_t ahead_;
};

// What the run wrote and told, for the status and the summary.
struct Tally {
    std::size_t analysed = 0, refused = 0, failedWrites = 0, unmeasured = 0, stored = 0;
    std::set<std::string> reports;
    std::size_t pictures = 0;
};

class Writer {
  public:
    Writer(const Options& o, const Settings& settings, Outputs& outputs, std::ostream& out, std::ostream& err,
           Tally& tally, const RunHooks& hooks)
        : o_(o), ctx_{settings}, outputs_(outputs), out_(out), err_(err), tally_(tally), hooks_(hooks) {
        table_ = o.csv != "-" && o.json != "-";
    }

    // The CSV file's header; the table's comes with its first line, so that a run with no track
    // (a path that is not there) writes nothing on standard output.
    void Start() { Emit(&outputs_.csv, CsvHeader(ExtrasOf(o_))); }

    // A track's lines; `fresh` when it was analysed in this run (report.txt takes only those).
    void Track(const TrackFigures& f, bool fresh) {
        if (!fresh) ++tally_.stored;
        if (table_ && !headed_) Emit(nullptr, TableHeader(ExtrasOf(o_)));
        headed_ = true;
        if (table_) Emit(nullptr, TableLine(f, ctx_, ExtrasOf(o_)));
        Emit(&outputs_.csv, CsvLine(f, ctx_, ExtrasOf(o_)));
        Emit(&outputs_.json, JsonLine(f, ctx_, ExtrasOf(o_)));
        const std::string shown = Shown(f.track.path);
        if (!f.analysed) {
            err_ << "zeva-cli: " << shown << ": refused: " << f.reason << "\n";
            ++tally_.refused;
        } else {
            if (fresh) ++tally_.analysed;
            if (f.truncated)
                err_ << "zeva-cli: " << shown
                     << ": truncated: the data chunk claims more than the file holds; analysed for what it "
                        "holds\n";
            if (f.md5Ok == false)
                err_ << "zeva-cli: " << shown << ": the MD5 of the audio does not match: damaged\n";
            if (!f.damage.empty()) err_ << "zeva-cli: " << shown << ": " << f.damage << "\n";
            if (o_.measures && !f.measures.valid && !f.measures.error.empty()) {
                err_ << "zeva-cli: " << shown << ": measures not taken: " << f.measures.error << "\n";
                ++tally_.unmeasured;
            }
            if (Reported(f, fresh)) Report(f.track.root, f.reportLine, shown);
        }
        for (const WriteFailure& w : f.failedWrites) Failed(w.path, w.reason);
        if (o_.measures && f.measures.valid && fresh) album_.push_back(f.measures);
        if (o_.rip && f.track.rip)
            ripFiles_.push_back(RipPart{f.track.rip, f.track.ripFile, f.ripSums, Lossy(f)});
    }

    // Whether the track's line goes to report.txt: only a track analysed in this run.
    bool Reported(const TrackFigures& f, bool fresh) const { return o_.report && fresh && f.analysed; }

    // The end of an album (`fresh`: its last track was analysed in this run): report.txt closed, and
    // the album's loudness and DR.
    void AlbumDone(const std::string& album, const std::string& root, const AlbumOutcome& done, bool fresh) {
        if (done.closed) tally_.reports.insert(ReportPath(root));
        if (!done.close) Failed(done.close.Err().path, done.close.Err().reason);
        if (o_.measures) Album(album, fresh);
        album_.clear();
        if (o_.rip) RipAlbum(album);
        ripFiles_.clear();
    }

    // A result the store could not keep: told, and the run takes no more tracks.
    void StoreFailed(const std::string& message) {
        err_ << "zeva-cli: " << Shown(message) << "\n";
        ++tally_.failedWrites;
    }

    void Finish() {
        for (OutputFile* file : {&outputs_.csv, &outputs_.json}) {
            if (!file->IsOpen()) continue;
            const bool wasFailed = !file->Failure().empty();
            if (!file->Close() && !wasFailed) Failed(file->Path(), file->Failure());
        }
    }

    bool Table() const { return table_; }

  private:
    void Emit(OutputFile* file, const std::string& text) {
        if (!file) {
            const bool wasFailed = !out_;
            if (!wasFailed && !(out_ << text << std::flush)) Failed("standard output", "write error");
            return;
        }
        if (!file->IsOpen()) return;
        const bool wasFailed = !file->Failure().empty();
        if (!file->Write(text) && !wasFailed)
            Failed(file->Path() == "-" ? "standard output" : file->Path(), file->Failure());
    }

    void Report(const std::string& root, const std::string& line, const std::string& track) {
        const Status written = AppendReportLine(root, line);
        if (written) {
            tally_.reports.insert(ReportPath(root));
        } else {
            Failed(written.Err().path, written.Err().reason + " (the line of " + track + ")");
        }
    }

    void Failed(const std::string& path, const std::string& reason) {
        err_ << "zeva-cli: " << Shown(path) << ": cannot write: " << reason << "\n";
        ++tally_.failedWrites;
    }

    // An album is measured from its tracks analysed now, or taken whole from the store.
    void Album(const std::string& album, bool fresh) {
        std::optional<AlbumMeasures> a;
        if (!fresh && hooks_.knownAlbum) a = hooks_.knownAlbum(album);
        if (!a && !album_.empty()) {
            a = MeasureAlbum(album_);
            if (hooks_.album && !hooks_.album(album, *a)) ++tally_.failedWrites;
        }
        if (a) {
            if (table_) Emit(nullptr, AlbumTableLine(album, *a));
            Emit(&outputs_.json, AlbumJsonLine(album, *a));
        }
    }

    // What a file of the album gave for the rip's verdict.
    struct RipPart {
        std::shared_ptr<const rip::AlbumPlan> plan;
        std::size_t file = 0;
        std::optional<rip::FileSums> sums;
        bool lossy = false;
    };
    static bool Lossy(const TrackFigures& f) {
        if (!f.provenance) return false;
        for (const zeva::Finding& k : f.provenance->findings)
            if (k.kind == FindingKind::LossySource && k.confidence >= 0.5) return true;
        return false;
    }

    // The album's rip verdict, for each folder of its tracks that has a plan.
    void RipAlbum(const std::string& album) {
        std::vector<const rip::AlbumPlan*> plans;
        for (const RipPart& p : ripFiles_)
            if (std::find(plans.begin(), plans.end(), p.plan.get()) == plans.end())
                plans.push_back(p.plan.get());
        for (const rip::AlbumPlan* plan : plans) {
            std::vector<rip::FileSums> sums(plan->files.size());
            std::vector<bool> lossy(plan->files.size(), false);
            for (const RipPart& p : ripFiles_) {
                if (p.plan.get() != plan || p.file >= sums.size()) continue;
                if (p.sums) sums[p.file] = *p.sums;
                lossy[p.file] = p.lossy;
            }
            const rip::AlbumVerdict v = rip::JudgeAlbum(*plan, sums, lossy);
            if (table_) Emit(nullptr, AlbumRipTableLines(album, v));
            Emit(&outputs_.json, AlbumRipJsonLine(album, v));
        }
    }

    const Options& o_;
    RowContext ctx_;
    Outputs& outputs_;
    std::ostream& out_;
    std::ostream& err_;
    Tally& tally_;
    const RunHooks& hooks_;
    bool table_ = true;
    bool headed_ = false;                  // the table's header is written
    std::vector<StandardMeasures> album_;  // the album's tracks so far, for its loudness and DR
    std::vector<RipPart> ripFiles_;        // the album's files so far, for its rip verdict
};

// to_chars, not printf: the same point whatever the locale.
std::string Seconds(double s) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, s, std::chars_format::fixed, 1);
    return (r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("-")) + " s";
}

std::string Summary(const Collected& c, const Tally& t, const Outputs& outputs, double seconds) {
    std::string s = "zeva-cli: " + Plural(t.analysed, "track analysed", "tracks analysed") + ", " +
                    std::to_string(t.refused) + " refused";
    if (t.stored) s += ", " + std::to_string(t.stored) + " from the store";
    if (c.otherFiles) s += ", " + Plural(c.otherFiles, "other file skipped", "other files skipped");
    if (c.leftOut)
        s +=
            ", " + Plural(c.leftOut, "hidden or excluded name left out", "hidden or excluded names left out");
    std::vector<std::string> written;
    for (const OutputFile* f : {&outputs.csv, &outputs.json})
        if (!f->Path().empty() && f->Path() != "-" && f->Failure().empty()) written.push_back(f->Path());
    if (!t.reports.empty()) written.push_back(Plural(t.reports.size(), "report.txt", "report.txt files"));
    if (t.failedWrites) written.push_back(std::to_string(t.failedWrites) + " not written");
    if (!written.empty()) {
        s += "; written: ";
        for (std::size_t k = 0; k < written.size(); ++k) s += (k ? ", " : "") + Shown(written[k]);
    }
    return s + "; " + Seconds(seconds) + "\n";
}

// The progress line: tracks done, and the time left by the bytes still to read.
void ShowProgress(std::ostream& err, std::size_t done, std::size_t n, std::uint64_t bytesDone,
                  std::uint64_t bytesAll, double spent, const std::string& name) {
    std::string left;
    if (bytesDone > 0 && bytesAll > bytesDone)
        left = "  " +
               std::to_string(std::lround(spent / static_cast<double>(bytesDone) *
                                          static_cast<double>(bytesAll - bytesDone))) +
               " s left";
    err << "\r\x1b[K" << done << "/" << n << "  " << FitWidth(Shown(name), 40) << left << std::flush;
}

// With --rip: each folder of tracks gets the plan of its logs and cue sheets, its files in order.
void AttachRipPlans(std::vector<Track>& tracks) {
    for (std::size_t first = 0; first < tracks.size();) {
        std::size_t end = first;
        while (end + 1 < tracks.size() && !tracks[end].lastOfAlbum) ++end;
        ++end;
        std::vector<std::string> folders;
        for (std::size_t i = first; i < end; ++i) {
            const std::string folder = std::filesystem::path(tracks[i].path).parent_path().string();
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        for (const std::string& folder : folders) {
            std::vector<std::size_t> members;
            std::vector<std::string> files;
            for (std::size_t i = first; i < end; ++i) {
                if (std::filesystem::path(tracks[i].path).parent_path().string() != folder) continue;
                members.push_back(i);
                files.push_back(tracks[i].path);
            }
            const auto plan =
                std::make_shared<const rip::AlbumPlan>(rip::PlanAlbum(folder.empty() ? "." : folder, files));
            for (std::size_t k = 0; k < members.size(); ++k) {
                tracks[members[k]].rip = plan;
                tracks[members[k]].ripFile = k;
            }
        }
        first = end;
    }
}

}  // namespace

// Why an output would overwrite audio: it is one of the tracks, or a file whose first bytes are a
// format the reader knows; "" when it would not (a new file, a FIFO, a device, a text).
std::string OverwritesAudio(const std::string& path, const std::vector<Track>& tracks) {
    struct stat target {};
    if (path == "-" || ::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode)) return "";
    for (const Track& t : tracks) {
        struct stat track {};
        if (::stat(t.path.c_str(), &track) == 0 && track.st_dev == target.st_dev &&
            track.st_ino == target.st_ino)
            return "it is one of the tracks named";
    }
    FileSource source;
    if (source.Open(path) != 0) return "";
    const Sniffed sniffed = SniffContainer(source);
    if (sniffed.container == Container::Unknown) return "";
    return "it holds audio (" + sniffed.name + ")";
}

// An output that would overwrite audio stops the run before any work, unless --force.
bool OutputsSpareAudio(const Options& o, const std::vector<Track>& tracks, std::string& error) {
    if (o.force) return true;
    for (const auto& [option, path] : {std::pair{"--csv", &o.csv}, std::pair{"--json", &o.json}}) {
        if (path->empty()) continue;
        if (const std::string why = OverwritesAudio(*path, tracks); !why.empty()) {
            error = std::string(option) + " " + *path + ": " + why +
                    "; not overwritten (--force writes it anyway)";
            return false;
        }
    }
    return true;
}

bool OpenOutputs(const Options& o, std::ostream& standardOutput, Outputs& outputs, std::string& error) {
    std::string reason;
    if (!o.csv.empty() && !outputs.csv.Open(o.csv, standardOutput, reason)) {
        error = o.csv + ": cannot open for writing: " + reason;
        return false;
    }
    if (!o.json.empty() && !outputs.json.Open(o.json, standardOutput, reason)) {
        error = o.json + ": cannot open for writing: " + reason;
        return false;
    }
    return true;
}

int Run(const Options& o, const Settings& settings, const Collected& collected, const FigureMakers& figures,
        Outputs& outputs, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop,
        const RunHooks& hooks) {
    const Stopwatch started;
    std::vector<Track> planned;
    if (o.rip) {
        planned = collected.tracks;
        AttachRipPlans(planned);
    }
    const std::vector<Track>& tracks = o.rip ? planned : collected.tracks;
    const std::size_t n = tracks.size();
    const std::optional<std::uint64_t> memory = hooks.memory ? hooks.memory() : MemoryAvailable();
    const unsigned jobs =
        o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());
    // Fewer workers than cores: each track's independent stages share the cores left.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto workers = static_cast<unsigned>(std::clamp<std::size_t>(n, 1, jobs));
    const auto coresPerTrack = static_cast<int>(std::max(1u, cores / workers));
    Scheduler scheduler(n, memory.value_or(std::uint64_t{1} << 34) / 10 * 8, 2 * std::size_t{jobs});
    if (hooks.known)
        for (std::size_t i = 0; i < n && i < hooks.known->size(); ++i)
            if ((*hooks.known)[i]) scheduler.Preset(i, std::move(*(*hooks.known)[i]));

    auto worker = [&] {
        while (const std::optional<std::size_t> i = scheduler.Take(stop)) {
            std::uint64_t held = 0;
            TrackFigures f = AnalyseOne(
                tracks[*i], settings, figures, ExtrasOf(o),
                [&](std::uint64_t need) {
                    held = std::max<std::uint64_t>(need, 1);
                    scheduler.Reserve(held, stop);
                },
                coresPerTrack);
            scheduler.Done(*i, std::move(f), held);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < std::min<std::size_t>(jobs, n); ++k) threads.emplace_back(worker);

    for (const std::string& e : collected.errors) err << "zeva-cli: " << Shown(e) << "\n";
    for (const std::string& l : collected.loops) err << "zeva-cli: " << Shown(l) << "\n";
    Tally tally;
    Writer writer(o, settings, outputs, out, err, tally, hooks);
    writer.Start();
    const bool progress = !o.quiet && !o.noProgress && isatty(2) != 0;
    std::uint64_t bytesAll = 0, bytesDone = 0;
    for (const Track& t : tracks) bytesAll += t.bytes;
    std::size_t written = 0;
    std::string shownName;
    auto showProgress = [&] {
        if (progress) ShowProgress(err, written, n, bytesDone, bytesAll, started.Seconds(), shownName);
    };
    // Track i of the run, once the workers have it: its lines written, the store told.
    bool lastFresh = false;
    auto step = [&](std::size_t i) -> std::optional<AlbumTrackResult> {
        std::optional<TrackFigures> f = scheduler.Result(i, stop);
        if (!f) return std::nullopt;
        if (progress) err << "\r\x1b[K" << std::flush;  // the progress line makes room for the results
        const bool fresh = lastFresh = scheduler.Fresh(i);
        writer.Track(*f, fresh);
        if (hooks.finished && !scheduler.Halted() && !hooks.finished(*f, fresh)) {
            scheduler.Halt();
            ++tally.failedWrites;
        }
        ++written;
        bytesDone += f->track.bytes;
        if (hooks.afterTrack) hooks.afterTrack(written);
        shownName = FileNamePart(f->track.path);
        showProgress();
        return AlbumTrackResult{f->analysed, f->reportLine, writer.Reported(*f, fresh)};
    };
    // The albums in order on the album road; its tracks come from the workers, which run ahead of it
    // several at a time. The runner writes no page and renames no folder.
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first;
        while (end + 1 < n && !tracks[end].lastOfAlbum) ++end;
        ++end;
        AlbumPlan plan;
        plan.folder = tracks[first].album;
        plan.rootFolder = tracks[first].root;
        for (std::size_t i = first; i < end; ++i) plan.tracks.push_back(tracks[i].path);
        plan.closeReport = o.report;
        plan.closeEmpty = false;
        AlbumHooks album;
        album.track = [&](std::size_t k, const std::string&) { return step(first + k); };
        const AlbumOutcome done = RunAlbumRoad(plan, album);
        if (!done.finished) break;
        if (progress) err << "\r\x1b[K" << std::flush;
        writer.AlbumDone(plan.folder, plan.rootFolder, done, lastFresh);
        showProgress();
        first = end;
    }
    if (progress) err << "\r\x1b[K" << std::flush;
    scheduler.Wake();
    for (std::thread& t : threads) t.join();
    writer.Finish();
    if (!o.quiet) {
        const double spent = started.Seconds();
        err << Summary(collected, tally, outputs, spent);
    }
    if (stop) return kExitInterrupted;
    const bool incomplete =
        tally.refused || tally.failedWrites || tally.unmeasured || !collected.errors.empty();
    return incomplete ? kExitIncomplete : kExitOk;
}

// Writes the example album into folder, made when missing.
int ExampleCommand(const std::string& folder, std::ostream& err) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!FolderExists(folder)) {
        err << "zeva-cli: " << folder << ": " << (ec ? ec.message() : "not a folder") << "\n";
        return kExitIncomplete;
    }
    if (const Status written = WriteExampleAlbum(folder); !written) {
        err << "zeva-cli: " << written.Err().Text() << "\n";
        return kExitIncomplete;
    }
    return kExitOk;
}

int Main(const std::vector<std::string>& args, const Environment& env, std::ostream& out, std::ostream& err,
         const std::atomic<bool>& stop) {
    const Parsed parsed = ParseArguments(args);
    if (parsed.status) {
        (*parsed.status == kExitOk ? out : err) << parsed.text << std::flush;
        return *parsed.status;
    }
    const Options& o = parsed.options;
    if (parsed.command == "merge")
        return MergeCommand(o.databases.front(), {o.databases.begin() + 1, o.databases.end()}, err);
    if (parsed.command == "report") return ReportCommand(o.db, o.html, out, err);
    if (parsed.command == "example") return ExampleCommand(o.exampleFolder, err);
    std::string error;
    std::optional<Settings> settings = RunSettings(o, env.programFolder, error);
    if (!settings) {
        err << "zeva-cli: " << error << "\n";
        return kExitUsage;
    }
    if (parsed.command == "compare") {
        if (!env.compare) {
            err << "zeva-cli: compare is not available here\n";
            return kExitUsage;
        }
        return env.compare(o, *settings, out, err, stop);
    }
    settings->FlagSalvaLissa = ToFlag(o.figures);
    std::vector<std::string> paths = o.paths;
    if (!o.filesFrom.empty()) {
        const std::optional<std::vector<std::string>> listed = ReadFileList(o.filesFrom, o.nul, error);
        if (!listed) {
            err << "zeva-cli: " << error << "\n";
            return kExitUsage;
        }
        paths.insert(paths.end(), listed->begin(), listed->end());
    }
    Collected collected = CollectTracks(paths, TraversalRules{o.hidden, o.excludes});
    if (const std::optional<store::Shard> shard = store::ParseShard(o.shard))
        collected.tracks = ShardTracks(collected.tracks, *shard);
    if (!OutputsSpareAudio(o, collected.tracks, error)) {
        err << "zeva-cli: " << error << "\n";
        return kExitUsage;
    }
    // The store before the outputs: a database that cannot be used stops the run with every file as
    // it was.
    std::unique_ptr<RunStore> db;
    if (!o.db.empty() || o.store) {
        // The rip's sums need every track's samples: what the store holds is analysed again.
        db = RunStore::Open(o.db.empty() ? DefaultDatabase(paths, collected.tracks) : o.db, *settings,
                            ExtrasOf(o), o.rescan || o.rip, o.shard, env.version, error, o.dbTimeout);
        if (!db) {
            err << "zeva-cli: " << error << "\n";
            return kExitUsage;
        }
    }
    Outputs outputs;
    if (!OpenOutputs(o, out, outputs, error)) {
        err << "zeva-cli: " << error << "\n";
        return kExitUsage;
    }
    FigureMakers figures = env.makeFigures ? env.makeFigures(o) : FigureMakers{};
    RunHooks hooks = env.hooks;
    if (db) db->Lend(collected.tracks, hooks, figures, err);
    int status = Run(o, *settings, collected, figures, outputs, out, err, stop, hooks);
    if (db && !db->Finish(status, error)) {
        err << "zeva-cli: " << error << "\n";
        if (status == kExitOk) status = kExitIncomplete;
    }
    return status;
}

}  // namespace zeva::cli

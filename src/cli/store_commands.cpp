/*
 * Keeps each track's results in a store between runs and reads them back, so unchanged tracks are
 * not analysed again. A single list of named fields (VisitFields) both writes a result as a text
 * record of length-prefixed pieces and reads it back, so the two directions cannot drift apart.
 * RunStore::Open writes a run row before any analysis. Lend then plans which tracks the store
 * already holds, by path, size and time, or by content hash when only the size matches. It also
 * wraps the figure makers so hashes are taken while tracks are read, and installs the hooks that
 * record each finished track and album; Finish completes the run row. The file also reads lists of
 * file names, splits tracks into shards, merges stores and writes HTML pages from one.
 */
#include "cli/store_commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <ostream>

#include "cli/columns.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"
#include "core/store/library_page.h"

namespace zeva::cli {

namespace fs = std::filesystem;

namespace {

// std::to_chars without a format gives the shortest text that reads back as the same double, and
// 64 bytes hold any double written this way.
std::string Num(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The fields of a provenance finding and of a track's provenance that its outputs read. A finding
// stored before the coders' grids were looked for lacks their fields (`withGrid` false).
template <class F, class V>
void VisitFinding(F& f, V&& visit, bool withGrid = true) {
    // Pieces are read by position, not by name, so this order is part of the record's layout. The
    // grid fields must stay last: the older form of a finding is then exactly its first eleven
    // pieces.
    visit("kind", f.kind);
    visit("confidence", f.confidence);
    visit("reason", f.reason);
    visit("cutoff_hz", f.cutoffHz);
    visit("depth_db", f.depthDb);
    visit("width_hz", f.widthHz);
    visit("holes", f.holes);
    visit("codec", f.codec);
    visit("bitrate_kbps", f.bitrateKbps);
    visit("effective_bits", f.effectiveBits);
    visit("inverted", f.inverted);
    if (withGrid) {
        visit("grid_codec", f.gridCodec);
        visit("grid_share", f.gridShare);
    }
}

template <class P, class V>
void VisitProvenance(P& p, V&& visit) {
    // Findings go into a single piece, which holds the nested pieces of every finding in turn.
    visit("verdict", p.verdict);
    visit("cutoff_hz", p.cutoffHz);
    visit("effective_bits", p.effectiveBits);
    visit("top_filled", p.topFilled);
    visit("findings", p.findings);
}

// Text and Parse are declared ahead because Pieces and ReadPieces call them, while their Finding
// and Provenance branches call Pieces and ReadPieces in turn.
template <class T>
std::string Text(const T& v);
template <class T>
bool Parse(std::string_view text, T& into);

// Values one after another, each as its length, ':' and its text.
template <class Fields>
std::string Pieces(Fields&& fields) {
    // The field names are ignored; only the values go out. For example, "ab" and 7 give "2:ab1:7",
    // and the length prefix lets a value hold ':' or nested pieces without escaping.
    std::string out;
    fields([&](const std::string&, const auto& value) {
        const std::string v = Text(value);
        out += std::to_string(v.size());
        out += ':';
        out += v;
    });
    return out;
}

// Reads the next piece of r from `at` on; false when r holds none.
bool NextPiece(std::string_view r, std::size_t& at, std::string_view& piece) {
    // Trace on "2:ab1:7" from 0: the colon is at 1 and the length is 2, so piece is "ab" and at
    // moves to 4. Non-digits before the colon, or a length running past the end, give false.
    const std::size_t colon = r.find(':', at);
    if (colon == std::string_view::npos) return false;
    std::size_t len = 0;
    const auto n = std::from_chars(r.data() + at, r.data() + colon, len);
    if (n.ec != std::errc() || n.ptr != r.data() + colon || len > r.size() - colon - 1) return false;
    piece = r.substr(colon + 1, len);
    at = colon + 1 + len;
    return true;
}

template <class Fields>
bool ReadPieces(std::string_view r, Fields&& fields) {
    // Once a piece fails, ok short-circuits and the remaining fields are visited without parsing.
    // Text left after the last field also fails, so a longer record is refused rather than read in
    // part.
    std::size_t at = 0;
    bool ok = true;
    fields([&](const std::string&, auto& value) {
        std::string_view piece;
        ok = ok && NextPiece(r, at, piece) && Parse(piece, value);
    });
    return ok && at == r.size();
}

template <class T>
std::string Text(const T& v) {
    // An absent optional is written as empty text, the same as an empty string. Parse tells the
    // two apart only by the field's type.
    if constexpr (std::is_same_v<T, std::string>) {
        return v;
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "1" : "0";
    } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
        return v ? (*v ? "1" : "0") : "";
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<int>(v));
    } else if constexpr (std::is_same_v<T, std::optional<double>> || std::is_same_v<T, std::optional<int>>) {
        return v ? Text(*v) : "";
    } else if constexpr (std::is_same_v<T, Finding>) {
        return Pieces([&](auto&& visit) { VisitFinding(v, visit); });
    } else if constexpr (std::is_same_v<T, std::vector<Finding>>) {
        return Pieces([&](auto&& visit) {
            for (const Finding& f : v) visit("finding", f);
        });
    } else if constexpr (std::is_same_v<T, std::optional<Provenance>>) {
        return v ? Pieces([&](auto&& visit) { VisitProvenance(*v, visit); }) : "";
    } else if constexpr (std::is_floating_point_v<T>) {
        return Num(v);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(v);
    } else {
        // Any other range has its elements joined by ','. For example, {1.5, 2} gives "1.5,2", and
        // an empty range gives empty text.
        std::string s;  // an array or a vector of numbers
        for (const auto& x : v) {
            if (!s.empty()) s += ',';
            s += Text(x);
        }
        return s;
    }
}

template <class T>
bool Parse(std::string_view text, T& into) {
    // Each branch undoes the matching branch of Text and requires the whole text to be used. On
    // false, into may hold a partial value.
    if constexpr (std::is_same_v<T, std::string>) {
        into = std::string(text);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        // Any text other than "1" sets false. Only "1" and "0" are accepted, though.
        into = text == "1";
        return text == "1" || text == "0";
    } else if constexpr (std::is_same_v<T, std::optional<bool>>) {
        into.reset();
        if (!text.empty()) into = text == "1";
        return text.empty() || text == "1" || text == "0";
    } else if constexpr (std::is_enum_v<T>) {
        int n = 0;
        // The number is range-checked before the cast, so a stored value outside 0..3 makes the
        // record unreadable instead of giving an out-of-range enumerator.
        if (!Parse(text, n) || n < 0 || n > 3) return false;  // each of these enumerations has at most four
        into = static_cast<T>(n);
        return true;
    } else if constexpr (std::is_same_v<T, std::optional<double>> || std::is_same_v<T, std::optional<int>>) {
        into.reset();
        if (text.empty()) return true;
        typename T::value_type x{};
        if (!Parse(text, x)) return false;
        into = x;
        return true;
    } else if constexpr (std::is_same_v<T, Finding>) {
        // The first attempt expects the grid fields. If that fails, the finding is reset to a
        // fresh Finding, so values from the failed attempt do not remain, and read again without
        // them.
        return ReadPieces(text, [&](auto&& visit) { VisitFinding(into, visit); }) ||
               ReadPieces(text, [&](auto&& visit) { VisitFinding(into = Finding{}, visit, false); });
    } else if constexpr (std::is_same_v<T, std::vector<Finding>>) {
        // Each piece is one finding. Empty text gives an empty vector, and a piece that fails
        // stops the whole read.
        into.clear();
        std::string_view piece;
        for (std::size_t at = 0; at < text.size();) {
            if (!NextPiece(text, at, piece) || !Parse(piece, into.emplace_back())) return false;
        }
        return true;
    } else if constexpr (std::is_same_v<T, std::optional<Provenance>>) {
        into.reset();
        if (text.empty()) return true;
        // The provenance is emplaced fresh, so fields read from an earlier record do not carry
        // over.
        return ReadPieces(text, [&](auto&& visit) { VisitProvenance(into.emplace(), visit); });
    } else if constexpr (std::is_arithmetic_v<T>) {
        // Empty text fails here, so a plain number cannot be absent. For example, "12x" fails
        // because ptr stops before the end.
        const auto r = std::from_chars(text.data(), text.data() + text.size(), into);
        return r.ec == std::errc() && r.ptr == text.data() + text.size();
    } else {
        // Trace "1,2": the first comma is at 1, giving "1", then the missing comma maps to the
        // end, giving "2". A trailing comma, as in "1,", yields an empty last part, which a number
        // then refuses. Empty text yields no parts at all.
        std::vector<std::string_view> parts;
        for (std::size_t at = 0; !text.empty() && at <= text.size();) {
            const std::size_t comma = std::min(text.find(',', at), text.size());
            parts.push_back(text.substr(at, comma - at));
            at = comma + 1;
        }
        // A vector takes however many parts there are. A fixed array must match its size exactly,
        // for example the eight limits.
        if constexpr (requires { into.resize(0); }) {
            into.resize(parts.size());
        } else if (parts.size() != into.size()) {
            return false;
        }
        for (std::size_t k = 0; k < parts.size(); ++k)
            if (!Parse(parts[k], into[k])) return false;
        return true;
    }
}

// Every field of a track's result that an output line reads, by name: one list for both ways.
template <class F, class V>
void VisitFields(F& f, V&& visit) {
    // FiguresRecord and ReadFiguresRecord both walk this list, so its order is the record's
    // layout. Adding, removing or moving a field needs a new layout text, or stored records stop
    // matching. Provenance must stay last because layout 2 records are read by skipping exactly
    // that field.
    auto& s = f.state;
    auto& m = f.measures;
    visit("analysed", f.analysed);
    visit("refusal", f.refusal);
    visit("reason", f.reason);
    visit("truncated", f.truncated);
    visit("report_line", f.reportLine);
    visit("container", f.container);
    visit("codec", f.codec);
    visit("md5_ok", f.md5Ok);
    visit("damage", f.damage);
    visit("rate", s.SampleRate);
    visit("bits", s.BitsPerSample);
    visit("channels", s.Channels);
    visit("data_start", s.DataStart);
    visit("data_bytes", s.DataBytes);
    visit("block_align", s.BlockAlign);
    visit("frames", s.SampleCount);
    visit("full_scale", s.FullScale);
    visit("peak_sx", s.PeakSX);
    visit("peak_dx", s.PeakDX);
    visit("peak_index_sx", s.PeakIndexSX);
    visit("peak_index_dx", s.PeakIndexDX);
    visit("counts_sx", s.CountSX);
    visit("counts_dx", s.CountDX);
    visit("prev_sx", s.PrevSX);
    visit("prev_dx", s.PrevDX);
    visit("thresholds", s.ThresholdAmplitudes);
    visit("max_step", s.MaxStep);
    visit("at_peak_sx", s.FullScaleCountSX);
    visit("at_peak_dx", s.FullScaleCountDX);
    visit("mean_sx", s.MeanSX);
    visit("mean_dx", s.MeanDX);
    visit("rms_sx", s.RmsSX);
    visit("rms_dx", s.RmsDX);
    visit("crest_sx", s.CrestSX);
    visit("crest_dx", s.CrestDX);
    visit("crest_max", s.CrestMax);
    visit("slew", s.SlewRate);
    visit("peak_max", s.PeakMax);
    visit("m_valid", m.valid);
    visit("m_error", m.error);
    visit("m_integrated", m.integrated);
    visit("m_range", m.range);
    visit("m_sample_peak", m.samplePeak);
    visit("m_true_peak", m.truePeak);
    visit("m_reconstruction_peak", m.reconstructionPeak);
    visit("m_dr_channel", m.drChannel);
    visit("m_dr", m.dr);
    visit("m_dr_rounded", m.drRounded);
    // Channel 0 takes the suffix "_sx" and channel 1 "_dx"; for example, c = 0 gives
    // "m_clip_runs_sx".
    for (std::size_t c = 0; c < 2; ++c) {
        const std::string side = c == 0 ? "_sx" : "_dx";
        visit("m_clip_runs" + side, m.clips[c].runs);
        visit("m_clip_longest" + side, m.clips[c].longest);
        visit("m_clip_first_at" + side, m.clips[c].firstAt);
        visit("m_over_runs" + side, m.overs[c].runs);
        visit("m_over_longest" + side, m.overs[c].longest);
        visit("m_over_first_at" + side, m.overs[c].firstAt);
    }
    visit("provenance", f.provenance);
}

std::string Bracketed(const std::string& list) {
    std::string s = "[";
    s += list;
    s += ']';
    return s;
}

// The eight Lrange settings as one bracketed list, stored with every analysed row next to the
// counts they bound.
std::string Limits(const Settings& o) {
    return Bracketed(Text(std::array<double, 8>{o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3, o.Lrange4,
                                                o.Lrange5, o.Lrange6, o.Lrange7}));
}

// Modification time in nanoseconds: 5 s and 20 ns give 5000000020. A stat failure gives nullopt,
// which Plan treats as a track it cannot look up.
std::optional<store::FileIdentity> Stat(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return store::FileIdentity{
        path, static_cast<std::int64_t>(st.st_size),
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::string Host() {
    // The buffer starts zeroed and one byte is kept out of gethostname's reach, so the text stays
    // terminated even when the name is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

// For example, "/music/a/b" under "/music" gives "a/b". When no relative path results, or it
// climbs out through "..", only the file name part is kept.
std::string Relative(const std::string& path, const std::string& root) {
    std::error_code ec;
    const fs::path rel = fs::path(path).lexically_relative(root);
    return rel.empty() || rel.native().rfind("..", 0) == 0 ? FileNamePart(path) : rel.generic_string();
}

}  // namespace

// The record's layout: the fields of VisitFields in order, each as its length, ':' and its text.
// Layout 3 adds where the track came from (empty when that was not asked for); a record of layout
// 2 is read without it. A record of another layout is not read (the track is analysed again).
constexpr std::string_view kRecordLayout = "zeva-record 3\n";
// Both layout texts have the same length (asserted below), so reading starts the pieces at the
// same offset for either.
constexpr std::string_view kRecordLayout2 = "zeva-record 2\n";
static_assert(kRecordLayout.size() == kRecordLayout2.size());

std::string FiguresRecord(const TrackFigures& f) {
    return std::string(kRecordLayout) + Pieces([&](auto&& visit) { VisitFields(f, visit); });
}

// Not built on ReadPieces because a layout 2 record must skip the provenance field. On false, f
// may be partly filled and must be discarded, as Reuse does.
bool ReadFiguresRecord(const std::string& record, TrackFigures& f) {
    const std::string_view r = record;
    // For a layout 2 record the provenance piece is skipped, leaving f's provenance as it was.
    const bool layout2 = r.starts_with(kRecordLayout2);
    if (!layout2 && !r.starts_with(kRecordLayout)) return false;
    std::size_t at = kRecordLayout.size();
    bool ok = true;
    VisitFields(f, [&](const std::string& name, auto& value) {
        if (layout2 && name == "provenance") return;
        std::string_view piece;
        ok = ok && NextPiece(r, at, piece) && Parse(piece, value);
    });
    // The coder settings a wall matches are not stored: they follow from its cut-off.
    if (f.provenance)
        for (Finding& finding : f.provenance->findings)
            NameCoders(finding, NamingRate(*f.provenance, f.state.SampleRate, f.state.Channels));
    return ok && at == r.size();
}

// These are the named figures the store keeps for queries; a refused track gets none. Skipped
// columns are those neither a figure nor a measure, provenance columns when the track has no
// provenance, rip columns, and names the store does not accept.
std::vector<store::Figure> FigureColumns(const TrackFigures& f, const Settings& settings) {
    std::vector<store::Figure> out;
    if (!f.analysed) return out;
    const RowContext ctx{settings};
    for (const Column& c : Columns()) {
        // Where a track came from, when the run asked for it: its verdict, cut-off and findings, and
        // the whole object as JSON text.
        if (!(c.figure || (c.extra & kMeasures)) || ((c.extra & kProvenance) && !f.provenance) ||
            (c.extra & kRip) || !store::ValidColumnName(c.name))
            continue;
        // A bool is stored as the integer 0 or 1, a list of numbers as bracketed text, and a raw
        // JSON object as its text. Any other kind of value stays as stored was constructed.
        const Value v = CellValue(c, f, ctx);
        store::Value stored;
        if (const auto* i = std::get_if<std::int64_t>(&v)) {
            stored = *i;
        } else if (const auto* d = std::get_if<double>(&v)) {
            stored = *d;
        } else if (const auto* b = std::get_if<bool>(&v)) {
            stored = std::int64_t{*b};
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            stored = *t;
        } else if (const auto* list = std::get_if<std::vector<double>>(&v)) {
            stored = Bracketed(Text(*list));
        } else if (const auto* object = std::get_if<RawJson>(&v)) {
            stored = object->text;
        }
        out.push_back({c.name, std::move(stored)});
    }
    // The standard measures, by the names of the JSON line, where the CSV has not given them.
    auto add = [&](const std::string& name, store::Value v) {
        for (const store::Figure& x : out)
            if (x.name == name) return;
        out.push_back({name, std::move(v)});
    };
    if (const StandardMeasures& m = f.measures; m.valid) {
        add("lufs", m.integrated);
        add("lu", m.range);
        add("sample_peak_dbfs", m.samplePeak);
        add("true_peak_dbtp", m.truePeak);
        add("dr_sx", m.drChannel[0]);
        add("dr_dx", m.drChannel[1]);
        add("dr", m.dr);
        add("dr_rounded", std::int64_t{m.drRounded});
        add("clip_runs_sx", std::int64_t{m.clips[0].runs});
        add("clip_runs_dx", std::int64_t{m.clips[1].runs});
        add("clip_longest_sx", std::int64_t{m.clips[0].longest});
        add("clip_longest_dx", std::int64_t{m.clips[1].longest});
    }
    for (store::Figure& x : out)  // a number JSON cannot hold is no figure
        if (const double* d = std::get_if<double>(&x.value); d && !std::isfinite(*d))
            x.value = std::monostate{};
    // The distribution, for the album page's chart and for json_extract.
    out.push_back({"counts_sx", Bracketed(Text(f.state.CountSX))});
    out.push_back({"counts_dx", Bracketed(Text(f.state.CountDX))});
    out.push_back({"limits", Limits(settings)});
    return out;
}

// For example, a folder given as "/music/" gives "/music/zeva.sqlite"; the loop stops at one
// character, so "/" stays. Without a folder the first track's root is used, or "." when there are
// no tracks.
std::string DefaultDatabase(const std::vector<std::string>& paths, const std::vector<Track>& tracks) {
    std::error_code ec;
    if (!paths.empty() && fs::is_directory(paths.front(), ec)) {
        const fs::path p = fs::absolute(paths.front(), ec).lexically_normal();
        std::string folder = p.string();
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return JoinPath(folder, "zeva.sqlite");
    }
    return JoinPath(tracks.empty() ? std::string(".") : tracks.front().root, "zeva.sqlite");
}

std::unique_ptr<RunStore> RunStore::Open(const std::string& path, const Settings& settings, unsigned extras,
                                         bool rescan, const std::string& shard, const std::string& version,
                                         std::string& error, double timeoutSeconds) {
    // The timeout goes to the store in milliseconds: 2.5 s gives 2500.
    std::unique_ptr<RunStore> r(new RunStore);
    store::Failure f;
    r->db_ = store::Store::Open(path, store::Access::ReadWrite, f, static_cast<int>(timeoutSeconds * 1000));
    if (!r->db_) {
        error = f.Text();
        return nullptr;
    }
    r->settings_ = settings;
    r->measures_ = (extras & kMeasures) != 0;
    r->provenance_ = (extras & kProvenance) != 0;
    r->rescan_ = rescan;
    r->version_ = version;
    // The key comes from the settings and the version, so changing either leaves earlier rows
    // unfound. The run's text adds ";measures" and ";provenance", but the key does not, so runs
    // with and without them share rows; Reuse sorts that out.
    const std::string text = store::SettingsText(settings, r->version_);
    r->settingsKey_ = store::SettingsKey(text);
    r->run_.id = store::NewRunId();
    r->run_.startedNs = store::NowNs();
    r->run_.version = r->version_;
    r->run_.settingsKey = r->settingsKey_;
    r->run_.settings = text + (r->measures_ ? ";measures" : "") + (r->provenance_ ? ";provenance" : "");
    r->run_.host = Host();
    r->run_.shard = shard;
    // The first write: a database that cannot take one stops the run here, before any analysis.
    if (!r->db_->PutRun(r->run_, f)) {
        error = f.Text();
        return nullptr;
    }
    return r;
}

// Returns nullopt, so the track is analysed again, in three cases. The run wants measures and the
// row was measured neither way nor holds an error; a refused row is reused as it is. The record
// cannot be read. Provenance is wanted and an analysed result lacks it.
std::optional<TrackFigures> RunStore::Reuse(const Track& t, const store::TrackRow& row) {
    if (measures_ && !row.measured && row.error.empty()) return std::nullopt;
    TrackFigures f;
    if (!ReadFiguresRecord(row.record, f)) return std::nullopt;
    // Where the track came from, when asked for, only from a result that holds it.
    if (provenance_ && f.analysed && !f.provenance) return std::nullopt;
    f.track = t;
    // Measures the run did not ask for are cleared, so a reused track's output matches a fresh
    // one.
    if (!measures_) f.measures = StandardMeasures{};
    return f;
}

// files_ gets every track that stat succeeds on, for RowOf, even with rescan. A row found by path
// and identity but not reusable is not searched again by content. The size search relies on
// SizesOf returning sizes in ascending order, as std::binary_search needs.
std::vector<std::optional<TrackFigures>> RunStore::Plan(const std::vector<Track>& tracks) {
    std::vector<std::optional<TrackFigures>> known(tracks.size());
    std::vector<std::int64_t> sizes;
    if (!rescan_) sizes = db_->SizesOf(settingsKey_);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        const std::optional<store::FileIdentity> file = Stat(t.path);
        if (!file) continue;
        files_[t.path] = *file;
        if (rescan_) continue;
        const std::optional<store::TrackRow> row = db_->Find(t.path, settingsKey_);
        if (row && row->file.size == file->size && row->file.mtimeNs == file->mtimeNs) {
            known[i] = Reuse(t, *row);
            continue;
        }
        // A file of a size the store holds may be one it knows under another name or time.
        if (!std::binary_search(sizes.begin(), sizes.end(), file->size)) continue;
        const std::string hash = store::HashTrackFile(t.path);
        if (hash.empty()) continue;
        hashes_[t.path] = hash;
        for (const store::TrackRow& other : db_->FindByContent(hash, settingsKey_)) {
            // The first row by content that Reuse accepts wins. The track is marked moved, so
            // Record writes its new name and time.
            if ((known[i] = Reuse(t, other))) {
                moved_.insert(t.path);
                break;
            }
        }
    }
    // Example: album A has tracks 1 and 2, and only track 1 is known, so whole[A] becomes false.
    // Track 1 is then dropped and loses its moved mark, and both are analysed. An album whose
    // tracks are all known, but which has no measured album row, is dropped too.
    if (measures_) {
        // An album's loudness needs all its tracks together: it is reused whole or measured whole.
        std::map<std::string, bool> whole;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            auto [it, added] = whole.emplace(tracks[i].album, true);
            it->second = it->second && known[i].has_value();
        }
        for (auto& [album, all] : whole)
            if (all && !KnownAlbum(album)) all = false;
        for (std::size_t i = 0; i < tracks.size(); ++i)
            if (!whole[tracks[i].album]) {
                if (known[i]) moved_.erase(tracks[i].path);
                known[i].reset();
            }
    }
    return known;
}

// Scans every album row under the settings key. Only a row marked album_measured counts; a figure
// missing from it stays NaN, or the default for drRounded.
std::optional<AlbumMeasures> RunStore::KnownAlbum(const std::string& album) {
    for (const store::AlbumRow& a : db_->Albums(settingsKey_)) {
        if (a.album != album) continue;
        // A figure the album could not have (silence, too short) is stored as NULL: not a number.
        AlbumMeasures m;
        m.integrated = m.dr = std::numeric_limits<double>::quiet_NaN();
        bool measured = false;
        for (const store::Figure& f : a.figures) {
            const double* d = std::get_if<double>(&f.value);
            const std::int64_t* i = std::get_if<std::int64_t>(&f.value);
            if (f.name == "album_measured" && i) measured = *i != 0;
            if (f.name == "album_lufs" && d) m.integrated = *d;
            if (f.name == "album_dr" && d) m.dr = *d;
            if (f.name == "album_dr_rounded" && i) m.drRounded = static_cast<int>(*i);
        }
        if (measured) return m;
    }
    return std::nullopt;
}

// Copies the makers, wrapping prepare and extracted; the wrapped ones are still called first.
// Hooks of different tracks may run at once, so hashes_ is touched only under lock_.
FigureMakers RunStore::Hashing(const FigureMakers& figures) {
    FigureMakers m = figures;
    m.prepare = [this, prepare = figures.prepare](const Track& t, TrackHooks& h,
                                                  std::function<std::vector<WriteFailure>()>& save) {
        if (prepare) prepare(t, h, save);
        // A WAVE track's data is hashed as the extraction reads it, so that it is read once.
        auto hasher = std::make_shared<std::optional<store::DataChunkHash>>();
        // Any hash kept for the path, for example from Plan, is cleared. The row then carries only
        // a hash taken during this reading, or none.
        h.loaded = [this, hasher, path = t.path](const AnalysisState& s) {
            if (!s.Decoder) hasher->emplace(s);
            const std::lock_guard<std::mutex> g(lock_);
            hashes_[path].clear();
        };
        // Take returns empty text until it has a whole hash, and empty text leaves hashes_
        // untouched.
        h.dataBytes = [this, hasher, path = t.path](const std::uint8_t* bytes, std::size_t n) {
            if (!*hasher) return;
            std::string hash = (*hasher)->Take(bytes, n);
            if (hash.empty()) return;
            const std::lock_guard<std::mutex> g(lock_);
            hashes_[path] = std::move(hash);
        };
    };
    // A decoded track's audio is hashed from its channel arrays, which exist only after the extraction.
    m.extracted = [this, extracted = figures.extracted](const Track& t, const AnalysisState& s) {
        if (extracted) extracted(t, s);
        if (!s.Decoder) return;
        std::string hash = store::ContentHash(s);
        const std::lock_guard<std::mutex> g(lock_);
        hashes_[t.path] = std::move(hash);
    };
    return m;
}

// Without a stat from Plan, the row keeps the path with size and time 0. The error is empty for an
// analysed track, otherwise the refusal, or the reason when there is no refusal. The JSON line is
// kept without its final newline.
store::TrackRow RunStore::RowOf(const TrackFigures& f) {
    store::TrackRow r;
    const std::lock_guard<std::mutex> g(lock_);
    const auto file = files_.find(f.track.path);
    r.file = file != files_.end() ? file->second : store::FileIdentity{f.track.path, 0, 0};
    r.album = f.track.album;
    r.albumName = Relative(f.track.album, f.track.root);
    r.root = f.track.root;
    const auto hash = hashes_.find(f.track.path);
    if (hash != hashes_.end()) r.contentHash = hash->second;
    r.settingsKey = settingsKey_;
    r.version = version_;
    r.run = run_.id;
    r.analysedAtNs = store::NowNs();
    // Measured when the run asked for the measures, whether or not they could be taken.
    r.measured = measures_ || f.measures.valid;
    r.error = f.analysed ? std::string() : (f.refusal.empty() ? f.reason : f.refusal);
    r.figures = FigureColumns(f, settings_);
    r.json = JsonLine(f, RowContext{settings_},
                      (f.measures.valid ? kMeasures : kBase) | (f.provenance ? kProvenance : kBase));
    if (!r.json.empty() && r.json.back() == '\n') r.json.pop_back();
    r.reportLine = f.reportLine;
    r.record = FiguresRecord(f);
    return r;
}

// The counts rise before the write, so a failed write still counts its track. A moved row keeps
// the analysis time and run of the first row with the same content, since the figures date from
// then.
bool RunStore::Record(const TrackFigures& f, bool fresh, std::string& error) {
    ++run_.tracks;
    if (fresh) {
        ++(f.analysed ? analysed_ : refused_);
    } else {
        ++reused_;
    }
    bool moved = false;
    {
        const std::lock_guard<std::mutex> g(lock_);
        moved = moved_.count(f.track.path) > 0;
    }
    if (!fresh && !moved) return true;  // the store already holds it as it is
    store::TrackRow row = RowOf(f);
    if (moved) {
        // The figures are the stored ones; the row takes the file's new name and time.
        const std::vector<store::TrackRow> same = db_->FindByContent(row.contentHash, settingsKey_);
        if (!same.empty()) {
            row.analysedAtNs = same.front().analysedAtNs;
            row.run = same.front().run;
        }
    }
    store::Failure failure;
    if (db_->Put({row}, failure)) return true;
    error = failure.Text();
    return false;
}

// Writing album_measured as 1 is what lets KnownAlbum accept this row in a later run.
bool RunStore::RecordAlbum(const std::string& album, const AlbumMeasures& a, std::string& error) {
    store::Failure f;
    if (db_->PutAlbum({album,
                       settingsKey_,
                       run_.id,
                       {{"album_measured", std::int64_t{1}},
                        {"album_lufs", a.integrated},
                        {"album_dr", a.dr},
                        {"album_dr_rounded", std::int64_t{a.drRounded}}}},
                      f))
        return true;
    error = f.Text();
    return false;
}

// Rewrites the run row that Open wrote, now with end time, counts and status, so it belongs after
// every Record and RecordAlbum.
bool RunStore::Finish(int status, std::string& error) {
    run_.finishedNs = store::NowNs();
    run_.analysed = analysed_;
    run_.reused = reused_;
    run_.refused = refused_;
    run_.status = status;
    store::Failure f;
    if (db_->PutRun(run_, f)) return true;
    error = f.Text();
    return false;
}

// "-" reads standard input. Trace "a\r\n\nb" by lines: "a" loses its '\r', the empty line is
// skipped, and "b" is kept without a final separator. With NUL separators a '\r' is kept.
std::optional<std::vector<std::string>> ReadFileList(const std::string& from, bool nul, std::string& error) {
    std::string text;
    if (from == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream in(from, std::ios::binary);
        if (!in) {
            error = from + ": cannot read the list of files";
            return std::nullopt;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> names;
    const char sep = nul ? '\0' : '\n';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(sep, at);
        if (end == std::string::npos) end = text.size();
        std::string name = text.substr(at, end - at);
        if (!nul && !name.empty() && name.back() == '\r') name.pop_back();
        if (!name.empty()) names.push_back(std::move(name));
        at = end + 1;
    }
    return names;
}

// Tracks are sharded by their album's relative name, so an album's tracks land in a single shard,
// as whole-album measures need. Order is kept.
std::vector<Track> ShardTracks(const std::vector<Track>& tracks, const store::Shard& shard) {
    std::vector<Track> out;
    for (const Track& t : tracks)
        if (store::ShardOf(Relative(t.album, t.root), shard.count) == shard.index) out.push_back(t);
    return out;
}

// Plan runs first, filling files_, hashes_ and moved_ before any hook fires. The hooks hold this
// and err by reference, so both must outlive the run.
void RunStore::Lend(const std::vector<Track>& tracks, RunHooks& hooks, FigureMakers& figures,
                    std::ostream& err) {
    hooks.known = std::make_shared<std::vector<std::optional<TrackFigures>>>(Plan(tracks));
    figures = Hashing(figures);
    hooks.finished = [this, &err](const TrackFigures& f, bool fresh) {
        std::string why;
        if (Record(f, fresh, why)) return true;
        err << "zeva-cli: " << why << "\n";
        return false;
    };
    hooks.knownAlbum = [this](const std::string& album) { return KnownAlbum(album); };
    hooks.album = [this, &err](const std::string& album, const AlbumMeasures& a) {
        std::string why;
        if (RecordAlbum(album, a, why)) return true;
        err << "zeva-cli: " << why << "\n";
        return false;
    };
}

// Returns 2 when the output cannot be opened. Otherwise each input is tried in turn, and any input
// that is the output itself or fails to merge sets 1 without stopping the rest.
int MergeCommand(const std::string& out, const std::vector<std::string>& ins, std::ostream& err) {
    store::Failure f;
    auto db = store::Store::Open(out, store::Access::ReadWrite, f);
    if (!db) {
        err << "zeva-cli: " << f.Text() << "\n";
        return 2;
    }
    int status = 0;
    for (const std::string& in : ins) {
        std::error_code ec;
        if (fs::equivalent(in, out, ec)) {
            err << "zeva-cli: " << in << ": is the output itself\n";
            status = 1;
        } else if (!db->Merge(in, f)) {
            err << "zeva-cli: " << f.Text() << "\n";
            status = 1;
        }
    }
    return status;
}

// Only rows under the newest settings key are shown. A page that fails to write is named and sets
// status 1, the others are still written, and the count printed is of pages written.
int ReportCommand(const std::string& dbPath, const std::string& htmlDir, std::ostream& out,
                  std::ostream& err) {
    store::Failure f;
    auto db = store::Store::Open(dbPath, store::Access::ReadOnly, f);
    if (!db) {
        err << "zeva-cli: " << f.Text() << "\n";
        return 2;
    }
    std::error_code ec;
    fs::create_directories(fs::path(htmlDir) / "albums", ec);
    if (ec) {
        err << "zeva-cli: " << htmlDir << ": cannot make the folder: " << ec.message() << "\n";
        return 2;
    }
    const std::string key = db->NewestSettingsKey();
    const std::vector<store::TrackRow> tracks = db->Tracks(key);
    std::string title = "ZEVA library";
    if (!tracks.empty()) title += ": " + FileNamePart(tracks.front().root);
    int status = 0, written = 0;
    for (const store::PageFile& p : store::LibraryPages(tracks, db->Albums(key), title)) {
        std::string why;
        const std::string path = (fs::path(htmlDir) / p.name).string();
        if (!ReplaceFileContents(path, p.html, &why)) {
            err << "zeva-cli: cannot write " << path << ": " << why << "\n";
            status = 1;
        } else {
            ++written;
        }
    }
    out << written << " pages written in " << htmlDir << "\n";
    return status;
}

}  // namespace zeva::cli

/*
 * Turns command-line paths into a list of WAVE tracks, analyses them on several threads, and
 * writes their figures as a table, CSV and JSON Lines. ParseArguments fills Options, CollectTracks
 * groups files by album and root, and RunSettings reads ZEVA.ini and --limits. Run hands each
 * track to AnalyseOne on worker threads that share a cursor, a count of running tracks and a
 * memory reservation under one mutex. The main thread emits each result in input order once it is
 * ready, appends report lines, and measures each album when its last track has passed.
 */
#include "cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <thread>

#include "core/reports/report.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"
#include "core/state/text_util.h"
#include "core/stats/threshold_rules.h"

namespace zeva::cli {

namespace fs = std::filesystem;

namespace {

const Separators kCli{".", ","};  // the runner's texts: a point, whatever the locale

// The extension is compared lower-cased, so ".WAV" and ".Wav" count too.
bool IsWav(const fs::path& p) {
    return LowerAscii(p.extension().string()) == ".wav";
}

// Orders by file name ignoring ASCII case, so "b.wav" comes before "C.wav"; names equal that way
// fall back to comparing whole paths, which keeps the order total.
std::vector<fs::path> Sorted(std::vector<fs::path> v) {
    std::sort(v.begin(), v.end(), [](const fs::path& a, const fs::path& b) {
        const std::string la = LowerAscii(a.filename().string()), lb = LowerAscii(b.filename().string());
        return la != lb ? la < lb : a < b;
    });
    return v;
}

// An unreadable folder gives whatever was listed before the error, possibly nothing; an entry
// whose type cannot be read is left out.
std::vector<fs::path> Entries(const fs::path& folder, bool folders) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (folders ? it->is_directory(e2) : (it->is_regular_file(e2) && IsWav(it->path())))
            out.push_back(it->path());
    }
    return Sorted(std::move(out));
}

void AddAlbum(const fs::path& album, const std::string& root, std::vector<Track>& tracks) {
    const std::vector<fs::path> wavs = Entries(album, false);
    // Each album's tracks stay together in sorted order; only the last is marked, and that mark
    // later closes the album's report and measures.
    for (const fs::path& w : wavs) tracks.push_back({w.string(), album.string(), root, false});
    if (!wavs.empty()) tracks.back().lastOfAlbum = true;
}

// Shortest text that reads back as the same double; null for what JSON cannot hold.
std::string Num(double v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    // Without a format or precision, to_chars writes the shortest round-trip form, so 0.1 becomes
    // "0.1".
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Csv(const std::string& s) {
    // A field is quoted only when it holds a comma, quote or line break, with inner quotes
    // doubled: say "hi" is written as "say ""hi""".
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

struct Derived {
    double crestSX, crestDX, crestMax, rmsSX, rmsDX, slew, aboveSX, aboveDX;
};
// Crests are divided by FullScale. The RMS voltage is kAmplifierPeakVolts over that ratio, or 0
// for a crest that is not positive. The above_70 figure adds the last two of the eight bin counts
// and turns samples into milliseconds at EffectiveRate: 4,410 samples at 44,100 Hz give 100 ms.
Derived Figures(const AnalysisState& s) {
    const double fs = s.FullScale, rate = EffectiveRate(s.SampleRate);
    auto rms = [&](double crest) { return crest > 0 ? kAmplifierPeakVolts / (crest / fs) : 0.0; };
    auto above = [&](const std::array<std::int32_t, 8>& c) {
        return (static_cast<double>(c[6]) + c[7]) / rate * 1000;
    };
    return {s.CrestSX / fs, s.CrestDX / fs,  s.CrestMax / fs,  rms(s.CrestSX),
            rms(s.CrestDX), s.SlewRate / fs, above(s.CountSX), above(s.CountDX)};
}

// The memory a track holds while it is analysed: its data, the two channels, and the spectrum.
std::uint64_t TrackNeed(const Track& t, bool spectrum) {
    std::error_code ec;
    const std::uint64_t bytes = fs::file_size(t.path, ec);
    if (ec) return 0;
    std::uint64_t need = bytes + 2 * bytes;  // the block, and two channels of at most 4 bytes a sample
    // A 10,000,000-byte file needs 30,000,000 bytes. With the spectrum, 5,000,000 rounds up to
    // 8,388,608, and 24 times that (201,326,592) is added. An unreadable size gives 0, so such a
    // track never waits for memory.
    if (spectrum) need += 6 * 4 * std::bit_ceil(std::max<std::uint64_t>(bytes / 2, 1));
    return need;
}

}  // namespace

std::string Usage() {
    return "usage: zeva-cli [options] PATH...\n"
           "  PATH             a WAVE file, an album folder, or a folder of album folders\n"
           "  --ini FILE       the options and limits of this ZEVA.ini\n"
           "  --limits LIST    the seven limits, e.g. 32,16,8,4,2,0.707,0.85\n"
           "  --csv FILE       CSV of every track (- for standard output)\n"
           "  --json FILE      JSON Lines, one object per track (- for standard output)\n"
           "  --report         append each track's line to report.txt of its root\n"
           "  --figures        write stem_B.bmp (the chart) and stem_L.bmp (the Lissajous figure)\n"
           "  --spectrum       compute the whole-track spectrum and write stem_S.bmp\n"
           "  --measures       loudness (LUFS, LU), sample and true peak, DR and clipped runs\n"
           "  --measures       loudness (LUFS, LU), sample and true peak, DR and clipped runs\n"
           "  -j N             analyse N tracks at once (default: one per core)\n";
}

// The first error stops parsing and returns the options read so far, with p.error set. "merge" and
// "report" are commands only as the first argument and are paths anywhere else; a lone "-" is also
// a path.
Parsed ParseArguments(const std::vector<std::string>& args) {
    Parsed p;
    Options& o = p.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                p.error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        std::string v;
        if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--ini") {
            if (!value(o.ini)) return p;
        } else if (a == "--limits") {
            if (!value(v)) return p;
            o.limits = v;
        } else if (a == "--csv") {
            if (!value(o.csv)) return p;
        } else if (a == "--json") {
            if (!value(o.json)) return p;
        } else if (a == "--report") {
            o.report = true;
        } else if (a == "--figures") {
            o.figures = true;
        } else if (a == "--measures") {
            o.measures = true;
        } else if (a == "--spectrum") {
            o.spectrum = true;
        } else if (a == "--measures") {
            o.measures = true;
        } else if (a == "-j" || a == "--jobs") {
            if (!value(v)) return p;
            // The whole text must be a number of 1 or more, so "4x" and "0" are both refused.
            const auto r = std::from_chars(v.data(), v.data() + v.size(), o.jobs);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || o.jobs < 1) {
                p.error = "-j takes a number of tracks at once, 1 or more";
                return p;
            }
        } else if (a == "--db") {
            if (!value(o.db)) return p;
        } else if (a == "--store") {
            o.store = true;
        } else if (a == "--rescan") {
            o.rescan = true;
        } else if (a == "--db-timeout") {
            if (!value(v)) return p;
            const auto r = std::from_chars(v.data(), v.data() + v.size(), o.dbTimeout);
            if (r.ec != std::errc() || r.ptr != v.data() + v.size() || o.dbTimeout < 0) {
                p.error = "--db-timeout takes seconds";
                return p;
            }
        } else if (a == "--files-from") {
            if (!value(o.filesFrom)) return p;
        } else if (a == "-0" || a == "--null") {
            o.nul = true;
        } else if (a == "--shard") {
            if (!value(o.shard)) return p;
        } else if (a == "--html") {
            if (!value(o.html)) return p;
        } else if (i == 0 && (a == "merge" || a == "report")) {
            o.command = a;
        } else if (a.size() > 1 && a[0] == '-') {
            p.error = "unknown option " + a;
            return p;
        } else {
            o.paths.push_back(a);
        }
    }
    // Naming nothing is an error unless help, a command or a --files-from list was asked for.
    if (o.paths.empty() && o.filesFrom.empty() && o.command.empty() && !o.help)
        p.error = "no track, album or folder named";
    return p;
}

std::vector<Track> CollectTracks(const std::vector<std::string>& paths, std::vector<std::string>& errors) {
    std::vector<Track> tracks;
    for (const std::string& p : paths) {
        std::error_code ec;
        const fs::path path = fs::absolute(p, ec).lexically_normal();
        if (fs::is_regular_file(path, ec)) {
            const fs::path album = path.parent_path();
            tracks.push_back({path.string(), album.string(), album.parent_path().string(), true});
        } else if (fs::is_directory(path, ec)) {
            if (!Entries(path, false).empty()) {
                AddAlbum(path, path.parent_path().string(), tracks);
            } else {
                for (const fs::path& album : Entries(path, true)) AddAlbum(album, path.string(), tracks);
            }
        } else {
            errors.push_back(p + ": no such file or folder");
        }
    }
    return tracks;
}

std::optional<Settings> RunSettings(const Options& o, const std::string& programFolder, std::string& error) {
    Settings s;
    AnalysisState st;
    st.IniPath = o.ini.empty() ? JoinPath(programFolder, "ZEVA.ini") : o.ini;
    // The program folder's ZEVA.ini is used unless --ini names another one, which must exist.
    if (!o.ini.empty() && !FileExists(o.ini)) {
        error = o.ini + ": no such settings file";
        return std::nullopt;
    }
    LeggiOpzioni(s, st);
    if (o.limits) {
        std::array<std::string, 7> texts;
        std::size_t k = 0, at = 0;
        // Splits at commas into at most seven texts; after the last piece, at is size + 1.
        // "32,16,8,4,2,0.707,0.85" gives seven and passes. Six pieces leave k at 6, and an eighth
        // leaves at inside the text; both are refused.
        for (; k < 7 && at <= o.limits->size(); ++k) {
            const std::size_t comma = o.limits->find(',', at);
            texts[k] = o.limits->substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            at = comma == std::string::npos ? o.limits->size() + 1 : comma + 1;
        }
        if (k != 7 || at <= o.limits->size()) {
            error = "--limits takes seven numbers separated by commas";
            return std::nullopt;
        }
        if (const std::optional<std::string> refused = LimitRefusal(texts)) {
            error = "--limits: " + *refused;
            return std::nullopt;
        }
        ApplyLimits(s, texts);
    }
    // The statistics always; the figures at the end of the road (where the window saves its own).
    s.FlagFaiZEVA = kTrue;
    s.FlagSoloZEVA = kTrue;
    s.Flag_FaiTutto = kFalse;
    return s;
}

// Builds a fresh Zeva for each track with the run's settings, so tracks analysed at once share no
// state. A refused header or a failed analysis returns only the track and an error text: "Formato
// sconosciuto" for a foreign file, the refusal, or the last message the road sent.
TrackFigures AnalyseOne(const Track& t, const Settings& settings, const FigureMakers& figures,
                        bool measures) {
    TrackFigures f;
    f.track = t;
    Zeva z;
    z.settings = settings;
    InitialiseConstants(z.state);
    z.state.RootFolder = t.root;
    z.writeReport = false;
    z.state.TrackPath = t.path;
    const Acceptance a = AcceptTrack(z.state, z.spectrum, t.path, kCli);
    if (!a.accepted) {
        f.error = a.summary.foreign ? "Formato sconosciuto" : a.refusal;
        return f;
    }
    TrackHooks h;
    std::string loader;
    // Keeps the last message the road sends, to name the error if the analysis fails.
    h.message = [&](std::string_view text, bool) { loader = std::string(text); };
    std::function<void()> save;
    // prepare may set hooks and fill save; saveFigures calls save when the road reaches it.
    if (figures.prepare) figures.prepare(t, h, save);
    h.saveFigures = [&](const std::string&) {
        if (save) save();
    };
    const TrackResult r = AnalyseTrack(z, FileNamePart(t.path), h, kCli);
    if (!r.analysed) {
        f.error = loader.empty() ? "file non caricato" : loader;
        return f;
    }
    // The measures read the channels the analysis has, before the spectrum gives them back.
    if (measures) f.measures = MeasureTrack(z.state);
    if (figures.spectrum) figures.spectrum(t, z.state, z.spectrum, z.settings);
    f.analysed = true;
    f.reportLine = r.reportLine;
    f.stats = r.label4;
    f.state = std::move(z.state);
    // Only the figures stay: the large arrays go back at once.
    f.state.ChannelSX.Clear();
    f.state.ChannelDX.Clear();
    f.state.SampleBlock.Clear();
    f.state.TrackBytes.Clear();
    return f;
}

std::string TableHeader(bool measures) {
    std::string h =
        "track                                     format        peak   CF sx/dx     RMS V sx/dx   "
        "slew V/us  >70% ms sx/dx      at peak sx/dx";
    // The measure columns are added only with --measures, matching what MeasureColumns appends.
    if (measures) h += "      LUFS    LU   dBTP   DR  clips";
    return h + "\n";
}

namespace {
std::string MeasureColumns(const StandardMeasures& m) {
    char buf[128];
    // Integrated loudness, loudness range, true peak, rounded DR and both channels' clip runs, in
    // the widths of the header's last five columns.
    std::snprintf(buf, sizeof buf, "  %7.1f %5.1f %6.2f %4d  %d/%d", m.integrated, m.range, m.truePeak,
                  m.drRounded, m.clips[0].runs, m.clips[1].runs);
    return buf;
}
}  // namespace

std::string AlbumTableLine(const std::string& album, const AlbumMeasures& a) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "album %s: %.1f LUFS, DR %d (%.2f)\n", FileNamePart(album).c_str(),
                  a.integrated, a.drRounded, a.dr);
    return buf;
}

std::string AlbumJsonLine(const std::string& album, const AlbumMeasures& a) {
    std::string j = "{\"album\":";
    j += Quoted(FileNamePart(album));
    j += ",\"album_loudness\":";
    j += Num(a.integrated);
    j += ",\"album_dr\":";
    j += Num(a.dr);
    j += ",\"album_dr_rounded\":";
    j += std::to_string(a.drRounded);
    j += ",\"version\":\"12\"}\n";
    return j;
}

std::string TableLine(const TrackFigures& f, bool measures) {
    const std::string name = FileNamePart(f.track.path);
    char buf[512];
    if (!f.analysed) {
        std::snprintf(buf, sizeof buf, "%-40s  %s\n", name.c_str(), f.error.c_str());
        return buf;
    }
    const AnalysisState& s = f.state;
    const Derived d = Figures(s);
    // The format is channels/bits/rate, for example "2/16/44100".
    const std::string format = std::to_string(s.Channels) + "/" + std::to_string(s.BitsPerSample) + "/" +
                               std::to_string(s.SampleRate);
    std::snprintf(buf, sizeof buf,
                  "%-40s  %-12s %6.0f  %5.2f/%-5.2f  %6.2f/%-6.2f  %9.2f  %8.1f/%-8.1f  %7d/%-7d\n",
                  name.c_str(), format.c_str(), s.PeakMax, d.crestSX, d.crestDX, d.rmsSX, d.rmsDX, d.slew,
                  d.aboveSX, d.aboveDX, s.FullScaleCountSX, s.FullScaleCountDX);
    std::string line = buf;
    // The measures go on the same line: its newline is removed and put back after them, and only
    // when the measures are valid.
    if (measures && f.measures.valid) {
        line.pop_back();
        line += MeasureColumns(f.measures);
        line += '\n';
    }
    return line;
}

std::string CsvHeader(bool measures) {
    std::string h =
        "file,album,channels,bits,rate,frames,peak_sx,peak_dx,peak_max,crest_sx,crest_dx,crest_max,"
        "rms_volts_sx,rms_volts_dx,slew_rate_v_us,above_70_ms_sx,above_70_ms_dx,at_peak_sx,at_peak_dx,";
    if (measures)
        h += "lufs,lu,sample_peak_dbfs,true_peak_dbtp,dr_sx,dr_dx,dr,dr_rounded,clip_runs_sx,clip_runs_dx,"
             "clip_longest_sx,clip_longest_dx,";
    // The error column comes last, and every line ends in CR LF.
    return h + "error\r\n";
}

std::string CsvLine(const TrackFigures& f, bool measures) {
    const AnalysisState& s = f.state;
    std::string line = Csv(f.track.path) + "," + Csv(FileNamePart(f.track.album));
    if (!f.analysed)
        return line + ",,,,,,,,,,,,,,,,," + (measures ? std::string(12, ',') : "") + Csv(f.error) + "\r\n";
    const Derived d = Figures(s);
    for (double v : {double(s.Channels), double(s.BitsPerSample), double(s.SampleRate), double(s.SampleCount),
                     s.PeakSX, s.PeakDX, s.PeakMax, d.crestSX, d.crestDX, d.crestMax, d.rmsSX, d.rmsDX,
                     d.slew, d.aboveSX, d.aboveDX, double(s.FullScaleCountSX), double(s.FullScaleCountDX)}) {
        line += ',';
        line += Num(v);
    }
    // The trailing comma leaves the error column empty for an analysed track.
    return line + ",\r\n";
}

std::string JsonLine(const TrackFigures& f, const Settings& o) {
    std::string j = "{\"file\":" + Quoted(f.track.path) + ",\"album\":" + Quoted(FileNamePart(f.track.album));
    if (!f.analysed) return j + ",\"error\":" + Quoted(f.error) + ",\"version\":\"12\"}\n";
    const AnalysisState& s = f.state;
    const Derived d = Figures(s);
    auto field = [&](const char* name, double v) { j += ",\"" + std::string(name) + "\":" + Num(v); };
    // values can be any container with size() and indexing; each element is written as a double
    // through Num.
    auto array = [&](const char* name, auto values) {
        j += ",\"" + std::string(name) + "\":[";
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (k) j += ',';
            j += Num(static_cast<double>(values[k]));
        }
        j += "]";
    };
    field("channels", s.Channels);
    field("bits", s.BitsPerSample);
    field("rate", s.SampleRate);
    field("frames", s.SampleCount);
    field("peak_sx", s.PeakSX);
    field("peak_dx", s.PeakDX);
    field("peak_max", s.PeakMax);
    field("crest_sx", d.crestSX);
    field("crest_dx", d.crestDX);
    field("crest_max", d.crestMax);
    field("rms_sx", s.RmsSX);
    field("rms_dx", s.RmsDX);
    field("rms_volts_sx", d.rmsSX);
    field("rms_volts_dx", d.rmsDX);
    field("max_step", s.MaxStep);
    field("slew_rate_v_us", d.slew);
    field("above_70_ms_sx", d.aboveSX);
    field("above_70_ms_dx", d.aboveDX);
    field("at_peak_sx", s.FullScaleCountSX);
    field("at_peak_dx", s.FullScaleCountDX);
    array("counts_sx", s.CountSX);
    array("counts_dx", s.CountDX);
    // The eight bin limits come from the settings, not from the track.
    array("limits", std::array<double, 8>{o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3, o.Lrange4, o.Lrange5,
                                          o.Lrange6, o.Lrange7});
    array("thresholds", s.ThresholdAmplitudes);
    if (f.measures.valid) {
        const StandardMeasures& m = f.measures;
        field("lufs", m.integrated);
        field("lu", m.range);
        field("sample_peak_dbfs", m.samplePeak);
        field("true_peak_dbtp", m.truePeak);
        field("dr_sx", m.drChannel[0]);
        field("dr_dx", m.drChannel[1]);
        field("dr", m.dr);
        field("dr_rounded", m.drRounded);
        field("clip_runs_sx", m.clips[0].runs);
        field("clip_runs_dx", m.clips[1].runs);
        field("clip_longest_sx", m.clips[0].longest);
        field("clip_longest_dx", m.clips[1].longest);
        array("clips_first_at_sx", m.clips[0].firstAt);
        array("clips_first_at_dx", m.clips[1].firstAt);
    }
    return j + ",\"version\":\"12\"}\n";
}

// Each result goes to its own slot in results, so the output follows input order however the
// workers finish. Tracks given in hooks.known are used as they are: they are not analysed again,
// not appended to report.txt and not added to album measures.
int Run(const Options& o, const Settings& settings, const std::vector<Track>& tracks,
        const FigureMakers& figures, std::ostream& out, std::ostream& err, const std::atomic<bool>& stop,
        RunHooks hooks) {
    const std::size_t n = tracks.size();
    std::vector<std::optional<TrackFigures>> results(n);
    std::vector<bool> fresh(n, true);
    std::atomic<bool> halt{false};
    for (std::size_t i = 0; i < hooks.known.size() && i < n; ++i) {
        if (!hooks.known[i]) continue;
        results[i] = std::move(hooks.known[i]);
        fresh[i] = false;
    }
    std::mutex lock;
    std::condition_variable changed;
    std::size_t next = 0, running = 0;
    std::uint64_t reserved = 0;
    // 80% of the memory AvailableMemory reports, or of 16 GiB when it reports nothing:
    // 17,179,869,184 / 10 * 8 = 13,743,895,344 bytes.
    const std::uint64_t budget = AvailableMemory().value_or(std::uint64_t{1} << 34) / 10 * 8;
    // -j wins; otherwise one job per hardware thread, and one when that count is unknown (0).
    const unsigned jobs =
        o.jobs > 0 ? static_cast<unsigned>(o.jobs) : std::max(1u, std::thread::hardware_concurrency());

    auto worker = [&] {
        for (;;) {
            std::size_t i;
            std::uint64_t need;
            {
                std::unique_lock<std::mutex> g(lock);
                while (next < n && !fresh[next]) ++next;
                if (next >= n || stop || halt) return;
                i = next;
                need = TrackNeed(tracks[i], o.spectrum);
                // A track waits until it fits beside the others (alone, it always runs).
                while (!(running == 0 || reserved + need <= budget || stop || halt))
                    changed.wait_for(g, std::chrono::milliseconds(100));
                // The wait releases the lock, so another worker may take track i meanwhile; then i
                // != next and this worker starts over. The 100 ms wait also notices stop, which
                // can be set without any notify.
                if (stop || i != next) {
                    if (stop) return;
                    continue;
                }
                ++next;
                ++running;
                reserved += need;
            }
            // Analysed outside the lock, so several tracks run at once.
            TrackFigures f = AnalyseOne(tracks[i], settings, figures, o.measures);
            {
                const std::lock_guard<std::mutex> g(lock);
                results[i] = std::move(f);
                --running;
                reserved -= need;
            }
            // Wakes the workers waiting for the memory just freed and the main thread waiting for
            // this result.
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    // No more threads than tracks; with no tracks, one thread starts and returns at once.
    for (unsigned k = 0; k < std::min<std::size_t>(jobs, std::max<std::size_t>(n, 1)); ++k)
        threads.emplace_back(worker);

    // The outputs, in the input's order, whole lines only.
    std::string csvHead = CsvHeader(o.measures);
    std::vector<StandardMeasures> album;  // the album's tracks so far, for its loudness and DR
    auto emit = [&](const std::string& target, const std::string& text) {
        if (target.empty()) return;
        if (target == "-") {
            out << text << std::flush;
        } else if (!AppendWhole(target, text)) {
            err << "zeva-cli: cannot write " << target << "\n";
        }
    };
    // emit appends, so the named CSV and JSON files are removed first; "-" means standard output.
    if (!o.csv.empty() && o.csv != "-") std::remove(o.csv.c_str());
    if (!o.json.empty() && o.json != "-") std::remove(o.json.c_str());
    // The table goes to standard output only when neither CSV nor JSON does, so those outputs stay
    // machine-readable.
    const bool table = o.csv != "-" && o.json != "-";
    if (table) out << TableHeader(o.measures) << std::flush;
    emit(o.csv, csvHead);
    int status = 0;
    // Progress is shown only when standard error is a terminal.
    const bool progress = isatty(2) != 0;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < n; ++i) {
        std::unique_lock<std::mutex> g(lock);
        // Waits for track i. Once stopped or halted, if no worker took track i (next <= i), it
        // will never come, and the break ends the output there.
        while (!(results[i].has_value() || ((stop || halt) && next <= i)))
            changed.wait_for(g, std::chrono::milliseconds(100));
        if (!results[i]) break;
        TrackFigures f = std::move(*results[i]);
        // The slot is emptied at once, so the figures of emitted tracks do not pile up.
        results[i].reset();
        g.unlock();
        // Carriage return and ESC [K move to the start of the line and clear it, so the results
        // overwrite the progress line.
        if (progress) err << "\r\x1b[K" << std::flush;  // the progress line makes room for the results
        if (table) out << TableLine(f, o.measures) << std::flush;
        emit(o.csv, CsvLine(f, o.measures));
        emit(o.json, JsonLine(f, settings));
        // A finished hook that returns false halts the run: workers take no new track, and output
        // ends at the first track none of them took.
        if (hooks.finished && !hooks.finished(f, fresh[i])) {
            status = 1;
            halt = true;
        }
        if (!f.analysed) {
            err << f.track.path << ": " << f.error << "\n";
            status = 1;
        } else if (o.report && fresh[i]) {
            const std::string report = ReportPath(f.track.root);
            // A new report.txt gets its column heading first.
            if (!FileExists(report)) AppendWhole(report, "\r\nTrac\tPick\tCrestF\tSlewRate\r\n\r\n", true);
            if (!AppendWhole(report, f.reportLine + "\r\n"))
                err << "zeva-cli: cannot write " << report << "\n";
        }
        // The separator follows the album's last track even when that track was refused.
        if (o.report && f.track.lastOfAlbum && fresh[i]) SeparaAlbumReport(f.track.root);
        if (o.measures) {
            if (f.measures.valid && fresh[i]) album.push_back(f.measures);
            // At an album's last track, a known track takes the stored measures from
            // hooks.knownAlbum. Otherwise MeasureAlbum combines the valid fresh tracks gathered
            // since the previous album, and hooks.album may refuse them, which halts the run.
            // Nothing is printed when neither exists.
            if (f.track.lastOfAlbum) {
                std::optional<AlbumMeasures> stored;
                if (!fresh[i] && hooks.knownAlbum) stored = hooks.knownAlbum(f.track.album);
                if (stored || !album.empty()) {
                    const AlbumMeasures a = stored ? *stored : MeasureAlbum(album);
                    if (!stored && hooks.album && !hooks.album(f.track.album, a)) {
                        status = 1;
                        halt = true;
                    }
                    if (table) out << AlbumTableLine(f.track.album, a) << std::flush;
                    emit(o.json, AlbumJsonLine(f.track.album, a));
                }
                album.clear();
            }
        }
        if (progress) {
            const double spent =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            // The average time per emitted track times the tracks left: 30 s for 10 of 40 tracks
            // gives 90 s left.
            const double left = spent / static_cast<double>(i + 1) * static_cast<double>(n - i - 1);
            err << (i + 1) << "/" << n << "  " << FileNamePart(f.track.path) << "  "
                << static_cast<long>(left + 0.5) << " s left" << std::flush;
        }
    }
    if (progress) err << "\r\x1b[K" << std::flush;
    // Wakes the workers still waiting for memory after a stop or halt, so the joins below end.
    changed.notify_all();
    for (std::thread& t : threads) t.join();
    // 130 when stopped; otherwise 1 if any track failed or a hook refused, else 0.
    return stop ? 130 : status;
}

}  // namespace zeva::cli

#include "cli/analysis.h"

#include <array>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/columns.h"
#include "core/audio/track_reader.h"
#include "core/audio/wave_data.h"
#include "core/state/file_write.h"
#include "core/state/paths.h"
#include "core/stats/threshold_rules.h"

namespace zeva::cli {

namespace {

const Separators kCli{".", ","};  // the runner's texts: a point, whatever the locale

// What is wrong with a file named as ZEVA.ini, or nothing.
std::string IniProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return "no such settings file";
    if (fs::is_directory(st)) return "a folder, not a settings file";
    if (!fs::is_regular_file(st)) return "not a regular file";
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    // A settings file is a few kilobytes of text in lines "[section]" and "key=value".
    if (size > (1u << 20)) return "too large for a settings file (" + std::to_string(size) + " bytes)";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot be read";
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find('\0') != std::string::npos) return "a binary file, not a settings file";
    bool settings = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
        if (line[first] == '[' || line.find('=') != std::string::npos) settings = true;
    }
    if (!settings && !text.empty()) return "holds no settings (no [section] and no key=value line)";
    return "";
}

}  // namespace

Provenance TrackProvenance(const AnalysisState& s) {
    const auto n = static_cast<std::size_t>(std::max<std::int32_t>(0, s.SampleCount));
    const std::span<const std::int32_t> left(s.ChannelSX.data(), std::min(n, s.ChannelSX.size()));
    std::span<const std::int32_t> right;
    if (s.Channels == 2) right = {s.ChannelDX.data(), std::min(n, s.ChannelDX.size())};
    return AnalyseProvenance({left, right, s.SampleRate, s.BitsPerSample});
}

rip::FileSums TrackRipSums(const Track& t, const AnalysisState& s) {
    const auto n = static_cast<std::size_t>(std::max<std::int32_t>(0, s.SampleCount));
    const std::span<const std::int32_t> left(s.ChannelSX.data(), std::min(n, s.ChannelSX.size()));
    const std::span<const std::int32_t> right(s.ChannelDX.data(), std::min(n, s.ChannelDX.size()));
    return rip::ComputeFileSums(*t.rip, t.ripFile, left, right, s.SampleRate, s.BitsPerSample, s.Channels);
}

std::optional<Settings> RunSettings(const Options& o, const std::string& programFolder, std::string& error) {
    Settings s;
    AnalysisState st;
    st.IniPath = o.ini.empty() ? JoinPath(programFolder, "ZEVA.ini") : o.ini;
    if (!o.ini.empty()) {
        const std::string wrong = IniProblem(o.ini);
        if (!wrong.empty()) {
            error = o.ini + ": " + wrong;
            return std::nullopt;
        }
    }
    LeggiOpzioni(s, st);
    if (o.limits) {
        std::array<std::string, 7> texts;
        std::size_t k = 0, at = 0;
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

TrackFigures AnalyseOne(const Track& t, const Settings& settings, const FigureMakers& figures,
                        unsigned extras, const std::function<void(std::uint64_t need)>& reserve, int cores) {
    TrackFigures f;
    f.track = t;
    Zeva z;
    z.settings = settings;
    InitialiseConstants(z.state);
    z.state.RootFolder = t.root;
    z.writeReport = false;
    z.state.TrackPath = t.path;
    const Acceptance a = AcceptTrack(z.state, z.spectrum, t.path, kCli);
    f.truncated = a.summary.truncated;
    f.container = a.summary.container;
    f.codec = a.summary.codec;
    if (!a.accepted) {
        f.refusal = a.summary.foreign ? "Formato sconosciuto" : a.refusal;
        f.reason = a.reason;
        return f;
    }
    // Statistics and the spectrum need the samples only as they pass: the channels are kept only
    // for the measures, the provenance and the store.
    // A folder with no log and no cue sheet has nothing to hold the audio against.
    const bool checkRip = (extras & kRip) && t.rip && t.rip->Any();
    if ((extras & kRip) && t.rip && !checkRip) f.ripSums = rip::FileSums{};
    z.state.KeepChannels = figures.extracted || checkRip || (extras & (kMeasures | kProvenance)) != 0;
    if (reserve)
        reserve(TrackMemoryNeed(z.state, static_cast<bool>(figures.spectrum),
                                KeepsChannels(z.state, z.settings)));
    TrackHooks h;
    h.spectrumMayFollow = static_cast<bool>(figures.spectrum);
    std::function<std::vector<WriteFailure>()> save;
    if (figures.prepare) figures.prepare(t, h, save);
    h.saveFigures = [&](const std::string&) {
        if (save) f.failedWrites = save();
    };
    const TrackResult r = RunTrackRoad(z, FileNamePart(t.path), h, kCli);
    if (!r.analysed) {
        f.refusal = r.refusal;
        f.reason = r.reason;
        return f;
    }
    if (figures.extracted) figures.extracted(t, z.state);
    // The measures and the provenance read the channels the analysis has, before the spectrum gives
    // them back: beside it when there is a core for them, then the spectrum waits for them before
    // it lets the channels go.
    std::exception_ptr failed;
    auto measure = [&] {
        try {
            if (extras & kMeasures) f.measures = MeasureTrack(z.state, cores);
            if (extras & kProvenance) f.provenance = TrackProvenance(z.state);
            if (checkRip) {
                f.ripSums = TrackRipSums(t, z.state);
                f.ripChecks = rip::CheckFile(*t.rip, t.ripFile, *f.ripSums);
            }
        } catch (...) {
            failed = std::current_exception();
        }
    };
    std::jthread beside;  // joined however the spectrum ends, a thrown error included
    if (figures.spectrum && cores > 1 && (checkRip || (extras & (kMeasures | kProvenance)))) {
        try {
            beside = std::jthread(measure);
        } catch (const std::system_error&) {
            // No thread to be had: one after the other.
        }
    }
    std::function<void()> releasing;
    if (beside.joinable()) {
        releasing = [&beside] {
            if (beside.joinable()) beside.join();
        };
    } else {
        measure();
    }
    if (figures.spectrum) {
        std::vector<WriteFailure> written = figures.spectrum(t, z.state, z.spectrum, z.settings, releasing);
        f.failedWrites.insert(f.failedWrites.end(), written.begin(), written.end());
    }
    if (beside.joinable()) beside.join();
    if (failed) std::rethrow_exception(failed);
    // Kept for the spectrum of a track whose channels were not: a file cut short since the
    // statistics read it gave the spectrum zeros, and the track is refused.
    const bool cut = z.state.ChannelsStreamed && z.state.Wave && z.state.Wave->Failed();
    z.state.Wave.reset();
    if (cut) {
        f.refusal = "campioni non caricati: errore di lettura....";
        f.reason = "the file was cut short while it was read";
        return f;
    }
    f.analysed = true;
    const TrackSourceInfo source = DescribeSource(z.state);
    f.md5Ok = source.md5Ok;
    f.damage = source.noticeEnglish;
    f.reportLine = r.reportLine;
    f.stats = r.label4;
    f.state = std::move(z.state);
    // Only the figures stay: the large arrays go back at once.
    f.state.ChannelSX.Clear();
    f.state.ChannelDX.Clear();
    return f;
}

}  // namespace zeva::cli

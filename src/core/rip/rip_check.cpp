/*
 * Checks a rip folder's audio files against the logs and cue sheets stored beside them.
 * ReadRipDocuments loads the .log, .cue and .accurip files in path order. PlanAlbum then maps each
 * audio file to the tracks it holds, taking the layout from a cue sheet, from the log's file
 * names, or from plain file order, and records each track's span, TOC length and first/last place.
 * ComputeFileSums turns one file's decoded samples into per-track CRCs and AccurateRip sums.
 * CheckFile and JudgeAlbum compare those sums with the logged claims: JudgeAlbum picks the rip
 * that the files match best and turns every disagreement into an AlbumFinding.
 */
#include "core/rip/rip_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/rip/text.h"

namespace zeva::rip {

namespace {

namespace fs = std::filesystem;

// 8u << 20 is 8 MiB. A file larger than this is listed in notRead and is not read.
constexpr std::uintmax_t kLargestDocument = 8u << 20;  // a log or cue sheet is a few kilobytes
constexpr double kPeakTolerance = 0.15;                // percent: the logs write one decimal

// Lowers ASCII letters only, so other bytes, including UTF-8 sequences, still compare exactly.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The name of a path written by any system (a log from Windows names C:\...\01.wav).
std::string BaseName(const std::string& path) {
    // Both separators are accepted, so "C:\rip\01.wav" and "/rip/01.wav" both give "01.wav".
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Drops the extension unless the dot is the first character and lowercases the rest. "01
// Intro.WAV" and "01 Intro.flac" both give "01 intro".
std::string Stem(const std::string& path) {
    std::string name = BaseName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return Lower(name);
}

// The album file a name written in a cue sheet or a log stands for: the same name, or the same
// name but its extension (the files were encoded after the rip).
std::optional<std::size_t> FileNamed(const std::vector<std::string>& files, const std::string& name) {
    // The exact base-name pass, which is case-sensitive, runs first over all files. Only when it
    // finds nothing does the looser stem pass run. In either pass the lowest index wins among
    // duplicates.
    if (name.empty()) return std::nullopt;
    const std::string base = BaseName(name);
    for (std::size_t k = 0; k < files.size(); ++k)
        if (BaseName(files[k]) == base) return k;
    const std::string stem = Stem(name);
    for (std::size_t k = 0; k < files.size(); ++k)
        if (Stem(files[k]) == stem) return k;
    return std::nullopt;
}

const TocEntry* TocOf(const RipLog* log, int number) {
    if (!log) return nullptr;
    for (const TocEntry& e : log->toc)
        if (e.track == number) return &e;
    return nullptr;
}

// The first rip of the logs with a TOC (the disc's shape).
const RipLog* TocRip(const RipDocuments& d) {
    // The logs are in sorted path order, so this is the first TOC of the first such log by name.
    for (const auto& l : d.logs)
        for (const RipLog& r : l.file.rips)
            if (!r.toc.empty()) return &r;
    return nullptr;
}

// Only these rippers make a lossy file beside the log a finding (see LossyWithLog in JudgeAlbum).
bool Ripped(Ripper r) {
    return r == Ripper::Eac || r == Ripper::Xld || r == Ripper::Whipper;
}

// The log's copy CRC held against the file's: of the kind the log computed.
std::pair<std::optional<std::uint32_t>, std::uint32_t> CrcPair(const RipLog& rip, const LogTrack& t,
                                                               const CrcSums& s) {
    // When the log's CRC left out null samples, it is compared with the skip-zero CRC. Otherwise
    // (null samples counted, or not stated) the full copy CRC is preferred, then the skip-zero
    // one. With neither claimed the result leads to Match::Unknown.
    if (rip.nullSamplesInCrc == false) return {t.copyCrc, s.crcSkipZero};
    if (t.copyCrc) return {t.copyCrc, s.crc};
    if (t.copyCrcSkipZero) return {t.copyCrcSkipZero, s.crcSkipZero};
    return {std::nullopt, s.crc};
}

Match Compare(std::optional<std::uint32_t> claimed, std::uint32_t computed) {
    if (!claimed) return Match::Unknown;
    return *claimed == computed ? Match::Yes : Match::No;
}

TrackCheck JudgeTrack(const RipLog* rip, std::size_t file, const TrackSums& ts, bool alone) {
    TrackCheck c;
    c.number = ts.number;
    c.file = file;
    c.sums = ts;
    c.preEmphasis = ts.preEmphasis;
    // The peak is a 16-bit magnitude with 32768 as full scale, so a peak of 32440 gives about 99.0
    // %.
    c.filePeakPercent = ts.crc.peak / 32768.0 * 100;
    // The length is judged only when a TOC length is known. The expected value already has any
    // pre-gap that lies in the next file removed.
    if (ts.expected > 0) c.length = ts.frames == ts.expected ? Match::Yes : Match::No;
    const LogTrack* t = rip ? rip->Track(ts.number) : nullptr;
    if (!t) return c;
    // A file of several tracks has no per-track CRC in an image's log unless the ripper gave one.
    const auto [claimed, computed] = CrcPair(*rip, *t, ts.crc);
    // In a range (image) rip the per-track CRC is compared only when the file holds a single
    // track.
    if (alone || !rip->range) {
        c.logCrc = claimed;
        c.crc = Compare(claimed, computed);
    }
    c.arV1 = Compare(t->arV1.crc, ts.ar.v1);
    c.arV2 = Compare(t->arV2.crc, ts.ar.v2);
    if (t->peakPercent) {
        c.logPeakPercent = t->peakPercent;
        c.peak = std::abs(*t->peakPercent - *c.filePeakPercent) <= kPeakTolerance ? Match::Yes : Match::No;
    }
    // Keeps the highest confidence of the AccurateRip versions that the log marks as accurate.
    for (const ArClaim* a : {&t->arV1, &t->arV2})
        if (a->accurate && a->confidence)
            c.arConfidence = std::max(c.arConfidence.value_or(0), *a->confidence);
    // The file's CRC is checked against the other tracks' claims. If one matches, the file holds
    // that track's audio; with several matches the last one wins.
    if (c.crc == Match::No) {
        for (const LogTrack& other : rip->tracks) {
            if (other.number == t->number) continue;
            const auto [o, oc] = CrcPair(*rip, other, ts.crc);
            if (o && *o == oc) c.holdsTrack = other.number;
        }
    }
    c.suspicious = t->suspicious;
    if (t->preEmphasis == true) c.preEmphasis = true;
    return c;
}

// Points into RipDocuments::logs, so it is valid only while that vector is unchanged and alive.
struct RipRef {
    const RipDocuments::Log* log;
    std::size_t index;
    const RipLog& Rip() const { return log->file.rips[index]; }
};

std::vector<RipRef> AllRips(const RipDocuments& d) {
    std::vector<RipRef> out;
    for (const auto& l : d.logs)
        for (std::size_t k = 0; k < l.file.rips.size(); ++k) out.push_back({&l, k});
    return out;
}

}  // namespace

// Returns the finding's fixed text code, or an empty string for a value not listed.
const char* FindingCode(Finding f) {
    switch (f) {
        case Finding::CrcMismatch:
            return "crc_mismatch";
        case Finding::RangeCrcMismatch:
            return "range_crc_mismatch";
        case Finding::ArMismatch:
            return "accuraterip_mismatch";
        case Finding::PeakChanged:
            return "peak_changed";
        case Finding::LengthChanged:
            return "length_changed";
        case Finding::TracksSwapped:
            return "tracks_swapped";
        case Finding::LossyWithLog:
            return "lossy_source_with_log";
        case Finding::NormalisedByRipper:
            return "normalised_by_ripper";
        case Finding::SilenceDeleted:
            return "silence_deleted_by_ripper";
        case Finding::Suspicious:
            return "suspicious_positions";
        case Finding::TestCopyDiffer:
            return "test_copy_differ";
        case Finding::TrackMissing:
            return "track_missing";
        case Finding::SignatureInvalid:
            return "signature_invalid";
    }
    return "";
}

RipDocuments ReadRipDocuments(const std::string& folder) {
    RipDocuments d;
    std::error_code ec;
    std::vector<fs::path> paths;
    // A directory error ends the listing quietly, with an empty result. Extensions are matched
    // without regard to case, and .accurip files go through the log reader.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string ext = Lower(it->path().extension().string());
        if (ext == ".log" || ext == ".cue" || ext == ".accurip") paths.push_back(it->path());
    }
    // Sorting makes the order of documents, and so the choice of the first TOC, the first cue
    // sheet and the best rip on ties, the same between runs.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        const std::string path = p.string();
        std::error_code e;
        if (!fs::is_regular_file(p, e)) continue;
        const std::uintmax_t size = fs::file_size(p, e);
        if (e) {
            d.notRead.emplace_back(path, "cannot be read (" + e.message() + ")");
            continue;
        }
        if (size > kLargestDocument) {
            d.notRead.emplace_back(path,
                                   "too large for a log or a cue sheet (" + std::to_string(size) + " bytes)");
            continue;
        }
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failed stream that has not reached end-of-file means the read itself failed, not the
        // end of the file.
        if (!in && !in.eof()) {
            d.notRead.emplace_back(path, "cannot be read");
            continue;
        }
        if (Lower(p.extension().string()) == ".cue") {
            // Cue sheets are decoded to text first, while logs are handed to ReadRipLog as raw
            // bytes.
            CueSheet sheet = ParseCueSheet(DecodeText(bytes).text);
            if (sheet.tracks.empty()) {
                d.notRead.emplace_back(path, "a cue sheet with no track");
                continue;
            }
            d.cues.push_back({path, std::move(sheet)});
        } else {
            LogFile file = ReadRipLog(bytes);
            // A rip of which no track was read (a log in another language, or cut short) says nothing.
            const std::size_t all = file.rips.size();
            const Ripper ripper = all == 0 ? Ripper::Unknown : file.rips.front().ripper;
            // A rip is kept if it has tracks, a TOC or a range.
            std::erase_if(file.rips,
                          [](const RipLog& r) { return r.tracks.empty() && r.toc.empty() && !r.range; });
            if (file.rips.empty()) {
                d.notRead.emplace_back(
                    path, all == 0 ? file.unknown
                                   : std::string("a log of ") + RipperName(ripper) + " with no track read" +
                                         (ripper == Ripper::Eac ? " (EAC's logs are read in English)" : ""));
                continue;
            }
            d.logs.push_back({path, std::move(file)});
        }
    }
    return d;
}

AlbumPlan PlanAlbum(const std::string& folder, const std::vector<std::string>& files) {
    return PlanAlbum(ReadRipDocuments(folder), files);
}

// plan.tracks runs parallel to files, with one list of FileTrack per file. first and last collect
// the lowest and highest track numbers seen.
AlbumPlan PlanAlbum(RipDocuments documents, const std::vector<std::string>& files) {
    AlbumPlan plan;
    plan.documents = std::move(documents);
    plan.files = files;
    plan.tracks.assign(files.size(), {});
    const RipDocuments& d = plan.documents;
    const RipLog* tocRip = TocRip(d);
    // The disc's audio tracks, first and last.
    int first = 0, last = 0;
    const auto see = [&](int n) {
        if (n <= 0) return;
        // Numbers of zero or below are ignored. first takes the smallest positive number and last
        // the largest.
        first = first == 0 ? n : std::min(first, n);
        last = std::max(last, n);
    };

    // A cue sheet that names the album's files lays the tracks out.
    for (const RipDocuments::Cue& cue : d.cues) {
        std::vector<std::optional<std::size_t>> mapped;
        bool any = false;
        for (const CueFile& f : cue.sheet.files) {
            mapped.push_back(FileNamed(files, f.name));
            any |= mapped.back().has_value();
        }
        // A sheet of one file beside one audio file: the image, whatever its name.
        if (!any && cue.sheet.files.size() == 1 && files.size() == 1) mapped[0] = 0, any = true;
        if (!any) continue;
        plan.layout = "cue sheet";
        plan.cuePath = cue.path;
        const std::vector<TrackSpan> spans = CueSpans(cue.sheet);
        for (const CueTrack& t : cue.sheet.tracks)
            if (t.audio) see(t.number);
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const TrackSpan& s = spans[k];
            // Spans whose file is not among the album's files are dropped.
            if (s.file >= mapped.size() || !mapped[s.file]) continue;
            FileTrack ft{s.number, s.begin, s.end, {}, 0, false, {}};
            for (std::size_t j = 0; j < cue.sheet.tracks.size(); ++j) {
                const CueTrack& t = cue.sheet.tracks[j];
                if (t.number != s.number) continue;
                ft.preEmphasis = t.preEmphasis;
                ft.isrc = t.isrc;
                // The next track's pre-gap in the next track's own file (gaps prepended).
                if (j + 1 < cue.sheet.tracks.size()) {
                    const CueTrack& n = cue.sheet.tracks[j + 1];
                    if (n.index00 && n.index01 && n.index00->file != s.file &&
                        n.index00->file == n.index01->file)
                        ft.gapInNextFile = (n.index01->sector - n.index00->sector) * kFramesPerSector;
                }
            }
            // A span with a known end takes its length from the cue sheet. A TOC entry for the
            // track overwrites it further down.
            if (s.end) ft.place.tocFrames = *s.end - s.begin;
            plan.tracks[*mapped[s.file]].push_back(ft);
        }
        // Only the first cue sheet that maps any file is used.
        break;
    }
    // When no sheet mapped a file, every cue sheet is reported in notRead.
    if (plan.layout.empty())
        for (const RipDocuments::Cue& cue : d.cues)
            plan.documents.notRead.emplace_back(cue.path,
                                                "a cue sheet that names none of the tracks beside it");
    if (plan.layout.empty()) {
        // The log's file names, or else the files in order, one track each.
        const RipLog* named = nullptr;
        // Uses the first rip with any track whose file name matches an album file.
        for (const auto& l : d.logs)
            for (const RipLog& r : l.file.rips)
                for (const LogTrack& t : r.tracks)
                    if (!named && FileNamed(files, t.filename)) named = &r;
        if (named) {
            plan.layout = "log";
            for (const LogTrack& t : named->tracks)
                if (const auto k = FileNamed(files, t.filename); k && plan.tracks[*k].empty())
                    plan.tracks[*k].push_back({t.number, 0, std::nullopt, {}, 0, false, {}});
        } else if (plan.Any()) {
            plan.layout = "file order";
            // Files are numbered in sequence from the first TOC track, else from first, else from
            // 1.
            int number = first > 0 ? first : 1;
            if (tocRip && !tocRip->toc.empty()) number = tocRip->toc.front().track;
            for (std::size_t k = 0; k < files.size(); ++k)
                plan.tracks[k].push_back({number++, 0, std::nullopt, {}, 0, false, {}});
        }
    }
    if (tocRip) {
        // Data tracks are left out, so last is the final audio track.
        for (const TocEntry& e : tocRip->toc)
            if (!e.data) see(e.track);
    }
    // Without a cue sheet or a TOC, the planned numbers themselves set first and last.
    if (first == 0)
        for (const auto& ts : plan.tracks)
            for (const FileTrack& t : ts) see(t.number);
    for (auto& ts : plan.tracks) {
        for (FileTrack& t : ts) {
            t.place.first = t.number == first;
            t.place.last = t.number == last;
            // A TOC entry's length is in sectors, and it overrides any length taken from the cue
            // sheet.
            if (const TocEntry* e = TocOf(tocRip, t.number)) t.place.tocFrames = e->length * kFramesPerSector;
        }
    }
    return plan;
}

FileSums ComputeFileSums(const AlbumPlan& plan, std::size_t file, std::span<const std::int32_t> left,
                         std::span<const std::int32_t> right, int sampleRate, int bits, int channels) {
    FileSums f;
    if (file >= plan.tracks.size()) return f;
    // Any other format is refused with sums left uncomputed, so CheckFile and JudgeAlbum skip the
    // file.
    if (sampleRate != 44100 || bits != 16 || channels != 2) {
        f.refusal = "not CD audio (16-bit stereo at 44.1 kHz)";
        return f;
    }
    f.computed = true;
    // If the channels differ in length, the extra samples of the longer one are ignored.
    const std::size_t n = std::min(left.size(), right.size());
    f.frames = static_cast<std::int64_t>(n);
    f.whole = ComputeCrcs(left, right, 0, n);
    const std::vector<FileTrack>& tracks = plan.tracks[file];
    for (const FileTrack& t : tracks) {
        TrackSums s;
        s.number = t.number;
        s.preEmphasis = t.preEmphasis;
        s.isrc = t.isrc;
        // Both ends are clamped to the file. An end before the begin yields zero frames: begin
        // 1000 and end 800 give stop = 1000.
        const auto begin = static_cast<std::size_t>(std::clamp<std::int64_t>(t.begin, 0, f.frames));
        const auto end =
            static_cast<std::size_t>(std::clamp<std::int64_t>(t.end.value_or(f.frames), 0, f.frames));
        const std::size_t stop = std::max(begin, end);
        s.frames = static_cast<std::int64_t>(stop - begin);
        // A file with one track reuses the whole-file CRCs, but its peak is taken over the track's
        // own span.
        s.crc = tracks.size() == 1 ? f.whole : ComputeCrcs(left, right, begin, stop);
        if (tracks.size() == 1) s.crc.peak = ComputeCrcs(left, right, begin, stop).peak;
        s.ar = ComputeAccurateRip(left, right, begin, stop, t.place);
        // The expected length is the TOC length minus the pre-gap that sits in the next file.
        if (t.place.tocFrames > 0) s.expected = t.place.tocFrames - t.gapInNextFile;
        f.tracks.push_back(s);
    }
    return f;
}

std::vector<TrackCheck> CheckFile(const AlbumPlan& plan, std::size_t file, const FileSums& sums) {
    std::vector<TrackCheck> out;
    if (!sums.computed) return out;
    const std::vector<RipRef> rips = AllRips(plan.documents);
    const bool alone = sums.tracks.size() == 1;
    for (const TrackSums& ts : sums.tracks) {
        // The rip whose CRC the track has, or else the first that names the track.
        std::optional<TrackCheck> chosen;
        for (const RipRef& r : rips) {
            if (!r.Rip().Track(ts.number)) continue;
            TrackCheck c = JudgeTrack(&r.Rip(), file, ts, alone);
            if (c.crc == Match::Yes) {
                chosen = c;
                break;
            }
            if (!chosen) chosen = c;
        }
        out.push_back(chosen ? *chosen : JudgeTrack(nullptr, file, ts, alone));
    }
    return out;
}

AlbumVerdict JudgeAlbum(const AlbumPlan& plan, const std::vector<FileSums>& files,
                        const std::vector<bool>& lossy) {
    AlbumVerdict v;
    v.documents = plan.Any();
    if (!plan.files.empty()) v.folder = fs::path(plan.files.front()).parent_path().string();
    v.notRead = plan.documents.notRead;
    v.layout = plan.layout;
    for (const auto& c : plan.documents.cues)
        if (c.path == plan.cuePath)
            for (const std::string& p : c.sheet.problems) v.cueProblems.push_back(p);
    const auto judgeAll = [&](const RipLog* rip) {
        std::vector<TrackCheck> checks;
        for (std::size_t k = 0; k < files.size() && k < plan.tracks.size(); ++k) {
            if (!files[k].computed) continue;
            for (const TrackSums& ts : files[k].tracks)
                checks.push_back(JudgeTrack(rip, k, ts, files[k].tracks.size() == 1));
        }
        return checks;
    };
    // The rip that the files match best.
    const std::vector<RipRef> rips = AllRips(plan.documents);
    std::optional<RipRef> best;
    int bestScore = -1;
    // Each rip is scored over every file: 4 per CRC match, 2 per AccurateRip match, 1 per length
    // match. For ten tracks, CRC matches alone give 40, which beats 30 from AccurateRip and length
    // together. The strict comparison keeps the earlier rip on ties.
    for (const RipRef& r : rips) {
        int score = 0;
        for (const TrackCheck& c : judgeAll(&r.Rip()))
            score += (c.crc == Match::Yes) * 4 + (c.arV1 == Match::Yes || c.arV2 == Match::Yes) * 2 +
                     (c.length == Match::Yes);
        if (score > bestScore) bestScore = score, best = r;
    }
    const RipLog* rip = best ? &best->Rip() : nullptr;
    v.tracks = judgeAll(rip);
    // With no rip, only the file-side checks are returned.
    if (!rip) return v;
    v.logPath = best->log->path;
    // The rip's position within its log, counted from 1.
    v.rip = best->index + 1;
    v.rips = best->log->file.rips.size();
    v.ripper = rip->ripper;
    v.version = rip->version;
    v.signature = rip->signature;
    v.encoding = best->log->file.encoding;
    v.readOffset = rip->readOffset;
    v.gapHandling = rip->gapHandling;
    v.nullSamplesInCrc = rip->nullSamplesInCrc;
    v.normalise = rip->normalise;

    const auto fileName = [&](std::size_t k) {
        return k < plan.files.size() ? plan.files[k] : std::string();
    };
    const auto add = [&](AlbumFinding f) { v.findings.push_back(std::move(f)); };
    if (rip->signature == Signature::Invalid)
        add({Finding::SignatureInvalid, 0, v.logPath, 0, {}, {}, {}, {}, {}});
    if (!rip->normalise.empty())
        add({Finding::NormalisedByRipper, 0, v.logPath, 0, {}, {}, {}, {}, rip->normalise});
    if (rip->silentBlocksDeleted == true) add({Finding::SilenceDeleted, 0, v.logPath, 0, {}, {}, {}, {}, {}});

    // An image: its whole CRC against the log's range CRC.
    bool rangeMatched = false;
    // Applies to range rips only. It compares the whole CRC of each file holding two or more
    // tracks, of the kind the log computed.
    if (rip->range && rip->rangeCopyCrc) {
        for (std::size_t k = 0; k < files.size(); ++k) {
            if (!files[k].computed || files[k].tracks.size() < 2) continue;
            const std::uint32_t computed =
                rip->nullSamplesInCrc == false ? files[k].whole.crcSkipZero : files[k].whole.crc;
            if (computed == *rip->rangeCopyCrc) {
                rangeMatched = true;
            } else {
                add({Finding::RangeCrcMismatch, 0, fileName(k), 0, rip->rangeCopyCrc, computed, {}, {}, {}});
            }
        }
    }
    int least = -1;
    std::vector<int> held;
    // held collects the track numbers present in the files, so rip tracks absent from it can be
    // reported as missing.
    for (const TrackCheck& c : v.tracks) {
        held.push_back(c.number);
        const std::string file = fileName(c.file);
        if (c.crc == Match::No) {
            if (c.holdsTrack)
                add({Finding::TracksSwapped,
                     c.number,
                     file,
                     c.holdsTrack,
                     c.logCrc,
                     c.sums.crc.crc,
                     {},
                     {},
                     {}});
            else
                add({Finding::CrcMismatch, c.number, file, 0, c.logCrc, c.sums.crc.crc, {}, {}, {}});
        } else {
            const LogTrack* t = rip->Track(c.number);
            // At most one AccurateRip finding is made per track, and v2 takes precedence over v1.
            if (c.arV2 == Match::No && t)
                add({Finding::ArMismatch, c.number, file, 0, t->arV2.crc, c.sums.ar.v2, {}, {}, "v2"});
            else if (c.arV1 == Match::No && t)
                add({Finding::ArMismatch, c.number, file, 0, t->arV1.crc, c.sums.ar.v1, {}, {}, "v1"});
        }
        // A swapped track's peak and length are another track's: the swap says it all.
        if (c.peak == Match::No && !c.holdsTrack)
            add({Finding::PeakChanged, c.number, file, 0, {}, {}, c.logPeakPercent, c.filePeakPercent, {}});
        if (c.length == Match::No && !c.holdsTrack)
            add({Finding::LengthChanged,
                 c.number,
                 file,
                 0,
                 {},
                 {},
                 static_cast<double>(c.sums.expected),
                 static_cast<double>(c.sums.frames),
                 {}});
        if (!c.suspicious.empty()) {
            std::string positions;
            for (const std::string& p : c.suspicious) positions += (positions.empty() ? "" : ", ") + p;
            add({Finding::Suspicious, c.number, file, 0, {}, {}, {}, {}, positions});
        }
        // Once the image's range CRC matches, every track of a range rip counts as matched.
        if (c.crc == Match::Yes || (rip->range && rangeMatched)) ++v.matched;
        if (c.arV1 != Match::Unknown || c.arV2 != Match::Unknown) {
            ++v.arTotal;
            // A track counts as AccurateRip-matched when no version disagrees, so Unknown does not
            // count against it.
            v.arMatched += c.arV1 != Match::No && c.arV2 != Match::No;
        }
        if (c.arConfidence) least = least < 0 ? *c.arConfidence : std::min(least, *c.arConfidence);
    }
    for (const LogTrack& t : rip->tracks) {
        if (t.testCrc && t.copyCrc && *t.testCrc != *t.copyCrc)
            add({Finding::TestCopyDiffer, t.number, v.logPath, 0, t.testCrc, t.copyCrc, {}, {}, {}});
        // A log track counts toward the total when it has a copy CRC or belongs to a range rip.
        // Such a track found in no file is reported missing.
        const bool countable = t.copyCrc || t.copyCrcSkipZero || rip->range;
        if (countable) ++v.total;
        if (countable && std::find(held.begin(), held.end(), t.number) == held.end())
            add({Finding::TrackMissing, t.number, {}, 0, {}, {}, {}, {}, {}});
    }
    // A range rip with no track list is counted by the tracks checked.
    if (rip->range && rip->tracks.empty()) v.total = static_cast<int>(v.tracks.size());
    v.matched = std::min(v.matched, v.total);
    if (least >= 0) v.arConfidence = least;
    // A lossy file is reported only beside a log from one of the known rippers, and the finding is
    // given the file's first track number.
    if (Ripped(rip->ripper))
        for (std::size_t k = 0; k < lossy.size() && k < files.size(); ++k)
            if (lossy[k])
                add({Finding::LossyWithLog,
                     files[k].tracks.empty() ? 0 : files[k].tracks.front().number,
                     fileName(k),
                     0,
                     {},
                     {},
                     {},
                     {},
                     {}});
    return v;
}

}  // namespace zeva::rip

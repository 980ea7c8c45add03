/*
 * Turns the --rip results into text: per-file table cells, CSV fields and JSON objects built from
 * a track's `ripSums` and `ripChecks`, plus an album's verdict line, contradictions, unread files
 * and cue sheet problems. The table, CSV and JSON outputs all use the same small formatters: hex
 * sums, fixed-point numbers and the three-way `Match`. JSON values go through `JsonString`. Table
 * text goes through `ValidUtf8` and `LineSafeName`, so a path or log detail cannot break a line.
 * `FindingText` is used both by the table lines and by the JSON `text` field, so both outputs word
 * a contradiction the same way.
 */
#include "cli/rip_words.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "cli/columns.h"
#include "core/state/paths.h"

namespace zeva::cli {

namespace {

using rip::Match;

// Uppercase and zero-padded to eight digits, so every sum has the same width: 0x1A2B gives
// "00001A2B".
std::string Hex(std::uint32_t v) {
    char buf[16];
    (void)std::snprintf(buf, sizeof buf, "%08X", v);  // eight digits and the zero: it fits
    return buf;
}

// to_chars writes a '.' whatever the locale; a value too long for 64 characters in fixed form
// (1e300, say) makes it fail, and the cell shows "-".
std::string Fixed(double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("-");
}

// Any state other than Yes or No, Unknown included, becomes JSON null, not false.
std::string MatchJson(Match m) {
    return m == Match::Yes ? "true" : m == Match::No ? "false" : "null";
}

std::string MatchWord(Match m) {
    return m == Match::Yes ? "match" : m == Match::No ? "differs" : "-";
}

// A mismatch on either AccurateRip version outweighs a match on the other: v1 Yes with v2 No gives
// No. Unknown only when neither says anything.
Match ArMatch(const rip::TrackCheck& c) {
    if (c.arV1 == Match::No || c.arV2 == Match::No) return Match::No;
    if (c.arV1 == Match::Yes || c.arV2 == Match::Yes) return Match::Yes;
    return Match::Unknown;
}

std::string OptionalHex(const std::optional<std::uint32_t>& v) {
    return v ? JsonString(Hex(*v)) : "null";
}

// NaN and infinities have no JSON form, so they become null like an absent value.
std::string OptionalNumber(const std::optional<double>& v, int decimals) {
    return v && std::isfinite(*v) ? Fixed(*v, decimals) : "null";
}

// Divides frame counts by 44100 before formatting: 88200 frames read "2.00 s".
std::string Seconds(double frames) {
    return Fixed(frames / 44100.0, 2) + " s";
}

std::string TrackName(int n) {
    return "track " + std::to_string(n);
}

}  // namespace

// Empty when the file has no rip sums at all; a refusal without a reason still gets a fixed
// phrase, so the cell never looks blank.
std::string RipCell(const TrackFigures& f) {
    if (!f.ripSums) return "";
    if (!f.ripSums->computed) return f.ripSums->refusal.empty() ? "no rip documents" : f.ripSums->refusal;
    if (f.ripChecks.empty()) return "no track of the log";
    // Each comparison adds 1 or 0; Unknown checks count in neither total.
    int crcOk = 0, crcBad = 0, arOk = 0, arBad = 0;
    for (const rip::TrackCheck& c : f.ripChecks) {
        crcOk += c.crc == Match::Yes, crcBad += c.crc == Match::No;
        const Match ar = ArMatch(c);
        arOk += ar == Match::Yes, arBad += ar == Match::No;
    }
    // The denominator leaves out undecided checks: Yes, Yes, No, Unknown gives "CRC 2/3 ok"; with
    // none decided it shows "CRC -".
    const auto part = [&](const char* what, int ok, int bad) -> std::string {
        if (ok + bad == 0) return std::string(what) + " -";
        if (f.ripChecks.size() == 1) return std::string(what) + (bad ? " differs" : " ok");
        return std::string(what) + " " + std::to_string(ok) + "/" + std::to_string(ok + bad) + " ok";
    };
    std::string cell = part("CRC", crcOk, crcBad) + ", " + part("AR", arOk, arBad);
    // A file holding one track is labelled by that track's number, e.g. "#5 CRC ok, AR -".
    if (f.ripChecks.size() == 1) cell = "#" + std::to_string(f.ripChecks.front().number) + " " + cell;
    return cell;
}

std::string RipJson(const TrackFigures& f) {
    if (!f.ripSums) return "null";
    // A refused file keeps the `tracks` key as an empty array, so readers find the same keys as in
    // a computed result.
    if (!f.ripSums->computed)
        return "{\"refusal\":" +
               (f.ripSums->refusal.empty() ? std::string("null") : JsonString(f.ripSums->refusal)) +
               ",\"tracks\":[]}";
    // The whole-file sums come first, then one object per checked track in `ripChecks` order.
    std::string j = "{\"crc\":" + JsonString(Hex(f.ripSums->whole.crc)) +
                    ",\"crc_skip_zero\":" + JsonString(Hex(f.ripSums->whole.crcSkipZero)) +
                    ",\"frames\":" + std::to_string(f.ripSums->frames) + ",\"tracks\":[";
    for (std::size_t k = 0; k < f.ripChecks.size(); ++k) {
        const rip::TrackCheck& c = f.ripChecks[k];
        j += std::string(k ? "," : "") + "{\"track\":" + std::to_string(c.number) +
             ",\"crc\":" + JsonString(Hex(c.sums.crc.crc)) +
             ",\"crc_skip_zero\":" + JsonString(Hex(c.sums.crc.crcSkipZero)) +
             ",\"accuraterip_v1\":" + JsonString(Hex(c.sums.ar.v1)) +
             ",\"accuraterip_v2\":" + JsonString(Hex(c.sums.ar.v2)) +
             ",\"log_crc\":" + OptionalHex(c.logCrc) + ",\"crc_match\":" + MatchJson(c.crc) +
             ",\"accuraterip_v1_match\":" + MatchJson(c.arV1) +
             ",\"accuraterip_v2_match\":" + MatchJson(c.arV2) +
             ",\"accuraterip_confidence\":" + (c.arConfidence ? std::to_string(*c.arConfidence) : "null") +
             ",\"peak_percent\":" + OptionalNumber(c.filePeakPercent, 2) +
             ",\"log_peak_percent\":" + OptionalNumber(c.logPeakPercent, 1) +
             ",\"peak_match\":" + MatchJson(c.peak) + ",\"frames\":" + std::to_string(c.sums.frames) +
             ",\"toc_frames\":" + (c.sums.expected > 0 ? std::to_string(c.sums.expected) : "null") +
             ",\"length_match\":" + MatchJson(c.length) +
             ",\"pre_emphasis\":" + (c.preEmphasis ? "true" : "false") +
             ",\"isrc\":" + (c.sums.isrc.empty() ? "null" : JsonString(c.sums.isrc)) +
             ",\"holds_track\":" + (c.holdsTrack ? std::to_string(c.holdsTrack) : "null") + "}";
    }
    return j + "]}";
}

// Nothing for a refused file; an unrecognised field name yields an empty string as well, because
// empty values add no separator.
std::string RipCsv(const TrackFigures& f, const std::string& field) {
    if (!f.ripSums || !f.ripSums->computed) return "";
    std::string out;
    for (const rip::TrackCheck& c : f.ripChecks) {
        std::string v;
        if (field == "tracks")
            v = std::to_string(c.number);
        else if (field == "crc")
            v = Hex(c.sums.crc.crc);
        else if (field == "crc_skip_zero")
            v = Hex(c.sums.crc.crcSkipZero);
        else if (field == "ar_v1")
            v = Hex(c.sums.ar.v1);
        else if (field == "ar_v2")
            v = Hex(c.sums.ar.v2);
        else if (field == "crc_match")
            v = MatchWord(c.crc);
        else if (field == "ar_match")
            v = MatchWord(ArMatch(c));
        else if (field == "peak_match")
            v = MatchWord(c.peak);
        else if (field == "length_match")
            v = MatchWord(c.length);
        else if (field == "pre_emphasis")
            v = c.preEmphasis ? "yes" : "no";
        // Values follow `ripChecks` order, one per track: tracks 1, 2 and 3 with field "tracks"
        // give "1 2 3".
        out += (out.empty() ? "" : " ") + v;
    }
    return out;
}

std::string RipVerdictText(const rip::AlbumVerdict& v) {
    // Without a known ripper, `documents` separates "nothing beside the tracks" from "documents
    // found but no log read".
    if (v.ripper == rip::Ripper::Unknown) {
        if (!v.documents) return "no rip log or cue sheet beside the tracks";
        return "no ripper's log read; the checksums are computed, with nothing to hold them against";
    }
    // A report of AccurateRip alone (CUETools) has no copy CRCs: its sums speak instead.
    std::string s = v.total == 0 && v.arTotal > 0
                        ? "rip verified: " + std::to_string(v.arMatched) + " of " +
                              std::to_string(v.arTotal) + " tracks match the log's AccurateRip sums"
                        : "rip verified: " + std::to_string(v.matched) + " of " + std::to_string(v.total) +
                              " tracks match the log's copy CRCs";
    // The confidence is the log's own figure, shown as it stands.
    s += v.arConfidence ? " (AccurateRip confidence " + std::to_string(*v.arConfidence) + ", per the log)"
                        : " (no AccurateRip confidence in the log)";
    return s;
}

std::string FindingText(const rip::AlbumFinding& f) {
    using rip::Finding;
    // A track number of 0 gives no prefix; the image-wide and ripper-wide kinds below never take
    // it.
    const std::string where = f.track ? TrackName(f.track) + ": " : "";
    // A side missing from the finding shows as "-", e.g. " (log 1234ABCD, file -)".
    const auto crcs = [&] {
        return " (log " + (f.expectedCrc ? Hex(*f.expectedCrc) : std::string("-")) + ", file " +
               (f.foundCrc ? Hex(*f.foundCrc) : std::string("-")) + ")";
    };
    switch (f.kind) {
        case Finding::CrcMismatch:
            return where +
                   "the audio is not what the ripper wrote: edited, normalised, resampled, trimmed or "
                   "re-encoded after the rip" +
                   crcs();
        case Finding::RangeCrcMismatch:
            return "the image is not what the ripper wrote: edited, normalised, resampled, trimmed or "
                   "re-encoded "
                   "after the rip" +
                   crcs();
        case Finding::ArMismatch:
            return where + "its AccurateRip " + f.detail +
                   " sum is not the log's: the audio changed after the rip" + crcs();
        case Finding::PeakChanged:
            return where + "its peak is " + Fixed(f.found.value_or(0), 1) + " %, the log says " +
                   Fixed(f.expected.value_or(0), 1) + " %: a gain change after the rip";
        // `found` and `expected` are frame counts: 441000 against 441588 reads "10.00 s where the
        // TOC has 10.01 s (-588 frames)".
        case Finding::LengthChanged:
            return where + "it holds " + Seconds(f.found.value_or(0)) + " where the TOC has " +
                   Seconds(f.expected.value_or(0)) + " (" +
                   Fixed(f.found.value_or(0) - f.expected.value_or(0), 0) +
                   " frames): silence removed, trimmed, or another gap handling";
        case Finding::TracksSwapped:
            return where + "the file holds the audio of track " + std::to_string(f.other) +
                   ": tracks swapped";
        case Finding::LossyWithLog:
            return where +
                   "the log claims a lossless rip, but the file was decoded from a lossy source: a "
                   "transcode with a borrowed log";
        case Finding::NormalisedByRipper:
            return "the ripper itself normalised the audio (" + f.detail + ")";
        case Finding::SilenceDeleted:
            return "the ripper deleted the silent blocks at the tracks' ends";
        case Finding::Suspicious:
            return where + "the ripper found suspicious positions: " + f.detail;
        case Finding::TestCopyDiffer:
            return where + "the log's test and copy CRCs differ: the ripper read it two ways" + crcs();
        case Finding::TrackMissing:
            return where + "the log names it, no file holds it";
        case Finding::SignatureInvalid:
            return "the log's signature does not match its text: the log was edited after the rip";
    }
    // Reached only for a `kind` value the switch does not list; the line then holds just its
    // indentation.
    return "";
}

std::string AlbumRipTableLines(const std::string& album, const rip::AlbumVerdict& v) {
    // Only the last path component names the album, made valid UTF-8 and confined to one line.
    const std::string name = LineSafeName(ValidUtf8(FileNamePart(album)));
    // An album of several folders (one a disc) has a verdict for each.
    const std::string folder = FileNamePart(v.folder);
    // The folder is added in brackets only when it differs from the album's own name, as with a
    // disc folder inside a multi-disc album.
    std::string s =
        "album " + name +
        (folder.empty() || folder == FileNamePart(album) ? ""
                                                         : " (" + LineSafeName(ValidUtf8(folder)) + ")") +
        ": " + RipVerdictText(v);
    if (v.ripper != rip::Ripper::Unknown) {
        s += "; " + std::string(rip::RipperName(v.ripper)) + (v.version.empty() ? "" : " " + v.version) +
             " log, signature " + rip::SignatureName(v.signature);
        // With several rips in one log, says which rip the files matched.
        if (v.rips > 1)
            s += "; the files match rip " + std::to_string(v.rip) + " of " + std::to_string(v.rips);
    }
    s += "\n";
    // Findings, unread files and cue sheet problems follow as indented lines under the album's
    // line.
    for (const rip::AlbumFinding& f : v.findings) s += "  " + LineSafeName(ValidUtf8(FindingText(f))) + "\n";
    for (const auto& [path, why] : v.notRead)
        s += "  " + LineSafeName(ValidUtf8(FileNamePart(path))) + ": not read: " + why + "\n";
    for (const std::string& p : v.cueProblems) s += "  the cue sheet, " + LineSafeName(ValidUtf8(p)) + "\n";
    return s;
}

// One JSON object per verdict, ending in a newline. `album` is the last path component, while
// `folder`, `log` and each `not_read` path stay whole.
std::string AlbumRipJsonLine(const std::string& album, const rip::AlbumVerdict& v) {
    std::string j = "{\"album\":" + JsonString(FileNamePart(album)) + ",\"rip\":{";
    j += "\"verdict\":" + JsonString(RipVerdictText(v));
    j += ",\"folder\":" + (v.folder.empty() ? std::string("null") : JsonString(v.folder));
    j += ",\"log\":" + (v.logPath.empty() ? std::string("null") : JsonString(v.logPath));
    j += ",\"ripper\":" +
         (v.ripper == rip::Ripper::Unknown ? std::string("null") : JsonString(rip::RipperName(v.ripper)));
    j += ",\"ripper_version\":" + (v.version.empty() ? std::string("null") : JsonString(v.version));
    j += ",\"log_encoding\":" + (v.encoding.empty() ? std::string("null") : JsonString(v.encoding));
    // The inner `rip` is the index of the matched rip (null when 0), beside the count `rips`.
    j += ",\"rip\":" + (v.rip ? std::to_string(v.rip) : "null") + ",\"rips\":" + std::to_string(v.rips);
    // Without a known ripper the signature reads "absent" instead of asking `SignatureName`.
    j += ",\"signature\":" +
         JsonString(v.ripper == rip::Ripper::Unknown ? "absent" : rip::SignatureName(v.signature));
    j += ",\"read_offset\":" + (v.readOffset ? std::to_string(*v.readOffset) : "null");
    j += ",\"gap_handling\":" + (v.gapHandling.empty() ? std::string("null") : JsonString(v.gapHandling));
    // A three-way value: true, false, or null when the log does not say.
    j += ",\"null_samples_in_crc\":" +
         (v.nullSamplesInCrc ? std::string(*v.nullSamplesInCrc ? "true" : "false") : std::string("null"));
    j += ",\"normalised_to\":" + (v.normalise.empty() ? std::string("null") : JsonString(v.normalise));
    j += ",\"layout\":" + (v.layout.empty() ? std::string("null") : JsonString(v.layout));
    j += ",\"matched\":" + std::to_string(v.matched) + ",\"total\":" + std::to_string(v.total);
    j += ",\"accuraterip_matched\":" + std::to_string(v.arMatched) +
         ",\"accuraterip_total\":" + std::to_string(v.arTotal);
    j += ",\"accuraterip_confidence\":" + (v.arConfidence ? std::to_string(*v.arConfidence) : "null");
    j += ",\"contradictions\":[";
    for (std::size_t k = 0; k < v.findings.size(); ++k) {
        const rip::AlbumFinding& f = v.findings[k];
        j += std::string(k ? "," : "") + "{\"code\":" + JsonString(rip::FindingCode(f.kind)) +
             ",\"track\":" + (f.track ? std::to_string(f.track) : "null") +
             ",\"file\":" + (f.file.empty() ? std::string("null") : JsonString(f.file)) +
             ",\"text\":" + JsonString(FindingText(f)) + "}";
    }
    j += "],\"not_read\":[";
    for (std::size_t k = 0; k < v.notRead.size(); ++k)
        j += std::string(k ? "," : "") + "{\"path\":" + JsonString(v.notRead[k].first) +
             ",\"reason\":" + JsonString(v.notRead[k].second) + "}";
    j += "],\"cue_problems\":[";
    for (std::size_t k = 0; k < v.cueProblems.size(); ++k)
        j += std::string(k ? "," : "") + JsonString(v.cueProblems[k]);
    // Every line carries the program's version, so a line read on its own still shows what
    // produced it.
    return j + "]},\"version\":" + JsonString(Version()) + "}\n";
}

}  // namespace zeva::cli

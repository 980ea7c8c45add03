/*
 * Turns a ripper's log into RipLog records. ReadRipLog decodes the bytes, cuts the text into one
 * rip at each line that opens an EAC, XLD, whipper or CUETools log, and hands each rip's lines to
 * that ripper's parser. The parser fills in the settings, the TOC, each track's CRCs, peak and
 * AccurateRip claims, and the whole-disc range values. Every parser keeps the current track as a
 * number and looks it up again on each line through TrackNumbered. Once parsing ends, ReadRipLog
 * marks a trailing data track, sorts the tracks by number and checks the rip's signature.
 */
#include "core/rip/rip_log.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/rip/log_signature.h"
#include "core/rip/text.h"

namespace zeva::rip {

namespace {

// StartOf matches these prefixes on a trimmed line, and ReadRipLog starts a new rip at each line
// that matches one of them.
constexpr std::string_view kEacStart = "Exact Audio Copy V";
constexpr std::string_view kXldStart = "X Lossless Decoder version";
constexpr std::string_view kWhipperStart = "Log created by: whipper";
constexpr std::string_view kCueToolsStart = "[CUETools log;";

// Unknown means the line belongs to whatever rip is already open; it never means the line was
// rejected.
Ripper StartOf(std::string_view line) {
    line = Trim(line);
    if (StartsWith(line, kEacStart)) return Ripper::Eac;
    if (StartsWith(line, kXldStart)) return Ripper::Xld;
    if (StartsWith(line, kWhipperStart)) return Ripper::Whipper;
    if (StartsWith(line, kCueToolsStart)) return Ripper::CueTools;
    return Ripper::Unknown;
}

// The value after the first ':' of a line ("key : value").
std::string_view After(std::string_view line, char mark = ':') {
    // A line without the mark gives an empty view, not the whole line, so a bare key never passes
    // its own text on as a value.
    const std::size_t at = line.find(mark);
    return at == std::string_view::npos ? std::string_view{} : Trim(line.substr(at + 1));
}

// The first eight-digit hex word of a text after `from`, between brackets or alone.
std::optional<std::uint32_t> HexAfter(std::string_view s, std::size_t from = 0) {
    // The size check comes first so that s.size() - 8 cannot wrap around below zero.
    if (s.size() < 8 || from > s.size() - 8) return std::nullopt;  // `from` may be npos: nothing found
    for (std::size_t at = from; at <= s.size() - 8; ++at) {
        // Both ends must border a non-hex character, so a run of nine or more hex digits matches
        // at no offset; the word in "[1234ABCD]" is taken from just after the bracket.
        const bool startsWord = at == 0 || !std::isxdigit(static_cast<unsigned char>(s[at - 1]));
        const bool endsWord = at + 8 == s.size() || !std::isxdigit(static_cast<unsigned char>(s[at + 8]));
        if (startsWord && endsWord)
            if (const auto v = ParseHex32(s.substr(at, 8))) return v;
    }
    return std::nullopt;
}

// The number after "confidence" ("confidence 5", "confidence 3+2/5").
std::optional<int> Confidence(std::string_view s) {
    // Searching for "onfidence" matches "Confidence" and "confidence" alike; k = at + 9 then skips
    // the rest of the word.
    const std::size_t at = s.find("onfidence");
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t k = at + 9;
    while (k < s.size() && (s[k] == ' ' || s[k] == ':')) ++k;
    int total = 0;
    bool any = false;
    while (k < s.size()) {
        int v = 0, digits = 0;
        // At most six digits are read per part, so v stays below 1,000,000 and the int cannot
        // overflow; "1234567" gives 123456.
        while (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k])) && digits < 6) {
            v = v * 10 + (s[k++] - '0');
            ++digits;
        }
        if (digits == 0) break;
        total += v;
        any = true;
        // Parts joined by '+' are summed, so "3+2/5" gives 5; the '/' stops the scan and the
        // denominator is never read.
        if (k < s.size() && s[k] == '+') {
            ++k;
            continue;
        }
        break;
    }
    if (!any) return std::nullopt;
    return total;
}

// "h:mm:ss.ff", "mm:ss:ff", "mm:ss.ff" as sectors (the last field in 1/75 s).
std::optional<std::int64_t> TimeSectors(std::string_view s) {
    s = Trim(s);
    std::vector<std::int64_t> parts;
    std::size_t at = 0;
    // Fields are split at ':' or '.', and only the first five are read; fields after the fifth are
    // ignored.
    while (at <= s.size() && parts.size() < 5) {
        const std::size_t end = std::min(s.find_first_of(":.", at), s.size());
        const auto v = ParseInteger(s.substr(at, end - at), 0, 99999);
        if (!v) return std::nullopt;
        parts.push_back(*v);
        at = end + 1;
    }
    // At least three fields are required, and the last one is a frame count from 0 to 74;
    // "1:02:03.40" gives (1·60+2)·60+3 = 3723 s, which is 3723·75+40 = 279265 sectors.
    if (parts.size() < 3 || parts.back() > 74) return std::nullopt;
    std::int64_t seconds = 0;
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) seconds = seconds * 60 + parts[k];
    return seconds * 75 + parts.back();
}

// The words are matched case-insensitively as prefixes, and "ok" counts as yes. On any other word
// it returns false and leaves out untouched, so a caller that presets out keeps its default.
bool YesNo(std::string_view v, bool& out) {
    v = Trim(v);
    if (StartsWithNoCase(v, "yes") || StartsWithNoCase(v, "true") || StartsWithNoCase(v, "ok")) {
        out = true;
        return true;
    }
    if (StartsWithNoCase(v, "no") || StartsWithNoCase(v, "false")) {
        out = false;
        return true;
    }
    return false;
}

// A TOC line "  1  |  0:00.00 |  4:06.33 |   0   |  18482  " (EAC, XLD).
std::optional<TocEntry> TocLine(std::string_view line) {
    // Splitting at '|' gives track, start time, length time, start sector and end sector. Only
    // fields 0, 3 and 4 are used, so the header row fails ParseInteger and is skipped.
    std::vector<std::string_view> f;
    for (std::size_t at = 0; at <= line.size();) {
        const std::size_t bar = std::min(line.find('|', at), line.size());
        f.push_back(Trim(line.substr(at, bar - at)));
        at = bar + 1;
    }
    if (f.size() < 5) return std::nullopt;
    const auto track = ParseInteger(f[0], 0, 99);
    const auto start = ParseInteger(f[3], 0, 10'000'000), end = ParseInteger(f[4], 0, 10'000'000);
    if (!track || !start || !end || *end < *start) return std::nullopt;
    // The end sector is inclusive: 0 to 18482 is a length of 18483 sectors.
    return TocEntry{static_cast<int>(*track), *start, *end - *start + 1};
}

// Returns the track with this number, adding it at the end if it is not there yet; pushing a new
// track can move the others, so a reference taken earlier is not kept across calls.
LogTrack& TrackNumbered(RipLog& log, int number) {
    for (LogTrack& t : log.tracks)
        if (t.number == number) return t;
    log.tracks.push_back({});
    log.tracks.back().number = number;
    return log.tracks.back();
}

// EAC's AccurateRip line of a track (in its section or the summary).
void EacArLine(std::string_view line, LogTrack& t) {
    // A "(AR v2)" marker puts the claim into arV2; every other line fills arV1.
    ArClaim& c = line.find("(AR v2)") != std::string_view::npos ? t.arV2 : t.arV1;
    if (line.find("ccurately ripped") != std::string_view::npos) {
        c.accurate = true;
        // The checksum is taken from the first '[' on. When there is no bracket, find gives npos
        // and crc ends up empty. An accurate match means the database holds the same value.
        c.crc = HexAfter(line, line.find('['));
        c.database = c.crc;
    } else if (line.find("annot be verified") != std::string_view::npos) {
        c.mismatch = true;
        const std::size_t first = line.find('[');
        c.crc = HexAfter(line, first);
        // For a mismatch, the value after "returned" is the database's value, which differs from
        // the rip's.
        const std::size_t returned = line.find("returned");
        if (returned != std::string_view::npos) c.database = HexAfter(line, returned);
    } else if (line.find("not present") != std::string_view::npos) {
        c.notPresent = true;
    }
    // Confidence is assigned on every call, so a later line without a confidence clears an earlier
    // one.
    c.confidence = Confidence(line);
}

// Works through the header settings, then the TOC, the "Track n" sections, the range section and
// the AccurateRip summary. The in* flags say which section the shared keys ("Peak level", "Copy
// CRC") belong to.
void ParseEac(RipLog& log, const std::vector<std::string_view>& lines) {
    // The track being read, by number: a pointer into log.tracks would not outlive a track added.
    int current = -1;
    bool inRange = false, inToc = false, inSummary = false;
    for (std::string_view raw : lines) {
        // The track is looked up again on each line; TrackNumbered may append, so a pointer from
        // an earlier line could already be stale.
        LogTrack* track = current >= 0 ? &TrackNumbered(log, current) : nullptr;
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (StartsWith(line, kEacStart)) {
            // Cutting at size - 1 keeps the 'V'; the version is the text from there up to " from
            // ".
            std::string_view v = line.substr(kEacStart.size() - 1);
            v = v.substr(0, v.find(" from "));
            log.version = std::string(v);
        } else if (StartsWith(line, "Read offset correction")) {
            if (const auto v = ParseInteger(After(line), -100000, 100000))
                log.readOffset = static_cast<int>(*v);
        } else if (StartsWith(line, "Null samples used in CRC calculations")) {
            bool b;
            if (YesNo(After(line), b)) log.nullSamplesInCrc = b;
        } else if (StartsWith(line, "Delete leading and trailing silent blocks")) {
            bool b;
            if (YesNo(After(line), b)) log.silentBlocksDeleted = b;
        } else if (StartsWith(line, "Gap handling")) {
            log.gapHandling = std::string(After(line));
        } else if (StartsWith(line, "Normalize to") || StartsWith(line, "Normalization")) {
            const std::string_view v = After(line);
            bool b;
            // Any value except a "no" or "false" word is kept as the target the ripper normalised
            // to, for example "98 %".
            if (!v.empty() && !(YesNo(v, b) && !b)) log.normalise = std::string(v);
        } else if (StartsWith(line, "TOC of the extracted CD")) {
            inToc = true;
        } else if (inToc && line.find('|') != std::string_view::npos) {
            if (const auto e = TocLine(line)) log.toc.push_back(*e);
        } else if (StartsWith(line, "Range status and errors")) {
            // Opening the range section ends the current track, so the peak and CRC lines that
            // follow go to the rip-wide range fields.
            inRange = true, inToc = false, current = -1;
            log.range = true;
        } else if (StartsWith(line, "AccurateRip summary")) {
            inSummary = true, inRange = false, inToc = false, current = -1;
        } else if (StartsWith(line, "Track ") && !inSummary && ParseInteger(line.substr(6), 0, 99)) {
            inToc = false, inRange = false;
            current = static_cast<int>(*ParseInteger(line.substr(6), 0, 99));
        } else if (inSummary && StartsWith(line, "Track ")) {
            // The track number runs up to the first space, and the rest of the line is handed to
            // EacArLine for that track.
            std::string_view rest = Trim(line.substr(6));
            const std::size_t space = rest.find(' ');
            if (const auto n = ParseInteger(rest.substr(0, space), 0, 99);
                n && space != std::string_view::npos)
                EacArLine(rest.substr(space), TrackNumbered(log, static_cast<int>(*n)));
        } else if (StartsWith(line, "Peak level")) {
            // The first word after "Peak level" is read as a decimal; EAC gives a percentage, so
            // "98.9 %" is stored as 98.9 with no scaling.
            const auto v = ParseDecimal(Trim(line.substr(10)).substr(0, Trim(line.substr(10)).find(' ')));
            // The range section takes precedence; a value that appears outside both the range and
            // a track is dropped.
            if (inRange)
                log.rangePeakPercent = v;
            else if (track)
                track->peakPercent = v;
        } else if (StartsWith(line, "Test CRC")) {
            const auto v = ParseHex32(line.substr(8));
            if (inRange)
                log.rangeTestCrc = v;
            else if (track)
                track->testCrc = v;
        } else if (StartsWith(line, "Copy CRC")) {
            const auto v = ParseHex32(line.substr(8));
            if (inRange)
                log.rangeCopyCrc = v;
            else if (track)
                track->copyCrc = v;
        } else if (track && StartsWith(line, "Filename")) {
            track->filename = std::string(Trim(line.substr(8)));
        } else if (track && StartsWith(line, "Pre-gap length")) {
            track->pregapSectors = TimeSectors(line.substr(14));
        } else if (track && StartsWith(line, "Suspicious position")) {
            track->suspicious.emplace_back(Trim(line.substr(19)));
        } else if (track && StartsWith(line, "Pre-emphasis")) {
            // b starts out true, so a Pre-emphasis line whose value is not a yes or no word counts
            // as pre-emphasis.
            bool b = true;
            YesNo(After(line), b);
            track->preEmphasis = b;
        } else if (track && (line.find("ccurately ripped") != std::string_view::npos ||
                             line.find("annot be verified") != std::string_view::npos ||
                             line.find("not present in AccurateRip") != std::string_view::npos)) {
            EacArLine(line, *track);
        } else if (track && StartsWith(line, "Copy OK")) {
            // Whichever of the two status lines comes last decides copyOk.
            track->copyOk = true;
        } else if (track && StartsWith(line, "Copy finished")) {
            track->copyOk = false;
        }
    }
}

// XLD prints the signature on an earlier line, which ParseXld stores in crc; so an accurate result
// copies crc into database here.
void XldArLine(std::string_view line, ArClaim& c) {
    if (line.find("ccurately ripped") != std::string_view::npos) {
        c.accurate = true;
        c.database = c.crc;
    } else if (line.find("may not be accurate") != std::string_view::npos ||
               line.find("not accurate") != std::string_view::npos) {
        c.mismatch = true;
    } else if (line.find("not present") != std::string_view::npos) {
        c.notPresent = true;
    }
    c.confidence = Confidence(line);
}

void ParseXld(RipLog& log, const std::vector<std::string_view>& lines) {
    // arVersion records which signature line ("v1" or "v2") came last, so the "->" result lines
    // beneath it update that claim.
    int current = -1, arVersion = 0;  // by number: pointers into log.tracks would not outlive a track added
    bool inToc = false, inAll = false, inSuspicious = false;
    for (std::string_view raw : lines) {
        LogTrack* track = current >= 0 ? &TrackNumbered(log, current) : nullptr;
        ArClaim* lastAr = !track           ? nullptr
                          : arVersion == 1 ? &track->arV1
                          : arVersion == 2 ? &track->arV2
                                           : nullptr;
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        if (StartsWith(line, kXldStart)) {
            const std::string_view v = Trim(line.substr(kXldStart.size()));
            log.version = std::string(v.substr(0, v.find(' ')));
        } else if (StartsWith(line, "Read offset correction")) {
            if (const auto v = ParseInteger(After(line), -100000, 100000))
                log.readOffset = static_cast<int>(*v);
        } else if (StartsWith(line, "Gap status")) {
            log.gapHandling = std::string(After(line));
        } else if (StartsWith(line, "TOC of the extracted CD")) {
            inToc = true;
        } else if (inToc && line.find('|') != std::string_view::npos) {
            if (const auto e = TocLine(line)) log.toc.push_back(*e);
        } else if (StartsWith(line, "All Tracks")) {
            // "All Tracks" is the whole-disc section: its CRC and peak lines go to the range
            // fields, and no track stays current.
            inAll = true, inToc = false, current = -1, arVersion = 0;
        } else if (StartsWith(line, "List of suspicious positions")) {
            // inSuspicious is never cleared, so for the rest of the rip a "Track " line no longer
            // opens a track.
            inSuspicious = true, inToc = false;
        } else if (StartsWith(line, "Track ") && !inSuspicious && ParseInteger(line.substr(6), 0, 99)) {
            inToc = false, inAll = false;
            current = static_cast<int>(*ParseInteger(line.substr(6), 0, 99));
            arVersion = 0;
        } else if (inSuspicious && StartsWith(line, "(")) {
            // "(01) 00:01:23" or "(01) 00:01:23-00:01:24"
            const std::size_t close = line.find(')');
            // An entry like "(01) 00:01:23" is given to track 1 by the number between the
            // parentheses; entries without a ')' are skipped.
            if (const auto n = close == std::string_view::npos
                                   ? std::nullopt
                                   : ParseInteger(line.substr(1, close - 1), 0, 99))
                TrackNumbered(log, static_cast<int>(*n))
                    .suspicious.emplace_back(Trim(line.substr(close + 1)));
        } else if (StartsWith(line, "CRC32 hash")) {
            // The value is read after the first ':' that follows "CRC32 hash", so a "(test run)"
            // or "(skip zero)" note before the colon does not become part of the value.
            const std::string_view v = After(line.substr(10));
            const bool test = line.find("(test") != std::string_view::npos;
            const bool skip = line.find("skip zero") != std::string_view::npos;
            const auto crc = ParseHex32(v);
            if (inAll) {
                // The range section has no field for a skip-zero test CRC, so that combination is
                // dropped.
                if (!test && !skip) log.rangeCopyCrc = crc;
                if (!test && skip) log.rangeCopyCrcSkipZero = crc;
                if (test && !skip) log.rangeTestCrc = crc;
            } else if (track) {
                (test ? (skip ? track->testCrcSkipZero : track->testCrc)
                      : (skip ? track->copyCrcSkipZero : track->copyCrc)) = crc;
            }
        } else if (track && StartsWith(line, "AccurateRip v1 signature")) {
            arVersion = 1;
            track->arV1.crc = ParseHex32(After(line));
        } else if (track && StartsWith(line, "AccurateRip v2 signature")) {
            arVersion = 2;
            track->arV2.crc = ParseHex32(After(line));
        } else if (track && lastAr && StartsWith(line, "->")) {
            XldArLine(line, *lastAr);
        } else if (track && StartsWith(line, "Filename")) {
            track->filename = std::string(After(line));
        } else if (track && StartsWith(line, "Pre-gap length")) {
            track->pregapSectors = TimeSectors(After(line));
        } else if (StartsWith(line, "Peak")) {
            const std::string_view v = After(line);
            const auto p = ParseDecimal(v.substr(0, v.find(' ')));
            // A value without '%' is a fraction and is scaled up: 0.989123 becomes 98.9123.
            const bool percent = v.find('%') != std::string_view::npos;
            const std::optional<double> pc =
                p ? std::optional<double>(percent ? *p : *p * 100) : std::nullopt;
            if (inAll)
                log.rangePeakPercent = pc;
            else if (track)
                track->peakPercent = pc;
        } else if (track && StartsWith(line, "Pre-emphasis")) {
            bool b = true;
            YesNo(After(line), b);
            track->preEmphasis = b;
        }
    }
}

// Reads whipper's indented layout. A line at column 0 opens a section, a line at column 2 like "
// 3:" opens a TOC entry or a track, and deeper lines are that entry's keys.
void ParseWhipper(RipLog& log, const std::vector<std::string_view>& lines) {
    enum { None, Toc, Tracks } section = None;
    int current = -1, arVersion = 0;  // by number: pointers into log.tracks would not outlive a track added
    std::optional<TocEntry> toc;
    // An entry is kept only if its End sector gave a positive length; the entry is cleared either
    // way.
    const auto flushToc = [&] {
        if (toc && toc->length > 0) log.toc.push_back(*toc);
        toc.reset();
    };
    for (std::string_view raw : lines) {
        LogTrack* track = current >= 0 ? &TrackNumbered(log, current) : nullptr;
        ArClaim* ar = !track           ? nullptr
                      : arVersion == 1 ? &track->arV1
                      : arVersion == 2 ? &track->arV2
                                       : nullptr;
        const std::string_view line = Trim(raw);
        if (line.empty()) continue;
        // Indentation is counted in spaces on the untrimmed line.
        const std::size_t indent = raw.find_first_not_of(' ');
        if (StartsWith(line, kWhipperStart)) {
            const std::string_view v = Trim(line.substr(kWhipperStart.size()));
            log.version = std::string(v.substr(0, v.find(' ')));
        } else if (indent == 0) {
            flushToc();
            section = line == "TOC:" ? Toc : line == "Tracks:" ? Tracks : None;
            current = -1, arVersion = 0;
        } else if (StartsWith(line, "Read offset correction")) {
            if (const auto v = ParseInteger(After(line), -100000, 100000))
                log.readOffset = static_cast<int>(*v);
        } else if (StartsWith(line, "Gap detection")) {
            log.gapHandling = std::string(After(line));
        } else if (indent == 2 && line.size() >= 2 && line.back() == ':' && section != None) {
            const auto n = ParseInteger(line.substr(0, line.size() - 1), 0, 99);
            if (section == Toc) {
                flushToc();
                if (n) toc = TocEntry{static_cast<int>(*n), 0, 0};
            } else {
                current = n ? static_cast<int>(*n) : -1;
                arVersion = 0;
            }
        } else if (section == Toc && toc) {
            if (StartsWith(line, "Start sector:")) {
                if (const auto v = ParseInteger(After(line), 0, 10'000'000)) toc->start = *v;
            } else if (StartsWith(line, "End sector:")) {
                // The end sector is inclusive, and an end before the start is ignored, so the
                // entry is later dropped by flushToc.
                if (const auto v = ParseInteger(After(line), 0, 10'000'000); v && *v >= toc->start)
                    toc->length = *v - toc->start + 1;
            }
        } else if (section == Tracks && track) {
            if (StartsWith(line, "Filename:")) {
                track->filename = std::string(After(line));
            } else if (StartsWith(line, "Pre-gap length:")) {
                track->pregapSectors = TimeSectors(After(line));
            } else if (StartsWith(line, "Peak level:")) {
                const std::string_view v = After(line);
                const auto p = ParseDecimal(v.substr(0, v.find(' ')));
                if (p) track->peakPercent = v.find('%') != std::string_view::npos ? *p : *p * 100;
            } else if (StartsWith(line, "Pre-emphasis:")) {
                bool b;
                if (YesNo(After(line), b)) track->preEmphasis = b;
            } else if (StartsWith(line, "Test CRC:")) {
                track->testCrc = ParseHex32(After(line));
            } else if (StartsWith(line, "Copy CRC:")) {
                track->copyCrc = ParseHex32(After(line));
            } else if (StartsWith(line, "AccurateRip v1")) {
                arVersion = 1;
            } else if (StartsWith(line, "AccurateRip v2")) {
                arVersion = 2;
            } else if (ar && StartsWith(line, "Result:")) {
                const std::string_view v = After(line);
                if (v.find("NO exact match") != std::string_view::npos)
                    ar->mismatch = true;
                else if (v.find("exact match") != std::string_view::npos)
                    ar->accurate = true;
                else if (v.find("not present") != std::string_view::npos)
                    ar->notPresent = true;
            } else if (ar && StartsWith(line, "Confidence:")) {
                if (const auto v = ParseInteger(After(line), 0, 1'000'000))
                    ar->confidence = static_cast<int>(*v);
            } else if (ar && StartsWith(line, "Local CRC:")) {
                ar->crc = ParseHex32(After(line));
            } else if (ar && StartsWith(line, "Remote CRC:")) {
                ar->database = ParseHex32(After(line));
            } else if (StartsWith(line, "Status:")) {
                // Each Status line overwrites copyOk, so the last one wins.
                track->copyOk = After(line).find("Copy OK") != std::string_view::npos;
            }
        }
    }
    // The final TOC entry has no later header to flush it, so it is flushed here.
    flushToc();
}

// CUETools' report: " 01     [a1b2c3d4|e5f6a7b8] (05/10) Accurately ripped" and the CRC32 table
// " 01   98.9 [8D2E0E5C] [D6AF0F06]   CRC32".
void ParseCueTools(RipLog& log, const std::vector<std::string_view>& lines) {
    for (std::string_view raw : lines) {
        const std::string_view line = Trim(raw);
        if (StartsWith(line, kCueToolsStart)) {
            const std::size_t v = line.find("Version:");
            if (v != std::string_view::npos)
                log.version = std::string(Trim(line.substr(v + 8, line.find(']', v) - v - 8)));
            continue;
        }
        const std::size_t open = line.find('[');
        // The '[' must be at position 2 or later so that a track number can come before it; the
        // number is the line's first word and must be 1 to 99.
        if (open == std::string_view::npos || open < 2) continue;
        const auto n = ParseInteger(line.substr(0, line.find(' ')), 1, 99);
        if (!n) continue;
        const std::string_view rest = line.substr(open);
        LogTrack& t = TrackNumbered(log, static_cast<int>(*n));
        // An AccurateRip row has '|' at position 9, directly after "[" and the eight-digit v1 sum.
        // The size check makes sure both eight-digit fields are present.
        if (rest.size() > 18 && rest[9] == '|') {
            t.arV1.crc = ParseHex32(rest.substr(1, 8));
            t.arV2.crc = ParseHex32(rest.substr(10, 8));
            const bool accurate = rest.find("ccurately ripped") != std::string_view::npos;
            for (ArClaim* c : {&t.arV1, &t.arV2}) {
                c->accurate = accurate;
                // A claim counts as a mismatch only when the row says "No match" and is not
                // accurate.
                c->mismatch = !accurate && rest.find("No match") != std::string_view::npos;
            }
            // The count before '/' is taken, so "(05/10)" gives 5. It goes to v2 when the v2 sum
            // was read and the row is accurate, and to v1 otherwise.
            const std::size_t paren = rest.find('(');
            if (paren != std::string_view::npos)
                if (const auto c =
                        ParseInteger(rest.substr(paren + 1, rest.find('/', paren) - paren - 1), 0, 1'000'000))
                    (t.arV2.crc && accurate ? t.arV2 : t.arV1).confidence = static_cast<int>(*c);
        } else {
            // In a CRC table row the peak sits between the first space and the first '['; the
            // first bracket holds the copy CRC and the second holds the skip-zero CRC.
            const auto peak = ParseDecimal(Trim(line.substr(line.find(' '), open - line.find(' '))));
            if (peak) t.peakPercent = *peak;
            t.copyCrc = HexAfter(rest);
            const std::size_t second = rest.find('[', 1);
            if (second != std::string_view::npos) t.copyCrcSkipZero = HexAfter(rest, second);
        }
    }
}

}  // namespace

const char* RipperName(Ripper r) {
    switch (r) {
        case Ripper::Eac:
            return "EAC";
        case Ripper::Xld:
            return "XLD";
        case Ripper::Whipper:
            return "whipper";
        case Ripper::CueTools:
            return "CUETools";
        case Ripper::Unknown:
            break;
    }
    return "unknown";
}

const char* SignatureName(Signature s) {
    switch (s) {
        case Signature::Valid:
            return "valid";
        case Signature::Invalid:
            return "invalid";
        case Signature::NotChecked:
            return "not checked";
        case Signature::Absent:
            break;
    }
    return "absent";
}

// A linear search that returns null when no track has that number; the pointer is only good until
// tracks grows.
const LogTrack* RipLog::Track(int number) const {
    for (const LogTrack& t : tracks)
        if (t.number == number) return &t;
    return nullptr;
}

LogFile ReadRipLog(std::string_view bytes) {
    LogFile file;
    // An empty input gives no rips and only the reason "empty".
    if (bytes.empty()) {
        file.unknown = "empty";
        return file;
    }
    const DecodedText decoded = DecodeText(bytes);
    file.encoding = decoded.encoding;
    const std::string& text = decoded.text;
    // The rips: each starts at a line that opens a ripper's log.
    std::vector<std::pair<std::size_t, Ripper>> starts;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line(text.data() + at, end - at);
        // A UTF-8 byte order mark is stripped so that an opening line that carries one is still
        // recognised.
        if (StartsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
        if (const Ripper r = StartOf(line); r != Ripper::Unknown) starts.emplace_back(at, r);
        at = end + 1;
    }
    // When no line opens a log, the reason depends on whether the text contains a NUL byte.
    if (starts.empty()) {
        file.unknown = text.find('\0') != std::string::npos ? "a binary file, not a ripper's log"
                                                            : "not a log of EAC, XLD or whipper";
        return file;
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        // The first rip starts at offset 0, so any text before its opening line belongs to it;
        // each later rip starts at its own opening line and ends at the next one.
        const std::size_t from = k == 0 ? 0 : starts[k].first;
        const std::size_t to = k + 1 < starts.size() ? starts[k + 1].first : text.size();
        RipLog log;
        log.ripper = starts[k].second;
        log.text = text.substr(from, to - from);
        const std::vector<std::string_view> lines = SplitLines(log.text);
        switch (log.ripper) {
            case Ripper::Eac:
                ParseEac(log, lines);
                break;
            case Ripper::Xld:
                ParseXld(log, lines);
                break;
            case Ripper::Whipper:
                ParseWhipper(log, lines);
                break;
            case Ripper::CueTools:
                ParseCueTools(log, lines);
                break;
            case Ripper::Unknown:
                break;
        }
        // The last track, a session gap after the others' end, is the data track of an enhanced CD.
        if (log.toc.size() >= 2) {
            TocEntry& last = log.toc.back();
            const TocEntry& before = log.toc[log.toc.size() - 2];
            // before.start + before.length is the first sector after the previous track, so the
            // gap is the space between the two tracks; a gap of kSessionGapSectors or more marks
            // the last track as data.
            last.data = last.start - (before.start + before.length) >= kSessionGapSectors;
        }
        // TrackNumbered appends tracks in the order they are first met, which can differ from
        // number order, for example when a summary or a suspicious list names them; sorting puts
        // them in track order.
        std::sort(log.tracks.begin(), log.tracks.end(),
                  [](const LogTrack& a, const LogTrack& b) { return a.number < b.number; });
        // Each rip's signature is checked against that rip's own text slice alone.
        CheckSignature(log);
        file.rips.push_back(std::move(log));
    }
    return file;
}

}  // namespace zeva::rip

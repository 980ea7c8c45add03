/*
 * Parses cue sheet text into its files, tracks and problem notes, then turns the tracks into frame
 * spans inside those files. Each line is split into words, with quotes keeping spaces, and the
 * keyword is matched case-insensitively. INDEX, FLAGS, ISRC, PREGAP and TITLE apply to the last
 * TRACK seen, and INDEX also to the last FILE seen. Times "mm:ss:ff" become sectors (75 per
 * second) while parsing, and CueSpans turns sectors into frames at 588 per sector.
 */
#include "core/rip/cue_sheet.h"

#include <algorithm>

#include "core/rip/checksums.h"
#include "core/rip/text.h"

namespace zeva::rip {

namespace {

// The words of a line; a quoted word keeps its spaces.
std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at >= line.size()) break;
        std::string word;
        if (line[at] == '"') {
            const std::size_t close = line.find('"', at + 1);
            // A quote that is never closed takes the rest of the line as the word.
            const std::size_t end = close == std::string_view::npos ? line.size() : close;
            word = std::string(line.substr(at + 1, end - at - 1));
            // This moves past the closing quote; a word written right after it with no space
            // starts a new word, so "A"B gives A and B.
            at = end + 1;
        } else {
            // find_first_of gives npos for the line's last word; min turns that into the line's
            // end.
            const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
            word = std::string(line.substr(at, end - at));
            at = end;
        }
        out.push_back(std::move(word));
    }
    return out;
}

// Only ASCII letters change; any other byte passes through unchanged.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// "mm:ss:ff" as sectors.
std::optional<std::int64_t> Msf(std::string_view s) {
    // If there is no first colon, b stays npos, so one check rejects a missing first or second
    // colon.
    const std::size_t a = s.find(':'), b = a == std::string_view::npos ? a : s.find(':', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    const auto m = ParseInteger(s.substr(0, a), 0, 9999);
    const auto sec = ParseInteger(s.substr(a + 1, b - a - 1), 0, 59);
    const auto f = ParseInteger(s.substr(b + 1), 0, 74);
    if (!m || !sec || !f) return std::nullopt;
    // Minutes 0 to 9999, seconds 0 to 59, frames 0 to 74: "03:02:10" gives (3·60+2)·75+10 = 13660
    // sectors.
    return (*m * 60 + *sec) * 75 + *f;
}

}  // namespace

bool CueSheet::Image() const {
    // Counts each file's tracks by where their INDEX 01 lies; a second track in the same file
    // makes the sheet an image.
    std::vector<int> perFile(files.size(), 0);
    for (const CueTrack& t : tracks)
        if (t.index01 && t.index01->file < perFile.size() && ++perFile[t.index01->file] > 1) return true;
    return false;
}

CueSheet ParseCueSheet(std::string_view text) {
    CueSheet cue;
    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> w = Words(lines[k]);
        if (w.empty()) continue;
        const std::string key = Upper(w[0]);
        const auto problem = [&](const std::string& why) {
            cue.problems.push_back("line " + std::to_string(k + 1) + ": " + why);
        };
        // The pointer is taken afresh for each line because push_back on tracks can move the
        // elements and invalidate an older pointer.
        CueTrack* track = cue.tracks.empty() ? nullptr : &cue.tracks.back();
        if (key == "FILE") {
            if (w.size() < 2) {
                problem("FILE without a name");
                continue;
            }
            // The type word is optional and is left empty when missing.
            cue.files.push_back({w[1], w.size() > 2 ? Upper(w[2]) : ""});
        } else if (key == "TRACK") {
            const auto number = w.size() > 1 ? ParseInteger(w[1], 0, 99) : std::nullopt;
            if (!number) {
                problem("TRACK without a number from 0 to 99");
                continue;
            }
            CueTrack t;
            t.number = static_cast<int>(*number);
            // A TRACK with no type counts as audio; any type other than AUDIO, such as a data
            // mode, does not.
            t.audio = w.size() < 3 || Upper(w[2]) == "AUDIO";
            cue.tracks.push_back(t);
        } else if (key == "INDEX") {
            // Both the number and the time need a third word, so "INDEX 01" alone is reported as a
            // problem.
            const auto number = w.size() > 2 ? ParseInteger(w[1], 0, 99) : std::nullopt;
            const auto at = w.size() > 2 ? Msf(w[2]) : std::nullopt;
            if (!track || cue.files.empty() || !number || !at) {
                problem("INDEX not understood");
                continue;
            }
            // The index refers to the last FILE line, which can be a later file than the one in
            // force at the TRACK line.
            const CueIndex index{cue.files.size() - 1, *at};
            // Index numbers other than 0 and 1 pass the checks but are not stored.
            const std::int64_t which = number.value_or(-1);
            if (which == 0) track->index00 = index;
            if (which == 1) track->index01 = index;
        } else if (key == "FLAGS") {
            if (!track) continue;
            for (std::size_t j = 1; j < w.size(); ++j) {
                const std::string flag = Upper(w[j]);
                // The flags are ORed, so several FLAGS lines add up; unknown flags are ignored.
                track->preEmphasis |= flag == "PRE";
                track->copyPermitted |= flag == "DCP";
                track->fourChannel |= flag == "4CH";
            }
        } else if (key == "ISRC") {
            if (track && w.size() > 1) track->isrc = w[1];
        } else if (key == "PREGAP") {
            // A PREGAP before any TRACK or with an unreadable time is dropped without a problem
            // note.
            if (const auto at = w.size() > 1 ? Msf(w[1]) : std::nullopt; track && at)
                track->pregapSectors = *at;
        } else if (key == "TITLE") {
            // A TITLE before the first TRACK (the disc's title) is not kept; keywords not handled
            // here are skipped without a note.
            if (track && w.size() > 1) track->title = w[1];
        }
    }
    return cue;
}

std::vector<TrackSpan> CueSpans(const CueSheet& cue) {
    std::vector<TrackSpan> spans;
    for (std::size_t k = 0; k < cue.tracks.size(); ++k) {
        const CueTrack& t = cue.tracks[k];
        if (!t.audio || !t.index01) continue;
        // INDEX 01 at 00:02:00 is sector 150, so the span starts at frame 88200.
        TrackSpan s{t.number, t.index01->file, t.index01->sector * kFramesPerSector, std::nullopt};
        // The track ends where the next one's INDEX 01 is, when that is in the same file.
        for (std::size_t j = k + 1; j < cue.tracks.size(); ++j) {
            // Tracks without INDEX 01 are passed over; the first one that has it ends the search,
            // whether audio or not.
            if (!cue.tracks[j].index01) continue;
            const CueIndex& next = *cue.tracks[j].index01;
            // When that next track is in another file, or starts earlier, end stays empty, meaning
            // the end of the file.
            if (next.file == t.index01->file && next.sector >= t.index01->sector)
                s.end = next.sector * kFramesPerSector;
            break;
        }
        spans.push_back(s);
    }
    return spans;
}

}  // namespace zeva::rip

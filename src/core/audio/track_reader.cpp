/*
 * Chooses how a track is read and reports how the reading went. LoadTrack sniffs the container: a
 * FLAC, Ogg FLAC, AIFF, AIFF-C, W64, RF64 or CAF track gets a decoder through UseDecoder, which
 * must agree with the channels, bits and rate already in the state; anything else goes to the WAVE
 * loader, or at 24 bits from a byte source to LoadTrackBytes. Whether s.Decoder is set afterwards
 * is what DescribeSource and SourceNote branch on: with a decoder they report its format, MD5 and
 * damage, without one only a WAVE's partial last frame.
 */
#include "core/audio/track_reader.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/audio/track_decoder.h"
#include "core/audio/track_formats.h"

namespace zeva {

namespace {

// Takes a decoder for the track, or says why there is none.
LoadOutcome UseDecoder(AnalysisState& s, OpenedDecoder opened) {
    // Without a decoder the outcome is a warning box that also restores the commands, carrying the
    // opener's own error in both languages.
    if (!opened.decoder)
        return LoadOutcome{"Impossibile decodificare il file: " + opened.error, true, true,
                           "the stream cannot be decoded (" + opened.errorEnglish + ")"};
    // Channels are compared only as stereo or not, so a 1-channel file against a 1-channel summary
    // passes, and so would 6 channels against 1. Example: summary 2 ch, 16 bits, 44100 Hz against
    // a decoder reporting 2 ch, 24 bits, 44100 Hz is refused.
    const DecodedFormat& f = opened.decoder->Format();
    // The file changed since its selection: its figures would not mean what the summary said.
    if ((f.channels == 2) != (s.Channels == 2) || f.bits != s.BitsPerSample || f.rate != s.SampleRate)
        return LoadOutcome{"Il formato del file è cambiato: selezionarlo di nuovo", true, true,
                           "the file's format changed since it was selected"};
    // The store of a WAVE track analysed before is not needed any more.
    ReleaseWaveData(s);
    // The state holds the decoder only once the check has passed. FlagCaricato, cleared by
    // LoadTrack, is set again only on this path.
    s.Decoder = std::move(opened.decoder);
    s.FlagCaricato = kTrue;
    return {};
}

std::string Count(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

// The decoder is reset first so that a WAVE load, or a failed one, never leaves the previous
// track's decoder for DescribeSource to report. A file that cannot even be opened for the probe
// falls through to LoadWaveData, which reports the open error itself.
LoadOutcome LoadTrack(AnalysisState& s, const std::string& path) {
    s.Decoder.reset();
    FileSource probe;
    if (probe.Open(path) == 0) {
        const Container c = SniffContainer(probe).container;
        if (c != Container::Wave && c != Container::Unknown && c != Container::Refused) {
            s.FlagCaricato = kFalse;
            // The probe is closed before OpenDecoder opens the path again.
            probe.Close();
            return UseDecoder(s, OpenDecoder(path));
        }
    }
    return LoadWaveData(s, path);
}

// Here the sniffed container is handed to the decoder along with the same source, rather than the
// source being opened again.
LoadOutcome LoadTrack(AnalysisState& s, ByteSource& source, const std::string& path) {
    s.Decoder.reset();
    const Container c = SniffContainer(source).container;
    if (c != Container::Wave && c != Container::Unknown && c != Container::Refused) {
        s.FlagCaricato = kFalse;
        return UseDecoder(s, OpenDecoder(source, c));
    }
    // A 24-bit track is located from the header summary's DataStart and DataBytes instead of being
    // walked, and counts as loaded whatever LoadTrackBytes finds.
    if (s.BitsPerSample == 24) {
        LoadTrackBytes(s, source);
        return {};
    }
    return LoadWaveData(s, source, path);
}

namespace {

// A WAVE track whose data ends within a frame: the bytes of that frame are not analysed.
void DescribeWave(const AnalysisState& s, TrackSourceInfo& info) {
    // Example: stereo at 24 bits gives 2 × 3 = 6 bytes a frame.
    const int frameBytes = (s.Channels == 2 ? 2 : 1) * (s.BitsPerSample / 8);
    // Data of 2^31 bytes or more is counted only up to that: its end is not known here.
    if (frameBytes <= 0 || s.DataBytes <= 0 || s.DataBytes == 0x7FFFFFFF) return;
    // Example: 1000 data bytes in 6-byte frames leave 4, reported as "4 bytes" into a frame; 1
    // would read "byte".
    const int rest = s.DataBytes % frameBytes;
    if (rest == 0) return;
    const std::string bytes = std::to_string(rest);
    info.notice = "file danneggiato: i dati finiscono a metà di un campione (" + bytes +
                  " byte oltre l'ultimo campione intero, non analizzati)";
    info.noticeEnglish = "damaged: the data ends " + bytes + (rest == 1 ? " byte" : " bytes") +
                         " into a frame; that frame is not analysed";
}

}  // namespace

// With no decoder, container and codec keep their defaults "WAVE" and "PCM". Otherwise each
// problem found is appended to the notices with "; " between them.
TrackSourceInfo DescribeSource(const AnalysisState& s) {
    TrackSourceInfo info;
    if (!s.Decoder) {
        DescribeWave(s, info);
        return info;
    }
    const DecodedFormat& f = s.Decoder->Format();
    const DecodeReport& r = s.Decoder->Report();
    info.container = f.container;
    info.codec = f.codec;
    info.md5Ok = r.md5Match;
    auto add = [&](const std::string& italian, const std::string& english) {
        info.notice += (info.notice.empty() ? "" : "; ") + italian;
        info.noticeEnglish += (info.noticeEnglish.empty() ? "" : "; ") + english;
    };
    if (!r.change.empty()) {
        add("file danneggiato: " + r.change + ", analizzati i campioni fino al cambio",
            "damaged: " + r.changeEnglish + "; analysed up to the change");
    }
    // A decoding that stopped reports how far it got; a count of undecoded blocks is reported only
    // when the decoding did not stop.
    if (r.failed) {
        add("file danneggiato: decodifica interrotta dopo " + Count(r.frames) + " campioni (" + r.firstError +
                "), analizzati i campioni decodificati",
            "damaged: the decoding stopped after " + Count(r.frames) + " samples (" + r.firstErrorEnglish +
                "); analysed for what decoded");
    } else if (r.damaged > 0) {
        add("file danneggiato: " + Count(r.damaged) +
                " blocchi non decodificati, analizzati i campioni decodificati",
            "damaged: " + Count(r.damaged) + " blocks could not be decoded" +
                (r.firstErrorEnglish.empty() ? "" : " (" + r.firstErrorEnglish + ")") +
                "; analysed for what decoded");
    }
    // Judged only when the decoding reached the end and the header declared a length. Example:
    // 441000 frames decoded against 441100 declared is "truncated"; 441200 against 441100 is
    // "wrong length".
    if (r.ended && f.frames > 0 && r.frames != f.frames) {
        const std::string count = Count(r.frames) + " campioni invece dei " + Count(f.frames) + " dichiarati";
        const std::string english = Count(r.frames) + " samples where the header says " + Count(f.frames);
        if (r.frames < f.frames) {
            add("file troncato: " + count, "truncated: " + english);
        } else {
            add("lunghezza dichiarata errata: " + count, "wrong length in the header: " + english);
        }
    }
    return info;
}

// A WAVE track's note is just its frame notice.
std::string SourceNote(const AnalysisState& s) {
    if (!s.Decoder) return DescribeSource(s).notice;
    const TrackSourceInfo info = DescribeSource(s);
    const DecodedFormat& f = s.Decoder->Format();
    std::string note;
    // With no verdict, a missing MD5 gets its own line only when md5Known is present and false.
    if (info.md5Ok) {
        note = *info.md5Ok ? "MD5 verificato" : "MD5 NON corrisponde: file danneggiato";
    } else if (f.md5Known && !*f.md5Known) {
        note = "MD5 non presente nel file";
    }
    // The verdict and the damage go on separate lines, joined with s.CrLf.
    if (!info.notice.empty()) note += (note.empty() ? "" : s.CrLf) + info.notice;
    return note;
}

}  // namespace zeva

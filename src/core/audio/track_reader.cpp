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
    if (!opened.decoder) return LoadOutcome{"Impossibile decodificare il file: " + opened.error, true, true};
    const DecodedFormat& f = opened.decoder->Format();
    // The file changed since its selection: its figures would not mean what the summary said.
    if ((f.channels == 2) != (s.Channels == 2) || f.bits != s.BitsPerSample || f.rate != s.SampleRate)
        return LoadOutcome{"Il formato del file è cambiato: selezionarlo di nuovo", true, true};
    // The store of a WAVE track analysed before is not needed any more.
    FreeSampleBlock(s);
    s.TrackBytes.Clear();
    s.Decoder = std::move(opened.decoder);
    s.FlagCaricato = kTrue;
    return {};
}

std::string Count(std::int64_t n) {
    return std::to_string(n);
}

}  // namespace

LoadOutcome LoadTrack(AnalysisState& s, const std::string& path) {
    s.Decoder.reset();
    FileSource probe;
    if (probe.Open(path) == 0) {
        const Container c = SniffContainer(probe).container;
        if (c != Container::Wave && c != Container::Unknown && c != Container::Refused) {
            s.FlagCaricato = kFalse;
            probe.Close();
            return UseDecoder(s, OpenDecoder(path));
        }
    }
    return LoadWaveData(s, path);
}

LoadOutcome LoadTrack(AnalysisState& s, ByteSource& source, const std::string& path) {
    s.Decoder.reset();
    const Container c = SniffContainer(source).container;
    if (c != Container::Wave && c != Container::Unknown && c != Container::Refused) {
        s.FlagCaricato = kFalse;
        return UseDecoder(s, OpenDecoder(source, c));
    }
    if (s.BitsPerSample == 24) {
        LoadTrackBytes(s, source);
        return {};
    }
    return LoadWaveData(s, source, path);
}

TrackSourceInfo DescribeSource(const AnalysisState& s) {
    TrackSourceInfo info;
    if (!s.Decoder) return info;
    const DecodedFormat& f = s.Decoder->Format();
    const DecodeReport& r = s.Decoder->Report();
    info.container = f.container;
    info.codec = f.codec;
    info.md5Ok = r.md5Match;
    if (r.failed) {
        info.notice = "file danneggiato: decodifica interrotta dopo " + Count(r.frames) + " campioni (" +
                      r.firstError + "), analizzati i campioni decodificati";
    } else if (r.damaged > 0) {
        info.notice = "file danneggiato: " + Count(r.damaged) +
                      " blocchi non decodificati, analizzati i campioni decodificati";
    }
    if (r.ended && f.frames > 0 && r.frames != f.frames) {
        const std::string count = Count(r.frames) + " campioni invece dei " + Count(f.frames) + " dichiarati";
        if (!info.notice.empty()) info.notice += "; ";
        info.notice +=
            r.frames < f.frames ? "file troncato: " + count : "lunghezza dichiarata errata: " + count;
    }
    return info;
}

std::string SourceNote(const AnalysisState& s) {
    if (!s.Decoder) return "";
    const TrackSourceInfo info = DescribeSource(s);
    const DecodedFormat& f = s.Decoder->Format();
    std::string note;
    if (info.md5Ok) {
        note = *info.md5Ok ? "MD5 verificato" : "MD5 NON corrisponde: file danneggiato";
    } else if (f.md5Known && !*f.md5Known) {
        note = "MD5 non presente nel file";
    }
    if (!info.notice.empty()) note += (note.empty() ? "" : s.CrLf) + info.notice;
    return note;
}

}  // namespace zeva

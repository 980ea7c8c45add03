#include "core/road/track_road.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/audio/track_decoder.h"
#include "core/audio/track_reader.h"
#include "core/audio/wave_data.h"
#include "core/reports/report.h"
#include "core/spectrum/fft.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/state/hook.h"
#include "core/state/paths.h"
#include "core/state/stopwatch.h"
#include "core/stats/full_scale_count.h"
#include "core/stats/statistics.h"

namespace zeva {

namespace {

// The channel extraction by sample size, drawing each Lissajous pass in the picture the caller
// lends (or, without a caller's picture, in none). False when a pass did not run to its end.
bool ExtractChannels(Zeva& z, const TrackHooks& h, const Separators& seps) {
    bool whole = true;
    AnalysisState& s = z.state;
    if (s.Wave && h.dataBytes) s.Wave->Watch(h.dataBytes);
    for (const LissajousPass& pass : LissajousPasses(s, z.settings)) {
        bool ran = false;
        auto run = [&](const LissajousTarget& plot) {
            ran = RunLissajousPass(z.state, z.settings, pass, plot, h.progress, seps);
            return ran;
        };
        if (h.lissajous) {
            h.lissajous(pass, run);
        } else {
            run(LissajousTarget{});
        }
        whole = whole && ran;
        // The first pass read the data through; whoever watches it sees the bytes after the last
        // frame too (unless the user stopped the analysis).
        if (s.Wave && s.FlagInterrompi != kTrue) s.Wave->EndWatch();
        if (pass.figure == LissajousFigure::Thumbnail) Call(h.repaint);
        h.progress.Yield();  // the window's events between the passes and before the statistics
    }
    return whole;
}

std::string Mebibytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB";
}

// Why the samples of an accepted track are not all in the channel arrays, or nothing when they are.
RefusalText NotHeld(const AnalysisState& s, bool loaded, bool extracted, bool ranToEnd = false) {
    if (s.FlagInterrompi == kTrue) return {"analisi interrotta....", "interrupted"};
    if (ranToEnd && s.SampleCount <= 0) {
        // The extraction ran to the end of the stream and found nothing to analyse.
        std::string why, english;
        if (s.Decoder && !s.Decoder->Report().firstError.empty()) {
            why = " (" + s.Decoder->Report().firstError + ")";
            english = " (" + s.Decoder->Report().firstErrorEnglish + ")";
        }
        return {"file senza campioni decodificabili (0 frame)" + why + ": non viene analizzato....",
                "no samples could be decoded (0 frames)" + english};
    }
    const std::string need = Mebibytes(TrackMemoryNeed(s, false, !s.ChannelsStreamed));
    if (!loaded || (s.Wave && s.Wave->Failed()))
        return {"campioni non caricati: memoria insufficiente o errore di lettura (servono " + need + ")....",
                "the samples could not be loaded: not enough memory or a read error (" + need + " needed)"};
    if (!extracted)
        return {"canali non estratti: memoria insufficiente (servono " + need + ")....",
                "not enough memory to extract the channels (" + need + " needed)"};
    return {};
}

// Whether the loader found the data of the track in its file.
bool Loaded(const AnalysisState& s) {
    if (s.FlagCaricato != kTrue) return false;
    if (s.Decoder) return true;  // its samples come during the extraction
    return s.DataBytes <= 0 || (s.Wave && s.Wave->Bytes() > 0);
}

// The extraction holds every frame of the track in both channel arrays (or read every one, for
// a track whose channels are not kept).
bool Extracted(const AnalysisState& s) {
    const auto frames = static_cast<std::size_t>(std::max(0, s.SampleCount));
    return frames > 0 &&
           (s.ChannelsStreamed || (s.ChannelSX.size() >= frames && s.ChannelDX.size() >= frames));
}

void Statistics(Zeva& z, const TrackHooks& h, const Separators& seps, TrackResult& r) {
    if (!IsTrue(z.settings.FlagFaiZEVA)) {
        r.label4 = "Statistica non calcolata....";
        h.progress.Show(r.label4);
        Call(h.chartNotice, "");
        return;
    }
    h.progress.Show("Inizio calcolo statistica: Attendere....");
    r.label1 = "Inizio calcolo statistica: Attendere....";
    Call(h.status, r.label1);
    StatTexts texts;
    // A track whose channels were not kept is read again from its file.
    const FrameReader reread = ReadAgain(z.state);
    // The pass lets the window's events run between its blocks; the chart's painting, which holds
    // them, only draws what the pass found, and the window's events run just before it.
    const bool limitsValid = StatisticsPass(z.state, z.settings, h.progress, seps, reread);
    if (h.chart) {
        h.progress.YieldNow();
        h.chart([&](Surface& chart) {
            texts = StatisticsChartAndTexts(z.state, z.settings, h.progress, &chart, seps, limitsValid);
        });
    } else {
        texts = StatisticsChartAndTexts(z.state, z.settings, h.progress, nullptr, seps, limitsValid);
    }
    // The chart counts the samples at the peak when it shows them; otherwise count them here.
    if (!h.chart || !IsTrue(z.settings.FlagContaSaturazioni)) ContaSaturazioni(z.state, h.progress, seps);
    r.chartHeight = texts.chartHeight;
    if (texts.chartHeight > 0) Call(h.chartHeight, texts.chartHeight);
    r.label4 = texts.label4;
    r.label2 = texts.label2;
    h.progress.Show(r.label4);
    Call(h.crestText, r.label2);
}

// The end of a track the loader refused (it said why): the window comes back to the track list.
TrackResult Refused(const TrackHooks& h, TrackResult& r, const RefusalText& why = {}) {
    if (!why.text.empty()) {
        r.refusal = why.text;
        r.reason = why.english;
        Call(h.message, why.text, true);
    }
    h.progress.Show("file non caricato ...statistica abortita....");
    Call(h.chartNotice, "");
    Call(h.finished, false);
    Call(h.commandState, "SI");
    Call(h.status, "traccia non analizzata...selezionare un file");
    Call(h.repaint);
    return r;
}

}  // namespace

namespace {

// What the analysis cannot read right, beyond the limits every track must meet: the refusal that
// says why, or nothing.
RefusalText FormatRefusal(const WaveFormat& f) {
    const std::string code = std::to_string(f.tag), channels = std::to_string(f.channels),
                      bits = std::to_string(f.bits);
    if (!IsIntegerPcm(f))
        return {"campioni non in formato PCM intero (codice " + code +
                    ", per es. float): non viene analizzato....",
                "the samples are not integer PCM (format code " + code + ", e.g. floating point)"};
    if (f.channels == 0 || f.channels > 2)
        return {"file a " + channels + " canali: non viene analizzato....",
                channels + " channels (one or two are analysed)"};
    if (f.bits != 16 && f.bits != 24 && f.bits != 32)
        return {"file a " + bits + " bit: non viene analizzato....",
                bits + "-bit samples (16, 24 or 32 are analysed)"};
    const std::string expected = std::to_string(f.channels * f.bits / 8);
    if (f.blockAlign != f.channels * f.bits / 8)
        return {"allineamento dei campioni non valido (block align " + std::to_string(f.blockAlign) +
                    " invece di " + expected + "): non viene analizzato....",
                "invalid block align " + std::to_string(f.blockAlign) + " (" + expected + " expected)"};
    return {};
}

}  // namespace

RefusalText RefusalOf(const AnalysisState& s, const HeaderSummary& summary) {
    if (!summary.refusal.empty()) return {summary.refusal, summary.refusalEnglish};
    if (summary.text.empty()) return {"ERRORE: LETTURA HEADER...", "no format or data chunk in the header"};
    if (s.BitsPerSample < 16) {
        const std::string bits = std::to_string(s.BitsPerSample);
        return {"file a " + bits + " bit: non viene analizzato....", bits + "-bit samples are not analysed"};
    }
    if (s.SampleRate < 22050)
        return {"campionamento inferiore a 22100: non viene analizzato....",
                "sample rate " + std::to_string(s.SampleRate) + " Hz, below 22050 Hz"};
    // A rate no recorder makes (a field of 0xFFFFFFFF, say) means a damaged header, not a track.
    if (summary.format.rate > kMaxSampleRate)
        return {"campionamento superiore a 768000: non viene analizzato....",
                "sample rate " + std::to_string(summary.format.rate) + " Hz, above 768 kHz"};
    RefusalText format = FormatRefusal(summary.format);
    if (!format.text.empty()) return format;
    if (s.DataBytes < summary.format.blockAlign)
        return {"file senza campioni (0 frame): non viene analizzato....", "no samples (0 frames)"};
    return {};
}

std::string Refusal(const AnalysisState& s, const HeaderSummary& summary) {
    return RefusalOf(s, summary).text;
}

Acceptance AcceptTrack(AnalysisState& s, SpectrumState& sp, const std::string& path, const Separators& seps) {
    Acceptance a;
    if (!FileExists(path)) {
        a.refusal = "ERRORE: file non disponibile....";
        a.reason = "no such file";
        return a;
    }
    a.summary = ReadHeaderSummary(path, s, sp, seps);
    if (a.summary.unreadable) {
        a.refusal = "ERRORE: file non leggibile (" + a.summary.reason + ")....";
        a.reason = "the file cannot be read";
        return a;
    }
    if (a.summary.foreign) a.reason = "not a RIFF/WAVE file";
    const RefusalText r = RefusalOf(s, a.summary);
    a.refusal = r.text;
    if (a.reason.empty()) a.reason = r.english;
    if (!a.refusal.empty()) {
        s.FlagWaveReady = kFalse;
        return a;
    }
    s.FlagNoTrack = kFalse;
    a.accepted = true;
    return a;
}

bool ExtractionDraws(int bitsPerSample, int channels, Flag flagLissa) {
    return bitsPerSample == 16 || (IsTrue(flagLissa) && (bitsPerSample == 32 || channels == 2));
}

std::vector<LissajousPass> LissajousPasses(const AnalysisState& s, const Settings& o) {
    const int bits = s.BitsPerSample;
    if (bits != 16 && bits != 24 && bits != 32) return {};
    const bool drawn = ExtractionDraws(bits, s.Channels, o.FlagLissa);
    std::vector<LissajousPass> passes{
        {LissajousFigure::Thumbnail, kThumbnailPixels, kThumbnailPixels, drawn, false}};
    if (!IsTrue(o.FlagSalvaLissa)) return passes;
    if (bits != 24) {
        // A decoded track keeps no store to extract from again: its figure comes from the arrays.
        passes.push_back({LissajousFigure::Large, o.DimZEVA, o.DimZEVA, drawn, s.Decoder != nullptr});
    } else if (IsTrue(o.FlagLissa) && s.Channels == 2) {
        // The large figure of a 24-bit track comes from the arrays of the first pass, so the
        // arrays and peaks stay those of the track.
        passes.push_back({LissajousFigure::Large, o.DimZEVA, o.DimZEVA, true, true});
    }
    return passes;
}

bool RunLissajousPass(AnalysisState& s, const Settings& o, const LissajousPass& pass,
                      const LissajousTarget& plot, const Progress& progress, const Separators& seps) {
    if (pass.fromArrays) {
        ReplotLissajous(s, o, plot);
        return true;
    }
    if (s.Decoder) return ExtractChannelsDecoded(s, o, plot, progress, seps);
    switch (s.BitsPerSample) {
        case 16:
            return ExtractChannels16(s, o, plot, progress, seps);
        case 24:
            return ExtractChannels24(s, o, plot, progress, seps);
        case 32:
            return ExtractChannels32(s, o, plot, progress, seps);
        default:
            return false;
    }
}

namespace {

std::uint64_t Frames(const AnalysisState& s) {
    const auto data = static_cast<std::uint64_t>(std::max(0, s.DataBytes));
    const int frameBytes = std::max(1, s.Channels * s.BitsPerSample / 8);
    return data / static_cast<std::uint64_t>(frameBytes);
}

// The frames as the spectrum counts them.
std::int32_t SpectrumFrames(std::uint64_t frames) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(frames, 0x7FFFFFFF));
}

// The whole-track spectrum's plan for a track of n frames.
SpectrumPlan WholeTrackPlan(const AnalysisState& s, std::int32_t n) {
    const int index = std::max(0, BitPerCampioni(n) - s.MinFftExponent);
    return PlanSpectrum(n, index, true, s.MinFftExponent);
}

}  // namespace

std::size_t WholeTrackSpectrumPoints(const AnalysisState& s) {
    const std::uint64_t frames = Frames(s);
    return frames > 0 ? std::size_t{1} << WholeTrackPlan(s, SpectrumFrames(frames)).bitFFT : 0;
}

bool KeepsChannels(const AnalysisState& s, const Settings& o) {
    if (s.KeepChannels || s.Decoder || !s.Wave) return true;
    const std::vector<LissajousPass> passes = LissajousPasses(s, o);
    return std::any_of(passes.begin(), passes.end(), [](const LissajousPass& p) { return p.fromArrays; });
}

std::uint64_t TrackMemoryNeed(const AnalysisState& s, bool spectrum, bool keepsChannels) {
    const auto data = static_cast<std::uint64_t>(std::max(0, s.DataBytes));
    const std::uint64_t frames = Frames(s);
    // Both arrays are 32-bit, a mono track's right channel too; the data comes through one run.
    // Not kept, the channels pass through blocks of at most a million frames.
    const std::uint64_t channels =
        2 * 4 * (keepsChannels ? frames : std::min<std::uint64_t>(frames, 1u << 20));
    std::uint64_t need = channels + std::min<std::uint64_t>(data, kWaveRunBytes);
    if (spectrum && frames > 0) {
        // The spectrum's arrays stand beside one channel (or beside the blocks the channels pass
        // through, when they are not kept).
        const std::int32_t n = SpectrumFrames(frames);
        need = keepsChannels ? std::max(need, channels / 2 + SpectrumPeakBytes(WholeTrackPlan(s, n), n))
                             : need + SpectrumPeakBytes(WholeTrackPlan(s, n), 0);
    }
    return need;
}

std::string LineSafeName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            static const char* const kHex = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string SecondsText(double seconds, const Separators& seps) {
    return PlainNumber(static_cast<float>(seconds), seps, 7);
}

TrackResult RunTrackRoad(Zeva& z, const std::string& fileName, const TrackHooks& h, const Separators& seps) {
    AnalysisState& s = z.state;
    TrackResult r;
    Call(h.commandState, "NO");
    Call(h.status, "");
    Call(h.crestText, "");
    Call(h.clearPictures);
    h.progress.Show("Inizio Lettura: Attendere....");
    const Stopwatch t0;
    Call(h.chartNotice, "Caricamento file in corso...");
    const LoadOutcome load = LoadTrack(s, s.TrackPath);
    if (!load.message.empty()) Call(h.message, load.message, load.warning);
    if (load.restoreCommands) Call(h.commandState, "SI");
    if (s.FlagCaricato != kTrue && !load.message.empty()) {
        r.refusal = load.message;  // the loader has shown it
        r.reason = load.reason.empty() ? "the loader refused the file" : load.reason;
        return Refused(h, r);
    }
    if (!Loaded(s)) return Refused(h, r, NotHeld(s, false, false));
    // The spectrum's twiddles are made on the other core while the channels are extracted (a
    // decoded track's, whose length only its decoding tells, while its statistics are computed).
    const bool spectrumMayFollow = !IsTrue(z.settings.FlagSoloZEVA) || h.spectrumMayFollow;
    if (spectrumMayFollow && !s.Decoder) PrepareTransformBeside(WholeTrackSpectrumPoints(s), s.Pi);
    Call(h.loaded, s);
    Call(h.chartNotice, "Estrazione canali....");
    s.ChannelsStreamed = !KeepsChannels(s, z.settings);
    const bool whole = ExtractChannels(z, h, seps);
    const RefusalText why = whole && Extracted(s) ? RefusalText{} : NotHeld(s, true, false, whole);
    h.progress.Yield();  // the window's events between the extraction and what follows it
    if (!s.ChannelsStreamed) ReleaseWaveData(s);  // the channels hold the samples now
    if (!why.text.empty()) {
        ReleaseWaveData(s);
        s.ChannelSX.Clear();
        s.ChannelDX.Clear();
        return Refused(h, r, why);
    }
    if (s.Decoder) {
        // What the header declared gives way to what was decoded.
        s.DataBytes = static_cast<std::int32_t>(std::min<std::int64_t>(
            std::int64_t{s.SampleCount} * std::max(1, s.Channels * s.BitsPerSample / 8), 0x7FFFFFFF));
        if (spectrumMayFollow) PrepareTransformBeside(WholeTrackSpectrumPoints(s), s.Pi);
    }
    if (const std::string note = SourceNote(s); !note.empty()) Call(h.summaryNote, note);
    Call(h.repaint);
    h.progress.Yield();
    Call(h.chartNotice, "Elaborazione in corso....");
    r.label1 = "file caricato in " + SecondsText(t0.Seconds(), seps) + " sec." + s.CrLf;
    Call(h.status, r.label1);
    Call(h.repaint);
    h.progress.Yield();
    Statistics(z, h, seps, r);
    // Channels not kept were read again: a file cut short since the extraction read it would have
    // given the statistics zeros for what it no longer holds.
    if (s.ChannelsStreamed && s.Wave && s.Wave->Failed()) {
        ReleaseWaveData(s);
        return Refused(h, r, NotHeld(s, false, false));
    }
    // Channels not kept come again from the file for a spectrum that may follow: its caller lets
    // the file go.
    if (!s.ChannelsStreamed || !h.spectrumMayFollow) ReleaseWaveData(s);
    Call(h.repaint);
    const std::string lineName = LineSafeName(fileName);
    if (z.writeReport) {
        r.reportLine = ScriviReport(s, lineName, seps, &r.reportError);
    } else {
        r.reportLine = TrackLine(s, lineName, seps);
    }
    z.ListaBuffa.push_back(r.reportLine);
    if (!r.reportError.empty() && !z.reportFailureShown) {
        z.reportFailureShown = true;
        Call(h.message, "Impossibile aggiungere la riga della traccia a report.txt:" + s.CrLf + r.reportError,
             true);
    }
    Call(h.reportWritten, r.reportLine);
    h.progress.Yield();  // the window's events between the report line and the waveform
    r.label1 += "statistica calcolata in " + SecondsText(t0.Seconds(), seps) + " sec." + s.CrLf + s.CrLf;
    Call(h.status, r.label1);
    s.FlagWaveReady = kTrue;
    Call(h.waveform);
    h.progress.Yield();
    Call(h.caption, s.TrackPath);
    Call(h.status, "FFT... per l'analisi spettrale...");
    if (IsTrue(z.settings.FlagSoloZEVA)) {
        Call(h.saveFigures, "");
    } else if (IsTrue(z.settings.Flag_FaiTutto)) {
        Call(h.spectrum);
    }
    Call(h.finished, s.Channels == 2);
    // However the analysis was started (a click, a selection in automatic mode, the batch run), it
    // ends with every button enabled.
    Call(h.commandState, "SI");
    r.analysed = true;
    std::string done = "...fatto...selezionare un file";
    if (!r.reportError.empty()) done += s.CrLf + "ATTENZIONE: riga non scritta in report.txt";
    Call(h.status, done);
    Call(h.repaint);
    return r;
}

}  // namespace zeva

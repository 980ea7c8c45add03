#include "core/road/track_road.h"

#include <chrono>

#include "core/audio/wav_loader.h"
#include "core/reports/report.h"
#include "core/state/paths.h"
#include "core/stats/statistics.h"

namespace zeva {

namespace {

template <class F, class... Args>
void Call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

// Durations come from a monotonic clock, so a run across midnight never shows a negative time.
class Stopwatch {
  public:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

// The channel extraction by sample size, drawing each Lissajous pass in the picture the caller
// lends (or, without a caller's picture, in none).
void ExtractChannels(Zeva& z, const TrackHooks& h, const Separators& seps) {
    for (const LissajousPass& pass : LissajousPasses(z.state, z.settings)) {
        auto run = [&](const LissajousTarget& plot) {
            return RunLissajousPass(z.state, z.settings, pass, plot, h.progress, seps);
        };
        if (h.lissajous) {
            h.lissajous(pass, run);
        } else {
            run(LissajousTarget{});
        }
        if (pass.figure == LissajousFigure::Thumbnail) Call(h.repaint);
    }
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
    if (h.chart) {
        h.chart(
            [&](Surface& chart) { texts = a_CalcolaStat(z.state, z.settings, h.progress, &chart, seps); });
    } else {
        texts = a_CalcolaStat(z.state, z.settings, h.progress, nullptr, seps);
    }
    r.chartHeight = texts.chartHeight;
    if (texts.chartHeight > 0) Call(h.chartHeight, texts.chartHeight);
    r.label4 = texts.label4;
    r.label2 = texts.label2;
    h.progress.Show(r.label4);
    Call(h.crestText, r.label2);
}

// The end of a track the loader refused (it said why): the window comes back to the track list.
TrackResult Refused(const TrackHooks& h, TrackResult& r) {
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

// What the analysis cannot read right, beyond the two limits every track must meet: the refusal
// that says why, or nothing.
std::string FormatRefusal(const WaveFormat& f) {
    if (!IsIntegerPcm(f))
        return "campioni non in formato PCM intero (codice " + std::to_string(f.tag) +
               ", per es. float): non viene analizzato....";
    if (f.channels == 0 || f.channels > 2)
        return "file a " + std::to_string(f.channels) + " canali: non viene analizzato....";
    if (f.bits != 16 && f.bits != 24 && f.bits != 32)
        return "file a " + std::to_string(f.bits) + " bit: non viene analizzato....";
    if (f.blockAlign != f.channels * f.bits / 8)
        return "allineamento dei campioni non valido (block align " + std::to_string(f.blockAlign) +
               " invece di " + std::to_string(f.channels * f.bits / 8) + "): non viene analizzato....";
    return "";
}

}  // namespace

std::string Refusal(const AnalysisState& s, const HeaderSummary& summary) {
    if (summary.text.empty()) return "ERRORE: LETTURA HEADER...";
    if (s.BitsPerSample < 16) return "file a 8 bit: non viene analizzato....";
    if (s.SampleRate < 22050) return "campionamento inferiore a 22100: non viene analizzato....";
    return FormatRefusal(summary.format);
}

Acceptance AcceptTrack(AnalysisState& s, SpectrumState& sp, const std::string& path, const Separators& seps) {
    Acceptance a;
    if (!FileExists(path)) {
        a.refusal = "ERRORE: file non disponibile....";
        return a;
    }
    a.summary = ReadHeaderSummary(path, s, sp, seps);
    if (a.summary.unreadable) {
        a.refusal = "ERRORE: file non leggibile (" + a.summary.reason + ")....";
        return a;
    }
    a.refusal = Refusal(s, a.summary);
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
        passes.push_back({LissajousFigure::Large, o.DimZEVA, o.DimZEVA, drawn, false});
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
        PlotLissajous(s, plot, kFullScale24);
        return true;
    }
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

std::string SecondsText(double seconds, const Separators& seps) {
    return PlainNumber(static_cast<float>(seconds), seps, 7);
}

TrackResult AnalyseTrack(Zeva& z, const std::string& fileName, const TrackHooks& h, const Separators& seps) {
    AnalysisState& s = z.state;
    TrackResult r;
    Call(h.commandState, "NO");
    Call(h.status, "");
    Call(h.crestText, "");
    Call(h.clearPictures);
    h.progress.Show("Inizio Lettura: Attendere....");
    const Stopwatch t0;
    Call(h.chartNotice, "Caricamento file in corso...");
    const LoadOutcome load = LoadWaveData(s, s.TrackPath);
    if (!load.message.empty()) Call(h.message, load.message, load.warning);
    if (load.restoreCommands) Call(h.commandState, "SI");
    if (s.FlagCaricato != kTrue) return Refused(h, r);
    Call(h.loaded, s);
    Call(h.chartNotice, "Estrazione canali....");
    ExtractChannels(z, h, seps);
    Call(h.repaint);
    Call(h.chartNotice, "Elaborazione in corso....");
    r.label1 = "file caricato in " + SecondsText(t0.Seconds(), seps) + " sec." + s.CrLf;
    Call(h.status, r.label1);
    Call(h.repaint);
    Statistics(z, h, seps, r);
    Call(h.repaint);
    if (z.writeReport) {
        r.reportLine = ScriviReport(s, fileName, seps, &r.reportError);
    } else {
        r.reportLine = TrackLine(s, fileName, seps);
    }
    z.ListaBuffa.push_back(r.reportLine);
    if (!r.reportError.empty() && !z.reportFailureShown) {
        z.reportFailureShown = true;
        Call(h.message, "Impossibile aggiungere la riga della traccia a report.txt:" + s.CrLf + r.reportError,
             true);
    }
    Call(h.reportWritten, r.reportLine);
    r.label1 += "statistica calcolata in " + SecondsText(t0.Seconds(), seps) + " sec." + s.CrLf + s.CrLf;
    Call(h.status, r.label1);
    s.FlagWaveReady = kTrue;
    Call(h.waveform);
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

#include "core/spectrum/spectrum_compute.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <new>
#include <sstream>
#include <vector>

#include "core/spectrum/fft.h"
#include "core/state/hook.h"
#include "core/state/paths.h"
#include "core/state/stopwatch.h"

namespace zeva {

namespace {

// Samples copied between two yields to the window.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// A stage's duration as the window shows it: single precision, seven digits.
std::string StageSeconds(const Stopwatch& t, const Separators& seps) {
    return PlainNumber(static_cast<float>(t.Seconds()), seps, 7);
}

// Label1 gathers the stages' texts one after the other.
class StatusText {
  public:
    explicit StatusText(const SpectrumHooks& h) : h_(h) {}
    void Set(const std::string& text) {
        text_ = text;
        Call(h_.status, text_);
    }
    void Add(const std::string& text) { Set(text_ + text); }

  private:
    const SpectrumHooks& h_;
    std::string text_;
};

std::string Megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

std::string AllocationMessage(const std::string& what, const std::string& crlf) {
    return "Allocazione" + crlf + what;
}

// AllocaVettore: the unused channel goes (unless the channels are kept), then the time vector comes.
bool AllocaVettore(AnalysisState& s, SpectrumState& sp, bool keepChannels) {
    sp.NumeroBin = sp.PuntiFFT / 2;
    if (!keepChannels) (s.FftChannel != "SX" ? s.ChannelSX : s.ChannelDX).Assign(2);
    sp.VettoreTempo.Assign(static_cast<std::size_t>(sp.PuntiFFT));
    sp.Risoluzione = EffectiveRate(s.SampleRate) / sp.PuntiFFT;
    return true;
}

// CopiaVettore: the transform array takes the time vector's values, and the vector goes. It takes
// its storage too, so the transform runs in place and the values are never held twice.
void CopiaVettore(AnalysisState& s, SpectrumState& sp) {
    sp.DatiFFT = std::move(sp.VettoreTempo);
    sp.VettoreTempo.Assign(1);
    if (sp.PuntiFFT > 0) sp.Risoluzione = EffectiveRate(s.SampleRate) / sp.PuntiFFT;
}

// Tries a stage that allocates; an allocation that fails is told and the computation goes on.
template <class F>
void Allocating(const SpectrumHooks& h, const std::string& crlf, F stage) {
    try {
        stage();
    } catch (const std::bad_alloc& e) {
        Call(h.message, AllocationMessage(e.what(), crlf), false);
    }
}

}  // namespace

void DefinisciVettore(const AnalysisState& s, SpectrumState& sp, const SpectrumPlan& plan,
                      const Progress& progress, const FrameReader& reread) {
    const HugeArray<std::int32_t>& channel = s.FftChannel == "SX" ? s.ChannelSX : s.ChannelDX;
    const bool streamed = s.ChannelsStreamed && reread;
    const auto n = static_cast<std::int64_t>(sp.VettoreTempo.size());
    // Padded, the track starts at InizioTraccia; otherwise at the first position.
    const std::int64_t offset = plan.wholeTrack && plan.padding > 0 ? plan.inizioTraccia - 1 : 0;
    const std::int64_t held =
        streamed ? std::int64_t{std::max(0, s.SampleCount)} : static_cast<std::int64_t>(channel.size());
    const std::int64_t samples = std::min<std::int64_t>(
        held, plan.wholeTrack ? std::int64_t{s.SampleCount} : std::int64_t{plan.puntiFFT});
    float* v = sp.VettoreTempo.data();
    const std::int64_t count = std::min(samples, n - offset);
    const std::int32_t* c = channel.data();
    // Not kept, the track's frames come again from its file a small block at a time (a mono track's
    // right channel stays zeros, as its array would be).
    constexpr std::int64_t kBlock = 16384;
    std::vector<std::int32_t> left, right;
    if (streamed) {
        left.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kBlock)));
        right.resize(left.size());
    }
    const std::int32_t* block = s.FftChannel == "SX" ? left.data() : right.data();
    constexpr auto kSpan = static_cast<std::int64_t>(kChunk);
    for (std::int64_t first = 0; first < count; first += kSpan) {
        const std::int64_t end = std::min(count, first + kSpan);
        if (streamed) {
            for (std::int64_t at = first; at < end; at += kBlock) {
                const auto k = static_cast<std::int32_t>(std::min(kBlock, end - at));
                if (!reread(static_cast<std::int32_t>(at), k, left.data(), right.data())) {
                    std::fill_n(left.data(), k, 0);  // the frames not read (a file cut since) are zeros
                    std::fill_n(right.data(), k, 0);
                }
                for (std::int32_t i = 0; i < k; ++i) v[offset + at + i] = static_cast<float>(block[i]);
            }
        } else {
            for (std::int64_t i = first; i < end; ++i) v[offset + i] = static_cast<float>(c[i]);
        }
        progress.Yield();
    }
}

SpectrumPlan PlanSpectrum(std::int32_t sampleCount, int lengthIndex, bool lastItem, int minExponent) {
    SpectrumPlan p;
    p.bitFFT = std::clamp(lengthIndex, 0, 30) + minExponent;
    p.bitFFT = std::min(p.bitFFT, 30);
    p.puntiFFT = std::int32_t{1} << p.bitFFT;
    p.padding = std::max(0, p.puntiFFT - sampleCount);
    p.wholeTrack = lastItem;
    p.inizioTraccia = static_cast<std::int32_t>(std::nearbyint(2.0 * p.padding / 3));
    return p;
}

std::uint64_t SpectrumPeakBytes(const SpectrumPlan& plan, std::int32_t sampleCount) {
    const std::uint64_t N = static_cast<std::uint64_t>(plan.puntiFFT) * 4;
    const std::uint64_t S = static_cast<std::uint64_t>(std::max(0, sampleCount)) * 4;
    // One channel beside the time vector; the transform and its magnitudes then share that vector's
    // storage, beside the channel only when part of the track is transformed (it stays until the end).
    return S + N;
}

std::string StimaMemoriaRiga(AnalysisState& s, int n, const Separators& seps) {
    if (s.SampleRate == 0) s.SampleRate = kDefaultSampleRate;
    const double P = std::ldexp(1.0, n);
    double seconds = P / s.SampleRate;
    return "Fmin = " + FormatNumber(s.SampleRate / P, "00.0000", seps) + " Hz __" + "__ 2^" +
           std::to_string(n) + " = " + FormatNumber(P, "#0", seps) + " -> " + DurationText(seconds, seps) +
           " Alloca " + FormatNumber(4 * P / (1024 * 128), "#0", seps) + " Mbyte" + s.CrLf;
}

void CalcolaSpettro(AnalysisState& s, SpectrumState& sp, const Settings& o, int lengthIndex, bool lastItem,
                    const SpectrumHooks& h, const Separators& seps) {
    // Statistics only, or a spectrum already running: nothing to do.
    if (IsTrue(o.FlagSoloZEVA)) return;
    Call(h.clearPicture);
    Call(h.repaint);
    if (sp.SpettroInCorso == 1) return;
    sp.SpettroInCorso = 1;
    StatusText label1(h);
    label1.Set("");
    Call(h.caption, s.TrackPath);
    Call(h.repaint);
    Call(h.avanti, false);
    const SpectrumPlan plan = PlanSpectrum(s.SampleCount, lengthIndex, lastItem, s.MinFftExponent);
    sp.BitFFT = plan.bitFFT;
    sp.PuntiFFT = plan.puntiFFT;
    sp.Padding = plan.padding;
    label1.Add("numero di bit = " + std::to_string(plan.bitFFT) + " (" + std::to_string(plan.puntiFFT) +
               " padding=" + std::to_string(plan.padding) + ")" + s.CrLf);

    // On Linux an allocation the machine cannot back does not fail, the process dies later: compare
    // first, and compute nothing when it cannot fit.
    const HugeArray<std::int32_t>& channel = s.FftChannel == "SX" ? s.ChannelSX : s.ChannelDX;
    const std::uint64_t need = SpectrumPeakBytes(plan, static_cast<std::int32_t>(channel.size()));
    const std::uint64_t held = 4 * static_cast<std::uint64_t>(s.ChannelSX.size() + s.ChannelDX.size());
    const std::optional<std::uint64_t> available =
        h.availableMemory ? h.availableMemory() : MemoryAvailable();
    if (available && need > held + *available) {
        Call(h.message,
             AllocationMessage("lo spettro di 2^" + std::to_string(plan.bitFFT) + " punti richiede " +
                                   Megabytes(need) + ", ne sono disponibili " + Megabytes(held + *available) +
                                   ".",
                               s.CrLf),
             false);
        label1.Add("spettro non calcolato: memoria insufficiente");
        Call(h.avanti, true);
        sp.SpettroInCorso = 0;
        return;
    }

    // The channels stay when the spectrum's arrays fit beside them.
    const bool keep = h.keepChannels && available && need <= *available;
    if (!keep) Call(h.releasingChannels);
    Stopwatch t3;
    Allocating(h, s.CrLf, [&] { AllocaVettore(s, sp, keep); });
    label1.Add("Alloca memoria = " + StageSeconds(t3, seps) + " sec." + s.CrLf);

    Stopwatch t4;
    sp.InizioTraccia = plan.inizioTraccia;
    DefinisciVettore(s, sp, plan, h.progress, h.reread);
    if (plan.wholeTrack && !keep) {
        s.ChannelSX.Assign(2);
        s.ChannelDX.Assign(2);
        Call(h.avanti, false);
    }
    label1.Add("Definizione vettore = " + StageSeconds(t4, seps) + " sec.");

    Stopwatch t5;
    Allocating(h, s.CrLf, [&] { CopiaVettore(s, sp); });
    label1.Add("Alloca DATA = " + StageSeconds(t5, seps) + " sec.");

    Stopwatch t6;
    FFTRealeModulo(sp, s.Pi, h.progress);
    label1.Add("FFT = " + StageSeconds(t6, seps) + " sec.");

    Stopwatch t7;
    PlotOutcome outcome = PlotOutcome::Drawn;
    const std::string text = "fmin=" + FormatNumber(sp.Risoluzione, "0.0000", seps) + "Hz";
    auto draw = [&](Surface& surface) {
        outcome = MostraSpettro(surface, sp, o, s, text, h.progress);
        return outcome == PlotOutcome::Drawn;
    };
    if (h.plot) {
        h.plot(draw);
    } else {
        NullSurface none;
        draw(none);
    }
    if (outcome == PlotOutcome::NoMaximum) Call(h.message, kMaxZeroWarning, true);
    label1.Add("Display Spettro = " + StageSeconds(t7, seps) + " sec.");

    // The figures are saved, the buttons come back and the vectors are freed.
    Call(h.saveFigures, "");
    Call(h.fft, false);
    Call(h.avanti, false);
    if (keep) {
        sp.ModuloSpettro.Assign(2);
        sp.VettoreTempo.Assign(1);
        sp.DatiFFT.Assign(1);
    } else {
        LiberaVettori(sp, s);
    }
    label1.Set("...fatto...selezionare un file");
    sp.SpettroInCorso = 0;
}

}  // namespace zeva

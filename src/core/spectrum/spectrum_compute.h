#pragma once
// The spectrum of a track: one channel, zero-padded to a power of two with about two thirds of the
// zeros before the track, transformed in one piece and plotted; the large arrays are freed and
// allocated in the order that lets a whole CD track fit.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"
#include "core/spectrum/spectrum_plot.h"
#include "core/spectrum/spectrum_state.h"
#include "core/state/analysis_state.h"
#include "core/state/memory.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

// The transform a length item asks for: lengthIndex counts from the item of 2^minExponent; the last
// item takes the whole track, padded.
struct SpectrumPlan {
    std::int32_t bitFFT = 0;
    std::int32_t puntiFFT = 0;
    std::int32_t padding = 0;
    std::int32_t inizioTraccia = 0;  // round(2 padding / 3): where a padded track's first sample goes
    bool wholeTrack = false;
};
SpectrumPlan PlanSpectrum(std::int32_t sampleCount, int lengthIndex, bool lastItem, int minExponent);

// The selected channel into VettoreTempo as the plan places it: the first N samples, or the whole
// track from InizioTraccia with zeros around it. Only positions 1..N are written. A track whose
// channels were not kept is read again through `reread`.
void DefinisciVettore(const AnalysisState& s, SpectrumState& sp, const SpectrumPlan& plan,
                      const Progress& progress = {}, const FrameReader& reread = {});

// The most the spectrum's stages hold at once, in bytes, for a channel of sampleCount frames: one
// channel and the time vector, then the transform array (the time vector's own storage) and the
// magnitudes (the selected channel stays too when only part of the track is taken).
std::uint64_t SpectrumPeakBytes(const SpectrumPlan& plan, std::int32_t sampleCount);

// StimaMemoriaRiga: one line of the memory estimate for a transform of 2^n points (a rate of 0
// becomes 44100 first).
std::string StimaMemoriaRiga(AnalysisState& s, int n, const Separators& seps);

struct SpectrumHooks {  // what a caller lends the spectrum; every member may be empty
    std::function<void(std::string_view)> status;   // the stage timings (Label1)
    std::function<void(std::string_view)> caption;  // the window caption
    std::function<void()> repaint;
    std::function<void()> clearPicture;  // the spectrum picture, cleared at the start
    std::function<void(std::string_view, bool warning)> message;
    std::function<void(bool)> avanti;  // "Avanti..." enabled or not
    std::function<void(bool)> fft;     // "&FFT" enabled or not
    // Lends the hidden surface for the plot; when the plot says so the picture takes its image.
    std::function<void(const std::function<bool(Surface&)>& draw)> plot;
    std::function<void(const std::string&)> saveFigures;            // SalvaFigure
    Progress progress;                                              // the yield of the transform and the plot
    std::function<std::optional<std::uint64_t>()> availableMemory;  // MemoryAvailable unless given
    // Keep the channel arrays through the spectrum when the memory the system can give holds them
    // beside the spectrum's own arrays (otherwise they go, as the spectrum needs their room).
    bool keepChannels = false;
    // Called once the spectrum knows it will give the channel arrays back, before it touches them:
    // whoever else reads them finishes first.
    std::function<void()> releasingChannels;
    // A track whose channels were not kept (ChannelsStreamed): its frames read again from its file.
    FrameReader reread;
};

// CalcolaSpettro: the spectrum of the loaded track for the chosen length item. Does nothing in
// statistics-only mode, and only clears the picture while another spectrum runs.
void CalcolaSpettro(AnalysisState& s, SpectrumState& sp, const Settings& o, int lengthIndex, bool lastItem,
                    const SpectrumHooks& hooks, const Separators& seps);

}  // namespace zeva

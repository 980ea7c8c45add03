#pragma once
// The road of one track, from its selection to its report line: the rules that accept or refuse
// it, the Lissajous figures to plot, and the chain of the analysis (load, extract, statistics with
// the chart and the full-scale count, report line, waveform, then the figures or the spectrum).
// The window and the headless runner both drive it, lending it what only they have through hooks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/audio/channels.h"
#include "core/audio/header_summary.h"
#include "core/road/zeva.h"
#include "core/state/memory.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

// ---- Selection ----

struct Acceptance {
    bool accepted = false;
    std::string refusal;    // the track-data text that says why the track was refused
    std::string reason;     // the same in English, for the runner's own lines
    HeaderSummary summary;  // what the header summary read (its text is the track summary)
};

// Reads the header of the track at path and decides whether it can be analysed: the file must
// exist, be RIFF/WAVE with a data chunk in sight, hold at least one frame, have 16 bits per
// sample or more and a rate from 22050 Hz to 768 kHz. An accepted track clears FlagNoTrack.
Acceptance AcceptTrack(AnalysisState& s, SpectrumState& sp, const std::string& path, const Separators& seps);

// Why a track is refused: the window's text and the same in English.
struct RefusalText {
    std::string text, english;
};
// The refusal of a track whose header summary was read; empty texts when it can be analysed.
RefusalText RefusalOf(const AnalysisState& s, const HeaderSummary& summary);
std::string Refusal(const AnalysisState& s, const HeaderSummary& summary);

// The highest sample rate the analysis means (the highest that recorders and interfaces offer).
inline constexpr std::int64_t kMaxSampleRate = 768000;

// ---- Memory ----

// The bytes the road holds at its peak for the accepted track the state describes: the two channel
// arrays and the run of data being read into them, or, with the spectrum, the channels beside its
// arrays; the blocks they pass through when they are not kept.
std::uint64_t TrackMemoryNeed(const AnalysisState& s, bool spectrum, bool keepsChannels = true);

// Whether the extraction of the loaded track keeps its frames in the channel arrays: unless the
// caller lets them go (KeepChannels false), the track is a WAVE file the statistics can read
// again and no Lissajous pass plots from the arrays.
bool KeepsChannels(const AnalysisState& s, const Settings& o);

// The points of the whole-track spectrum of the accepted track the state describes (0 when it
// holds no frames).
std::size_t WholeTrackSpectrumPoints(const AnalysisState& s);

// A name as it stands on one line of a text: a TAB, a line break or another control character
// written as \t, \n, \r or \xNN, so it never splits its line.
std::string LineSafeName(std::string_view name);

// ---- Lissajous figures ----

enum class LissajousFigure { Thumbnail, Large };

// One plot of the figure: a pass of the extraction into a W × W picture, or (the large figure of
// a 24-bit track, whose bytes are gone after the first pass) a plot from the channel arrays.
struct LissajousPass {
    LissajousFigure figure = LissajousFigure::Thumbnail;
    int width = 0, height = 0;  // pixels
    bool drawn = false;         // the pass draws into its picture
    bool fromArrays = false;
};

inline constexpr int kThumbnailPixels = 181;

// Whether an extraction of this format draws its figure: 16-bit passes always do; 32-bit passes
// with the figure on; 24-bit passes with the figure on and two channels.
bool ExtractionDraws(int bitsPerSample, int channels, Flag flagLissa);

// The passes of a track: the thumbnail, then the large figure when it is to be saved. None for a
// sample size that has no extraction.
std::vector<LissajousPass> LissajousPasses(const AnalysisState& s, const Settings& o);

// Runs one pass: the extraction for the track's sample size, or the plot from the arrays. True
// when it ran to the end.
bool RunLissajousPass(AnalysisState& s, const Settings& o, const LissajousPass& pass,
                      const LissajousTarget& plot, const Progress& progress, const Separators& seps);

// ---- The chain ----

// Opens a drawing surface for the duration of the call, then shows what was drawn.
using DrawOn = std::function<void(const std::function<void(Surface&)>&)>;
// Lends a picture for one Lissajous pass: sets it up, calls `run` with it and shows the result.
using LissajousHook =
    std::function<bool(const LissajousPass&, const std::function<bool(const LissajousTarget&)>& run)>;

struct TrackHooks {                                // what a caller lends the road; every member may be empty
    std::function<void(std::string_view)> status;  // instructions and timings (Label1)
    std::function<void(std::string_view)> crestText;    // the crest factors (Label2)
    Progress progress;                                  // progress and results (Label4) + yield
    std::function<void(std::string_view)> chartNotice;  // one line printed on the cleared chart
    std::function<void(const AnalysisState&)> loaded;   // the track is open, its channels not yet extracted
    // The user may ask for the spectrum after the analysis (the window, the runner's --spectrum):
    // its twiddles are made beside the extraction, as when the road computes the spectrum itself,
    // and a track whose channels are not kept keeps its file open (State.Wave) for it.
    bool spectrumMayFollow = false;
    // A WAVE track's data chunk, every byte once and in order, as the extraction reads it (the bytes
    // after the last whole frame too; not all of them when the user stops the analysis).
    std::function<void(const std::uint8_t*, std::size_t)> dataBytes;
    DrawOn chart;                          // the distribution chart (Picture2)
    std::function<void(int)> chartHeight;  // the chart's new height, twips
    std::function<void()> clearPictures;   // waveform and chart cleared at the start
    LissajousHook lissajous;
    std::function<void(std::string_view, bool warning)> message;  // the loader's message boxes
    std::function<void(std::string_view)> commandState;           // SetCommandState "SI"/"NO"
    std::function<void()> repaint;
    std::function<void(const std::string&)> reportWritten;  // the track's report line, once written
    std::function<void()> waveform;                         // draws the waveform window
    std::function<void(std::string_view)> caption;
    std::function<void(const std::string&)> saveFigures;  // SalvaFigure, with its text
    std::function<void()> spectrum;                       // CalcolaSpettro
    std::function<void(bool stereo)> finished;            // the window shows its end state
    std::function<void(std::string_view)> summaryNote;    // lines added to the track summary (MD5, damage)
};

struct TrackResult {
    std::string label1;       // the timings as Label1 holds them after the statistics
    std::string label4;       // the result texts (or "Statistica non calcolata....")
    std::string label2;       // the crest factors
    std::string reportLine;   // the line appended to report.txt and to the album's lines
    int chartHeight = 0;      // twips; 0 when no chart was drawn
    bool analysed = false;    // false when the track could not be loaded or extracted: nothing after it ran
    std::string refusal;      // why not, as the window says it
    std::string reason;       // the same in English
    std::string reportError;  // why the line could not be appended to report.txt, if it could not
};

// Analyses the accepted track zeva.state.TrackPath, whose file name in its album is fileName.
// Reads FlagFaiZEVA, FlagSalvaLissa, DimZEVA, FlagSoloZEVA and Flag_FaiTutto; sets FlagWaveReady.
// A track the loader refuses, or whose samples or channels cannot be held (memory), goes no
// further: no statistics, no report line, no waveform. The full-scale count runs whether or not a
// chart is drawn, so the figures never depend on the pictures asked for.
TrackResult RunTrackRoad(Zeva& zeva, const std::string& fileName, const TrackHooks& hooks,
                         const Separators& seps);

// Seconds as the timings show them: a single-precision number in its plain text.
std::string SecondsText(double seconds, const Separators& seps);

}  // namespace zeva

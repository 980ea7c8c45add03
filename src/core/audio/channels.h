#pragma once
// Channel extraction: the track's data, read a run at a time from its file (or decoded a block at
// a time), becomes ChannelSX and ChannelDX, with the peaks, the progress texts, the stop request
// and the Lissajous figure plotted on the way.

#include <cstdint>
#include <memory>

#include "core/settings/settings.h"
#include "core/state/analysis_state.h"
#include "core/state/number_format.h"
#include "core/state/progress.h"
#include "core/state/surface.h"

namespace zeva {

// A 24-bit sample: three bytes, little-endian, sign-folded at 2^23.
inline std::int32_t Decode24(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2,
                             std::int32_t signLimit = kSign24Limit, std::int32_t signRange = kSign24Range) {
    const std::int32_t v = b0 | b1 << 8 | b2 << 16;
    return v >= signLimit ? v - signRange : v;
}

// The picture the Lissajous figure is plotted in, W × W pixels; no picture, no figure.
struct LissajousTarget {
    Surface* picture = nullptr;
    int W = 0;
};

// Where the point of a frame falls in a W-pixel picture; F is full scale of the plot
// (32768, 2^23 or 2^30).
struct PixelPoint {
    int x, y;
};
struct LissajousScale {
    LissajousScale(int W, double F);
    PixelPoint Pixel(std::int32_t left, std::int32_t right) const;
    double k;  // 0.45 W / F: full scale lands at 0.05 W and 0.95 W
    int c;     // the centre, W / 2 rounded
};
PixelPoint LissajousPixel(std::int32_t left, std::int32_t right, int W, double F);

// The red frame: the square where full scale falls and the diagonal of equal channels.
void DrawLissajousFrame(Surface& picture, int W, Rgb red);

// Plots the figure of a track already extracted again, from its channel arrays, as its extraction
// plotted it (the same points, full scale and frame): the large figure of a track whose samples
// are not kept in a store.
void ReplotLissajous(const AnalysisState& s, const Settings& o, const LissajousTarget& plot);

// Each returns true when it ran to the end, false when there was no data, the stop request ended
// it early or a read failed (state.Wave then says so; the frames not read are zeros).
bool ExtractChannels16(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps);
bool ExtractChannels24(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps);
bool ExtractChannels32(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps);

// The frames of a loaded WAVE track whose extraction did not keep them (ChannelsStreamed), read
// from its data again as the extraction read them, a block at a time and in order.
class ChannelBlocks {
  public:
    explicit ChannelBlocks(AnalysisState& s);
    ~ChannelBlocks();
    ChannelBlocks(const ChannelBlocks&) = delete;
    ChannelBlocks& operator=(const ChannelBlocks&) = delete;
    // Frames [first, first + count) into l and (stereo) r; false when the data cannot be read
    // (the file cut short since).
    bool Read(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r);

  private:
    struct Runs;
    std::unique_ptr<Runs> runs_;
    bool stereo_;
};

// A reader of the frames of a track whose extraction did not keep them (ChannelsStreamed), holding
// its own ChannelBlocks; an empty reader when the channels were kept or there is no WAVE data.
FrameReader ReadAgain(AnalysisState& s);

// A track another library decodes (the state's Decoder): its frames straight into the channel
// arrays, a block at a time, with the same peaks, progress, stop request and figure. The arrays
// start at the size the header makes plausible and grow if the stream holds more; SampleCount is
// the frames decoded. The decoder is finished at the end (its report then says how it went).
bool ExtractChannelsDecoded(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                            const Progress& progress, const Separators& seps);

}  // namespace zeva

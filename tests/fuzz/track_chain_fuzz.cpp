// Any bytes as a whole track, from memory: the summary, the loader, the channel extraction with its
// Lissajous figure, the statistics with their chart and the full-scale count. Whatever the summary
// says, the later stages run too, so that they are tried on headers the selection would refuse.

#include <cstddef>
#include <cstdint>

#include "core/audio/byte_source.h"
#include "core/audio/channels.h"
#include "core/audio/header_summary.h"
#include "core/audio/wav_loader.h"
#include "core/road/track_road.h"
#include "core/stats/statistics.h"

namespace {

// A surface that draws nothing but checks that pixels stay inside it.
class BoundedSurface : public zeva::Surface {
  public:
    BoundedSurface(int w, int h) : w_(w), h_(h) {}
    int Width() const override { return w_; }
    int Height() const override { return h_; }
    void Clear() override {}
    void SetPen(zeva::Rgb, int) override {}
    void SetMaskMode(bool) override {}
    void Line(double, double, double, double) override {}
    void FillBox(double, double, double, double, zeva::Rgb) override {}
    void Text(double, double, std::string_view) override {}
    void Pixel(int x, int y, zeva::Rgb) override {
        if (x < 0 || y < 0 || x * zeva::kTwipsPerPixel >= w_ || y * zeva::kTwipsPerPixel >= h_)
            __builtin_trap();
    }
    double TextWidth(std::string_view text) const override { return 90.0 * static_cast<double>(text.size()); }
    void SetTextScale(double) override {}

  private:
    int w_, h_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    zeva::MemorySource source(std::span<const std::uint8_t>(data + 1, size - 1));
    zeva::AnalysisState s;
    zeva::InitialiseConstants(s);
    zeva::SpectrumState sp;
    zeva::Settings o;
    o.FlagLissa = zeva::ToFlag(options & 1);
    o.FlagContaSaturazioni = zeva::ToFlag(options & 2);
    if (options & 4) o.Lrange3 = 0;  // a limit that cannot be computed
    const zeva::HeaderSummary h = zeva::SummariseHeader(source, s, sp, zeva::kEnglish);
    (void)zeva::Refusal(s, h);
    if (s.BitsPerSample == 24) {
        zeva::LoadTrackBytes(s, source);
    } else {
        (void)zeva::LoadWaveData(s, source, "fuzz");
    }
    BoundedSurface figure(181 * zeva::kTwipsPerPixel, 181 * zeva::kTwipsPerPixel);
    for (const zeva::LissajousPass& pass : zeva::LissajousPasses(s, o))
        zeva::RunLissajousPass(s, o, pass, zeva::LissajousTarget{&figure, 181}, zeva::Progress{},
                               zeva::kEnglish);
    BoundedSurface chart(2955, 3855);
    (void)zeva::a_CalcolaStat(s, o, zeva::Progress{}, &chart, zeva::kEnglish);
    return 0;
}

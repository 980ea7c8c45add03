// Any bytes as a whole track, down the whole road: the selection (AcceptTrack), the load, the
// channel extraction with both Lissajous figures, the statistics with their chart and the
// full-scale count, the report line, the waveform, the standard measures and a short spectrum.
// The bytes are a file in memory (memfd), so the road reads them through its own path; whatever
// the selection says, the analysis runs too, so that it is tried on headers it would refuse.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bounded_surface.h"
#include "core/road/track_road.h"
#include "core/spectrum/spectrum_compute.h"
#include "core/stats/measures.h"
#include "core/stats/waveform.h"

namespace {

// The bytes as a file that lives only in memory.
class MemoryFile {
  public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("track", MFD_CLOEXEC)) {
        for (std::size_t done = 0; fd_ >= 0 && done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() {
        if (fd_ >= 0) close(fd_);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zeva;
    if (size < 1) return 0;
    const std::uint8_t options = data[0];
    const MemoryFile file(data + 1, size - 1);
    Zeva z;
    InitialiseConstants(z.state);
    z.writeReport = false;
    z.settings.FlagLissa = ToFlag(options & 1);
    z.settings.FlagContaSaturazioni = ToFlag(options & 2);
    if (options & 4) z.settings.Lrange3 = 0;  // a limit that cannot be computed
    z.settings.FlagSalvaLissa = ToFlag(options & 8);
    z.settings.FlagSoloZEVA = kFalse;
    z.settings.Flag_FaiTutto = ToFlag(options & 16);
    z.settings.DimZEVA = 64;
    z.state.TrackPath = file.Path();
    (void)AcceptTrack(z.state, z.spectrum, z.state.TrackPath, kEnglish);

    fuzz::BoundedSurface chart(2955, 3855), wave(4000, 2000), plot(4000, 3000);
    fuzz::BoundedSurface thumbnail(kThumbnailPixels * kTwipsPerPixel, kThumbnailPixels * kTwipsPerPixel);
    fuzz::BoundedSurface large(64 * kTwipsPerPixel, 64 * kTwipsPerPixel);
    TrackHooks h;
    h.chart = [&](const std::function<void(Surface&)>& draw) { draw(chart); };
    h.lissajous = [&](const LissajousPass& p, const std::function<bool(const LissajousTarget&)>& run) {
        const bool thumb = p.figure == LissajousFigure::Thumbnail;
        return run(LissajousTarget{thumb ? &thumbnail : &large, thumb ? kThumbnailPixels : 64});
    };
    h.waveform = [&] {
        const ViewWindow v = ComputeViewWindow(z.state.SampleCount, options >> 5, 0, z.state.MinFftExponent);
        z.state.ViewStart = v.start;
        z.state.ViewEnd = v.end;
        (void)DrawWaveform(wave, z.state, true);
    };
    h.spectrum = [&] {
        SpectrumHooks sh;
        sh.plot = [&](const std::function<bool(Surface&)>& draw) { (void)draw(plot); };
        sh.availableMemory = [] { return std::optional<std::uint64_t>(std::uint64_t{1} << 30); };
        CalcolaSpettro(z.state, z.spectrum, z.settings, 1, false, sh, kEnglish);
    };
    (void)RunTrackRoad(z, "fuzz.wav", h, kEnglish);
    // The measures read every frame: a few million are enough to try them.
    if (z.state.SampleCount <= (1 << 21)) (void)MeasureTrack(z.state);
    return 0;
}

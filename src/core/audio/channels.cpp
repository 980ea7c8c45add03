#include "core/audio/channels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "core/audio/track_decoder.h"
#include "core/audio/wav_loader.h"
#include "core/state/sample_peak.h"
#include "core/state/simd.h"

namespace zeva {

namespace {

constexpr std::int32_t kProgressFrames = 500000;
constexpr std::int32_t kPeakBlock = 4096;

inline std::int32_t Le16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(p[0] | p[1] << 8);
}
inline std::int32_t Le32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Whether frame i's `need` bytes, frames `stride` apart, lie inside a store of `size` bytes (with
// frames 0 bytes apart, no frame does).
bool Inside(std::int32_t i, std::int64_t stride, std::int64_t need, std::size_t size) {
    return i >= 0 && stride > 0 && i * stride + need <= static_cast<std::int64_t>(size);
}

// The usual 16-bit stereo layout (frames four bytes apart), in a loop of its own so that it
// vectorises.
ZEVA_AVX2_CLONES void DecodePacked16(const std::uint8_t* p, std::int32_t count, std::int32_t* l,
                                     std::int32_t* r) {
    for (std::int32_t i = 0; i < count; ++i) {
        l[i] = Le16(p + 4 * i);
        r[i] = Le16(p + 4 * i + 2);
    }
}

// Frame decoders for the extraction: each decodes frames [first, first + count) into left and
// (for stereo) right; the extraction only asks for frames that lie inside the store.
// 16- and 32-bit frames, `stride` (the block align) bytes apart; the right sample follows the left.
template <int Bytes>
struct PcmStrided {
    const std::uint8_t* base;
    std::int64_t stride;
    static std::int32_t Read(const std::uint8_t* p) { return Bytes == 2 ? Le16(p) : Le32(p); }
    void Mono(std::int32_t first, std::int32_t count, std::int32_t* l) const {
        const std::uint8_t* p = base + first * stride;
        for (std::int32_t i = 0; i < count; ++i, p += stride) l[i] = Read(p);
    }
    void Stereo(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r) const {
        if (Bytes == 2 && stride == 4) {
            DecodePacked16(base + first * 4, count, l, r);
            return;
        }
        const std::uint8_t* p = base + first * stride;
        for (std::int32_t i = 0; i < count; ++i, p += stride) {
            l[i] = Read(p);
            r[i] = Read(p + Bytes);
        }
    }
};
using Pcm16 = PcmStrided<2>;
using Pcm32 = PcmStrided<4>;

struct Pcm24 {
    const std::uint8_t* base;
    std::int32_t limit, range;  // the sign folding
    void Mono(std::int32_t first, std::int32_t count, std::int32_t* l) const {
        const std::uint8_t* p = base + std::int64_t{first} * 3;
        for (std::int32_t i = 0; i < count; ++i, p += 3) l[i] = Decode24(p[0], p[1], p[2], limit, range);
    }
    void Stereo(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r) const {
        const std::uint8_t* p = base + std::int64_t{first} * 6;
        for (std::int32_t i = 0; i < count; ++i, p += 6) {
            l[i] = Decode24(p[0], p[1], p[2], limit, range);
            r[i] = Decode24(p[3], p[4], p[5], limit, range);
        }
    }
};

// Keeps the peak and the first frame where it occurs, one block of frames at a time.
struct PeakTracker {
    std::int64_t peak = 0;
    std::int32_t index = 0;
    void Block(const std::int32_t* x, std::int32_t first, std::int32_t count) {
        const std::int64_t m = MaxMagnitude(x, static_cast<std::size_t>(count));
        if (m <= peak) return;
        for (std::int32_t i = 0; i < count; ++i) {
            if (std::llabs(std::int64_t{x[i]}) == m) {
                index = first + i;
                break;
            }
        }
        peak = m;
    }
};

// Plots one frame in eight, setting each pixel once; the points reach the picture at every
// progress step and at the end.
class LissajousPlotter {
  public:
    LissajousPlotter(const LissajousTarget& t, double F, Rgb ink)
        : picture_(t.picture), W_(t.W), scale_(t.W, F), ink_(ink) {
        if (picture_ && W_ > 0) mask_.assign(static_cast<std::size_t>(W_) * static_cast<std::size_t>(W_), 0);
    }
    bool Active() const { return !mask_.empty(); }
    void Block(const std::int32_t* l, const std::int32_t* r, std::int32_t first, std::int32_t count) {
        for (std::int32_t i = (8 - first % 8) % 8; i < count; i += 8) {
            const auto [x, y] = scale_.Pixel(l[i], r[i]);
            if (x < 0 || y < 0 || x >= W_ || y >= W_) continue;
            std::uint8_t& seen = mask_[static_cast<std::size_t>(y) * static_cast<std::size_t>(W_) +
                                       static_cast<std::size_t>(x)];
            if (!seen) {
                seen = 1;
                pending_.push_back({x, y});
            }
        }
    }
    void Flush() {
        for (const PixelPoint& p : pending_) picture_->Pixel(p.x, p.y, ink_);
        pending_.clear();
    }

  private:
    Surface* picture_;
    int W_;
    LissajousScale scale_;
    Rgb ink_;
    std::vector<std::uint8_t> mask_;
    std::vector<PixelPoint> pending_;
};

void ResetResults(AnalysisState& s) {
    s.PrevSX = s.PrevDX = 0;
    s.CountSX.fill(0);
    s.CountDX.fill(0);
    s.PeakSX = s.PeakDX = 0;
    s.MeanSX = s.MeanDX = 0;
    s.PeakIndexSX = s.PeakIndexDX = 0;
}

struct Pass {
    std::int32_t frames;
    double F;        // full scale of the plot
    bool drawFrame;  // the red frame at the end
};

// What every block of decoded frames goes through: the peaks of each channel and the points of
// the Lissajous figure.
class BlockSink {
  public:
    BlockSink(const AnalysisState& s, const Settings& o, const LissajousTarget& plot, double F)
        : stereo_(s.Channels == 2),
          lissajous_(IsTrue(o.FlagLissa) && stereo_ ? plot : LissajousTarget{}, F, s.ColorBlack) {}
    void Take(const std::int32_t* l, const std::int32_t* r, std::int32_t first, std::int32_t count) {
        if (stereo_) {
            if (lissajous_.Active()) lissajous_.Block(l, r, first, count);
            peakR_.Block(r, first, count);
        }
        peakL_.Block(l, first, count);
    }
    void Flush() {
        if (lissajous_.Active()) lissajous_.Flush();
    }
    // The peaks into the record, the points and the frame into the picture.
    void Finish(AnalysisState& s, const LissajousTarget& plot, bool drawFrame) {
        Flush();
        s.PeakSX = static_cast<double>(peakL_.peak);
        s.PeakIndexSX = peakL_.index;
        s.PeakDX = static_cast<double>(peakR_.peak);
        s.PeakIndexDX = stereo_ ? peakR_.index : peakL_.index;
        if (drawFrame && plot.picture) DrawLissajousFrame(*plot.picture, plot.W, s.ColorRed);
    }

  private:
    bool stereo_;
    LissajousPlotter lissajous_;
    PeakTracker peakL_, peakR_;
};

// One progress step at frame `start` of about `n`: the text, the yield and the stop request (true
// when the extraction must stop).
bool ProgressStep(AnalysisState& s, const Progress& progress, const Separators& seps, std::int64_t start,
                  std::int64_t n) {
    progress.Show("Calcolo il massimo ...Attendere.." +
                  FormatNumber(static_cast<double>(start) / static_cast<double>(n) * 100, "#0.00", seps) +
                  "%");
    progress.Yield();
    return s.FlagInterrompi == kTrue;
}

template <class Decoder>
bool Extract(AnalysisState& s, const Settings& o, const LissajousTarget& plot, const Progress& progress,
             const Separators& seps, const Decoder& decode, const Pass& pass) {
    const bool stereo = s.Channels == 2;
    const std::int32_t n = pass.frames;
    // Every frame is written below (a mono track's right channel and the frames a stop leaves
    // unread are zeroed), so the arrays need no zeroing first.
    try {
        s.ChannelSX.AssignForOverwrite(static_cast<std::size_t>(n));
        s.ChannelDX.AssignForOverwrite(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        s.ChannelSX.Clear();
        s.ChannelDX.Clear();
        return false;
    }
    BlockSink sink(s, o, plot, pass.F);
    std::int32_t* L = s.ChannelSX.data();
    std::int32_t* R = s.ChannelDX.data();
    if (!stereo) std::fill(R, R + n, 0);
    for (std::int32_t start = 0; start < n; start += kProgressFrames) {
        sink.Flush();
        if (ProgressStep(s, progress, seps, start, n)) {
            std::fill(L + start, L + n, 0);  // the frames not read are zeros
            std::fill(R + start, R + n, 0);
            return false;
        }
        const std::int32_t end = std::min(n - start, kProgressFrames) + start;
        for (std::int32_t first = start; first < end; first += kPeakBlock) {
            const std::int32_t count = std::min(kPeakBlock, end - first);
            if (stereo) {
                decode.Stereo(first, count, L + first, R + first);
            } else {
                decode.Mono(first, count, L + first);
            }
            sink.Take(L + first, R + first, first, count);
        }
    }
    sink.Finish(s, plot, pass.drawFrame);
    return true;
}

// The plot's full scale and whether the red frame is drawn, by sample size, as each extraction
// has them.
Pass PassOf(const AnalysisState& s, const Settings& o, std::int32_t frames) {
    const bool lissa = IsTrue(o.FlagLissa) && s.Channels == 2;
    switch (s.BitsPerSample) {
        case 16:
            return {frames, kFullScale16, true};
        case 32:
            return {frames, kLissajousScale32, IsTrue(o.FlagLissa) && s.Channels == 2};
        default:
            return {frames, kFullScale24, lissa};
    }
}

// Resizes both channel arrays to `frames`, keeping the frames they share.
bool ResizeChannels(AnalysisState& s, std::size_t frames) {
    HugeArray<std::int32_t> l, r;
    try {
        l.AssignForOverwrite(frames);
        r.AssignForOverwrite(frames);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::size_t keep = std::min(frames, s.ChannelSX.size());
    std::copy_n(s.ChannelSX.data(), keep, l.data());
    std::copy_n(s.ChannelDX.data(), keep, r.data());
    s.ChannelSX = std::move(l);
    s.ChannelDX = std::move(r);
    return true;
}

// The frames the arrays grow to when a stream holds more than its header said.
std::size_t Grown(std::size_t frames) {
    constexpr std::size_t kMax = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    return std::min(kMax, frames + std::max<std::size_t>(frames / 2, std::size_t{1} << 20));
}

bool NotLoaded(AnalysisState& s, const Progress& progress) {
    ResetResults(s);
    if (s.FlagCaricato != kFalse) return false;
    progress.Show("file non caricato ...statistica abortita....");
    return true;
}

}  // namespace

std::int32_t ReadMono16(const AnalysisState& s, std::int32_t i) {
    if (!Inside(i, s.BlockAlign, 2, s.SampleBlock.size())) return 0;
    return Le16(s.SampleBlock.data() + std::int64_t{i} * s.BlockAlign);
}

void ReadStereo16(const AnalysisState& s, std::int32_t i, std::int32_t& left, std::int32_t& right) {
    left = right = 0;
    if (!Inside(i, s.BlockAlign, 2 * s.SampleBytes16, s.SampleBlock.size())) return;
    const std::uint8_t* p = s.SampleBlock.data() + std::int64_t{i} * s.BlockAlign;
    left = Le16(p);
    right = Le16(p + s.SampleBytes16);
}

std::int32_t ReadMono24(const AnalysisState& s, std::int32_t i) {
    if (!Inside(i, 3, 3, s.TrackBytes.size())) return 0;
    const std::uint8_t* p = s.TrackBytes.data() + std::int64_t{i} * 3;
    return Decode24(p[0], p[1], p[2], s.Sign24Limit, s.Sign24Range);
}

void ReadStereo24(const AnalysisState& s, std::int32_t i, std::int32_t& left, std::int32_t& right) {
    left = right = 0;
    if (!Inside(i, 6, 6, s.TrackBytes.size())) return;
    const std::uint8_t* p = s.TrackBytes.data() + std::int64_t{i} * 6;
    left = Decode24(p[0], p[1], p[2], s.Sign24Limit, s.Sign24Range);
    right = Decode24(p[3], p[4], p[5], s.Sign24Limit, s.Sign24Range);
}

std::int32_t ReadMono32(const AnalysisState& s, std::int32_t i) {
    if (!Inside(i, s.BlockAlign, 4, s.SampleBlock.size())) return 0;
    return Le32(s.SampleBlock.data() + std::int64_t{i} * s.BlockAlign);
}

void ReadStereo32(const AnalysisState& s, std::int32_t i, std::int32_t& left, std::int32_t& right) {
    left = right = 0;
    if (!Inside(i, s.BlockAlign, 8, s.SampleBlock.size())) return;
    const std::uint8_t* p = s.SampleBlock.data() + std::int64_t{i} * s.BlockAlign;
    left = Le32(p);
    right = Le32(p + 4);
}

LissajousScale::LissajousScale(int W, double F)
    : k(0.45 * W / F), c(static_cast<int>(std::nearbyint(W / 2.0))) {}

PixelPoint LissajousScale::Pixel(std::int32_t left, std::int32_t right) const {
    return {c + static_cast<int>(std::nearbyint(-k * left)), c + static_cast<int>(std::nearbyint(k * right))};
}

PixelPoint LissajousPixel(std::int32_t left, std::int32_t right, int W, double F) {
    return LissajousScale(W, F).Pixel(left, right);
}

void DrawLissajousFrame(Surface& picture, int W, Rgb red) {
    // The picture is laid out in pixels; the surface takes twips.
    const double t = kTwipsPerPixel;
    const double a = 0.05 * W * t, b = 0.95 * W * t;
    picture.SetPen(red, 1);
    picture.Line(a, a, b, a);
    picture.Line(b, a, b, b);
    picture.Line(b, b, a, b);
    picture.Line(a, b, a, a);
    picture.Line(0, W * t, W * t, 0);
}

void ReplotLissajous(const AnalysisState& s, const Settings& o, const LissajousTarget& plot) {
    if (!plot.picture) return;
    const Pass pass = PassOf(s, o, 0);
    const bool points = IsTrue(o.FlagLissa) && s.Channels == 2;
    LissajousPlotter lissajous(points ? plot : LissajousTarget{}, pass.F, s.ColorBlack);
    const auto n = static_cast<std::int32_t>(std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(0, s.SampleCount)), s.ChannelSX.size(), s.ChannelDX.size()}));
    for (std::int32_t first = 0; lissajous.Active() && first < n; first += kPeakBlock)
        lissajous.Block(s.ChannelSX.data() + first, s.ChannelDX.data() + first, first,
                        std::min(kPeakBlock, n - first));
    if (lissajous.Active()) lissajous.Flush();
    if (pass.drawFrame) DrawLissajousFrame(*plot.picture, plot.W, s.ColorRed);
}

bool ExtractChannels16(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps) {
    if (NotLoaded(s, progress)) return false;
    // The frames the loader counted, never more than the block holds for this frame layout.
    s.SampleCount = std::min(s.SampleCount,
                             WholeFrames(s.SampleBlock.size(), s.BlockAlign, FrameReadBytes(16, s.Channels)));
    const bool done = Extract(s, o, plot, progress, seps, Pcm16{s.SampleBlock.data(), s.BlockAlign},
                              Pass{s.SampleCount, kFullScale16, true});
    if (done) progress.Show("Calcolo il massimo ...100% ");
    return done;
}

bool ExtractChannels24(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps) {
    if (NotLoaded(s, progress)) return false;
    const int channels = s.Channels == 2 ? 2 : 1;
    s.SampleCount = static_cast<std::int32_t>(s.TrackBytes.size() / 3 / static_cast<std::size_t>(channels));
    const bool frame = IsTrue(o.FlagLissa) && channels == 2;
    const bool done =
        Extract(s, o, plot, progress, seps, Pcm24{s.TrackBytes.data(), s.Sign24Limit, s.Sign24Range},
                Pass{s.SampleCount, kFullScale24, frame});
    if (done) s.TrackBytes.Clear();
    return done;
}

bool ExtractChannelsDecoded(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                            const Progress& progress, const Separators& seps) {
    if (NotLoaded(s, progress) || !s.Decoder) return false;
    TrackDecoder& decoder = *s.Decoder;
    const bool stereo = s.Channels == 2;
    const Pass pass = PassOf(s, o, 0);
    s.SampleCount = 0;
    s.ChannelSX.Clear();
    s.ChannelDX.Clear();
    std::size_t capacity = static_cast<std::size_t>(std::max<std::int64_t>(1, decoder.FirstCapacity()));
    if (!ResizeChannels(s, capacity)) {
        decoder.Finish();
        return false;
    }
    BlockSink sink(s, o, plot, pass.F);
    std::size_t at = 0, nextStep = 0;
    for (;;) {
        if (at == nextStep) {
            sink.Flush();
            if (ProgressStep(s, progress, seps, static_cast<std::int64_t>(at),
                             static_cast<std::int64_t>(std::max(capacity, at + 1)))) {
                std::fill(s.ChannelSX.begin() + at, s.ChannelSX.end(), 0);  // the frames not read are zeros
                std::fill(s.ChannelDX.begin() + at, s.ChannelDX.end(), 0);
                s.SampleCount = static_cast<std::int32_t>(capacity);
                decoder.Finish();
                return false;
            }
            nextStep += kProgressFrames;
        }
        if (at == capacity) {
            // The header's count is reached. The arrays grow only for frames the stream really has
            // beyond it, so a track that ends where it said is never copied into larger arrays and
            // back.
            const auto probe = static_cast<std::int32_t>(std::min<std::size_t>(kPeakBlock, nextStep - at));
            std::vector<std::int32_t> extraL(static_cast<std::size_t>(probe)), extraR(extraL.size());
            const std::int32_t got = decoder.Read(extraL.data(), extraR.data(), probe);
            if (got <= 0 || Grown(capacity) == capacity || !ResizeChannels(s, capacity = Grown(capacity)))
                break;
            std::int32_t* L = s.ChannelSX.data() + at;
            std::int32_t* R = s.ChannelDX.data() + at;
            std::copy_n(extraL.data(), got, L);
            std::copy_n(extraR.data(), got, R);
            if (!stereo) std::fill(R, R + got, 0);
            sink.Take(L, R, static_cast<std::int32_t>(at), got);
            at += static_cast<std::size_t>(got);
            continue;
        }
        const auto count =
            static_cast<std::int32_t>(std::min<std::size_t>({kPeakBlock, capacity - at, nextStep - at}));
        std::int32_t* L = s.ChannelSX.data() + at;
        std::int32_t* R = s.ChannelDX.data() + at;
        const std::int32_t got = decoder.Read(L, R, count);
        if (got <= 0) break;
        if (!stereo) std::fill(R, R + got, 0);
        sink.Take(L, R, static_cast<std::int32_t>(at), got);
        at += static_cast<std::size_t>(got);
    }
    decoder.Finish();
    // A header that promised more frames than came: the arrays hold just the track.
    if (at < s.ChannelSX.size() && !ResizeChannels(s, at)) return false;
    s.SampleCount = static_cast<std::int32_t>(at);
    sink.Finish(s, plot, pass.drawFrame);
    if (s.BitsPerSample == 16) progress.Show("Calcolo il massimo ...100% ");
    return true;
}

bool ExtractChannels32(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps) {
    if (NotLoaded(s, progress)) return false;
    s.SampleCount = std::min(s.SampleCount,
                             WholeFrames(s.SampleBlock.size(), s.BlockAlign, FrameReadBytes(32, s.Channels)));
    const bool frame = IsTrue(o.FlagLissa) && s.Channels == 2;
    return Extract(s, o, plot, progress, seps, Pcm32{s.SampleBlock.data(), s.BlockAlign},
                   Pass{s.SampleCount, kLissajousScale32, frame});
}

}  // namespace zeva

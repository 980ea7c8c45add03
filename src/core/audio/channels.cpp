#include "core/audio/channels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <variant>
#include <vector>

#include "core/audio/track_decoder.h"
#include "core/audio/wav_loader.h"
#include "core/audio/wave_data.h"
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

// The usual 16-bit stereo layout (frames four bytes apart), in a loop of its own so that it
// vectorises.
ZEVA_AVX2_CLONES void DecodePacked16(const std::uint8_t* p, std::int32_t count, std::int32_t* l,
                                     std::int32_t* r) {
    for (std::int32_t i = 0; i < count; ++i) {
        l[i] = Le16(p + std::ptrdiff_t{4} * i);
        r[i] = Le16(p + std::ptrdiff_t{4} * i + 2);
    }
}

// Frame decoders for the extraction: each decodes frames [first, first + count) of the bytes at
// base into left and (for stereo) right.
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
            DecodePacked16(base + std::ptrdiff_t{4} * first, count, l, r);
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
    std::int64_t stride;        // the bytes of a frame, three a sample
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

// The frames of a WAVE data chunk, read from its file a run at a time and decoded from the run by
// a frame decoder: frame i's `need` bytes start at byte i × stride. The extraction asks for its
// frames in order, so the data is read through once; a read that fails ends the extraction.
template <class Pcm>
class WaveRuns {
  public:
    WaveRuns(WaveData* data, Pcm pcm, std::int64_t need, std::int32_t frames)
        : data_(data),
          pcm_(pcm),
          need_(need),
          frames_(frames),
          run_(pcm.stride > 0
                   ? std::max<std::int64_t>(1, static_cast<std::int64_t>(kWaveRunBytes) / pcm.stride)
                   : 1) {}
    bool Mono(std::int32_t first, std::int32_t count, std::int32_t* l) {
        if (!Hold(first, count)) return false;
        pcm_.Mono(first - first_, count, l);
        return true;
    }
    bool Stereo(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r) {
        if (!Hold(first, count)) return false;
        pcm_.Stereo(first - first_, count, l, r);
        return true;
    }

  private:
    // Brings frames [first, first + count) into the buffer, with as many after them as a run holds.
    bool Hold(std::int32_t first, std::int32_t count) {
        if (first >= first_ && first + count <= first_ + held_) return true;
        const auto frames = static_cast<std::int32_t>(
            std::max<std::int64_t>(count, std::min<std::int64_t>(run_, frames_ - first)));
        const auto bytes = static_cast<std::size_t>(std::int64_t{frames - 1} * pcm_.stride + need_);
        try {
            if (buffer_.size() < bytes) buffer_.resize(bytes);
        } catch (const std::bad_alloc&) {
            return false;  // as channels that cannot be held
        }
        if (!data_ || !data_->Read(static_cast<std::uint64_t>(std::int64_t{first} * pcm_.stride),
                                   buffer_.data(), bytes))
            return false;
        pcm_.base = buffer_.data();
        first_ = first;
        held_ = frames;
        return true;
    }

    WaveData* data_;
    Pcm pcm_;
    std::int64_t need_;
    std::int32_t frames_;
    std::int64_t run_;  // frames a run reads
    std::vector<std::uint8_t> buffer_;
    std::int32_t first_ = 0, held_ = 0;  // the frames in the buffer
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

// The points of one resolution of the figure, each pixel taken once.
class LissajousDots {
  public:
    LissajousDots(int W, double F) : W_(W), scale_(W, F) {
        if (W_ > 0) seen_.assign(static_cast<std::size_t>(W_) * static_cast<std::size_t>(W_), 0);
    }
    bool Empty() const { return seen_.empty(); }
    void Add(std::int32_t left, std::int32_t right) {
        const auto [x, y] = scale_.Pixel(left, right);
        if (x < 0 || y < 0 || x >= W_ || y >= W_) return;
        std::uint8_t& seen =
            seen_[static_cast<std::size_t>(y) * static_cast<std::size_t>(W_) + static_cast<std::size_t>(x)];
        if (!seen) {
            seen = 1;
            pending.push_back({x, y});
        }
    }
    std::vector<PixelPoint> pending;  // taken since the last flush

  private:
    int W_;
    LissajousScale scale_;
    std::vector<std::uint8_t> seen_;
};

// Plots one frame in eight, setting each pixel once; the points reach the picture at every
// progress step and at the end. A picture with a finer copy (a high-density screen's) has its dots
// plotted there at the copy's own resolution, not blown up from the picture's.
class LissajousPlotter {
  public:
    LissajousPlotter(const LissajousTarget& t, double F, Rgb ink)
        : picture_(t.picture && t.W > 0 ? t.picture : nullptr),
          ink_(ink),
          dots_(picture_ ? t.W : 0, F),
          dense_(picture_ && picture_->Density() > 1
                     ? static_cast<int>(std::lround(t.W * picture_->Density()))
                     : 0,
                 F) {}
    bool Active() const { return !dots_.Empty(); }
    void Block(const std::int32_t* l, const std::int32_t* r, std::int32_t first, std::int32_t count) {
        for (std::int32_t i = (8 - first % 8) % 8; i < count; i += 8) {
            dots_.Add(l[i], r[i]);
            if (!dense_.Empty()) dense_.Add(l[i], r[i]);
        }
    }
    // The points seen since the last flush into the picture. A picture's points cost far more than
    // their samples, and a figure's first step brings most of them: the window's events run between
    // runs of kFlushRun points.
    void Flush(const Progress& progress = {}) {
        constexpr std::size_t kFlushRun = 4096;
        std::size_t done = 0;
        auto step = [&] {
            if (done > 0 && done % kFlushRun == 0) progress.Yield();
            ++done;
        };
        const bool fine = !dense_.Empty();
        for (const PixelPoint& p : dots_.pending) {
            step();
            if (fine) {
                picture_->PicturePixel(p.x, p.y, ink_);
            } else {
                picture_->Pixel(p.x, p.y, ink_);
            }
        }
        for (const PixelPoint& p : dense_.pending) {
            step();
            picture_->DensePixel(p.x, p.y, ink_);
        }
        dots_.pending.clear();
        dense_.pending.clear();
    }

  private:
    Surface* picture_;
    Rgb ink_;
    LissajousDots dots_;
    LissajousDots dense_;  // on the finer copy, when the picture has one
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
    void Flush(const Progress& progress = {}) {
        if (lissajous_.Active()) lissajous_.Flush(progress);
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
             const Separators& seps, Decoder& decode, const Pass& pass) {
    const bool stereo = s.Channels == 2;
    const std::int32_t n = pass.frames;
    // Streamed, the frames pass through one small block (it stays in the cache) and are not kept.
    const bool streamed = s.ChannelsStreamed;
    const auto held = static_cast<std::size_t>(streamed ? std::min(n, kPeakBlock) : n);
    std::vector<std::int32_t> blockL, blockR;
    // Every frame is written below (a mono track's right channel and the frames a stop leaves
    // unread are zeroed), so the arrays need no zeroing first.
    try {
        if (streamed) {
            s.ChannelSX.Clear();
            s.ChannelDX.Clear();
            blockL.resize(held);
            blockR.resize(held);
        } else {
            s.ChannelSX.AssignForOverwrite(held);
            s.ChannelDX.AssignForOverwrite(held);
        }
    } catch (const std::bad_alloc&) {
        s.ChannelSX.Clear();
        s.ChannelDX.Clear();
        return false;
    }
    BlockSink sink(s, o, plot, pass.F);
    std::int32_t* L = streamed ? blockL.data() : s.ChannelSX.data();
    std::int32_t* R = streamed ? blockR.data() : s.ChannelDX.data();
    if (!stereo) std::fill(R, R + held, 0);
    // The frames not read (a stop request, a read that fails) are zeros.
    auto stop = [&](std::int32_t from) {
        if (!streamed) {
            std::fill(L + from, L + n, 0);
            std::fill(R + from, R + n, 0);
        }
        return false;
    };
    for (std::int32_t start = 0; start < n; start += kProgressFrames) {
        sink.Flush(progress);
        if (ProgressStep(s, progress, seps, start, n)) return stop(start);
        const std::int32_t end = std::min(n - start, kProgressFrames) + start;
        for (std::int32_t first = start; first < end; first += kPeakBlock) {
            // The window's events run within a step too, asked after every block: the first track's
            // fresh pages can make a block far longer than the others, and the window's yield keeps
            // its own clock (it runs the events every 10 ms), so asking costs a clock read.
            if (first != start) progress.Yield();
            const std::int32_t count = std::min(kPeakBlock, end - first);
            const std::int32_t at = streamed ? 0 : first;  // where the frame goes
            if (!(stereo ? decode.Stereo(first, count, L + at, R + at) : decode.Mono(first, count, L + at)))
                return stop(first);
            sink.Take(L + at, R + at, first, count);
        }
    }
    sink.Finish(s, plot, pass.drawFrame);
    return true;
}

// The bytes of a WAVE track's data chunk, 0 when there is none.
std::uint64_t DataBytesOf(const AnalysisState& s) {
    return s.Wave ? s.Wave->Bytes() : 0;
}

// The frame decoders of a loaded WAVE track, by sample size; the frames are those the loader
// counted, never more than the data holds for the frame layout (SampleCount is set to them).
WaveRuns<Pcm16> Runs16(AnalysisState& s) {
    const int need = FrameReadBytes(16, s.Channels);
    s.SampleCount = std::min(s.SampleCount, WholeFrames(DataBytesOf(s), s.BlockAlign, need));
    return WaveRuns<Pcm16>(s.Wave.get(), Pcm16{nullptr, s.BlockAlign}, need, s.SampleCount);
}

WaveRuns<Pcm24> Runs24(AnalysisState& s) {
    const int channels = s.Channels == 2 ? 2 : 1;
    s.SampleCount = static_cast<std::int32_t>(
        std::min<std::uint64_t>(DataBytesOf(s) / 3 / static_cast<std::uint64_t>(channels), 0x7FFFFFFF));
    const std::int64_t frame = std::int64_t{3} * channels;
    return WaveRuns<Pcm24>(s.Wave.get(), Pcm24{nullptr, s.Sign24Limit, s.Sign24Range, frame}, frame,
                           s.SampleCount);
}

WaveRuns<Pcm32> Runs32(AnalysisState& s) {
    const int need = FrameReadBytes(32, s.Channels);
    s.SampleCount = std::min(s.SampleCount, WholeFrames(DataBytesOf(s), s.BlockAlign, need));
    return WaveRuns<Pcm32>(s.Wave.get(), Pcm32{nullptr, s.BlockAlign}, need, s.SampleCount);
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
    HugeArray<std::int32_t> l(ArrayAccess::InOrder), r(ArrayAccess::InOrder);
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
    WaveRuns<Pcm16> decode = Runs16(s);
    const bool done = Extract(s, o, plot, progress, seps, decode, Pass{s.SampleCount, kFullScale16, true});
    if (done) progress.Show("Calcolo il massimo ...100% ");
    return done;
}

bool ExtractChannels24(AnalysisState& s, const Settings& o, const LissajousTarget& plot,
                       const Progress& progress, const Separators& seps) {
    if (NotLoaded(s, progress)) return false;
    WaveRuns<Pcm24> decode = Runs24(s);
    const bool frame = IsTrue(o.FlagLissa) && s.Channels == 2;
    return Extract(s, o, plot, progress, seps, decode, Pass{s.SampleCount, kFullScale24, frame});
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
            sink.Flush(progress);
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
    WaveRuns<Pcm32> decode = Runs32(s);
    const bool frame = IsTrue(o.FlagLissa) && s.Channels == 2;
    return Extract(s, o, plot, progress, seps, decode, Pass{s.SampleCount, kLissajousScale32, frame});
}

struct ChannelBlocks::Runs {
    std::variant<WaveRuns<Pcm16>, WaveRuns<Pcm24>, WaveRuns<Pcm32>> runs;
};

ChannelBlocks::ChannelBlocks(AnalysisState& s) : stereo_(s.Channels == 2) {
    auto runs = [&]() -> decltype(Runs::runs) {
        if (s.BitsPerSample == 24) return Runs24(s);
        if (s.BitsPerSample == 32) return Runs32(s);
        return Runs16(s);
    };
    runs_ = std::make_unique<Runs>(Runs{runs()});
}

ChannelBlocks::~ChannelBlocks() = default;

FrameReader ReadAgain(AnalysisState& s) {
    if (!s.ChannelsStreamed || !s.Wave) return {};
    auto blocks = std::make_shared<ChannelBlocks>(s);
    return [blocks](std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r) {
        return blocks->Read(first, count, l, r);
    };
}

bool ChannelBlocks::Read(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r) {
    return std::visit(
        [&](auto& runs) { return stereo_ ? runs.Stereo(first, count, l, r) : runs.Mono(first, count, l); },
        runs_->runs);
}

}  // namespace zeva

/*
 * Synthesises one eight-second stereo piece in memory and encodes it as three WAVE images. Piece
 * mixes each voice into a shared buffer through Add, LowPassed filters a copy of each channel, and
 * Wave turns either buffer into 16-bit bytes at a chosen gain. Each Noise object starts from the
 * same state, so the hiss, the hi-hat and the dither repeat from call to call. WriteExampleAlbum
 * checks every name in the folder before it writes any file.
 */
#include "core/tools/example_album.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "core/state/file_write.h"
#include "core/state/paths.h"

namespace zeva {
namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 8.0;
constexpr double kBeat = 0.5;  // 120 beats a minute
constexpr double kPi = std::numbers::pi;

struct Stereo {
    std::vector<double> left, right;
};

// The same numbers on every machine: a 32-bit xorshift, uniform in [0, 1).
class Noise {
  public:
    // Xorshift with shifts 13, 17 and 5. Dividing by 2^32 maps the 32-bit state into [0, 1). A
    // nonzero start never reaches zero.
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_ / 4294967296.0;
    }

  private:
    std::uint32_t state_ = 0x2545F491u;
};

double MidiHz(int note) {
    // Equal temperament with note 69 at 440 Hz. For example, note 48 gives 440·2^(-21/12) ≈ 130.8
    // Hz.
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// A struck string: eight decaying harmonics, the higher ones dying sooner.
double Struck(double hz, double t, double decay) {
    double v = 0;
    // Harmonics stop below half the rate (22050 Hz). Harmonic h decays with time constant decay/h
    // and has weight 1/h^1.2.
    for (int h = 1; h <= 8 && h * hz < kRate / 2.0; ++h)
        v += std::sin(2 * kPi * h * hz * t) * std::exp(-t * h / decay) / std::pow(h, 1.2);
    return v;
}

// Adds what starts at `start` seconds and lasts `length`, panned (0 left, 1 right).
template <class Voice>
void Add(Stereo& mix, double start, double length, double pan, Voice voice) {
    const std::size_t from = static_cast<std::size_t>(start * kRate);
    // The end is clamped to the buffer, so a note that overhangs is cut. A chord struck at 7.5 s
    // for 1.2 s would reach frame 383670, but it stops at 352800.
    const std::size_t to = std::min(mix.left.size(), static_cast<std::size_t>((start + length) * kRate));
    for (std::size_t i = from; i < to; ++i) {
        // The voice's time t counts from the note's own start, not from the piece's.
        const double v = voice(static_cast<double>(i - from) / kRate);
        // Linear pan: 0.5 puts half of the voice in each channel.
        mix.left[i] += v * (1 - pan);
        mix.right[i] += v * pan;
    }
}

// Four bars of C, A minor, F and G: chords struck on every beat, a bass, a kick on the beat and
// a hi-hat on every eighth, over a faint hiss; scaled to a peak of -1 dBFS.
Stereo Piece() {
    const std::size_t frames = static_cast<std::size_t>(kSeconds * kRate);
    Stereo mix{std::vector<double>(frames), std::vector<double>(frames)};
    const std::array<std::array<int, 4>, 4> chords{
        {{48, 60, 64, 67}, {45, 57, 60, 64}, {41, 53, 57, 60}, {43, 55, 59, 62}}};
    Noise noise;
    // 16 beats. b/4 keeps each chord for four beats, so the four chords take one bar each.
    const int beats = static_cast<int>(kSeconds / kBeat);
    for (int b = 0; b < beats; ++b) {
        const double at = b * kBeat;
        const auto& chord = chords[static_cast<std::size_t>(b / 4) % chords.size()];
        Add(mix, at, 1.0, 0.5, [hz = MidiHz(chord[0])](double t) { return 0.5 * Struck(hz, t, 0.5); });
        for (std::size_t n = 1; n < chord.size(); ++n)
            Add(mix, at, 1.2, 0.25 + 0.25 * static_cast<double>(n - 1),
                [hz = MidiHz(chord[n])](double t) { return 0.22 * Struck(hz, t, 0.7); });
        Add(mix, at, 0.3, 0.5, [](double t) {
            // The phase is the integral of the frequency 45 + 75·e^(-t/0.04). The kick therefore
            // sweeps from 120 Hz down towards 45 Hz.
            const double phase = 2 * kPi * (45 * t + (120 - 45) * 0.04 * (1 - std::exp(-t / 0.04)));
            return 0.9 * std::sin(phase) * std::exp(-t / 0.12);
        });
        for (double eighth : {0.0, kBeat / 2}) {
            // Noise whose top falls 12 dB an octave above 5 kHz, as a cymbal's does.
            double low = 0, lower = 0;
            // The pole of a one-pole low-pass at 5 kHz. Two such stages in series give the 12 dB
            // an octave.
            const double a = std::exp(-2 * kPi * 5000.0 / kRate);
            // low and lower are captured by reference and declared for each hit, so every hit's
            // filter starts from rest. The Noise object is shared across all hits.
            Add(mix, at + eighth, 0.25, 0.65, [&](double t) {
                const double v = noise.Next() - 0.5;
                low = v + a * (low - v);
                lower = low + a * (lower - low);
                return 0.8 * lower * std::exp(-t / 0.06);
            });
        }
    }
    for (std::size_t i = 0; i < frames; ++i) {
        // The hiss is added after the instruments, so the peak scaling below includes it.
        mix.left[i] += 0.0001 * (noise.Next() - 0.5);
        mix.right[i] += 0.0001 * (noise.Next() - 0.5);
    }
    double peak = 0;
    for (const auto* c : {&mix.left, &mix.right})
        for (double v : *c) peak = std::max(peak, std::abs(v));
    // Scales the largest absolute sample to 10^(-1/20) ≈ 0.891.
    const double gain = std::pow(10.0, -1.0 / 20) / peak;
    for (auto* c : {&mix.left, &mix.right})
        for (double& v : *c) v *= gain;
    return mix;
}

// A linear-phase low-pass: a Blackman-windowed sinc of 255 taps, about 70 dB down 1 kHz above `hz`.
std::vector<double> LowPassed(const std::vector<double>& x, double hz) {
    constexpr int kTaps = 255, kHalf = kTaps / 2;
    std::array<double, kTaps> h{};
    const double fc = hz / kRate;
    for (int n = 0; n < kTaps; ++n) {
        const double m = n - kHalf;
        // At m = 0 the sinc takes its limit 2·fc. With fc = 16000/44100 ≈ 0.363 cycles a sample.
        const double sinc = m == 0 ? 2 * fc : std::sin(2 * kPi * fc * m) / (kPi * m);
        const double w =
            0.42 - 0.5 * std::cos(2 * kPi * n / (kTaps - 1)) + 0.08 * std::cos(4 * kPi * n / (kTaps - 1));
        h[static_cast<std::size_t>(n)] = sinc * w;
    }
    std::vector<double> y(x.size());
    const auto size = static_cast<std::ptrdiff_t>(x.size());
    for (std::ptrdiff_t i = 0; i < size; ++i) {
        double sum = 0;
        // Only taps that fall on samples inside x are summed, as if x were zero outside. The
        // 127-tap delay is undone, so y lines up with x. For i = 0, only taps 127 to 254 count.
        const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, kHalf - i),
                             last = std::min<std::ptrdiff_t>(kTaps, size - i + kHalf);
        for (std::ptrdiff_t k = first; k < last; ++k)
            sum += h[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(i + k - kHalf)];
        y[static_cast<std::size_t>(i)] = sum;
    }
    return y;
}

void PutLe(std::string& out, std::uint32_t v, int bytes) {
    // Writes the low byte first (little-endian).
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 16-bit stereo WAVE file of the two channels (full scale at +-1), with triangular dither and
// what lies beyond full scale clipped.
std::string Wave(const Stereo& s, double gain) {
    const auto frames = static_cast<std::uint32_t>(s.left.size());
    // Each frame is two channels of 2 bytes. The 44-byte header makes the RIFF size 36 +
    // dataBytes.
    const std::uint32_t dataBytes = frames * 4;
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    PutLe(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, 2, 2);
    PutLe(out, kRate, 4);
    // Byte rate 44100·4 = 176400, block align 4, 16 bits.
    PutLe(out, kRate * 4, 4);
    PutLe(out, 4, 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, dataBytes, 4);
    Noise dither;
    for (std::uint32_t i = 0; i < frames; ++i) {
        for (double v : {s.left[i], s.right[i]}) {
            // The difference of two uniform values is triangular dither spanning ±1 LSB. With gain
            // 10^(12/20) ≈ 3.98, the 0.891 peak becomes about 3.55 times full scale, and the clamp
            // clips it.
            const double lsb = v * gain * 32767 + dither.Next() - dither.Next();
            const long q = std::clamp(std::lround(lsb), -32768L, 32767L);
            // Going through int16 then uint16 yields the two's-complement bit pattern.
            PutLe(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(q))),
                  2);
        }
    }
    return out;
}

}  // namespace

std::vector<ExampleTrack> ExampleAlbumTracks() {
    const Stereo master = Piece();
    const Stereo lowPassed{LowPassed(master.left, 16000), LowPassed(master.right, 16000)};
    return {{"01 Master originale.wav", Wave(master, 1.0)},
            {"02 Master forte e clippato.wav", Wave(master, std::pow(10.0, 12.0 / 20))},
            {"03 Copia passa-basso 16 kHz.wav", Wave(lowPassed, 1.0)}};
}

Status WriteExampleAlbum(const std::string& folder) {
    const std::vector<ExampleTrack> tracks = ExampleAlbumTracks();
    for (const ExampleTrack& t : tracks) {
        std::error_code ec;
        const std::string path = JoinPath(folder, t.name);
        // symlink_status counts even a dangling link as a taken name.
        if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found)
            return Error{path, "already exists"};
    }
    for (const ExampleTrack& t : tracks) {
        const std::string path = JoinPath(folder, t.name);
        std::string reason;
        if (!ReplaceFileContents(path, t.bytes, &reason)) return Error{path, reason};
    }
    return {};
}

}  // namespace zeva

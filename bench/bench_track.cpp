/*
 * Writes the benchmarks' synthetic stereo WAVE track into the temporary folder on first request,
 * loads the 16-bit one into an analysis state, and creates the Qt application once. Load16 calls
 * TrackFile itself, so callers need no set-up order.
 */
#include "bench_track.h"

#include <QApplication>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/audio/wav_loader.h"
#include "ui/widgets/ui_services.h"

namespace zeva::bench {

// Two detuned tones with a little noise, written into the temporary folder once per sample size.
std::string TrackFile(int bits) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zeva-bench-" + std::to_string(bits) + ".wav")).string();
    // An existing file is reused without any check of its contents.
    if (std::filesystem::exists(path)) return path;
    const std::uint32_t bytes = kFrames * 2 * static_cast<std::uint32_t>(bits / 8);
    std::vector<std::uint8_t> out;
    out.reserve(bytes + 44);
    // Writes the low n bytes of v, least significant first; for 24 bits, n = 3 keeps the
    // two's-complement low bytes, so negative samples stay correct.
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size is 36 + data bytes: the 44-byte header less the 8 bytes of the "RIFF" tag and
    // this size field.
    put(36 + bytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 2 * static_cast<std::uint32_t>(bits / 8), 4);
    put(2 * static_cast<std::uint32_t>(bits / 8), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(bytes, 4);
    // The peak is 0.6 + 0.1 × 0.5 = 0.65 of full scale, so the casts never overflow.
    const double full = bits == 16 ? 32767 : 8388607;
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        // seed >> 8 keeps 24 bits, so dividing by 2^24 and subtracting 0.5 gives noise in [-0.5,
        // 0.5).
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
        const auto l =
            static_cast<std::int32_t>(full * (0.6 * std::sin(static_cast<double>(i) * 0.0627) + 0.1 * noise));
        const auto r =
            static_cast<std::int32_t>(full * (0.6 * std::sin(static_cast<double>(i) * 0.0631) + 0.1 * noise));
        put(static_cast<std::uint32_t>(l), bits / 8);
        put(static_cast<std::uint32_t>(r), bits / 8);
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return path;
}

void Load16(AnalysisState& state) {
    state.BitsPerSample = 16;
    state.Channels = 2;
    state.SampleRate = 44100;
    state.DataStart = 45;
    state.DataBytes = static_cast<std::int32_t>(kFrames * 4);
    LoadWaveData(state, TrackFile(16));
}

void OffscreenApp() {
    static int argc = 1;
    static char name[] = "zeva_bench";
    static char* argv[] = {name, nullptr};
    // The environment variable must be set before QApplication is constructed. argc and argv are
    // static because QApplication requires them to stay valid for its lifetime.
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        ui::ApplyProgramFont();
        return a;
    }();
    (void)app;
}

}  // namespace zeva::bench

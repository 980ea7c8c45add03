#pragma once
// AnalysisState: the one record of the track being analysed, carried from stage to stage.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/state/flags.h"
#include "core/state/huge_array.h"
#include "core/state/rgb.h"

namespace zeva {

class TrackDecoder;  // core/audio: a track another library decodes
class WaveData;      // core/audio: the data chunk of a WAVE track, read a run at a time

// A RIFF chunk descriptor as the chunk walk leaves it.
struct ChunkInfo {
    std::uint32_t id = 0;  // FOURCC
    std::uint32_t size = 0;
    std::uint32_t formType = 0;    // FOURCC, RIFF and LIST chunks only
    std::uint32_t dataOffset = 0;  // file offset of the chunk's data
    std::uint32_t flags = 0;
};

inline constexpr int kFormatChunkBytes = 18;

// Full scale of a sample, 2^(bits - 1), for the sizes the program reads.
inline constexpr double kFullScale16 = 32768;                                   // 2^15
inline constexpr double kFullScale24 = 8388608;                                 // 2^23
inline constexpr std::int32_t kSign24Limit = 8388608, kSign24Range = 16777216;  // 2^23, 2^24
// The 32-bit Lissajous figure is plotted against 2^30, not 2^31.
inline constexpr double kLissajousScale32 = 1073741824;
// Readers that find a sample rate of 0 use this one.
inline constexpr std::int32_t kDefaultSampleRate = 44100;
// 100 W into 8 ohm: Vrms = sqrt(100 W x 8 ohm) = 28.28 V, whose sine peaks at sqrt(2) x 28.28 = 40 V.
inline constexpr double kAmplifierPeakVolts = 40;
// 1 / ln 10, for decibels.
inline const double kInvLn10 = 1 / std::log(10.0);
inline constexpr Rgb kColorRed{255, 0, 0}, kColorBlack{0, 0, 0}, kColorBlue{0, 0, 255},
    kColorGrey{128, 128, 128};
// The rate a track's samples are read at: its own, or the default when the header gave none.
inline double EffectiveRate(std::int32_t sampleRate) {
    return sampleRate > 0 ? sampleRate : kDefaultSampleRate;
}

// Reads frames [first, first + count) of a track whose channels were not kept into l and (stereo)
// r; false when they cannot be read.
using FrameReader =
    std::function<bool(std::int32_t first, std::int32_t count, std::int32_t* l, std::int32_t* r)>;

struct AnalysisState {
    // Track format and raw data.
    std::string TrackPath;
    std::string TrackCaption;
    std::int32_t SampleRate = 0;  // readers that find 0 use 44100
    std::int16_t BitsPerSample = 0;
    std::int16_t Channels = 0;   // 2 means stereo; anything else is stored as 1
    std::int32_t DataStart = 0;  // 1-based position of the first sample byte
    std::int32_t DataBytes = 0;
    std::array<std::uint8_t, kFormatChunkBytes> FormatChunk{};
    std::int16_t BlockAlign = 0;
    ChunkInfo RiffChunkInfo;
    ChunkInfo DataChunkInfo;
    std::int32_t SampleCount = 0;     // sample frames (samples per channel)
    double FullScale = kFullScale16;  // 2^(BitsPerSample - 1)
    Flag FlagCaricato = kFalse;       // the current track's samples are loaded
    // A WAVE track: where its data chunk lies, from the load until its channels are extracted (the
    // extraction reads it a run at a time); empty for a decoded track.
    std::shared_ptr<WaveData> Wave;
    // A track in another container than WAVE: its decoder, from the load on (the extraction
    // decodes it straight into the channel arrays); empty for a WAVE track.
    std::shared_ptr<TrackDecoder> Decoder;

    // Channel data and peaks.
    HugeArray<std::int32_t> ChannelSX{ArrayAccess::InOrder};  // left (first) channel
    HugeArray<std::int32_t> ChannelDX{ArrayAccess::InOrder};  // right (second) channel; all zero for mono
    // Whether the caller needs the frames in the arrays after the statistics (the waveform, the
    // spectrum, the measures read them). Without that need a WAVE track's extraction keeps only its
    // peaks and figure and the statistics read the data again a block at a time (ChannelsStreamed):
    // the memory of a block instead of the whole track twice over.
    bool KeepChannels = true;
    bool ChannelsStreamed = false;  // the extraction of the current track left the arrays empty
    double PeakSX = 0, PeakDX = 0;
    std::int32_t PeakIndexSX = 0, PeakIndexDX = 0;

    // Statistics results.
    std::array<std::int32_t, 8> CountSX{}, CountDX{};  // samples between successive limits
    double PrevSX = 0, PrevDX = 0;
    std::array<double, 8> ThresholdAmplitudes{};
    double MaxStep = 0;
    std::int32_t FullScaleCountSX = 0, FullScaleCountDX = 0;
    double MeanSX = 0, MeanDX = 0;
    double RmsSX = 0, RmsDX = 0;
    double CrestSX = 0, CrestDX = 0, CrestMax = 0;
    double SlewRate = 0;
    double PeakMax = 0;

    // Run flags.
    Flag FlagInterrompi = kFalse;  // stop request ("INTERROMPI")
    Flag FlagNoTrack = kTrue;      // no accepted track is loaded
    Flag FlagWaveReady = kFalse;   // the analysis of the current track has finished
    std::string FftChannel = "SX";
    Flag FlagOpzioniAperto = kFalse;  // the options dialog is open

    // Display values and constants.
    double Scale1 = 1 / kFullScale16, Scale2 = 2 / kFullScale16, Scale4 = 4 / kFullScale16;
    double ScaleNow = 1 / kFullScale16;
    std::int32_t ViewStart = 0, ViewEnd = 0;
    std::int16_t MinFftExponent = 7;
    double Pi = 0;
    double InvLn10 = kInvLn10;
    std::int16_t SampleBytes16 = 2;
    std::int32_t Byte1Weight = 256, Byte2Weight = 65536;
    std::int32_t Sign24Limit = kSign24Limit, Sign24Range = kSign24Range;
    Rgb ColorRed = kColorRed, ColorBlack = kColorBlack, ColorBlue = kColorBlue, ColorGrey = kColorGrey;
    std::string CrLf = "\r\n";

    // Paths and texts.
    std::string RootFolder;
    std::string MusicFolder;
    std::string IniPath;
    std::string CdexExePath, CdexIniPath;
    std::string VersionText;  // the program's version, from kVersionText (core/state/version.h)
    std::string MainCaption;
    std::string HeaderInspectorPath;
};

// The constants and first values that start-up gives the record.
void InitialiseConstants(AnalysisState& s);

}  // namespace zeva

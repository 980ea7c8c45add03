#pragma once
// AnalysisState: the one record of the track being analysed, carried from stage to stage.

#include <array>
#include <cstdint>
#include <string>

#include "state/flags.h"
#include "state/huge_array.h"
#include "state/rgb.h"

namespace zeva {

// A RIFF chunk descriptor as the chunk walk leaves it.
struct ChunkInfo {
    std::uint32_t id = 0;          // FOURCC
    std::uint32_t size = 0;
    std::uint32_t formType = 0;    // FOURCC, RIFF and LIST chunks only
    std::uint32_t dataOffset = 0;  // file offset of the chunk's data
    std::uint32_t flags = 0;
};

inline constexpr int kFormatChunkBytes = 18;

struct AnalysisState {
    // Track format and raw data.
    std::string TrackPath;
    std::string TrackCaption;
    std::int32_t SampleRate = 0;  // readers that find 0 use 44100
    std::int16_t BitsPerSample = 0;
    std::int16_t Channels = 0;    // 2 means stereo; anything else is stored as 1
    std::int32_t DataStart = 0;   // 1-based position of the first sample byte
    std::int32_t DataBytes = 0;
    std::array<std::uint8_t, kFormatChunkBytes> FormatChunk{};
    std::int16_t BlockAlign = 0;
    ChunkInfo RiffChunkInfo;
    ChunkInfo DataChunkInfo;
    std::int32_t SampleCount = 0;  // sample frames (samples per channel)
    double FullScale = 32768;      // 2^(BitsPerSample - 1)
    HugeArray<std::uint8_t> SampleBlock;  // the data chunk (16 and 32 bits)
    HugeArray<std::uint8_t> TrackBytes;   // the data chunk's bytes (24 bits only)
    Flag FlagCaricato = kFalse;             // the current track's samples are loaded

    // Channel data and peaks.
    HugeArray<std::int32_t> ChannelSX;  // left (first) channel
    HugeArray<std::int32_t> ChannelDX;  // right (second) channel; all zero for mono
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
    double Scale1 = 1.0 / 32768, Scale2 = 2.0 / 32768, Scale4 = 4.0 / 32768;
    double ScaleNow = 1.0 / 32768;
    std::int32_t ViewStart = 0, ViewEnd = 0;
    std::int16_t MinFftExponent = 7;
    double Pi = 0;
    double InvLn10 = 0;
    std::int16_t SampleBytes16 = 2;
    std::int32_t Byte1Weight = 256, Byte2Weight = 65536;
    std::int32_t Sign24Limit = 8388608, Sign24Range = 16777216;
    Rgb ColorRed{255, 0, 0}, ColorBlack{0, 0, 0}, ColorBlue{0, 0, 255}, ColorGrey{128, 128, 128};
    std::string CrLf = "\r\n";

    // Paths and texts.
    std::string RootFolder;
    std::string MusicFolder;
    std::string IniPath;
    std::string CdexExePath, CdexIniPath;
    std::string VersionText = "12";
    std::string MainCaption;
    std::string HeaderInspectorPath;
};

// The constants and first values that start-up gives the record.
void InitialiseConstants(AnalysisState& s);

}  // namespace zeva

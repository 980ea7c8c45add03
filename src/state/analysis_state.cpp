/*
 * Gives an AnalysisState its start-up values: the stop, track, wave and load flags, the line
 * ending, colours, byte weights, sample scales and constants. Pi comes from 4·atan(1), and each
 * ScaleN equals N/32768, built exactly with ldexp; ScaleNow starts at Scale1.
 */
#include "state/analysis_state.h"

#include <cmath>

namespace zeva {

void InitialiseConstants(AnalysisState& s) {
    s.FlagInterrompi = kFalse;
    s.CrLf = "\r\n";
    s.VersionText = "12";
    s.MainCaption = "ZEVA.exe - Versione " + s.VersionText + " di talbrek";
    s.Byte1Weight = 256;
    s.Byte2Weight = 65536;
    s.Sign24Limit = 8388608;
    s.Sign24Range = 16777216;
    s.FlagNoTrack = kTrue;
    s.FlagWaveReady = kFalse;
    s.SampleBytes16 = 2;
    s.FftChannel = "SX";
    s.Pi = 4 * std::atan(1.0);
    s.InvLn10 = 1 / std::log(10.0);
    s.ColorRed = {255, 0, 0};
    s.ColorBlack = {0, 0, 0};
    s.ColorBlue = {0, 0, 255};
    s.ColorGrey = {128, 128, 128};
    s.FullScale = 32768;
    s.Scale1 = std::ldexp(1.0, -15);
    s.Scale2 = std::ldexp(1.0, -14);
    s.Scale4 = std::ldexp(1.0, -13);
    s.ScaleNow = s.Scale1;
    s.MinFftExponent = 7;
    s.FlagCaricato = kFalse;
}

}  // namespace zeva

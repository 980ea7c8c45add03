/*
 * Gives the analysis record its start-up state: no track loaded, no stop pending, and the
 * constants later stages read from it.
 */
#include "core/state/analysis_state.h"

#include <cmath>

#include "core/state/version.h"

namespace zeva {

void InitialiseConstants(AnalysisState& s) {
    s.FlagInterrompi = kFalse;
    s.CrLf = "\r\n";
    s.VersionText = std::string(kVersionText);
    s.MainCaption = "ZEVA.exe - Versione " + s.VersionText + " di talbrek";
    s.Byte1Weight = 256;
    s.Byte2Weight = 65536;
    s.Sign24Limit = kSign24Limit;
    s.Sign24Range = kSign24Range;
    // No accepted track yet and no finished analysis.
    s.FlagNoTrack = kTrue;
    s.FlagWaveReady = kFalse;
    s.SampleBytes16 = 2;
    s.FftChannel = "SX";
    s.Pi = 4 * std::atan(1.0);
    s.InvLn10 = kInvLn10;
    s.ColorRed = kColorRed;
    s.ColorBlack = kColorBlack;
    s.ColorBlue = kColorBlue;
    s.ColorGrey = kColorGrey;
    s.FullScale = kFullScale16;
    // 2^-15, 2^-14 and 2^-13 are 1, 2 and 4 over the 16-bit full scale of 32768, the same values
    // as the fields' defaults.
    s.Scale1 = std::ldexp(1.0, -15);
    s.Scale2 = std::ldexp(1.0, -14);
    s.Scale4 = std::ldexp(1.0, -13);
    s.ScaleNow = s.Scale1;
    s.MinFftExponent = 7;
    s.FlagCaricato = kFalse;
}

}  // namespace zeva

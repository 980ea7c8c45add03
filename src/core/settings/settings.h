#pragma once
// Settings: the user options, kept in ZEVA.ini; each stored field bears its key's name.

#include <cstdint>
#include <string>

#include "core/state/analysis_state.h"
#include "core/state/flags.h"

namespace zeva {

struct Settings {
    // The eight amplitude limits: the first five divide the track's peak, the sixth and seventh
    // multiply it, the eighth is the peak itself.
    double Lrange0 = 32, Lrange1 = 16, Lrange2 = 8, Lrange3 = 4, Lrange4 = 2;
    double Lrange5 = 0.707, Lrange6 = 0.85, Lrange7 = 1;
    std::int16_t DimZEVA = 500;  // side of the Lissajous picture, pixels
    std::int32_t Campioni = 8820;
    std::int32_t CampioniRMS = 11025;
    Flag FlagSalvaBMP = kFalse;   // also save the distribution chart as a BMP
    Flag FlagLissa = kTrue;       // draw the Lissajous figure
    Flag Flag_FaiTutto = kFalse;  // analyse on selection, spectrum after the statistics
    Flag Flag_Musica = kTrue;     // music mode of the spectrum plot
    Flag FlagSoloZEVA = kTrue;    // statistics only, no spectrum
    Flag Flag250mS = kFalse;
    Flag FlagSalvaLissa = kTrue;        // also save the Lissajous figure as a BMP
    Flag FlagContaSaturazioni = kTrue;  // count the samples that reach the peak
    Flag FlagDinamica = kFalse;
    Flag FlagFaiZEVA = kTrue;  // run the ZEVA statistics
    std::int16_t FlagBanda = 2;
    Flag FlagMostraBande = kFalse;
    double Fpa_ric = 20, Fpb_ric = 20000;
    std::string DirCDex = "c:\\programmi\\cdex51";
    Flag FlagPaginaHtm = kTrue;  // write the album's HTML page; never stored
};

// Fills Settings from the file at state.IniPath (defaults for whatever is missing), then sets
// CdexExePath and CdexIniPath, and MusicFolder when the file names one.
void LeggiOpzioni(Settings& settings, AnalysisState& state);

// Writes the ripper's keys into cdex.ini when that file exists, then the options into ZEVA.ini,
// each file in one replace. Empty when both were written; otherwise what to tell the user (the
// file and the reason): the run goes on with the values in memory.
std::string SalvaOpzioni(const Settings& settings, const AnalysisState& state);

// Writes Lrange0 to Lrange7 into section Options of ZEVA.ini, in one replace; as SalvaOpzioni.
std::string SalvaLimiti(const Settings& settings, const AnalysisState& state);

// The message of a save that failed.
std::string SaveFailure(const std::string& path, const std::string& reason);

// Rounds a number to an integer, halves to even.
double RoundHalfEven(double value);

}  // namespace zeva

#pragma once
// The texts of the "&?" menu: the memory estimate, the three help boxes and the about box.

#include <array>
#include <string>

#include "core/state/analysis_state.h"
#include "core/state/number_format.h"

namespace zeva {

// "Stima Memoria": the lines of StimaMemoriaRiga for 2^16 to 2^28, in four groups (a rate of 0
// becomes 44100 first).
std::string StimaMemoria(AnalysisState& s, const Separators& seps);

// The three "&Aiuto" boxes, in order.
std::array<std::string, 3> AiutoTexts();

inline constexpr const char* kAboutText = "Aggiornamento dell' 18 Settembre 2021";
inline constexpr const char* kForm3Caption = "Impostare i nomi dei file .wav in CDeX....";

}  // namespace zeva

#pragma once
// SpectrumState: the spectrum's working record. Arrays are stored from index 0; where positions
// are spoken of as 1-based (DatiFFT, VettoreTempo), position p is element p - 1.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/state/huge_array.h"

namespace zeva {

// What the plot drew, kept when the large arrays go: the tallest line of each column (x in twips,
// the level against the reference) on a surface of width × height twips, and the label. The plot
// drawn again from it at another range is the picture the whole spectrum would give.
struct SpectrumColumns {
    bool ready = false;  // a whole plot was drawn
    double width = 0, height = 0;
    std::string label;
    std::vector<std::pair<double, double>> lines;
};

struct SpectrumState {
    std::int32_t BitFFT = 0;         // exponent of the transform size
    std::int32_t PuntiFFT = 0;       // transform size N = 2^BitFFT
    std::int32_t Padding = 0;        // zero samples added to reach N
    std::int32_t InizioTraccia = 0;  // 1-based position in VettoreTempo of the track's first sample
    HugeArray<float> VettoreTempo;   // the time vector built from one channel, N values
    HugeArray<float> DatiFFT;        // what the transform works on, in place, N values
    HugeArray<float> ModuloSpettro;  // magnitude of each frequency bin, N/2 values
    std::int32_t NumeroBin = 0;      // N/2
    double Risoluzione = 0;          // bin spacing, Hz
    double RiferimentoDB = 0;        // 0 dB of the plot
    std::int16_t DecadeIniziale = 0;
    std::int16_t SpettroInCorso = 0;  // 1 while the spectrum computation runs
    double RangeDB = 90;              // dynamic range of the plot, dB
    SpectrumColumns Colonne;          // the last plot, for drawing it again at another range
};

}  // namespace zeva

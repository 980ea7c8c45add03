#pragma once
// SpectrumState: the spectrum's working record.

#include <cstdint>

namespace zeva {

struct SpectrumState {
    std::int16_t RangeDB = 90;  // dynamic range of the spectrum plot, dB
};

}  // namespace zeva

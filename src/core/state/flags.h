#pragma once
#include <cstdint>

namespace zeva {

// Flags are 16-bit integers: -1 for true, 0 for false, in memory, in comparisons and in ZEVA.ini.
using Flag = std::int16_t;
inline constexpr Flag kTrue = -1;
inline constexpr Flag kFalse = 0;

constexpr Flag ToFlag(bool b) {
    return b ? kTrue : kFalse;
}
constexpr bool IsTrue(Flag f) {
    return f == kTrue;
}

}  // namespace zeva

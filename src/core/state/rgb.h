/*
 * A colour of three 8-bit channels, compared member by member.
 */
#pragma once
#include <cstdint>

namespace zeva {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend constexpr bool operator==(Rgb, Rgb) = default;
};

}  // namespace zeva

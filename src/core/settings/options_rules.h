#pragma once
// The values the options dialog takes from its text boxes when it closes.

#include <cstdint>
#include <string_view>

namespace zeva {

// The Lissajous side typed by the user, rounded; below 181, not a number or beyond 32767: 500.
std::int16_t DimZevaFromText(std::string_view text);
// The sample rate carried by the dialog; 0 (or no number) becomes 44100.
std::int32_t SampleRateFromText(std::string_view text);

}  // namespace zeva

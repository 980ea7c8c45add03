/*
 * Turns text typed in the options dialog into stored values: the leading number, rounded to
 * nearest, or a fixed default when it is out of range.
 */
#include "core/settings/options_rules.h"

#include <cmath>
#include <limits>

#include "core/state/text_util.h"

namespace zeva {

std::int16_t DimZevaFromText(std::string_view text) {
    const double v = std::nearbyint(LeadingNumber(text).value_or(0.0));
    if (v < 181 || v > 32767) return 500;
    return static_cast<std::int16_t>(v);
}

std::int32_t SampleRateFromText(std::string_view text) {
    const double v = std::nearbyint(LeadingNumber(text).value_or(0.0));
    // A negative rate within the 32-bit range passes through unchanged; only zero, no number or an
    // out-of-range value gives 44100.
    if (v == 0 || v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return 44100;
    return static_cast<std::int32_t>(v);
}

}  // namespace zeva

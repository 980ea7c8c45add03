#pragma once
// The limits dialog's rules: the two built-in sets, the labels, and what a typed limit means.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace zeva {

inline constexpr const char* kSetRangeCaption = "Limiti per statustica";
inline constexpr const char* kSetRangeHeader =
    " 1/32 corrisponde a -30.1 dB ovvero a circa il 3% della Massima Modulazione Relativa";
extern const std::array<const char*, 8> kLimitLabels;
extern const std::array<const char*, 8> kDefault1Texts;
extern const std::array<const char*, 8> kDefault2Texts;

// The value of a limit's text: the number at its start (blanks skipped, a point as the only decimal
// separator); 0 when it does not start with a number.
double LimitValue(std::string_view text);

// The first of the seven editable limits whose value is not a positive finite number, if any, and
// the message that names its box.
std::optional<std::string> LimitRefusal(const std::array<std::string, 7>& texts);

// The limits in memory as the boxes show them: plain numbers with a point.
std::array<std::string, 8> LimitTexts(const Settings& o);

// Takes the seven values (the eighth limit is always 1).
void ApplyLimits(Settings& o, const std::array<std::string, 7>& texts);

}  // namespace zeva

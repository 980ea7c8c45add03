/*
 * Converts the amplitude limits between the settings and the texts a user edits. LimitTexts
 * formats the seven adjustable limits with the ini separators. LimitRefusal rejects a set whose
 * texts do not each start with a positive finite number. ApplyLimits stores the parsed values, and
 * the eighth limit is always 1.
 */
#include "core/stats/threshold_rules.h"

#include <cmath>

#include "core/state/number_format.h"
#include "core/state/text_util.h"

namespace zeva {

// The first five labels end in "1/" because ThresholdLimits divides the peak by those limits; the
// sixth and seventh multiply it.
const std::array<const char*, 8> kLimitLabels = {
    "primo limite: minore di 1/",  "secondo limite: minore di 1/",
    "terzo limite: minore di 1/",  "quarto limite: minore di 1/",
    "quinto limite: minore di 1/", "sesto limite: minore di ",
    "settimo limite: minore di ",  "fisso a 1 (100%) ",
};
const std::array<const char*, 8> kDefault1Texts = {
    "32 pai a -30 dB", "16 pai a -24 dB",   "8 pai a -18 dB",      "4 pai a -12 dB",
    "2 pai a -6 dB",   "0.707 pai a -3 dB", "0.85 pai a -1.41 dB", "1 pai a -0 dB",
};
const std::array<const char*, 8> kDefault2Texts = {
    "128 pari a -42 dB", "64 pari a -36 dB",   "32 pari a -30 dB", "16 pari a -24 dB",
    "8 pari a -18 dB",   "0.25 pari a -12 dB", "0.5 pari a -6dB",  "1 pari a 0 dB 100%",
};

// A text without a leading number gives 0, which LimitRefusal refuses as not positive.
double LimitValue(std::string_view text) {
    return LeadingNumber(text).value_or(0.0);
}

std::optional<std::string> LimitRefusal(const std::array<std::string, 7>& texts) {
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const double v = LimitValue(texts[k]);
        // The negated test also refuses NaN, which fails every comparison.
        if (!(std::isfinite(v) && v > 0))
            return "Il valore \"" + texts[k] + "\" del limite \"" + std::string(TrimSpace(kLimitLabels[k])) +
                   "\" non è un numero positivo (usare il punto per i decimali): nessun limite applicato.";
    }
    return std::nullopt;
}

std::array<std::string, 8> LimitTexts(const Settings& o) {
    const double l[] = {o.Lrange0, o.Lrange1, o.Lrange2, o.Lrange3, o.Lrange4, o.Lrange5, o.Lrange6};
    std::array<std::string, 8> out;
    for (std::size_t k = 0; k < 7; ++k) out[k] = PlainNumber(l[k], kIniSeparators);
    out[7] = "1";
    return out;
}

// Stores without checking. A 0 among the first five makes ThresholdLimits divide by zero, and
// StatisticsPass then leaves the distribution uncounted.
void ApplyLimits(Settings& o, const std::array<std::string, 7>& t) {
    o.Lrange0 = LimitValue(t[0]);
    o.Lrange1 = LimitValue(t[1]);
    o.Lrange2 = LimitValue(t[2]);
    o.Lrange3 = LimitValue(t[3]);
    o.Lrange4 = LimitValue(t[4]);
    o.Lrange5 = LimitValue(t[5]);
    o.Lrange6 = LimitValue(t[6]);
    o.Lrange7 = 1;
}

}  // namespace zeva

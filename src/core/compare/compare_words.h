#pragma once
// The words of the comparison's texts, in the runner's English and the window's Italian: patterns
// whose "{}" take the numbers and names in order, so that each language keeps its own word order.

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/state/number_format.h"

namespace zeva {

enum class Language { English, Italian };

struct CompareWords {
    Separators separators;
    // The verdict of a pair.
    const char *louder, *quieter, *louderMix, *quieterMix, *lessRange, *moreRange;
    const char *clipRuns, *moreClipRuns, *fewerClipRuns, *toneChanged, *bandLimit, *polarity, *swapped;
    const char *silenceBefore, *moreBefore, *firstMissing, *silenceAfter, *moreAfter, *lastMissing;
    const char *sample, *samples, *seconds, *andWord, *with, *commaWith;
    const char *noAudio, *residual, *mixes, *mixesB, *isA, *isAWith, *identical, *otherwiseIdentical;
    const char *detail, *sameMaster, *sameMix, *headSameMaster, *headSameMix, *rates;
    // The terminal's (and the window's) table.
    const char *missingFromA, *missingFromB, *missingName, *tableLine, *worst, *tableHead;
    const char *albumLine, *missingFromAName, *missingFromBName, *loudness;
    const char *albumPairs, *albumLevel, *albumMissingA, *albumMissingB;
    const char* pairedBy[4];  // in PairedBy's order
    // Why nothing can be compared.
    const char *noSuchPath, *trackWithFolder, *noTracks;
    // The pages and their pictures.
    const char *htmlLang, *offset, *offsetValue, *gain, *nullResidual, *unexplained, *worstBlock;
    const char *distribution, *distributionOf, *spectra, *spectraAlt, *residualOverTime, *residualAlt;
    const char *figures, *figure, *allPairs, *verdict, *comparison;
    const char *spectraLabel, *ratioLabel, *residualLabel;
    // An exact null (no residual at all), and album B as loud as A.
    const char *nullDb, *albumSameLevel;
    // The table's figures under their own names, without exponents (the window's table); otherwise
    // under the runner's keys, in the shortest form.
    bool figureLabels;
};

const CompareWords& WordsOf(Language language);
// The language's words with other decimal and grouping separators (the window's, say).
CompareWords WordsOf(Language language, const Separators& separators);

// The name a figure is shown under: its key for the runner, a name in words for the window.
std::string FigureLabel(const std::string& key, const CompareWords& words);

// A number printed with a point, with the language's decimal separator.
std::string WithDecimal(std::string number, const CompareWords& words);

// The pattern with each "{}" replaced by the next argument.
std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace zeva

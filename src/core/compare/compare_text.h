#pragma once
// The comparison as text: the terminal's table, a CSV row and a JSON object per pair of tracks, and
// the album's object and lines.

#include <string>
#include <vector>

#include "core/compare/comparison.h"
#include "core/compare/pairing.h"

namespace zeva {

// One pair of the comparison: both tracks, or one of them missing on the other side.
struct ComparedPair {
    std::string pathA, pathB;  // empty: missing on that side
    PairedBy pairedBy = PairedBy::Order;
    Comparison comparison;  // when both are there
    bool Missing() const { return pathA.empty() || pathB.empty(); }
};

// The album's figures from its pairs: loudness and DR of each side as a whole.
struct AlbumSummary {
    std::string folderA, folderB;
    PairedBy pairedBy = PairedBy::Order;
    int compared = 0;
    std::vector<std::string> missingInA, missingInB;  // file names
    bool measured = false;
    AlbumMeasures a, b;
    double meanGainDb = 0, worstResidualDb = 0;
    int sameMaster = 0, differentMixes = 0;  // pairs of each kind
    std::string verdict;                     // in English
};

// The names of the figures, in the order of every output.
const std::vector<std::string>& FigureNames();

// The terminal's text of one pair (several lines, each ending in a line feed).
std::string PairTable(const ComparedPair& p, Language language = Language::English);
std::string AlbumTable(const AlbumSummary& s, Language language = Language::English);
// The album's verdict in one line.
std::string AlbumVerdict(const AlbumSummary& s, Language language = Language::English);
// The same in given words (a language with the window's separators).
std::string PairTable(const ComparedPair& p, const CompareWords& words);
std::string AlbumTable(const AlbumSummary& s, const CompareWords& words);
std::string AlbumVerdict(const AlbumSummary& s, const CompareWords& words);

std::string PairJson(const ComparedPair& p);  // one line
std::string AlbumJson(const AlbumSummary& s);

std::string CompareCsvHeader();
std::string PairCsv(const ComparedPair& p);  // ends in CR LF

// Where the residual is worst: "1:03–1:06".
std::string BlockTime(int block);

// A number as JSON holds it: the shortest text that reads back the same, null when not finite.
std::string JsonNumber(double v);
// A text as a JSON string, quoted and escaped.
std::string JsonString(const std::string& s);

}  // namespace zeva

#pragma once
// The comparison's pages with their pictures (PNG), drawn by the program: the runner and the
// window write the same files.

#include <string>
#include <utility>
#include <vector>

#include "core/compare/album_compare.h"
#include "core/compare/comparison.h"
#include "core/settings/settings.h"

namespace zeva::render {

// The page of the pair at index (from 1) and its pictures, into dir; every file not written is named
// in `failures` with the reason. A QGuiApplication must exist (the pictures have texts).
void WriteComparisonPage(const std::string& dir, int index, const ComparedPair& p,
                         std::pair<CompareSide, CompareSide>& sides, const Settings& settings,
                         std::vector<std::string>& failures, Language language = Language::English);

// index.html: every pair with its verdict, linked to its page.
void WriteComparisonIndex(const std::string& dir, const std::vector<ComparedPair>& pairs,
                          const AlbumSummary* album, std::vector<std::string>& failures,
                          Language language = Language::English);

}  // namespace zeva::render

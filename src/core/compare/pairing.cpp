/*
 * Pairs the tracks of two albums. Pairs the user forced are taken first. The remaining free tracks
 * are paired by the track number in their file names, or by position when both sides have as many,
 * or else by an order-keeping alignment on duration. The partner arrays gather every pair, so the
 * result lists each track of A in order, then B's tracks left alone.
 */
#include "core/compare/pairing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "core/state/paths.h"

namespace zeva {

namespace {

// A match costs the relative difference of the durations; leaving a track alone costs this much, so
// two tracks more than twice as far apart in length stay apart.
constexpr double kAloneCost = 0.2;

bool Digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Order-keeping pairs of the free tracks by duration (an edit distance over the two lists).
std::vector<std::pair<int, int>> ByDuration(const std::vector<AlbumTrack>& a,
                                            const std::vector<AlbumTrack>& b, const std::vector<int>& fa,
                                            const std::vector<int>& fb) {
    const std::size_t n = fa.size(), m = fb.size();
    // cost[i][j] is the least cost of settling the first i free tracks of A against the first j of
    // B; row and column 0 hold the cost of leaving every track alone.
    std::vector<std::vector<double>> cost(n + 1, std::vector<double>(m + 1, 0.0));
    auto match = [&](std::size_t i, std::size_t j) {
        const double x = a[static_cast<std::size_t>(fa[i])].seconds,
                     y = b[static_cast<std::size_t>(fb[j])].seconds;
        // Relative difference of durations; 1e-9 stops a divide by zero when both are zero.
        // Example: 200 s against 150 s costs 0.25, under the 0.4 of leaving both alone, so they
        // pair; 200 s against 100 s costs 0.5, so they stay apart.
        return std::fabs(x - y) / std::max({x, y, 1e-9});
    };
    for (std::size_t i = 0; i <= n; ++i)
        for (std::size_t j = 0; j <= m; ++j) {
            if (i == 0 || j == 0) {
                cost[i][j] = kAloneCost * static_cast<double>(i + j);
                continue;
            }
            cost[i][j] = std::min({cost[i - 1][j] + kAloneCost, cost[i][j - 1] + kAloneCost,
                                   cost[i - 1][j - 1] + match(i - 1, j - 1)});
        }
    std::vector<std::pair<int, int>> out;
    // Walks back from the corner, recomputing each candidate with the same expression as the fill,
    // so exact equality holds. Ties go to a match, then to leaving A's track alone. Pairs come out
    // last first, which PairAlbums does not mind since it writes them into partner arrays.
    for (std::size_t i = n, j = m; i > 0 && j > 0;) {
        if (cost[i][j] == cost[i - 1][j - 1] + match(i - 1, j - 1)) {
            out.emplace_back(fa[i - 1], fb[j - 1]);
            --i, --j;
        } else if (cost[i][j] == cost[i - 1][j] + kAloneCost) {
            --i;
        } else {
            --j;
        }
    }
    return out;
}

// Pairs by number when every free track of both albums has one, and no number repeats on a side.
std::optional<std::vector<std::pair<int, int>>> ByNumber(const std::vector<AlbumTrack>& a,
                                                         const std::vector<AlbumTrack>& b,
                                                         const std::vector<int>& fa,
                                                         const std::vector<int>& fb) {
    std::map<int, int> na, nb;
    for (int i : fa) {
        const std::optional<int> k = TrackNumber(FileNamePart(a[static_cast<std::size_t>(i)].path));
        // One missing or repeated number on either side abandons numbering altogether; a number
        // found on one side only leaves that track unpaired.
        if (!k || !na.emplace(*k, i).second) return std::nullopt;
    }
    for (int j : fb) {
        const std::optional<int> k = TrackNumber(FileNamePart(b[static_cast<std::size_t>(j)].path));
        if (!k || !nb.emplace(*k, j).second) return std::nullopt;
    }
    std::vector<std::pair<int, int>> out;
    for (const auto& [k, i] : na)
        if (const auto it = nb.find(k); it != nb.end()) out.emplace_back(i, it->second);
    return out;
}

}  // namespace

std::optional<int> TrackNumber(std::string_view name) {
    // Only the part after the last dot is dropped, so digits before an earlier dot are still read.
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
    for (std::size_t i = 0; i < name.size();) {
        if (!Digit(name[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < name.size() && Digit(name[j])) ++j;
        // Example: "1999 - 07 Song.flac" passes over 1999 and gives 7; three digits at most keep
        // stoi in range.
        if (j - i <= 3) return std::stoi(std::string(name.substr(i, j - i)));
        i = j;
    }
    return std::nullopt;
}

const char* PairedByName(PairedBy by) {
    switch (by) {
        case PairedBy::User:
            return "user";
        case PairedBy::Number:
            return "number";
        case PairedBy::Order:
            return "order";
        case PairedBy::Duration:
            return "duration";
    }
    // Reached only for a value outside the enum.
    return "";
}

Pairing PairAlbums(const std::vector<AlbumTrack>& a, const std::vector<AlbumTrack>& b,
                   const std::vector<std::pair<int, int>>& forced) {
    Pairing p;
    const int na = static_cast<int>(a.size()), nb = static_cast<int>(b.size());
    std::vector<int> partnerA(a.size(), -1), partnerB(b.size(), -1);
    // A forced pair out of range, or naming a track an earlier pair already took, is skipped: the
    // first claim wins.
    for (const auto& [i, j] : forced)
        if (i >= 0 && i < na && j >= 0 && j < nb && partnerA[static_cast<std::size_t>(i)] < 0 &&
            partnerB[static_cast<std::size_t>(j)] < 0) {
            partnerA[static_cast<std::size_t>(i)] = j;
            partnerB[static_cast<std::size_t>(j)] = i;
        }
    std::vector<int> fa, fb;
    for (int i = 0; i < na; ++i)
        if (partnerA[static_cast<std::size_t>(i)] < 0) fa.push_back(i);
    for (int j = 0; j < nb; ++j)
        if (partnerB[static_cast<std::size_t>(j)] < 0) fb.push_back(j);
    std::vector<std::pair<int, int>> found;
    // With no free tracks on either side, ByNumber returns an empty list, so Number is chosen here
    // and then replaced by User below when forced pairs covered everything.
    if (auto numbered = ByNumber(a, b, fa, fb)) {
        p.by = PairedBy::Number;
        found = std::move(*numbered);
    } else if (fa.size() == fb.size()) {
        p.by = PairedBy::Order;
        for (std::size_t k = 0; k < fa.size(); ++k) found.emplace_back(fa[k], fb[k]);
    } else {
        p.by = PairedBy::Duration;
        found = ByDuration(a, b, fa, fb);
    }
    if (fa.empty() && fb.empty() && !forced.empty()) p.by = PairedBy::User;
    for (const auto& [i, j] : found) {
        partnerA[static_cast<std::size_t>(i)] = j;
        partnerB[static_cast<std::size_t>(j)] = i;
    }
    // Partner -1 marks an A track with no match in B.
    for (int i = 0; i < na; ++i) p.pairs.push_back({i, partnerA[static_cast<std::size_t>(i)]});
    for (int j = 0; j < nb; ++j)
        if (partnerB[static_cast<std::size_t>(j)] < 0) p.pairs.push_back({-1, j});
    return p;
}

}  // namespace zeva

#pragma once
// zeva-cli compare A B: two tracks, or two album folders whose tracks are paired, compared release
// against release: the table on the terminal, JSON Lines, CSV and an HTML page per pair.

#include <atomic>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/compare_options.h"
#include "core/settings/settings.h"

namespace zeva::cli {

// Runs the comparison; the exit status: 0, 1 when a track was missing, refused or a file not
// written, 2 for a usage error or an output that cannot be opened, 130 when stopped between pairs.
// startPictures makes what drawing the pages' pictures needs, before the first is drawn.
int RunCompare(const CompareOptions& o, const Settings& settings, std::ostream& out, std::ostream& err,
               const std::atomic<bool>& stop, const std::function<void()>& startPictures);

}  // namespace zeva::cli

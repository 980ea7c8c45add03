#pragma once
// The two ways the program writes a file, so that an interruption never leaves half of one:
// a file is replaced whole, through a temporary file in its folder renamed over it, or a whole
// line is appended in one write.

#include <string>
#include <string_view>

namespace zeva {

// Writes bytes to a temporary file beside path, flushes it to the disk and renames it over path.
// On failure path is left as it was and no temporary file stays behind.
bool ReplaceFileContents(const std::string& path, std::string_view bytes);

// Appends bytes to the end of the file in a single write, creating the file when it is missing;
// with mustBeNew, only when it does not exist yet. True when every byte was written.
bool AppendWhole(const std::string& path, std::string_view bytes, bool mustBeNew = false);

}  // namespace zeva

#pragma once
// The common path and duration routines. Paths use "/"; a bare root "/" stands where a drive root would.

#include <string>
#include <string_view>

#include "core/state/number_format.h"

namespace zeva {

// Folder + "/" + name, both trimmed of blanks, with one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// True when the folder exists and can be listed; an empty path looks at the root.
bool FolderExists(std::string_view path);
// True for an existing file of any attributes; a folder is not a file.
bool FileExists(std::string_view path);
// Everything before the last "/"; the root of "/x" is "/"; a bare name gives itself.
std::string ParentFolder(std::string_view path);
// Everything after the last "/".
std::string FileNamePart(std::string_view path);
// The program folder: the executable's folder when it is writable and the program is not an
// installed one, otherwise the folder ZEVA in the home folder. An installed program (a package's
// <prefix>/bin, which the superuser can write to) has its desktop entry at
// <prefix>/share/applications/zeva.desktop.
std::string ChooseProgramFolder(const std::string& exeFolder, bool exeFolderWritable,
                                const std::string& home);
// "ss.ss sec." under a minute, "m.ss min." from a minute on.
std::string DurationText(double seconds, const Separators& seps);

}  // namespace zeva

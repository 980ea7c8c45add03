/*
 * Turns the paths a user names into an ordered list of tracks, each with its album folder and its
 * root. CollectTracks makes each path absolute and hands it to one Walker, whose sets of walked
 * folders and seen files last across all the paths, so a file or folder named twice or reached
 * through two links gives its tracks once. Each folder is listed (leaving out hidden, trash and
 * excluded names), sorted in natural order and walked depth first. A chain of folder identities
 * stops links that lead back up. At the end, each track is marked as its album's last when the
 * next track has another album or root.
 */
#include "cli/traversal.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "core/audio/track_formats.h"
#include "core/state/text_util.h"

namespace zeva::cli {

namespace fs = std::filesystem;

namespace {

// Trash folders of the desktops and of the other systems a library may have lived on.
bool IsTrash(const std::string& name) {
    // Compared in lower case, so "$RECYCLE.BIN" matches; names that begin with ".trash-" match by
    // that prefix alone.
    const std::string lower = LowerAscii(name);
    return lower == "$recycle.bin" || lower == "recycler" || lower == "recycled" || lower == ".trash" ||
           lower.rfind(".trash-", 0) == 0 || lower == "trash" || lower == ".trashes";
}

// A path as the user meant it: absolute, without "." and "..", without a trailing slash.
fs::path Normal(const std::string& p) {
    std::error_code ec;
    fs::path path = fs::absolute(p, ec).lexically_normal();
    // "/music/" keeps an empty filename after normalising; its parent "/music" is used instead,
    // while "/" itself is kept.
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
    return path;
}

using FolderId = std::pair<dev_t, ino_t>;

class Walker {
  public:
    Walker(const TraversalRules& rules, Collected& out) : rules_(rules), out_(out) {}

    void File(const fs::path& path) {
        // A file named directly that is not a track is an error, whereas inside a folder it only
        // counts among otherFiles.
        if (!IsTrackName(path.filename().string())) {
            out_.errors.push_back(path.string() + ": not a track (not one of " + TrackFilePattern() + ")");
            return;
        }
        // For /m/A/01.flac the album is /m/A and the root is /m.
        const fs::path album = path.parent_path();
        Add(path, album, album.parent_path());
    }

    void Folder(const fs::path& path) {
        struct stat st {};
        // Folders are known by device and inode, so another spelling or a link to a folder already
        // walked adds nothing.
        if (::stat(path.c_str(), &st) == 0 && walked_.count({st.st_dev, st.st_ino})) return;  // named twice
        std::vector<fs::path> files, folders;
        if (!List(path, files, folders)) return;
        // Beside an album's tracks, report.txt goes one folder up, never inside the album.
        const fs::path root = files.empty() ? path : path.parent_path();
        const std::size_t before = out_.tracks.size();
        std::vector<FolderId> chain;
        Walk(path, root, files, folders, chain);
        // Only tracks added by this call count, so a folder whose tracks were all collected
        // earlier is reported here as well.
        if (out_.tracks.size() == before) out_.errors.push_back(path.string() + ": no tracks in this folder");
    }

  private:
    bool LeftOut(const fs::path& p) const {
        const std::string name = p.filename().string();
        // With rules_.hidden set, dot names and trash folders are walked, but the exclude patterns
        // still apply.
        if (!rules_.hidden && (name.rfind('.', 0) == 0 || IsTrash(name))) return true;
        for (const std::string& pattern : rules_.excludes) {
            // A pattern containing '/' is matched against the whole path, otherwise against the
            // name alone; with flags 0, '*' also matches '/'.
            const bool whole = pattern.find('/') != std::string::npos;
            if (fnmatch(pattern.c_str(), whole ? p.c_str() : name.c_str(), 0) == 0) return true;
        }
        return false;
    }

    // The tracks and the folders of a folder, each in natural order.
    bool List(const fs::path& folder, std::vector<fs::path>& files, std::vector<fs::path>& folders) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const fs::path& p = it->path();
            if (LeftOut(p)) {
                ++out_.leftOut;
                continue;
            }
            std::error_code e2;
            // The status follows links, so a link to a folder is walked as a folder; Walk catches
            // the loops this allows.
            const fs::file_status st = fs::status(p, e2);  // through links
            if (fs::is_directory(st)) {
                folders.push_back(p);
            } else if (fs::is_regular_file(st) && IsTrackName(p.filename().string())) {
                files.push_back(p);
            } else {
                ++out_.otherFiles;
            }
        }
        // The whole folder is then skipped, including entries read before the error.
        if (ec) {
            out_.errors.push_back(folder.string() + ": cannot read the folder (" + ec.message() + ")");
            return false;
        }
        auto natural = [](const fs::path& a, const fs::path& b) {
            return NaturalLess(a.filename().string(), b.filename().string());
        };
        std::sort(files.begin(), files.end(), natural);
        std::sort(folders.begin(), folders.end(), natural);
        return true;
    }

    void Walk(const fs::path& folder, const fs::path& root, const std::vector<fs::path>& files,
              const std::vector<fs::path>& folders, std::vector<FolderId>& chain) {
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0) return;
        const FolderId id{st.st_dev, st.st_ino};
        // The insert marks the folder as walked; a folder reached a second time returns here.
        if (!walked_.insert(id).second) return;
        chain.push_back(id);
        for (const fs::path& f : files) Add(f, folder, root);
        for (const fs::path& sub : folders) {
            struct stat ss {};
            if (::stat(sub.c_str(), &ss) != 0) continue;
            // chain holds the folders from the top down to this one, so a match is an ancestor and
            // is reported as a loop.
            if (std::find(chain.begin(), chain.end(), FolderId{ss.st_dev, ss.st_ino}) != chain.end()) {
                out_.loops.push_back(sub.string() + ": a link back to a folder it is in; not followed");
                continue;
            }
            if (walked_.count({ss.st_dev, ss.st_ino})) continue;  // reached before through another link
            std::vector<fs::path> subFiles, subFolders;
            // Every folder below passes on the top call's root, so nested albums all share one
            // root.
            if (List(sub, subFiles, subFolders)) Walk(sub, root, subFiles, subFolders, chain);
        }
        chain.pop_back();
    }

    void Add(const fs::path& file, const fs::path& album, const fs::path& root) {
        std::error_code ec;
        const fs::path key = fs::weakly_canonical(file, ec);
        // The canonical path is the key, so a file reached through a link is added once; when it
        // cannot be resolved, the path as given is used.
        if (!seen_.insert(ec ? file.string() : key.string()).second) return;
        const std::uint64_t bytes = fs::file_size(file, ec);
        // The size is 0 when it cannot be read.
        out_.tracks.push_back({file.string(), album.string(), root.string(), false, ec ? 0 : bytes});
    }

    const TraversalRules& rules_;
    Collected& out_;
    std::set<std::string> seen_;
    std::set<FolderId> walked_;
};

}  // namespace

bool IsTrackName(std::string_view name) {
    return IsTrackFile(name);
}

Collected CollectTracks(const std::vector<std::string>& paths, const TraversalRules& rules) {
    Collected out;
    Walker walker(rules, out);
    for (const std::string& p : paths) {
        const fs::path path = Normal(p);
        std::error_code ec;
        const fs::file_status st = fs::status(path, ec);
        if (fs::is_directory(st)) {
            walker.Folder(path);
        } else if (fs::exists(st)) {
            walker.File(path);
        } else {
            out.errors.push_back(p + ": no such file or folder");
        }
    }
    // An album is the run of tracks of one folder under one root.
    for (std::size_t i = 0; i < out.tracks.size(); ++i) {
        const Track& t = out.tracks[i];
        out.tracks[i].lastOfAlbum = i + 1 == out.tracks.size() || out.tracks[i + 1].album != t.album ||
                                    out.tracks[i + 1].root != t.root;
    }
    return out;
}

}  // namespace zeva::cli

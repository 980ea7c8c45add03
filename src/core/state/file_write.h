#pragma once
// The two ways the program writes a file, so that an interruption never leaves half of one:
// a file is replaced whole, through a temporary file in its folder renamed over it, or a whole
// line is appended in one write.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace zeva {

// Writes bytes to a temporary file (of a unique name) beside path, flushes it to the disk and renames
// it over path; a symbolic link is written through, to its target, and the file keeps its
// permissions; a device, a FIFO or a folder (or a link to one) is refused as it is. On failure path is left
// as it was, no temporary file stays behind, and `error` (when given) says why. The temporaries a killed save
// left in that folder (the program's own names, idle for a minute, locked by no writer) are removed first.
bool ReplaceFileContents(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Appends bytes to the end of the file in a single write, creating the file when it is missing;
// with mustBeNew, only when it does not exist yet. True when every byte was written. The program's
// writers append one at a time; a write cut short (a full disk) is taken back while the file still
// ends with it, and never takes another writer's bytes.
bool AppendWhole(const std::string& path, std::string_view bytes, bool mustBeNew = false,
                 std::string* error = nullptr);

// The write both helpers use: write(2), or what a test puts in its place to fail as a full disk
// does. Safe to replace while other threads write; empty restores write(2); gives back the old one.
using WriteCall = std::function<long(int fd, const void* data, std::size_t size)>;
WriteCall SetWriteCall(WriteCall call);

// Puts a write call in place for as long as it lives, then the one that was there before.
class ScopedWriteCall {
  public:
    explicit ScopedWriteCall(WriteCall call) : previous_(SetWriteCall(std::move(call))) {}
    ~ScopedWriteCall() { SetWriteCall(std::move(previous_)); }
    ScopedWriteCall(const ScopedWriteCall&) = delete;
    ScopedWriteCall& operator=(const ScopedWriteCall&) = delete;

  private:
    WriteCall previous_;
};

}  // namespace zeva

#pragma once
// Runs code under an address-space limit, in a child process, so that allocations fail as they do
// under `ulimit -v` on a machine short of memory.

#include <cstdint>
#include <functional>

namespace zeva::test {

// Runs f in a child process whose address space may grow by `extra` bytes at most: f's result as
// the child's exit status, or 100 + the signal that ended the child.
int WithLittleMemory(std::uint64_t extra, const std::function<int()>& f);

}  // namespace zeva::test

// How much memory the process may still take: the least of what the machine has free, what the
// address-space limit (ulimit -v) leaves and what the control group's limit leaves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zeva {

// MemAvailable of /proc/meminfo; nothing when it cannot be read.
std::optional<std::uint64_t> AvailableMemory();

// The limit of the control group the process runs in less what the group uses: cgroup v2
// (memory.max, memory.current) or v1 (memory.limit_in_bytes, memory.usage_in_bytes). Nothing when
// the group has no limit or none can be read. `procCgroup` and `root` are the files to read, for
// tests.
std::optional<std::uint64_t> ControlGroupLeft(const std::string& procCgroup = "/proc/self/cgroup",
                                              const std::string& root = "/sys/fs/cgroup");

// The least of the three; nothing when none is known.
std::optional<std::uint64_t> MemoryAvailable();

}  // namespace zeva

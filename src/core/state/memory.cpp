#include "core/state/memory.h"

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zeva {

namespace {

// A number from the first word of a small system file ("max" and the like: nothing).
std::optional<std::uint64_t> NumberIn(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!(in >> word) || word.empty() || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : word) {
        if (v > (UINT64_MAX - 9) / 10) return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// What the address-space limit leaves: the limit less the address space in use.
std::optional<std::uint64_t> AddressSpaceLeft() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    std::ifstream status("/proc/self/status");
    std::uint64_t used = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) used = std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    }
    const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
    return cap > used ? cap - used : 0;
}

// The limit less the use, read in the group's own folder or, inside a container that shows its own
// group at the root, in the root.
std::optional<std::uint64_t> LeftIn(const std::vector<std::string>& folders, const char* limitFile,
                                    const char* usageFile) {
    for (const std::string& folder : folders) {
        const std::optional<std::uint64_t> max = NumberIn(folder + "/" + limitFile);
        if (!max) continue;
        // cgroup v1 writes "no limit" as a number near 2^63.
        if (*max >= (std::uint64_t{1} << 60)) return std::nullopt;
        const std::uint64_t used = NumberIn(folder + "/" + usageFile).value_or(0);
        return *max > used ? *max - used : 0;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ControlGroupLeft(const std::string& procCgroup, const std::string& root) {
    std::ifstream in(procCgroup);
    for (std::string line; std::getline(in, line);) {
        // "hierarchy:controllers:path"; v2 has the one line "0::path".
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        if (line.rfind("0::", 0) == 0) {
            if (auto left = LeftIn({root + path, root}, "memory.max", "memory.current")) return left;
            continue;
        }
        std::stringstream names(controllers);
        for (std::string name; std::getline(names, name, ',');) {
            if (name != "memory") continue;
            if (auto left = LeftIn({root + "/memory" + path, root + "/memory"}, "memory.limit_in_bytes",
                                   "memory.usage_in_bytes"))
                return left;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> MemoryAvailable() {
    std::optional<std::uint64_t> least;
    for (const std::optional<std::uint64_t>& v : {AvailableMemory(), AddressSpaceLeft(), ControlGroupLeft()})
        if (v && (!least || *v < *least)) least = v;
    return least;
}

}  // namespace zeva

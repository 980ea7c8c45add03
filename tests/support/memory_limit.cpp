#include "memory_limit.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "core/state/huge_array.h"

namespace zeva::test {

int WithLittleMemory(std::uint64_t extra, const std::function<int()>& f) {
    const pid_t child = fork();
    if (child == 0) {
        // What earlier tests freed goes back first (the heap's free top, the large arrays kept for
        // reuse), so that the limit counts from what is really in use and no later release gives
        // the child more room than it was lent.
        malloc_trim(0);
        ReleaseSpareArrays();
        std::uint64_t used = 0;
        {
            std::ifstream status("/proc/self/status");
            for (std::string line; std::getline(status, line);)
                if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
        }
        const rlimit limit{used + extra, used + extra};
        setrlimit(RLIMIT_AS, &limit);
        _exit(f());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace zeva::test

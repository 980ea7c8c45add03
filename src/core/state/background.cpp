#include "core/state/background.h"

#include <sys/resource.h>

namespace zeva {

void RunInBackground() noexcept {
    // On Linux the nice value belongs to each thread: 0 names the calling thread alone.
    constexpr int kBackgroundNice = 10;
    // Refused (a sandbox, a limit): the thread keeps its priority and only competes more.
    static_cast<void>(setpriority(PRIO_PROCESS, 0, kBackgroundNice));
}

}  // namespace zeva

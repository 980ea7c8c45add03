#include "core/state/background.h"

#include <sys/resource.h>

#include <system_error>
#include <thread>

namespace zeva {

void RunInBackground() noexcept {
    // On Linux the nice value belongs to each thread: 0 names the calling thread alone.
    constexpr int kBackgroundNice = 10;
    // Refused (a sandbox, a limit): the thread keeps its priority and only competes more.
    static_cast<void>(setpriority(PRIO_PROCESS, 0, kBackgroundNice));
}

void RunSideBySide(const std::function<void()>& beside, const std::function<void()>& here) {
    std::jthread thread;
    try {
        thread = std::jthread(beside);
    } catch (const std::system_error&) {
        beside();  // no thread to be had: one after the other
    }
    here();
}

}  // namespace zeva

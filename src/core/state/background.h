#pragma once
// Work done beside the analysis in case it helps (faulting in pages, making twiddles) yields the
// processor to the threads that cannot wait: the window's, the runner's workers. Work that must be
// done runs side by side where a thread can be had, one part after the other where not.

#include <functional>

namespace zeva {

// Runs `beside` on a thread of its own and `here` on the calling thread, and returns when both have
// ended; when no thread can be had, runs `beside` and then `here` on the calling thread.
void RunSideBySide(const std::function<void()>& beside, const std::function<void()>& here);

// Lowers the calling thread's scheduling priority (its nice value) for the rest of its life. Where
// the system refuses, the thread keeps its priority.
void RunInBackground() noexcept;

}  // namespace zeva

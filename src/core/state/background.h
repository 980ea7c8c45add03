#pragma once
// Work done beside the analysis in case it helps (faulting in pages, making twiddles) yields the
// processor to the threads that cannot wait: the window's, the runner's workers.

namespace zeva {

// Lowers the calling thread's scheduling priority (its nice value) for the rest of its life. Where
// the system refuses, the thread keeps its priority.
void RunInBackground() noexcept;

}  // namespace zeva

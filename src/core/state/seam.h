#pragma once
// A system call the core makes through a replaceable function, so that tests can make it fail as a
// full disk or a locked file does. The runner's workers call it while a test (or nothing) replaces
// it: a caller takes its own reference to the function in place, and a replacement never pulls a
// function from under a call still running.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace zeva {

template <class Signature>
class Seam {
  public:
    using Fn = std::function<Signature>;

    // Puts fn in place (empty: the system's own call again); gives back what was there.
    Fn Set(Fn fn) {
        auto next = fn ? std::make_shared<const Fn>(std::move(fn)) : nullptr;
        const std::lock_guard<std::mutex> hold(lock_);
        std::swap(fn_, next);
        return next ? *next : Fn{};
    }

    // The function in place, or null for the system's own call.
    std::shared_ptr<const Fn> Get() const {
        const std::lock_guard<std::mutex> hold(lock_);
        return fn_;
    }

  private:
    mutable std::mutex lock_;
    std::shared_ptr<const Fn> fn_;
};

}  // namespace zeva

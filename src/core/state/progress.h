#pragma once
// How long core loops report progress and let the window breathe.

#include <functional>
#include <string_view>

namespace zeva {

struct Progress {
    std::function<void(std::string_view)> show;  // e.g. a label's text, repainted at once
    std::function<void()> yield;                 // lets pending window events run
    // Lets them run now, however recently they last ran (the window's yield keeps a clock and runs
    // them at most every few milliseconds): before a stretch of work that cannot yield within.
    std::function<void()> yieldNow = {};

    void Show(std::string_view text) const {
        if (show) show(text);
    }
    void Yield() const {
        if (yield) yield();
    }
    void YieldNow() const {
        if (yieldNow) {
            yieldNow();
        } else {
            Yield();
        }
    }
};

}  // namespace zeva

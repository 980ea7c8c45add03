#pragma once
// How long core loops report progress and let the window breathe.

#include <functional>
#include <string_view>

namespace zeva {

struct Progress {
    std::function<void(std::string_view)> show;  // e.g. a label's text, repainted at once
    std::function<void()> yield;                 // lets pending window events run

    void Show(std::string_view text) const {
        if (show) show(text);
    }
    void Yield() const {
        if (yield) yield();
    }
};

}  // namespace zeva

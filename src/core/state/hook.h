#pragma once
// The roads' hooks are std::function members a caller may leave empty: Call runs one when present.

#include <utility>

namespace zeva {

template <class F, class... Args>
void Call(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

}  // namespace zeva

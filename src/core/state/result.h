#pragma once
// The one shape of an expected failure (a file that cannot be read, a folder that is missing, a
// write that fails): a value, or the path concerned and the reason in words. Programming errors
// may still throw; these are the failures a user is told about.

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zeva {

struct Error {
    std::string path;    // the file or folder the failure is about; empty when there is none
    std::string reason;  // why, in words ("Permission denied", "intestazione non valida")

    // "path: reason", or the reason alone when there is no path.
    std::string Text() const { return path.empty() ? reason : path + ": " + reason; }
};

// A value of type T, or the Error that stopped it. Result<void> (below) carries only the Error.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}      // NOLINT: converts implicitly
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: likewise

    bool Ok() const { return v_.index() == 0; }
    explicit operator bool() const { return Ok(); }

    T& Value() & {
        assert(Ok());
        return std::get<0>(v_);
    }
    const T& Value() const& {
        assert(Ok());
        return std::get<0>(v_);
    }
    T&& Value() && {
        assert(Ok());
        return std::get<0>(std::move(v_));
    }
    T ValueOr(T otherwise) const { return Ok() ? std::get<0>(v_) : std::move(otherwise); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }

    const zeva::Error& Err() const {
        assert(!Ok());
        return std::get<1>(v_);
    }

  private:
    std::variant<T, zeva::Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}  // NOLINT: converts implicitly

    bool Ok() const { return !error_.has_value(); }
    explicit operator bool() const { return Ok(); }
    const zeva::Error& Err() const {
        assert(!Ok());
        return *error_;
    }

  private:
    std::optional<zeva::Error> error_;
};

using Status = Result<void>;

// The failure of path, for `return Fail(path, "reason");`.
inline Error Fail(std::string path, std::string reason) {
    return Error{std::move(path), std::move(reason)};
}

}  // namespace zeva

// The platform's one way to return an expected failure: a value, or the one line that tells
// the user why there is none. Marked [[nodiscard]], so a failure cannot be dropped unseen.
//
//     Result<Disc> readSheet(const std::string& path) {
//         if (!file) return Failure{"cannot open " + path};
//         return disc;
//     }
//     auto disc = readSheet(path);
//     if (!disc) return disc.failure();  // passed on as it stands
//     use(*disc);
#pragma once

#include "platform/internal.h"

#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace tondel::platform {

// Why something could not be done: one line for the user, no trailing full stop.
struct Failure {
    std::string why;
};

template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
    Result(Failure failure)                                                // NOLINT: implicit
        : state_(std::in_place_index<1>, std::move(failure)) {}
    // Any value a T can be made from (a derived pointer, a string literal).
    template <typename U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, Failure>)
        Result(U&& value)  // NOLINT: implicit
        : state_(std::in_place_index<0>, T(std::forward<U>(value))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(state_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(state_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(state_));
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure, to pass on or show; only when !ok().
    const Failure& failure() const {
        assert(!ok());
        return std::get<1>(state_);
    }
    const std::string& error() const { return failure().why; }

  private:
    std::variant<T, Failure> state_;
};

// Done, or why not.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)), failed_(true) {}  // NOLINT: implicit

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const Failure& failure() const {
        assert(failed_);
        return failure_;
    }
    const std::string& error() const { return failure().why; }

  private:
    Failure failure_;
    bool failed_ = false;
};

using Done = Result<void>;

}  // namespace tondel::platform

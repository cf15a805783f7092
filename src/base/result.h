#pragma once
// The one way expected failures travel: a value, or an error whose message a
// user can read ("Read failed: the file ends inside a colour block" and the
// like). Broken invariants go to `fatal` instead.

#include <string>
#include <utility>
#include <variant>

namespace base {

// Why an operation failed, in words for the user.
struct Error {
  std::string message;
  bool operator==(const Error&) const = default;
};

// A value of T, or an error E (an `Error` unless a richer record is needed;
// every E carries a readable message).
template <class T, class E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) : v_(std::in_place_index<1>, std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

// Success without a value, or an error.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)), ok_(false) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const { return error_; }

 private:
  E error_{};
  bool ok_ = true;
};

using Status = Result<void>;

// Shorthand for an error with a message.
inline Error error(std::string message) { return Error{std::move(message)}; }

}  // namespace base

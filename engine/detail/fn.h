#pragma once
// A small move-only type-erased callable, used for systems, commands and
// hooks. It keeps <functional> out of the engine's widely included headers
// and can hold move-only captures.

#include <memory>
#include <type_traits>
#include <utility>

namespace engine::detail {

template <class Sig>
class Fn;

template <class R, class... A>
class Fn<R(A...)> {
 public:
  Fn() = default;
  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Fn> && std::is_invocable_r_v<R, F&, A...>)
  Fn(F&& f)  // NOLINT: implicit on purpose, like std::function
      : impl_(std::make_unique<Impl<std::decay_t<F>>>(std::forward<F>(f))) {}
  Fn(Fn&&) noexcept = default;
  Fn& operator=(Fn&&) noexcept = default;

  explicit operator bool() const { return impl_ != nullptr; }
  R operator()(A... args) const { return impl_->call(std::forward<A>(args)...); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual R call(A... args) = 0;
  };
  template <class F>
  struct Impl final : Base {
    explicit Impl(F&& f) : f(std::move(f)) {}
    explicit Impl(const F& f) : f(f) {}
    R call(A... args) override {
      if constexpr (std::is_void_v<R>)
        f(std::forward<A>(args)...);
      else
        return f(std::forward<A>(args)...);
    }
    F f;
  };
  std::unique_ptr<Base> impl_;
};

}  // namespace engine::detail

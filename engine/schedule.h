#pragma once
// Schedules, system descriptions, sets and ordering constraints.
//
// A system is a callable taking `engine::Ctx&` (or `engine::World&` for an
// exclusive system), added under a name:
//
//   app.add_systems(engine::Schedule::Update,
//       engine::system("io::handle_save", handle_save).in_set(UiSet::Menu));
//   app.add_systems(engine::Schedule::Update,
//       engine::chain(engine::system("a", a), engine::system("b", b)));
//
// Ordering inside a schedule is deterministic: the before/after/chain
// constraints first, then the order in which systems were added (a stable
// topological sort). A cycle among the constraints is fatal. Constraints
// that name a system or set nobody added are ignored, so plugins can order
// themselves against plugins that may be absent.
//
// Systems run one after another on the main thread; commands queued by a
// system are applied right after it.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/ctx.h"
#include "engine/detail/fn.h"
#include "engine/detail/type_key.h"

namespace engine {

enum class Schedule : std::uint8_t { Startup, First, PreUpdate, Update, PostUpdate, Last };
inline constexpr int kScheduleCount = 6;
const char* schedule_name(Schedule s);

// What an ordering constraint or a set membership refers to: a system by
// its name, a system by its function (when it was added from a plain
// function), or a system set given as a value of any enum type
// (`UiSet::Menu`).
class Label {
 public:
  enum class Kind : std::uint8_t { Name, Function, Set };

  Label(const char* name) : kind_(Kind::Name), name_(name) {}  // NOLINT: implicit on purpose
  Label(std::string name) : kind_(Kind::Name), name_(std::move(name)) {}  // NOLINT
  template <class E>
    requires std::is_enum_v<E>
  Label(E set)  // NOLINT
      : kind_(Kind::Set), key_(detail::type_key<E>()), value_(static_cast<std::int64_t>(set)) {
    name_ = detail::type_name(detail::type_key<E>()) + "#" + std::to_string(value_);
  }
  template <class R, class... A>
  Label(R (*fn)(A...))  // NOLINT
      : kind_(Kind::Function), key_(reinterpret_cast<const void*>(fn)), name_("<function>") {}

  Kind kind() const { return kind_; }
  const void* key() const { return key_; }
  std::int64_t value() const { return value_; }
  const std::string& name() const { return name_; }
  friend bool operator==(const Label& a, const Label& b) {
    if (a.kind_ != b.kind_) return false;
    if (a.kind_ == Kind::Name) return a.name_ == b.name_;
    return a.key_ == b.key_ && a.value_ == b.value_;
  }

 private:
  Kind kind_;
  const void* key_ = nullptr;
  std::int64_t value_ = 0;
  std::string name_;
};

using SystemFn = detail::Fn<void(Ctx&)>;
using ExclusiveFn = detail::Fn<void(World&)>;
using ConditionFn = detail::Fn<bool(Ctx&)>;

namespace detail {
struct SystemsImpl;
template <class F>
const void* function_key(const F& f) {
  if constexpr (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>)
    return reinterpret_cast<const void*>(f);
  else
    return nullptr;
}
}  // namespace detail

// One or more systems with their configuration. Every configuration call
// applies to all systems inside.
class Systems {
 public:
  Systems();
  Systems(Systems&&) noexcept;
  Systems& operator=(Systems&&) noexcept;
  ~Systems();

  // A single system. `fn_key` is the function's address when it came from a
  // plain function (so Label(&fn) finds it), else nullptr.
  static Systems single(std::string name, SystemFn body, const void* fn_key, bool exclusive);
  // Groups without order between them / with a strict sequence between
  // consecutive groups (every system of one before every system of the next).
  static Systems group_of(Systems* parts, std::size_t count);
  static Systems chain_of(Systems* parts, std::size_t count);

  Systems& in_set(Label set) &;
  Systems& before(Label other) &;
  Systems& after(Label other) &;
  // Run only when every condition holds this frame.
  Systems& run_if(ConditionFn condition) &;
  // Pins to the main thread (systems that open blocking native dialogs).
  Systems& on_main_thread() &;
  // Orders the systems inside in their listed order.
  Systems& chain() &;
  // A second function key that also names the system (piped systems).
  Systems& also_known_as(const void* fn_key) &;

  Systems&& in_set(Label set) && { return std::move(in_set(std::move(set))); }
  Systems&& before(Label other) && { return std::move(before(std::move(other))); }
  Systems&& after(Label other) && { return std::move(after(std::move(other))); }
  Systems&& run_if(ConditionFn condition) && { return std::move(run_if(std::move(condition))); }
  Systems&& on_main_thread() && { return std::move(on_main_thread()); }
  Systems&& chain() && { return std::move(chain()); }

  std::size_t size() const;
  detail::SystemsImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::SystemsImpl> impl_;
};

// A system from a callable taking Ctx& (its result is ignored) or World&
// (an exclusive system: whole-world access, nothing runs alongside).
template <class F>
Systems system(std::string name, F&& f) {
  using D = std::decay_t<F>;
  const void* key = detail::function_key<D>(f);
  if constexpr (std::is_invocable_v<D&, Ctx&>) {
    return Systems::single(std::move(name), SystemFn([g = D(std::forward<F>(f))](Ctx& c) mutable { g(c); }), key,
                           false);
  } else {
    static_assert(std::is_invocable_v<D&, World&>, "a system takes engine::Ctx& or engine::World&");
    return Systems::single(std::move(name),
                           SystemFn([g = D(std::forward<F>(f))](Ctx& c) mutable { g(c.world()); }), key, true);
  }
}

namespace detail {
// Runs `body` with a context for `state` that shares the outer system's tick.
void run_nested(Ctx& outer, SystemState& state, Fn<void(Ctx&)>& body);
}  // namespace detail

// A piped system: `first(ctx)`'s result is passed to `second(ctx, value)`,
// and the pair runs as one unit. Each part keeps its own local state and
// message cursors. Both function names label the unit.
template <class F, class G>
Systems pipe(std::string name, F&& first, G&& second) {
  using DF = std::decay_t<F>;
  using DG = std::decay_t<G>;
  const void* key_f = detail::function_key<DF>(first);
  const void* key_g = detail::function_key<DG>(second);
  struct Parts {
    DF f;
    DG g;
    detail::SystemStatePtr second_state;
  };
  auto parts = std::make_shared<Parts>(
      Parts{DF(std::forward<F>(first)), DG(std::forward<G>(second)),
            detail::new_system_state()});
  Systems s = Systems::single(
      std::move(name),
      SystemFn([parts](Ctx& c) {
        using Out = std::invoke_result_t<DF&, Ctx&>;
        if constexpr (std::is_void_v<Out>) {
          parts->f(c);
          detail::Fn<void(Ctx&)> tail([&](Ctx& c2) { parts->g(c2); });
          detail::run_nested(c, *parts->second_state, tail);
        } else {
          Out out = parts->f(c);
          detail::Fn<void(Ctx&)> tail([&](Ctx& c2) { parts->g(c2, std::move(out)); });
          detail::run_nested(c, *parts->second_state, tail);
        }
      }),
      key_f, false);
  if (key_g) s.also_known_as(key_g);
  return s;
}

// Groups of systems without order between them.
template <class... S>
Systems group(S&&... parts) {
  Systems arr[] = {std::move(parts)...};
  return Systems::group_of(arr, sizeof...(S));
}
// A strict sequence; nested chains flatten into it.
template <class... S>
Systems chain(S&&... parts) {
  Systems arr[] = {std::move(parts)...};
  return Systems::chain_of(arr, sizeof...(S));
}

// Configuration of a system set: where it sits relative to other sets or
// systems, and which parent set it belongs to.
class SetConfig {
 public:
  explicit SetConfig(Label set) : set_(std::move(set)) {}
  SetConfig&& before(Label other) && {
    before_.push_back(std::move(other));
    return std::move(*this);
  }
  SetConfig&& after(Label other) && {
    after_.push_back(std::move(other));
    return std::move(*this);
  }
  SetConfig&& in_set(Label parent) && {
    parents_.push_back(std::move(parent));
    return std::move(*this);
  }

  const Label& set() const { return set_; }
  const std::vector<Label>& befores() const { return before_; }
  const std::vector<Label>& afters() const { return after_; }
  const std::vector<Label>& parents() const { return parents_; }

 private:
  Label set_;
  std::vector<Label> before_, after_, parents_;
};

inline SetConfig configure_set(Label set) { return SetConfig(std::move(set)); }

}  // namespace engine

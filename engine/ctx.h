#pragma once
// What a system receives: `void my_system(engine::Ctx& ctx)`.
//
// The context reaches the world's resources, messages, entities and
// commands, and adds what belongs to this one system instance:
//   - is_changed<R>(): R was written since this system last ran (on its
//     first run everything counts as changed);
//   - read<M>(): a message reader with this system's own cursor, so every
//     system sees every message once, independently of other readers;
//   - local<T>(): state private to this system instance, default-initialised
//     before its first run and kept for the whole run.

#include <cstdint>
#include <memory>

#include "engine/world.h"

namespace engine {

namespace detail {
struct SystemState;
struct LocalBox {
  virtual ~LocalBox() = default;
};
template <class T>
struct LocalBoxT final : LocalBox {
  T value{};
};
using LocalFactory = std::unique_ptr<LocalBox> (*)();

struct SystemStateDeleter {
  void operator()(SystemState* s) const;
};
using SystemStatePtr = std::unique_ptr<SystemState, SystemStateDeleter>;
SystemStatePtr new_system_state();
MessageCursor& system_cursor(SystemState& s, TypeKey message_type);
LocalBox& system_local(SystemState& s, TypeKey type, LocalFactory make);
bool system_has_run(const SystemState& s);
std::uint64_t system_last_run(const SystemState& s);
}  // namespace detail

class Ctx {
 public:
  Ctx(World& world, detail::SystemState& state) : world_(&world), state_(&state) {}

  World& world() { return *world_; }
  const World& world() const { return *world_; }

  // ----- resources (see World for the meaning of each) -----
  template <class R>
  const R& res() const {
    return world_->res<R>();
  }
  template <class R>
  const R* try_res() const {
    return world_->try_res<R>();
  }
  template <class R>
  Mut<R> res_mut() {
    return world_->res_mut<R>();
  }
  template <class R>
  Mut<R> try_res_mut() {
    return world_->try_res_mut<R>();
  }
  template <class R>
  bool contains_resource() const {
    return world_->contains_resource<R>();
  }
  // Marks R changed without writing it (no-op when absent).
  template <class R>
  void mark_changed() {
    if (auto m = world_->try_res_mut<R>()) m.set_changed();
  }
  // Replaces R and marks it only when the value differs (operator==).
  // Returns whether it was written; false when absent.
  template <class R>
  bool set_if_neq(R value) {
    auto m = world_->try_res_mut<R>();
    return m && m.set_if_neq(std::move(value));
  }

  // Was R written since this system last ran? Always true on the system's
  // first run when R is present; false when R is absent.
  template <class R>
  bool is_changed() const {
    if (!world_->contains_resource<R>()) return false;
    return first_run() || world_->resource_changed_tick<R>() > detail::system_last_run(*state_);
  }
  // Was R inserted since this system last ran (true on the first run)?
  template <class R>
  bool is_added() const {
    if (!world_->contains_resource<R>()) return false;
    return first_run() || world_->resource_added_tick<R>() > detail::system_last_run(*state_);
  }
  // Was e's component C written since this system last ran?
  template <class C>
  bool is_component_changed(Entity e) const {
    if (!world_->has<C>(e)) return false;
    return first_run() || world_->component_changed_tick<C>(e) > detail::system_last_run(*state_);
  }

  // ----- messages -----
  template <class M>
  MessageReader<M> read() {
    return world_->read_messages<M>(detail::system_cursor(*state_, detail::type_key<M>()));
  }
  template <class M>
  void write(M message) {
    world_->write_message(std::move(message));
  }

  // ----- local state -----
  template <class T>
  T& local() {
    auto& box = detail::system_local(*state_, detail::type_key<T>(),
                                     [] { return std::unique_ptr<detail::LocalBox>(new detail::LocalBoxT<T>()); });
    return static_cast<detail::LocalBoxT<T>&>(box).value;
  }

  // ----- entities -----
  Commands& commands() { return world_->commands(); }
  template <class... Cs>
  Query<Cs...> query() {
    return world_->query<Cs...>();
  }
  bool contains(Entity e) const { return world_->contains(e); }
  template <class C>
  bool has(Entity e) const {
    return world_->has<C>(e);
  }
  template <class C>
  const C* get(Entity e) const {
    return world_->get<C>(e);
  }
  template <class C>
  Mut<C> get_mut(Entity e) {
    return world_->get_mut<C>(e);
  }

  // True until this system's first run has finished.
  bool first_run() const { return !detail::system_has_run(*state_); }

  detail::SystemState& state() { return *state_; }

 private:
  World* world_;
  detail::SystemState* state_;
};

}  // namespace engine

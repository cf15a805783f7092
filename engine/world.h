#pragma once
// The world: typed singleton resources with change ticks, typed message
// queues, entities with components, and the deferred command queue.
//
// Systems do not use the world directly; they receive an `engine::Ctx`
// (engine/ctx.h) that adds what belongs to one system: change detection
// since that system last ran, its own message cursors, its local state.
// Exclusive systems, the frame runner, the platform layer and tests use the
// world directly.
//
// Change ticks: every system run gets a fresh tick; a write made while a
// system runs is stamped with that system's tick, a write made outside any
// system with a fresh tick. A resource counts as changed for a system when
// its stamp is newer than the system's previous run.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/detail/fn.h"
#include "engine/detail/type_key.h"
#include "engine/entity.h"
#include "engine/fatal.h"

namespace engine {

class World;
class Commands;
template <class... Cs>
class Query;

namespace detail {

struct ResourceBox {
  virtual ~ResourceBox() = default;
  std::uint64_t added_tick = 0;
  std::uint64_t changed_tick = 0;
};
template <class R>
struct ResourceBoxT final : ResourceBox {
  template <class... A>
  explicit ResourceBoxT(A&&... a) : value(std::forward<A>(a)...) {}
  R value;
};

struct ComponentStoreBase {
  virtual ~ComponentStoreBase() = default;
  virtual void remove(std::uint32_t index) = 0;
  virtual bool has(std::uint32_t index) const = 0;
};
// Components of one type, indexed by entity index. Slots are heap nodes so
// references stay valid while other entities gain components.
template <class C>
struct ComponentStore final : ComponentStoreBase {
  struct Slot {
    C value;
    std::uint64_t changed_tick;
  };
  std::vector<std::unique_ptr<Slot>> slots;

  Slot* find(std::uint32_t index) const { return index < slots.size() ? slots[index].get() : nullptr; }
  bool has(std::uint32_t index) const override { return find(index) != nullptr; }
  void remove(std::uint32_t index) override {
    if (index < slots.size()) slots[index].reset();
  }
  void put(std::uint32_t index, C&& value, std::uint64_t tick) {
    if (index >= slots.size()) slots.resize(std::size_t(index) + 1);
    if (slots[index]) {
      slots[index]->value = std::move(value);
      slots[index]->changed_tick = tick;
    } else {
      slots[index].reset(new Slot{std::move(value), tick});
    }
  }
};

struct MessageQueueBase {
  virtual ~MessageQueueBase() = default;
  // The per-frame swap: last frame's messages are dropped, this frame's
  // become last frame's.
  virtual void update() = 0;
};
// Messages carry consecutive ids; `previous` holds ids from previous_start,
// `current` the ids that follow.
template <class M>
struct MessageQueue final : MessageQueueBase {
  std::vector<M> previous, current;
  std::uint64_t previous_start = 0;

  std::uint64_t current_start() const { return previous_start + previous.size(); }
  std::uint64_t end_id() const { return current_start() + current.size(); }
  const M* at(std::uint64_t id) const {
    if (id < previous_start) return nullptr;
    if (id < current_start()) return &previous[std::size_t(id - previous_start)];
    if (id < end_id()) return &current[std::size_t(id - current_start())];
    return nullptr;
  }
  void update() override {
    previous_start = current_start();
    previous = std::move(current);
    current.clear();
  }
};

}  // namespace detail

// Write access to a resource or a component that marks it changed only when
// the value is reached for writing: `get()` and the const operators read
// without marking; `get_mut()`, `*` and `->` on a non-const Mut mark.
// An empty Mut (see World::try_res_mut) converts to false.
template <class T>
class Mut {
 public:
  Mut() = default;
  Mut(T* value, std::uint64_t* changed_tick, World* world) : value_(value), tick_(changed_tick), world_(world) {}

  explicit operator bool() const { return value_ != nullptr; }
  const T& get() const { return *value_; }
  T& get_mut() {
    set_changed();
    return *value_;
  }
  T& operator*() { return get_mut(); }
  T* operator->() { return &get_mut(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return value_; }

  // Marks the value changed without touching it.
  void set_changed();
  // Reaches the value for writing without marking it.
  T& bypass_change_detection() { return *value_; }
  // Assigns and marks only when the new value differs (operator==).
  template <class V>
  bool set_if_neq(V&& value) {
    if (*value_ == value) return false;
    *value_ = std::forward<V>(value);
    set_changed();
    return true;
  }

 private:
  T* value_ = nullptr;
  std::uint64_t* tick_ = nullptr;
  World* world_ = nullptr;
};

// A reader's position in one message type. Systems get one per message type
// automatically; code outside systems (the runner, tests) keeps its own.
struct MessageCursor {
  std::uint64_t next = 0;
};

// Reads the messages a cursor has not seen yet, oldest first. Each message
// that is yielded (by next() or by the range-for iteration) advances the
// cursor past it; messages not yielded stay for the next read.
template <class M>
class MessageReader {
 public:
  MessageReader(const detail::MessageQueue<M>* queue, std::uint64_t* cursor) : queue_(queue), cursor_(cursor) {}

  // The next unread message, or nullptr.
  const M* next() {
    if (*cursor_ < queue_->previous_start) *cursor_ = queue_->previous_start;
    const M* m = queue_->at(*cursor_);
    if (m) ++*cursor_;
    return m;
  }
  // Unread messages left.
  std::size_t len() const {
    std::uint64_t from = *cursor_ < queue_->previous_start ? queue_->previous_start : *cursor_;
    return from >= queue_->end_id() ? 0 : std::size_t(queue_->end_id() - from);
  }
  bool empty() const { return len() == 0; }
  // Marks every message read.
  void clear() { *cursor_ = queue_->end_id(); }

  class iterator {
   public:
    iterator() = default;
    explicit iterator(MessageReader* r) : reader_(r), current_(r->next()) {}
    const M& operator*() const { return *current_; }
    const M* operator->() const { return current_; }
    iterator& operator++() {
      current_ = reader_->next();
      return *this;
    }
    bool operator==(const iterator& o) const { return current_ == o.current_; }

   private:
    MessageReader* reader_ = nullptr;
    const M* current_ = nullptr;
  };
  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  const detail::MessageQueue<M>* queue_;
  std::uint64_t* cursor_;
};

// Deferred changes to the world, applied at safe points: after every system
// (so certainly between chained systems and at the end of each schedule)
// and after the start-up schedule. Entity ids are reserved at once.
class Commands {
 public:
  explicit Commands(World& world) : world_(&world) {}

  class EntityCommands {
   public:
    EntityCommands(Commands& c, Entity e) : commands_(&c), entity_(e) {}
    Entity id() const { return entity_; }
    template <class C>
    EntityCommands& insert(C component) {
      commands_->insert(entity_, std::move(component));
      return *this;
    }

   private:
    Commands* commands_;
    Entity entity_;
  };

  // Reserves an id now; the entity exists once the spawn is applied.
  template <class... Cs>
  EntityCommands spawn(Cs... components);
  // A bare reserved id (spawn it later with spawn_reserved, or never).
  Entity reserve();
  template <class... Cs>
  void spawn_reserved(Entity e, Cs... components);
  // Despawning an entity that is gone (or never spawned) is a no-op.
  void despawn(Entity e);
  // Inserts or replaces a component; ignored when the entity is gone by then.
  template <class C>
  void insert(Entity e, C component);
  template <class C>
  void remove(Entity e);
  template <class R>
  void insert_resource(R value);
  template <class R>
  void init_resource();
  template <class R>
  void remove_resource();
  // Any other deferred change.
  void add(detail::Fn<void(World&)> command) { queue_.push_back(std::move(command)); }

  std::size_t pending() const { return queue_.size(); }

 private:
  friend class World;
  World* world_;
  std::vector<detail::Fn<void(World&)>> queue_;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ----- resources -----

  // Inserts or replaces; marks the resource changed.
  template <class R>
  R& insert_resource(R value) {
    auto* box = find_box<R>();
    std::uint64_t t = write_tick();
    if (box) {
      box->value = std::move(value);
      box->changed_tick = t;
      return box->value;
    }
    auto owned = std::make_unique<detail::ResourceBoxT<R>>(std::move(value));
    auto* raw = owned.get();
    raw->added_tick = raw->changed_tick = t;
    put_resource(detail::type_key<R>(), std::move(owned));
    return raw->value;
  }
  // Inserts `value` only when no R is present; either way returns the
  // resource now present.
  template <class R>
  R& insert_resource_if_absent(R value) {
    if (auto* box = find_box<R>()) return box->value;
    return insert_resource(std::move(value));
  }
  // Inserts a default-constructed R when absent.
  template <class R>
  R& init_resource() {
    if (auto* box = find_box<R>()) return box->value;
    return insert_resource(R{});
  }
  template <class R>
  bool remove_resource() {
    return erase_resource(detail::type_key<R>());
  }
  template <class R>
  bool contains_resource() const {
    return find_resource(detail::type_key<R>()) != nullptr;
  }

  // Reads without marking; fatal when absent.
  template <class R>
  const R& res() const {
    auto* box = find_box<R>();
    if (!box) missing_resource(detail::type_key<R>());
    return box->value;
  }
  // Reads without marking; nullptr when absent.
  template <class R>
  const R* try_res() const {
    auto* box = find_box<R>();
    return box ? &box->value : nullptr;
  }
  // Write access (see Mut); fatal when absent.
  template <class R>
  Mut<R> res_mut() {
    auto* box = find_box<R>();
    if (!box) missing_resource(detail::type_key<R>());
    return Mut<R>(&box->value, &box->changed_tick, this);
  }
  // Write access; an empty Mut when absent.
  template <class R>
  Mut<R> try_res_mut() {
    auto* box = find_box<R>();
    return box ? Mut<R>(&box->value, &box->changed_tick, this) : Mut<R>();
  }
  // The tick of the last write to R, 0 when absent.
  template <class R>
  std::uint64_t resource_changed_tick() const {
    auto* b = find_resource(detail::type_key<R>());
    return b ? b->changed_tick : 0;
  }
  template <class R>
  std::uint64_t resource_added_tick() const {
    auto* b = find_resource(detail::type_key<R>());
    return b ? b->added_tick : 0;
  }

  // ----- messages -----

  // Registers the message type; registering again does nothing.
  template <class M>
  void add_message() {
    if (!find_queue(detail::type_key<M>())) put_queue(detail::type_key<M>(), std::make_unique<detail::MessageQueue<M>>());
  }
  template <class M>
  bool has_message_type() const {
    return find_queue(detail::type_key<M>()) != nullptr;
  }
  // Fatal when M was never registered.
  template <class M>
  void write_message(M message) {
    queue<M>().current.push_back(std::move(message));
  }
  template <class M>
  MessageReader<M> read_messages(MessageCursor& cursor) {
    return MessageReader<M>(&queue<M>(), &cursor.next);
  }
  // A cursor that skips every message written so far.
  template <class M>
  MessageCursor cursor_at_end() {
    return MessageCursor{queue<M>().end_id()};
  }
  // The per-frame swap of every queue (the runner does it at the start of
  // the first schedule).
  void update_messages();

  // ----- entities and components (immediate) -----

  // A fresh id that does not exist yet; spawn_reserved makes it live.
  Entity reserve_entity();
  Entity spawn_empty();
  // Makes a reserved id live. Returns false (and does nothing) when the id
  // was not reserved or is already live.
  bool spawn_reserved(Entity e);
  template <class... Cs>
  Entity spawn(Cs... components) {
    Entity e = spawn_empty();
    (insert(e, std::move(components)), ...);
    return e;
  }
  // Removes the entity and all its components; a dead or unknown id is
  // silently ignored. Returns whether something was despawned.
  bool despawn(Entity e);
  bool contains(Entity e) const;
  // Live entities in spawn order.
  const std::vector<Entity>& entities() const;
  std::size_t entity_count() const { return entities().size(); }

  // Inserts or replaces a component of a live entity (ignored when dead).
  template <class C>
  bool insert(Entity e, C component) {
    if (!contains(e)) return false;
    store<C>(true)->put(e.index, std::move(component), write_tick());
    return true;
  }
  template <class C>
  bool remove(Entity e) {
    auto* s = store<C>(false);
    if (!contains(e) || !s || !s->has(e.index)) return false;
    s->remove(e.index);
    return true;
  }
  // Does `e` exist and carry C?
  template <class C>
  bool has(Entity e) const {
    auto* s = store<C>();
    return contains(e) && s && s->has(e.index);
  }
  template <class C>
  const C* get(Entity e) const {
    auto* s = store<C>();
    if (!s || !contains(e)) return nullptr;
    auto* slot = s->find(e.index);
    return slot ? &slot->value : nullptr;
  }
  template <class C>
  Mut<C> get_mut(Entity e) {
    auto* s = store<C>(false);
    if (!s || !contains(e)) return Mut<C>();
    auto* slot = s->find(e.index);
    return slot ? Mut<C>(&slot->value, &slot->changed_tick, this) : Mut<C>();
  }
  // Tick of the last write to e's C, 0 when absent.
  template <class C>
  std::uint64_t component_changed_tick(Entity e) const {
    auto* s = store<C>();
    auto* slot = s && contains(e) ? s->find(e.index) : nullptr;
    return slot ? slot->changed_tick : 0;
  }

  // Entities that carry every component of Cs..., in spawn order. A `const C`
  // is read; a non-const C is yielded for writing and marked changed.
  template <class... Cs>
  Query<Cs...> query() {
    return Query<Cs...>(*this);
  }

  // ----- commands -----

  Commands& commands() { return commands_; }
  // Applies queued commands in order (commands queued meanwhile included).
  void apply_commands();

  // ----- change ticks -----

  // The tick that stamps a write now: the running system's tick, or a fresh
  // one outside systems.
  std::uint64_t write_tick();
  std::uint64_t change_tick() const { return tick_; }
  // Used by the scheduler around each system run.
  std::uint64_t begin_system_tick();
  void end_system_tick();

  // Internal access for queries.
  template <class C>
  detail::ComponentStore<C>* store(bool create) {
    auto key = detail::type_key<C>();
    auto* base = find_store(key);
    if (!base && create) base = put_store(key, std::make_unique<detail::ComponentStore<C>>());
    return static_cast<detail::ComponentStore<C>*>(base);
  }
  template <class C>
  const detail::ComponentStore<C>* store() const {
    return static_cast<const detail::ComponentStore<C>*>(find_store(detail::type_key<C>()));
  }

 private:
  template <class R>
  detail::ResourceBoxT<R>* find_box() const {
    return static_cast<detail::ResourceBoxT<R>*>(find_resource(detail::type_key<R>()));
  }
  template <class M>
  detail::MessageQueue<M>& queue() {
    auto* q = find_queue(detail::type_key<M>());
    if (!q) unregistered_message(detail::type_key<M>());
    return *static_cast<detail::MessageQueue<M>*>(q);
  }

  detail::ResourceBox* find_resource(detail::TypeKey key) const;
  void put_resource(detail::TypeKey key, std::unique_ptr<detail::ResourceBox> box);
  bool erase_resource(detail::TypeKey key);
  [[noreturn]] static void missing_resource(detail::TypeKey key);
  detail::MessageQueueBase* find_queue(detail::TypeKey key) const;
  void put_queue(detail::TypeKey key, std::unique_ptr<detail::MessageQueueBase> q);
  [[noreturn]] static void unregistered_message(detail::TypeKey key);
  detail::ComponentStoreBase* find_store(detail::TypeKey key) const;
  detail::ComponentStoreBase* put_store(detail::TypeKey key, std::unique_ptr<detail::ComponentStoreBase> s);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Commands commands_;
  std::uint64_t tick_ = 0;
  bool in_system_ = false;
};

// A snapshot of the entities that match, in spawn order; items are
// (Entity, C&...) tuples for structured bindings:
//   for (auto [e, t] : world.query<Transform>().with<MainCamera>()) ...
template <class... Cs>
class Query {
 public:
  using Item = std::tuple<Entity, Cs&...>;

  explicit Query(World& world) : world_(&world) {
    auto stores = std::make_tuple(world.store<std::remove_const_t<Cs>>(false)...);
    bool all_present = std::apply([](auto*... s) { return ((s != nullptr) && ...); }, stores);
    if (!all_present) return;
    for (Entity e : world.entities())
      if (std::apply([&](auto*... s) { return (s->has(e.index) && ...); }, stores)) entities_.push_back(e);
  }

  // Keeps only entities that carry every F (markers or any component).
  template <class... Fs>
  Query& with() & {
    filter([&](Entity e) { return (world_->has<Fs>(e) && ...); });
    return *this;
  }
  template <class... Fs>
  Query with() && {
    return std::move(with<Fs...>());
  }
  // Keeps only entities that carry none of Fs.
  template <class... Fs>
  Query& without() & {
    filter([&](Entity e) { return !(world_->has<Fs>(e) || ...); });
    return *this;
  }
  template <class... Fs>
  Query without() && {
    return std::move(without<Fs...>());
  }

  std::size_t size() const { return entities_.size(); }
  bool empty() const { return entities_.empty(); }
  const std::vector<Entity>& entities() const { return entities_; }
  bool contains(Entity e) const {
    for (Entity x : entities_)
      if (x == e) return true;
    return false;
  }

  // The item of `e` when it matches.
  std::optional<Item> get(Entity e) {
    if (!contains(e)) return std::nullopt;
    return item(e);
  }
  // The one matching item; nothing for zero or several matches.
  std::optional<Item> single() {
    if (entities_.size() != 1) return std::nullopt;
    return item(entities_.front());
  }
  std::optional<Entity> single_entity() const {
    if (entities_.size() != 1) return std::nullopt;
    return entities_.front();
  }

  class iterator {
   public:
    iterator(Query* q, std::size_t i) : q_(q), i_(i) {}
    Item operator*() const { return q_->item(q_->entities_[i_]); }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    Query* q_;
    std::size_t i_;
  };
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, entities_.size()); }

 private:
  template <class P>
  void filter(P keep) {
    std::vector<Entity> kept;
    for (Entity e : entities_)
      if (keep(e)) kept.push_back(e);
    entities_ = std::move(kept);
  }
  template <class C>
  C& fetch(Entity e) {
    auto* slot = world_->store<std::remove_const_t<C>>(false)->find(e.index);
    if constexpr (!std::is_const_v<C>) slot->changed_tick = world_->write_tick();
    return slot->value;
  }
  Item item(Entity e) { return Item(e, fetch<Cs>(e)...); }

  World* world_;
  std::vector<Entity> entities_;
};

// ----- out-of-line template definitions -----

template <class T>
void Mut<T>::set_changed() {
  *tick_ = world_->write_tick();
}

template <class... Cs>
Commands::EntityCommands Commands::spawn(Cs... components) {
  Entity e = world_->reserve_entity();
  spawn_reserved(e, std::move(components)...);
  return EntityCommands(*this, e);
}

template <class... Cs>
void Commands::spawn_reserved(Entity e, Cs... components) {
  add([e, cs = std::make_tuple(std::move(components)...)](World& w) mutable {
    w.spawn_reserved(e);
    std::apply([&](auto&... c) { (w.insert(e, std::move(c)), ...); }, cs);
  });
}

template <class C>
void Commands::insert(Entity e, C component) {
  add([e, c = std::move(component)](World& w) mutable { w.insert(e, std::move(c)); });
}

template <class C>
void Commands::remove(Entity e) {
  add([e](World& w) { w.remove<C>(e); });
}

template <class R>
void Commands::insert_resource(R value) {
  add([v = std::move(value)](World& w) mutable { w.insert_resource(std::move(v)); });
}

template <class R>
void Commands::init_resource() {
  add([](World& w) { w.init_resource<R>(); });
}

template <class R>
void Commands::remove_resource() {
  add([](World& w) { w.remove_resource<R>(); });
}

}  // namespace engine

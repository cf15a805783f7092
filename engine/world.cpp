/*
 * Owns the storage behind the world's templates, which turn a type into a key and cast what these
 * lookups return. An entity is an index plus a generation; its slot goes from Free to Reserved to
 * Alive and back to Free, and old handles stop matching once it is released. Deferred commands
 * wait in one queue until apply_commands runs them on the same world, and the tick functions
 * supply the stamps that writes carry.
 */
#include "engine/world.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace engine {

namespace {
enum class SlotState : unsigned char { Free, Reserved, Alive };
struct EntitySlot {
  std::uint32_t generation = 0;
  SlotState state = SlotState::Free;
};
}  // namespace

struct World::Impl {
  std::unordered_map<detail::TypeKey, std::unique_ptr<detail::ResourceBox>> resources;
  // Queues in registration order, so the per-frame swap is deterministic.
  std::vector<std::pair<detail::TypeKey, std::unique_ptr<detail::MessageQueueBase>>> queues;
  std::unordered_map<detail::TypeKey, std::unique_ptr<detail::ComponentStoreBase>> stores;
  std::vector<EntitySlot> slots;
  std::vector<std::uint32_t> free_indices;
  std::vector<Entity> alive;  // spawn order
};

World::World() : impl_(std::make_unique<Impl>()), commands_(*this) {}
World::~World() {
  // Pending commands may hold values whose destructors use the world.
  commands_.queue_.clear();
}

// ----- resources -----

detail::ResourceBox* World::find_resource(detail::TypeKey key) const {
  auto it = impl_->resources.find(key);
  return it == impl_->resources.end() ? nullptr : it->second.get();
}
// insert_resource comes here only when no box exists; a present value is assigned in place, so
// references to it survive a replacement.
void World::put_resource(detail::TypeKey key, std::unique_ptr<detail::ResourceBox> box) {
  impl_->resources[key] = std::move(box);
}
bool World::erase_resource(detail::TypeKey key) { return impl_->resources.erase(key) > 0; }
void World::missing_resource(detail::TypeKey key) {
  fatal("resource " + detail::type_name(key) + " is not present");
}

// ----- messages -----

detail::MessageQueueBase* World::find_queue(detail::TypeKey key) const {
  for (auto& [k, q] : impl_->queues)
    if (k == key) return q.get();
  return nullptr;
}
void World::put_queue(detail::TypeKey key, std::unique_ptr<detail::MessageQueueBase> q) {
  impl_->queues.emplace_back(key, std::move(q));
}
void World::unregistered_message(detail::TypeKey key) {
  fatal("message type " + detail::type_name(key) + " was never registered (add_message)");
}
void World::update_messages() {
  for (auto& [k, q] : impl_->queues) q->update();
}

// ----- entities -----

Entity World::reserve_entity() {
  std::uint32_t index;
  if (!impl_->free_indices.empty()) {
    // The most recently freed index is reused first, and its slot already carries the raised
    // generation.
    index = impl_->free_indices.back();
    impl_->free_indices.pop_back();
  } else {
    index = std::uint32_t(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  auto& slot = impl_->slots[index];
  slot.state = SlotState::Reserved;
  return Entity{index, slot.generation};
}

bool World::spawn_reserved(Entity e) {
  if (e.index >= impl_->slots.size()) return false;
  auto& slot = impl_->slots[e.index];
  if (slot.generation != e.generation || slot.state != SlotState::Reserved) return false;
  slot.state = SlotState::Alive;
  impl_->alive.push_back(e);
  return true;
}

Entity World::spawn_empty() {
  Entity e = reserve_entity();
  spawn_reserved(e);
  return e;
}

bool World::despawn(Entity e) {
  if (e.index >= impl_->slots.size()) return false;
  auto& slot = impl_->slots[e.index];
  // A Reserved id passes this test too: its index is given back, yet the result is false because
  // nothing was alive.
  if (slot.generation != e.generation || slot.state == SlotState::Free) return false;
  bool was_alive = slot.state == SlotState::Alive;
  if (was_alive) {
    // Stores know only the index, so components left here would show up on the next entity given
    // this index.
    for (auto& [k, s] : impl_->stores) s->remove(e.index);
    auto& alive = impl_->alive;
    alive.erase(std::find(alive.begin(), alive.end(), e));
  }
  slot.state = SlotState::Free;
  // After Entity{3, 0} goes, slot 3 has generation 1; the next holder is {3, 1} and {3, 0} no
  // longer matches.
  ++slot.generation;
  impl_->free_indices.push_back(e.index);
  return was_alive;
}

bool World::contains(Entity e) const {
  if (e.index >= impl_->slots.size()) return false;
  auto& slot = impl_->slots[e.index];
  return slot.generation == e.generation && slot.state == SlotState::Alive;
}

const std::vector<Entity>& World::entities() const { return impl_->alive; }

detail::ComponentStoreBase* World::find_store(detail::TypeKey key) const {
  auto it = impl_->stores.find(key);
  return it == impl_->stores.end() ? nullptr : it->second.get();
}
detail::ComponentStoreBase* World::put_store(detail::TypeKey key, std::unique_ptr<detail::ComponentStoreBase> s) {
  auto* raw = s.get();
  impl_->stores[key] = std::move(s);
  return raw;
}

// ----- commands and ticks -----

void World::apply_commands() {
  while (!commands_.queue_.empty()) {
    // Commands may queue further commands while they run. Moving the batch out keeps that growth
    // away from the vector being iterated, and the loop runs the newcomers after the whole batch.
    auto batch = std::move(commands_.queue_);
    commands_.queue_.clear();
    for (auto& c : batch) c(*this);
  }
}

Entity Commands::reserve() { return world_->reserve_entity(); }

void Commands::despawn(Entity e) {
  add([e](World& w) { w.despawn(e); });
}

// With tick_ at 7, two writes outside a system get 8 and 9; a system begun then gets 10, and its
// writes all share 10.
std::uint64_t World::write_tick() { return in_system_ ? tick_ : ++tick_; }
std::uint64_t World::begin_system_tick() {
  in_system_ = true;
  return ++tick_;
}
void World::end_system_tick() { in_system_ = false; }

}  // namespace engine

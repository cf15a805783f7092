/*
 * Builds lists of system declarations with the edges between them, and keeps the state that a
 * system carries from one run to the next. A Systems value stores its edges as index pairs into
 * its own declaration list, so merging several values means shifting those indexes. The
 * configuration calls write only into the declarations already present, so a call made before a
 * merge affects just that part.
 */
#include "engine/schedule.h"

#include <unordered_map>

#include "engine/detail/systems.h"

namespace engine {

const char* schedule_name(Schedule s) {
  switch (s) {
    case Schedule::Startup: return "Startup";
    case Schedule::First: return "First";
    case Schedule::PreUpdate: return "PreUpdate";
    case Schedule::Update: return "Update";
    case Schedule::PostUpdate: return "PostUpdate";
    case Schedule::Last: return "Last";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "?";
}

// ----- per-system state -----

namespace detail {

struct SystemState {
  std::uint64_t last_run = 0;
  bool has_run = false;
  std::unordered_map<TypeKey, MessageCursor> cursors;
  std::unordered_map<TypeKey, std::unique_ptr<LocalBox>> locals;
};

SystemStatePtr new_system_state() { return SystemStatePtr(new SystemState()); }
void SystemStateDeleter::operator()(SystemState* s) const { delete s; }
// The first request for a type creates its cursor; the reference stays valid as other types are
// added, because unordered_map does not move its elements when it grows.
MessageCursor& system_cursor(SystemState& s, TypeKey message_type) { return s.cursors[message_type]; }
LocalBox& system_local(SystemState& s, TypeKey type, LocalFactory make) {
  auto& slot = s.locals[type];
  // The slot is empty on the first request for a type, so `make` runs then; later calls get the
  // same box back, whichever factory they pass.
  if (!slot) slot = make();
  return *slot;
}
bool system_has_run(const SystemState& s) { return s.has_run; }
std::uint64_t system_last_run(const SystemState& s) { return s.last_run; }

void finish_system_run(SystemState& s, std::uint64_t this_run) {
  s.last_run = this_run;
  s.has_run = true;
}

void run_nested(Ctx& outer, SystemState& state, Fn<void(Ctx&)>& body) {
  Ctx inner(outer.world(), state);
  body(inner);
  // Reached only when the body returns: if it throws, last_run and has_run keep their earlier
  // values.
  finish_system_run(state, outer.world().change_tick());
}

}  // namespace detail

// ----- Systems -----

Systems::Systems() : impl_(std::make_unique<detail::SystemsImpl>()) {}
Systems::Systems(Systems&&) noexcept = default;
Systems& Systems::operator=(Systems&&) noexcept = default;
Systems::~Systems() = default;

Systems Systems::single(std::string name, SystemFn body, const void* fn_key, bool exclusive) {
  Systems s;
  detail::SystemDecl decl;
  decl.name = std::move(name);
  decl.body = std::move(body);
  if (fn_key) decl.keys.push_back(fn_key);
  decl.exclusive = exclusive;
  s.impl_->decls.push_back(std::move(decl));
  return s;
}

namespace {
// Appends `part` to `into`, keeping its inner edges; returns the index range
// the part occupies.
std::pair<std::size_t, std::size_t> append(detail::SystemsImpl& into, Systems& part) {
  auto& p = part.impl();
  // With 3 declarations already in `into`, a part of two with the edge (0, 1) adds the edge (3, 4)
  // and yields the range {3, 5}. The part's declarations are moved out, so it must not be used
  // afterwards.
  std::size_t base = into.decls.size();
  for (auto& decl : p.decls) into.decls.push_back(std::move(decl));
  for (auto [a, b] : p.edges) into.edges.emplace_back(a + base, b + base);
  return {base, into.decls.size()};
}
}  // namespace

Systems Systems::group_of(Systems* parts, std::size_t count) {
  Systems s;
  for (std::size_t i = 0; i < count; ++i) append(*s.impl_, parts[i]);
  return s;
}

Systems Systems::chain_of(Systems* parts, std::size_t count) {
  Systems s;
  std::pair<std::size_t, std::size_t> prev{0, 0};
  for (std::size_t i = 0; i < count; ++i) {
    auto range = append(*s.impl_, parts[i]);
    // Links every system of the previous part to every system of this one: parts of 2 and 3
    // systems give 6 edges.
    if (i > 0)
      for (std::size_t a = prev.first; a < prev.second; ++a)
        for (std::size_t b = range.first; b < range.second; ++b) s.impl_->edges.emplace_back(a, b);
    prev = range;
  }
  return s;
}

Systems& Systems::in_set(Label set) & {
  for (auto& decl : impl_->decls) decl.sets.push_back(set);
  return *this;
}
Systems& Systems::before(Label other) & {
  for (auto& decl : impl_->decls) decl.before.push_back(other);
  return *this;
}
Systems& Systems::after(Label other) & {
  for (auto& decl : impl_->decls) decl.after.push_back(other);
  return *this;
}
Systems& Systems::run_if(ConditionFn condition) & {
  // All declarations point to one condition object, so any state inside it is shared between them.
  auto shared = std::make_shared<ConditionFn>(std::move(condition));
  for (auto& decl : impl_->decls) decl.conditions.push_back(shared);
  return *this;
}
Systems& Systems::on_main_thread() & {
  for (auto& decl : impl_->decls) decl.main_thread = true;
  return *this;
}
Systems& Systems::chain() & {
  // Works on single declarations, not on parts: three of them gain (0, 1) and (1, 2), beside the
  // edges they already have. Starting at 1 adds nothing for an empty or single-system value.
  for (std::size_t i = 1; i < impl_->decls.size(); ++i) impl_->edges.emplace_back(i - 1, i);
  return *this;
}
Systems& Systems::also_known_as(const void* fn_key) & {
  for (auto& decl : impl_->decls) decl.keys.push_back(fn_key);
  return *this;
}
std::size_t Systems::size() const { return impl_->decls.size(); }

}  // namespace engine

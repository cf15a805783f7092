/*
 * Drives an application frame by frame on state held in one private Impl. Adding systems or
 * configuring sets only records them and marks the schedule dirty; the order is worked out when
 * that schedule is next run or listed. Each frame runs hooks, clocks and schedules in a fixed
 * sequence, then reads the redraw and exit messages into its result, which the default main loop
 * uses to decide when to stop. The first frame closes the adding of plugins, while systems can
 * still be added later.
 */
#include "engine/app.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <queue>
#include <set>

#include "engine/detail/systems.h"
#include "engine/time.h"

namespace engine {

namespace {

// Held by unique_ptr in the schedule, so a running entry keeps its address when a system adds more
// and the vector grows.
struct SystemEntry {
  detail::SystemDecl decl;
  detail::SystemStatePtr state = detail::new_system_state();
};

struct ScheduleData {
  std::vector<std::unique_ptr<SystemEntry>> systems;  // insertion order
  // Index pairs into systems; the first runs before the second.
  std::vector<std::pair<std::size_t, std::size_t>> edges;
  std::vector<SetConfig> sets;
  bool dirty = true;
  std::vector<std::size_t> order;
};

// Is `set` the label `target` or nested (through in_set) inside it?
bool set_within(const ScheduleData& s, const Label& set, const Label& target, int depth = 0) {
  if (set == target) return true;
  if (depth > 64) return false;  // cyclic nesting: treat as unrelated
  // A set may be configured more than once, so the search goes on through every entry with this
  // label.
  for (auto& c : s.sets)
    if (c.set() == set)
      for (auto& parent : c.parents())
        if (set_within(s, parent, target, depth + 1)) return true;
  return false;
}

bool matches(const ScheduleData& s, const SystemEntry& e, const Label& l) {
  switch (l.kind()) {
    case Label::Kind::Name: return e.decl.name == l.name();
    case Label::Kind::Function:
      return std::find(e.decl.keys.begin(), e.decl.keys.end(), l.key()) != e.decl.keys.end();
    case Label::Kind::Set:
      for (auto& set : e.decl.sets)
        if (set_within(s, set, l)) return true;
      return false;
  }
  return false;
}

// Returns indices in insertion order. An empty result adds no edges, so ordering against a label
// that matches nothing has no effect.
std::vector<std::size_t> members(const ScheduleData& s, const Label& l) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < s.systems.size(); ++i)
    if (matches(s, *s.systems[i], l)) out.push_back(i);
  return out;
}

// Stable topological sort: among the systems whose predecessors have all
// been placed, the one added first goes next.
void resolve(ScheduleData& s, Schedule which) {
  std::size_t n = s.systems.size();
  std::set<std::pair<std::size_t, std::size_t>> edges(s.edges.begin(), s.edges.end());
  // Links every pair except a system with itself; otherwise a system ordered against a set it
  // belongs to would wait for itself forever.
  auto link = [&](const std::vector<std::size_t>& from, const std::vector<std::size_t>& to) {
    for (auto a : from)
      for (auto b : to)
        if (a != b) edges.emplace(a, b);
  };
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& l : s.systems[i]->decl.before) link({i}, members(s, l));
    for (auto& l : s.systems[i]->decl.after) link(members(s, l), {i});
  }
  for (auto& c : s.sets) {
    auto own = members(s, c.set());
    for (auto& l : c.befores()) link(own, members(s, l));
    for (auto& l : c.afters()) link(members(s, l), own);
  }
  std::vector<std::vector<std::size_t>> next(n);
  std::vector<std::size_t> indegree(n, 0);
  for (auto [a, b] : edges) {
    next[a].push_back(b);
    ++indegree[b];
  }
  // A min-heap, so the lowest index goes first. With systems 0, 1, 2 and the edge 2 before 0, it
  // starts with 1 and 2 and the order becomes 1, 2, 0.
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
  for (std::size_t i = 0; i < n; ++i)
    if (indegree[i] == 0) ready.push(i);
  s.order.clear();
  while (!ready.empty()) {
    auto i = ready.top();
    ready.pop();
    s.order.push_back(i);
    for (auto b : next[i])
      if (--indegree[b] == 0) ready.push(b);
  }
  // Systems left over still have unplaced predecessors, so the message names those on a cycle and
  // also those waiting behind one.
  if (s.order.size() != n) {
    std::string names;
    for (std::size_t i = 0; i < n; ++i)
      if (indegree[i] > 0) names += (names.empty() ? "" : ", ") + s.systems[i]->decl.name;
    fatal(std::string("ordering cycle in schedule ") + schedule_name(which) + " among: " + names);
  }
  s.dirty = false;
}

// Marks a system as running for change ticks even if its body throws (tests
// replace the fatal handler with one that throws).
struct TickGuard {
  World& w;
  ~TickGuard() { w.end_system_tick(); }
};

// Conditions and body share one tick. The first false condition skips the body and
// finish_system_run, so a skipped turn is not recorded as a run.
void run_entry(World& world, SystemEntry& e) {
  Ctx ctx(world, *e.state);
  {
    std::uint64_t this_run = world.begin_system_tick();
    TickGuard guard{world};
    bool run = true;
    for (auto& c : e.decl.conditions)
      if (!(*c)(ctx)) {
        run = false;
        break;
      }
    if (run) {
      e.decl.body(ctx);
      detail::finish_system_run(*e.state, this_run);
    }
  }
  // The guard's scope has closed, so the system tick ends before the commands are applied. This
  // happens even when a condition skipped the body.
  world.apply_commands();
}

}  // namespace

struct App::Impl {
  // Declared first so that it is destroyed last, after the members below.
  World world;
  std::vector<std::pair<detail::TypeKey, std::unique_ptr<Plugin>>> plugins;
  bool finished = false;
  bool startup_done = false;
  ScheduleData schedules[kScheduleCount];
  std::vector<std::pair<std::string, HookFn>> hooks[kFrameStageCount];
  RunnerFn runner;
  std::shared_ptr<ClockSource> clock = std::make_shared<SteadyClock>();
  Duration startup{};
  // Empty before the first frame and after set_clock; the next delta is then zero.
  std::optional<Duration> last_update;
  MessageCursor redraw_cursor, exit_cursor;
  std::uint64_t frames = 0;

  void run_hooks(App& app, FrameStage stage) {
    for (auto& [name, hook] : hooks[int(stage)]) hook(app);
  }
  // RealTime gets the raw delta, Time a clamped one. After a long stall Time advances by kMaxDelta
  // at most, so its elapsed value can fall behind RealTime's; a clock that steps back adds zero.
  void advance_clocks() {
    Duration now = clock->now();
    Duration delta = last_update ? now - *last_update : Duration::zero();
    last_update = now;
    auto real = world.res_mut<RealTime>();
    real->elapsed = now - startup;
    real->delta = delta;
    auto time = world.res_mut<Time>();
    Duration d = std::clamp(delta, Duration::zero(), Duration(Time::kMaxDelta));
    time->delta = d;
    time->elapsed += d;
  }
};

App::App() : impl_(std::make_unique<Impl>()) {
  impl_->startup = impl_->clock->now();
  impl_->world.insert_resource(Time{});
  impl_->world.insert_resource(RealTime{});
  impl_->world.add_message<RequestRedraw>();
  impl_->world.add_message<AppExit>();
}

App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;

App::~App() {
  // A moved-from App has no Impl left to tear down.
  if (!impl_) return;
  // Systems and plugins may own values whose destructors reach the world:
  // drop them before it goes.
  for (auto& s : impl_->schedules) s.systems.clear();
  impl_->plugins.clear();
}

World& App::world() { return impl_->world; }

// The plugin is stored before add_plugin calls its build, so has_plugin already reports it there.
// The returned reference survives build adding further plugins, because the vector holds pointers.
Plugin& App::adopt_plugin(detail::TypeKey key, std::unique_ptr<Plugin> plugin) {
  if (impl_->finished) fatal("plugin " + detail::type_name(key) + " added after the app finished adding plugins");
  if (has_plugin_key(key)) fatal("plugin " + detail::type_name(key) + " added twice");
  impl_->plugins.emplace_back(key, std::move(plugin));
  return *impl_->plugins.back().second;
}

bool App::has_plugin_key(detail::TypeKey key) const {
  for (auto& [k, p] : impl_->plugins)
    if (k == key) return true;
  return false;
}

void App::finish() { impl_->finished = true; }
bool App::finished() const { return impl_->finished; }

App& App::add_systems(Schedule schedule, Systems systems) {
  auto& s = impl_->schedules[int(schedule)];
  auto& in = systems.impl();
  std::size_t base = s.systems.size();
  for (auto& decl : in.decls) {
    auto e = std::make_unique<SystemEntry>();
    e->decl = std::move(decl);
    s.systems.push_back(std::move(e));
  }
  // The incoming edges count from zero within their own batch: with three systems already present,
  // (0, 1) becomes (3, 4).
  for (auto [a, b] : in.edges) s.edges.emplace_back(a + base, b + base);
  s.dirty = true;
  return *this;
}

App& App::configure_sets(Schedule schedule, SetConfig config) {
  auto& s = impl_->schedules[int(schedule)];
  s.sets.push_back(std::move(config));
  s.dirty = true;
  return *this;
}

App& App::chain_sets(Schedule schedule, std::initializer_list<Label> sets) {
  const Label* prev = nullptr;
  for (auto& l : sets) {
    // Only neighbors are linked: chaining A, B, C while B has no systems puts no order between A
    // and C.
    if (prev) configure_sets(schedule, configure_set(*prev).before(l));
    prev = &l;
  }
  return *this;
}

App& App::add_hook(FrameStage stage, std::string name, HookFn hook) {
  impl_->hooks[int(stage)].emplace_back(std::move(name), std::move(hook));
  return *this;
}

void App::run_schedule(Schedule schedule) {
  auto& s = impl_->schedules[int(schedule)];
  if (s.dirty) resolve(s, schedule);
  // Systems added while the schedule runs take effect from the next run.
  auto order = s.order;
  // Each entry is looked up afresh because the vector may have grown; systems are only appended,
  // so the copied indices still hold.
  for (auto i : order) run_entry(impl_->world, *s.systems[i]);
}

std::vector<std::string> App::system_order(Schedule schedule) {
  auto& s = impl_->schedules[int(schedule)];
  if (s.dirty) resolve(s, schedule);
  std::vector<std::string> names;
  for (auto i : s.order) names.push_back(s.systems[i]->decl.name);
  return names;
}

FrameResult App::update() {
  finish();
  auto& im = *impl_;
  im.run_hooks(*this, FrameStage::BeginFrame);
  im.advance_clocks();
  if (!im.startup_done) {
    run_schedule(Schedule::Startup);
    im.world.apply_commands();
    // Set after the schedule, so a Startup that throws runs again on the next update.
    im.startup_done = true;
    im.run_hooks(*this, FrameStage::AfterStartup);
  }
  im.world.update_messages();
  run_schedule(Schedule::First);
  im.run_hooks(*this, FrameStage::BeforePreUpdate);
  run_schedule(Schedule::PreUpdate);
  im.run_hooks(*this, FrameStage::BeforeUpdate);
  run_schedule(Schedule::Update);
  im.run_hooks(*this, FrameStage::BeforePostUpdate);
  run_schedule(Schedule::PostUpdate);
  im.run_hooks(*this, FrameStage::BeforeLast);
  run_schedule(Schedule::Last);
  // Picks up commands queued by BeforeLast hooks when Last has no systems to apply them.
  im.world.apply_commands();

  FrameResult result;
  auto redraws = im.world.read_messages<RequestRedraw>(im.redraw_cursor);
  result.redraw_requested = !redraws.empty();
  redraws.clear();
  auto exits = im.world.read_messages<AppExit>(im.exit_cursor);
  if (const AppExit* first = exits.next()) result.exit = *first;
  // The first AppExit decides the status; the rest are dropped here.
  exits.clear();

  im.run_hooks(*this, FrameStage::AfterLast);
  // Counted at the very end, so frame_count() reads 0 throughout the first frame.
  ++im.frames;
  return result;
}

std::uint64_t App::frame_count() const { return impl_->frames; }

int App::run() {
  finish();
  if (impl_->runner) {
    // Moved to a local so that a set_runner call made during the run cannot destroy the callable
    // being executed.
    RunnerFn runner = std::move(impl_->runner);
    return runner(*this);
  }
  for (;;) {
    FrameResult r = update();
    if (r.exit) return r.exit->status;
  }
}

void App::set_runner(RunnerFn runner) { impl_->runner = std::move(runner); }

// The clock must not be null, as it is read at once. Clearing last_update keeps a delta from being
// taken between two different clocks; the elapsed value in Time carries on.
void App::set_clock(std::shared_ptr<ClockSource> clock) {
  impl_->clock = std::move(clock);
  impl_->startup = impl_->clock->now();
  impl_->last_update.reset();
}

}  // namespace engine

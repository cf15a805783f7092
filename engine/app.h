#pragma once
// The application: plugins, the world, the schedules and the frame runner.
//
// A frame (App::update) runs, in order:
//   hooks BeginFrame (the platform pumps OS events into input messages)
//   clocks advance (Time, RealTime)
//   Startup schedule, first frame only, its commands applied; hooks AfterStartup
//   message queues swap (start of First); First
//   hooks BeforePreUpdate; PreUpdate      (engine input state: set InputSystems)
//   hooks BeforeUpdate;    Update         (the GUI pass is open here)
//   hooks BeforePostUpdate; PostUpdate
//   hooks BeforeLast;      Last
//   the runner reads RequestRedraw and AppExit
//   hooks AfterLast (the platform renders)
// The platform layer installs its steps as hooks and as systems in the
// schedules; the GUI pass ends in a PostUpdate system ordered after the
// systems that still ask the GUI about this frame.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/ctx.h"
#include "engine/detail/fn.h"
#include "engine/detail/type_key.h"
#include "engine/fatal.h"
#include "engine/schedule.h"
#include "engine/world.h"

namespace engine {

class App;
class ClockSource;

// A plugin's build step runs at once when the plugin is added, on the main
// thread, and inserts resources, registers messages and adds systems.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual void build(App& app) = 0;
};

// Messages the runner reads after the last schedule.
struct RequestRedraw {};
struct AppExit {
  int status = 0;
};

// What a frame asks of the runner.
struct FrameResult {
  bool redraw_requested = false;  // a RequestRedraw was written
  std::optional<AppExit> exit;    // the first AppExit written, if any
};

enum class FrameStage : std::uint8_t {
  BeginFrame,
  AfterStartup,
  BeforePreUpdate,
  BeforeUpdate,
  BeforePostUpdate,
  BeforeLast,
  AfterLast,
};
inline constexpr int kFrameStageCount = 7;

using HookFn = detail::Fn<void(App&)>;
using RunnerFn = detail::Fn<int(App&)>;

class App {
 public:
  // An app with Time, RealTime (steady clock) and the RequestRedraw and
  // AppExit messages.
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;

  World& world();

  // Adds a plugin and runs its build step now. Adding a plugin of a type
  // that was already added, or adding any plugin after finish(), is fatal.
  template <class P>
  App& add_plugin(P plugin = P{}) {
    static_assert(std::is_base_of_v<Plugin, P>, "plugins derive from engine::Plugin");
    Plugin& added = adopt_plugin(detail::type_key<P>(), std::make_unique<P>(std::move(plugin)));
    added.build(*this);
    return *this;
  }
  template <class P>
  bool has_plugin() const {
    return has_plugin_key(detail::type_key<P>());
  }
  // Ends the adding of plugins. update() and run() call it on first use.
  void finish();
  bool finished() const;

  // ----- registration shortcuts -----
  template <class R>
  App& insert_resource(R value) {
    world().insert_resource(std::move(value));
    return *this;
  }
  // Keeps a value an earlier plugin put there.
  template <class R>
  App& insert_resource_if_absent(R value) {
    world().insert_resource_if_absent(std::move(value));
    return *this;
  }
  template <class R>
  App& init_resource() {
    world().init_resource<R>();
    return *this;
  }
  // Idempotent.
  template <class M>
  App& add_message() {
    world().add_message<M>();
    return *this;
  }

  App& add_systems(Schedule schedule, Systems systems);
  App& configure_sets(Schedule schedule, SetConfig config);
  // Every system of each set runs before every system of the next set.
  App& chain_sets(Schedule schedule, std::initializer_list<Label> sets);

  // A step of the frame outside the schedules (see FrameStage).
  App& add_hook(FrameStage stage, std::string name, HookFn hook);

  // ----- running -----

  // Runs one frame (see the top of this file).
  FrameResult update();
  // Runs one schedule's systems now (in its resolved order) with commands
  // applied after each system. Startup is not marked done by this.
  void run_schedule(Schedule schedule);
  // The resolved order of a schedule, as system names. Fatal on a cycle.
  std::vector<std::string> system_order(Schedule schedule);
  // Frames run so far.
  std::uint64_t frame_count() const;

  // The main loop: calls the runner set by the platform, or by default
  // runs frames until an AppExit is written. Returns the runner's status.
  int run();
  void set_runner(RunnerFn runner);

  // Replaces the clock that drives Time and RealTime; start-up becomes the
  // clock's current reading and the next frame has a zero delta.
  void set_clock(std::shared_ptr<ClockSource> clock);

 private:
  Plugin& adopt_plugin(detail::TypeKey key, std::unique_ptr<Plugin> plugin);
  bool has_plugin_key(detail::TypeKey key) const;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine

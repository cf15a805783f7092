#pragma once
// Assembly of the application: crash hook, window, clear color, GUI sets,
// GUI toolkit, window icon, theme and the feature plugins in their fixed
// order.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/shell/gui/ui_set.h"

namespace engine {
class App;
class World;
}  // namespace engine


// Present once the window-icon attempt is done.
struct IconSet {};

// Sets the compiled-in icon on the primary window (exclusive system; runs
// every frame until IconSet exists).
void set_window_icon(engine::World& world);
// The same with the ICO bytes given (tests use their own files).
void set_window_icon_from(engine::World& world, std::span<const std::uint8_t> ico);

namespace lib {

// One feature plugin of the fixed order. `add` is empty for modules that
// are not built yet; their place in the order is kept.
struct FeaturePlugin {
  const char* name;
  void (*add)(engine::App& app);
};

// The feature plugins in the order in which they are added.
std::span<const FeaturePlugin> feature_plugins();

enum class Mode { Windowed, Headless };

// Builds the whole application into `app` (everything but the crash hook)
// and returns the names of the feature plugins added, in order.
std::vector<std::string> assemble(engine::App& app, Mode mode);

// Installs the crash hook, assembles the application and runs it until
// the window closes. Returns the process exit status (0 for a normal end).
int run(int argc, char** argv);

}  // namespace lib

#pragma once
// A diagnostic window listing the depths at which the canvas draws its
// stitch-line meshes and fill meshes, shown in the Technical view while the
// view settings' depth-debug flag is on. The flag is switched on for a run
// by starting the editor with TOLVANE_DEPTH_DEBUG=1 in the environment.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class Ctx;
class App;
}  // namespace engine

namespace ui_viewport {

struct DepthRows {
  std::vector<std::string> lines;  // "  key=3 → z=0.000003", by ascending key
  std::vector<std::string> fills;  // "  id=4 → z=0.750000", by descending z
};

// The rows of the window; a z that is not a number sorts after every other.
DepthRows depth_rows(std::vector<std::pair<std::int32_t, float>> line_meshes,
                     std::vector<std::pair<std::uint32_t, float>> fill_meshes);

// Whether the environment asks for the depth window.
bool depth_debug_requested(const char* env_value);

// GUI system.
void debug_z_overlay(engine::Ctx& ctx);

}  // namespace ui_viewport

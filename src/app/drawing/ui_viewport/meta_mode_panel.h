#pragma once
// The Meta tool's floating panel at the lower-right corner of the canvas:
// what a press of the tool places (meta nodes, the thread start, the thread
// end) and buttons that remove the primary object's start or end point.

#include <optional>

#include "model/objects/resources.h"
#include "model/tools/active_tool.h"
#include "model/tools/meta_mode.h"

namespace engine {
class Ctx;
}
namespace objects {
struct ObjectList;
}

namespace ui_viewport {

// Whether the panel shows: the Meta tool outside the Simulation view, on a
// primary object whose style takes start and end points.
bool meta_mode_panel_shown(const objects::ObjectList& list, tools::ActiveTool tool, objects::ViewMode view);

// What the panel's buttons did this frame.
struct MetaModeClicks {
  std::optional<tools::MetaMode> mode;
  bool clear_start = false;
  bool clear_end = false;
};

// Removes the start or end point the clicks ask for from the primary
// object and marks it stale. Returns whether the list changed.
bool apply_meta_mode_clicks(objects::ObjectList& list, const MetaModeClicks& clicks);

// GUI system.
void render_meta_mode_panel(engine::Ctx& ctx);

}  // namespace ui_viewport

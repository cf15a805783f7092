#pragma once
// The floating panel of node operations shown at the lower-left corner of
// the canvas while nodes are edited with the pen or the edit tool.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/node_link/node_link.h"
#include "model/objects/path.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"

namespace engine {
class Ctx;
}

namespace ui_viewport {

// What was clicked in the panel this frame.
struct NodePanelClicks {
  std::optional<objects::NodeMode> mode;
  bool join = false;
  bool break_segment = false;
  bool select_connected = false;
  float inset = 0.0f;  // mm; negative inwards
};

// The panel shows for the pen and edit tools outside the Simulation view,
// when the primary object has the first selected node with a mode entry.
bool node_panel_shown(const objects::ObjectList& list, tools::ActiveTool tool, objects::ViewMode view);

// The hover texts of Join and Break for the current candidates.
std::string_view join_hover_text(const std::optional<node_link::JoinCandidate>& candidate);
std::string_view break_hover_text(const std::vector<objects::Subpath>& subpaths,
                                  const std::optional<node_link::BreakCandidate>& candidate);

// The distance one click of Inset or Outset moves the nodes, and its text
// ("0.25 mm").
inline constexpr float kInsetStep = 0.25f;
std::string inset_step_text();

// Applies the clicks to the primary object: Join or Break (when possible)
// alone, otherwise select connected, inset and the chosen mode in that order.
void apply_node_panel(objects::ObjectList& list, const NodePanelClicks& clicks);

// The rectangle (top-left, bottom-right, GUI points) where the panel drew
// the control with this label in the last frame it showed.
std::optional<std::pair<objects::Vec2, objects::Vec2>> node_panel_item_rect(std::string_view label);

// The hover text the panel showed in the last frame it ran, if any.
std::optional<std::string> node_panel_hover_text();

// GUI system: draws the panel and applies its clicks.
void render_node_mode_panel(engine::Ctx& ctx);

}  // namespace ui_viewport

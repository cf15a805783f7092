#pragma once
// The toolbar along the left edge: which canvas tool is active, the tools
// offered for the current selection, and the "Add" buttons that start new
// objects. Drawing collects clicks into ToolbarClicks; pure functions apply
// the tool rules and the clicks.

#include <optional>
#include <vector>

#include "engine/app.h"
#include "model/tools/active_tool.h"
#include "app/ui_side_panel/layer_panel_tab.h"

namespace objects {
struct ObjectList;
}
namespace text_box {
struct TextBoxPlacement;
}

namespace tools {

// The tools offered for the selection, in button order; Select stands for
// the pointer button (Select or Pan).
std::vector<ActiveTool> offered_tools(const objects::ObjectList& list);

// A primary object that is neither a parametric shape nor a guide, stop,
// satin column or manual object.
bool primary_is_plain_path(const objects::ObjectList& list);

// Keeps the active tool inside the offered set (Pan and Shape always stay),
// and on the references tab on the pointer tools.
void enforce_tool_rules(ActiveTool& tool, const objects::ObjectList& list, ui_side_panel::LayerPanelTab tab);

enum class AddButton : std::uint8_t { Text, Manual, Satin, Bezier };

// What the toolbar's buttons asked for this frame.
struct ToolbarClicks {
  std::optional<ActiveTool> tool;  // a tool button or the pointer button
  std::optional<AddButton> add;
};

// Applies the clicks: a tool button selects its tool; an "Add" button arms
// its creation flag and tool as the toolbar's table says.
void apply_toolbar_clicks(const ToolbarClicks& clicks, ActiveTool& tool, objects::ObjectList& list,
                          text_box::TextBoxPlacement* placement, ui_side_panel::LayerPanelTab* tab);

// Whether an "Add" button shows as selected.
bool add_button_selected(AddButton b, ActiveTool tool, const objects::ObjectList& list,
                         const text_box::TextBoxPlacement* placement);

// The GUI system that applies the tool rules and draws the column.
void render_toolbar(engine::Ctx& ctx);

class ToolsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace tools

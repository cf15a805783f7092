#pragma once
// The toolbar along the left edge: which canvas tool is active, the tools
// offered for the current selection, and the "Add" buttons that start new
// objects. Drawing collects clicks into ToolbarClicks; pure functions apply
// the tool rules and the clicks.

#include <optional>
#include <vector>

#include "engine/app.h"
#include "model/tools/active_tool.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"

namespace objects {
struct ObjectList;
}
namespace text_box {
struct TextBoxPlacement;
}
namespace shape {
struct ShapePlacement;
struct SelectedShapeKind;
}  // namespace shape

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

// Leaving the objects tab for another tab ends every placement: creation
// flags and the pen's gesture are cleared, text and shape placement go idle
// and the Shape tool gives way to Select. `remembered` is the tab seen last
// frame and takes `tab`. Returns whether the list was written.
bool apply_tab_change(ui_side_panel::LayerPanelTab& remembered, ui_side_panel::LayerPanelTab tab, ActiveTool& tool,
                      objects::ObjectList& list, text_box::TextBoxPlacement* placement,
                      shape::ShapePlacement* shape_placement);

enum class AddButton : std::uint8_t { Text, Manual, Satin, Bezier, Shape };

// A small pop-out menu of a toolbar button. `keep_open` holds it up until
// the pointer has visited it ("Add Shape" sets it).
struct Flyout {
  bool open = false;
  bool keep_open = false;
  bool operator==(const Flyout&) const = default;
};

// The pointer button: the pointer tool it shows while another tool is
// active, and its flyout.
struct PointerFlyout {
  ActiveTool last_pointer_tool = ActiveTool::Select;
  Flyout flyout;
};

// The shape-kind picker: its flyout and the kind it showed last (255: none).
struct ShapeFlyout {
  Flyout flyout;
  std::uint8_t last_kind = 255;
};

// A click on a flyout's button: toggles the flyout when the button's value
// is the current one (and returns false), otherwise returns true: the shown
// value is chosen.
bool flyout_button_click(Flyout& f, bool value_is_current);
// Hovering the button opens the flyout.
void flyout_button_hover(Flyout& f);
// After the flyout was drawn: `in_box` is the pointer inside the box around
// button and flyout grown by 2 points; closes the flyout when the pointer is
// elsewhere and the flyout need not stay, or on a press outside.
void flyout_after_frame(Flyout& f, bool button_hovered, bool has_pointer, bool in_box, bool any_pressed);

// The kind the shape picker shows: the selected kind when one is chosen
// (remembered as `last_kind`), else `last_kind`, else Rectangle; a byte
// outside the kinds shows as Rectangle.
std::uint8_t shown_shape_kind(ShapeFlyout& picker, std::uint8_t selected_kind);

// What the toolbar's buttons asked for this frame.
struct ToolbarClicks {
  std::optional<ActiveTool> tool;  // a tool button or the pointer button
  std::optional<AddButton> add;
  std::optional<std::uint8_t> shape_kind;  // a kind chosen in the shape picker
};

// The shape tool's resources and the picker the toolbar writes.
struct ShapeTargets {
  shape::SelectedShapeKind* kind = nullptr;
  shape::ShapePlacement* placement = nullptr;
  ShapeFlyout* picker = nullptr;
};

// Applies the clicks: a tool button selects its tool; an "Add" button arms
// its creation flag and tool as the toolbar's table says; a chosen kind arms
// the shape placement with it.
void apply_toolbar_clicks(const ToolbarClicks& clicks, ActiveTool& tool, objects::ObjectList& list,
                          text_box::TextBoxPlacement* placement, ui_side_panel::LayerPanelTab* tab,
                          const ShapeTargets& shape = {});

// Whether an "Add" button shows as selected.
bool add_button_selected(AddButton b, ActiveTool tool, const objects::ObjectList& list,
                         const text_box::TextBoxPlacement* placement);

// The toolbar's fixed width in points: 52, or 58 with large controls.
float toolbar_width(bool large_controls);

// The GUI system that applies the tool rules and draws the column.
void render_toolbar(engine::Ctx& ctx);

class ToolsPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace tools

#pragma once
// The side panel at the right edge of the window: a strip of five tabs
// (Stitches, Colours, Guides, References, Hoop), the chosen layer list with
// its buttons, and below it the property area of the selection, one section
// at a time, chosen in a narrow column of section cells. Rows, buttons and
// sections only record requests while the panel draws; the panel applies
// them after drawing (panel_model.h).
//
// Sections are an extension point: each section's body is a function kept
// in the SectionBodies resource, so another module can supply the body of
// its section (the stitch-style editor, the text-box section, the meta-node
// editors) with register_section_body at build time.

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "app/panel/ui_side_panel/panel_model.h"
#include "engine/app.h"

namespace hoop {
struct HoopDefaults;
}
namespace multi_hoop {
struct HoopAssignment;
}

namespace ui_side_panel {

// What a section's body may read and edit during one frame. Plain fields of
// the primary object are edited in place (set `edited` so the design counts
// as changed); structural actions go into `modify`.
struct SectionContext {
  engine::Ctx& ctx;
  objects::ObjectList& list;
  hoop::Hoops& hoops;
  hoop::HoopDefaults* hoop_defaults = nullptr;
  reference::ReferenceImageList* references = nullptr;
  const multi_hoop::HoopAssignment* assignment = nullptr;
  LayerPanelTab tab = LayerPanelTab::Stitches;
  ModifyRequests& modify;
  std::optional<PropertySection>& section_request;
  bool& open_project_settings;
  bool edited = false;
};

using SectionBody = std::function<void(SectionContext&)>;

// The body of every section (an empty slot draws only the heading).
struct SectionBodies {
  std::array<SectionBody, kSectionCount> bodies;
};

// Supplies the body of a section, replacing the built-in one.
void register_section_body(engine::App& app, PropertySection section, SectionBody body);

// The built-in bodies fill the slots that are still empty.
void install_builtin_sections(SectionBodies& bodies);

// The row under the Stitches and Colours lists (objects or colour groups):
// raise, lower and "Sort by colour"; 0 nothing, 1 raise (move up), 2 lower
// (move down), 3 sort.
int layer_move_buttons(bool colour_groups, bool can_move, bool can_sort);

// Runs the open-file dialog for a picture (png, jpg, jpeg, bmp, gif, webp)
// and stores the chosen path under `key` of the dialog-result store; the
// keys held before the dialog are released, since the dialog swallows their
// releases.
void pick_picture_for_key(engine::Ctx& ctx, std::string_view key);

// One of the fields of proportional_size_fields: its label, the value it
// edits and the range the value is held in.
struct SizeFieldEdit {
  const char* label;
  float* value;
  float min;
  float max;
};

// Two size fields in equal columns, each a labelled drag value in
// millimetres held in its range. True when either value was changed by the
// user this frame. With a lock that is on, a change of one scales the other
// by the same ratio (keep_ratio of panel_model.h). With a lock given, a "Lock ratio" check box
// on it follows.
bool proportional_size_fields(SizeFieldEdit first, SizeFieldEdit second, double speed, bool* lock);

// Draws the section heading: a label over a one-point rule.
void section_heading(const char* text);

// The GUI system (set SidePanels).
void render_side_panel(engine::Ctx& ctx);

}  // namespace ui_side_panel

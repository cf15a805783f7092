#pragma once
// The side panel's "Meta node" section: for the item the Meta tool selected
// on the primary object, a header naming it, the width slider, the angle
// override and the blend choice; for the thread start or end point, its
// coordinates and a hint. The rows only collect what the user did; the
// edit is applied after the section is drawn (algo/meta/node_editor.h).

#include "model/objects/path.h"

namespace meta {
struct NodeSectionEdit;
}
namespace objects {
struct ObjectList;
}

namespace ui_side_panel {

struct SectionContext;

// "Width": a slider from 0.5 to 20 mm on `value`, and an "x" button with the
// hover text `clear_hover` when `clear_hover` is not null.
void width_override_row(float value, const char* clear_hover, meta::NodeSectionEdit& edit);
// "Angle": a drag value in degrees without limits.
void angle_override_row(float value, meta::NodeSectionEdit& edit);
// "Blend" and four toggle buttons; true when another value was picked
// (`interp` then holds it).
bool blend_row(objects::NodeInterp& interp);

// Draws the editors for the list's meta selection below the heading and
// applies what the user did; true when the object was written.
bool meta_node_editors(objects::ObjectList& list);

// The section body: the heading, then the editors.
void meta_node_section(SectionContext& c);

}  // namespace ui_side_panel

#pragma once
// The Meta node section of the side panel without its drawing: what it
// shows for the item the Meta tool selected (a path node, a meta node, the
// thread start or end point) and how the edits made in it are written into
// the primary object.

#include <cstdint>
#include <optional>
#include <string>

#include "model/meta/selection.h"
#include "model/objects/object_list.h"

namespace meta {

// What the section draws below its heading.
struct NodeSectionView {
  enum class Kind : std::uint8_t { Nothing, Point, MetaNode, Anchor };
  Kind kind = Kind::Nothing;
  std::string header;            // "Seg 2  37.5%", "Anchor 3 / 5", "Start point", "End point"
  std::string coordinates;       // a point's "12.35, -4.00 mm"
  float width_shown = 3.0f;      // the width slider's value
  bool width_set = false;        // the item has a width of its own
  std::optional<float> angle;    // the item's angle override
  objects::NodeInterp interp = objects::NodeInterp::Linear;
  bool operator==(const NodeSectionView&) const = default;
};

// The width a path node shows without an override: the zigzag's or motif's
// width, 3 mm for other styles.
float anchor_default_width(const objects::StitchStyle& style);

// The view of the list's meta selection on the primary object; Nothing
// without a primary object or selection, for the fill centre, for a point
// the object does not have and for indices that name nothing.
NodeSectionView node_section_view(const objects::ObjectList& list);

// What the user did in the section during one frame.
struct NodeSectionEdit {
  std::optional<float> width;          // the slider moved
  bool clear_width = false;            // the "x" button
  std::optional<bool> override_angle;  // the checkbox was ticked (true) or cleared
  std::optional<float> angle;          // the angle value was dragged or typed
  std::optional<objects::NodeInterp> interp;  // another blend was picked
  bool any() const { return width || clear_width || override_angle || angle || interp; }
};

// Writes the edit into the selected item's properties and marks the object
// stale (even when a cleared value was already unset); a ticked override
// starts at the angle across the path there. Nothing is written when the
// selection names nothing. Returns whether anything was written.
bool apply_node_section_edit(objects::ObjectList& list, const NodeSectionEdit& edit);

// The start point's coordinates as the section prints them: "12.35, -4.00 mm".
std::string point_text(objects::Vec2 p);

// The hint under a start or end point: three pieces joined by runs of 38
// spaces, stored as written.
const std::string& point_hint();

}  // namespace meta

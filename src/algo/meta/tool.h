#pragma once
// One frame of the Meta tool on the primary object: selecting, placing and
// dragging meta nodes, angle handles, the thread start and end points and
// the centre of a radial fill, and removing them with the secondary button.

#include "algo/stitches/arc_table.h"
#include "model/objects/object_list.h"
#include "model/tools/meta_mode.h"

namespace meta {

// Hit tolerances in mm: angle handles, points and nodes, the path.
struct Tolerances {
  float handle = 0, point = 0, path = 0;
};
// For a pointer whose tolerances are `factor` times the mouse's (touch 3,
// pen 1.5) at camera scale s (canvas pixels per screen pixel).
Tolerances tolerances(float factor, float camera_scale);

struct MetaToolInput {
  tools::MetaMode mode = tools::MetaMode::Nodes;
  bool right_pressed = false;
  bool left_pressed = false;  // this frame
  bool left_held = false;
  objects::Vec2 p;  // pointer, mm
  Tolerances tol;
};

// Applies one frame (the tool is active, the GUI does not own the pointer
// and the pointer has a position). Returns whether the list changed.
bool step_meta_tool(objects::ObjectList& list, stitches::ArcTableCache& cache, const MetaToolInput& in);

// Whether the selection still names an existing place of the object.
bool selection_valid(const objects::DesignObject& object, const MetaSelection& selection);

}  // namespace meta

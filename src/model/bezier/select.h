#pragma once
// The select tool as pure operations: snapshots of the selection, scaling
// and rotating it from those snapshots, the handles around its box, and the
// per-frame gesture machine (pick, Shift toggle, rubber band, move, scale,
// rotate) driven by a plain input record.

#include <array>
#include <optional>
#include <vector>

#include "model/bezier/drag.h"
#include "model/bezier/tolerance.h"
#include "model/objects/bounds.h"
#include "model/objects/resources.h"

namespace objects {
struct ObjectList;
}

namespace bezier {

inline constexpr PixelTolerance kSelectPickPx{6.0f, 18.0f, 9.0f};
// Box start, box release and click distances.
inline constexpr PixelTolerance kSelectSmallPx{2.0f, 6.0f, 3.0f};
// Rotate handles sit this far outside the box corners, diagonally.
inline constexpr float kRotateHandleOffsetPx = 10.0f;

// One snapshot per selected object (ids without an object skipped).
std::vector<objects::SelectSnapshot> snapshot_selection(const objects::ObjectList& list);

// Rebuilds each snapshotted object scaled by (sx, sy) about k: points,
// widths by sqrt|sx sy|, a zigzag's width; a parametric shape follows where
// it can and is dropped otherwise (a mirror always drops it).
void scale_from_snapshots(objects::ObjectList& list, const std::vector<objects::SelectSnapshot>& snaps,
                          objects::Vec2 k, float sx, float sy);

// Rebuilds each snapshotted object turned by theta (radians) about c;
// anchor and meta-node angles turn with it.
void rotate_from_snapshots(objects::ObjectList& list, const std::vector<objects::SelectSnapshot>& snaps,
                           objects::Vec2 c, float theta);

// Moves the selected objects by d (geometry and cached stitches) and marks
// the branch groups holding them stale; the objects are not marked stale.
void move_selection(objects::ObjectList& list, objects::Vec2 d);

// Handle points around a box: eight scale handles (corners and edge
// middles) and four rotate handles pushed out diagonally by `offset` mm.
std::array<objects::Vec2, 8> scale_handle_points(const objects::Bounds& b);
std::array<objects::Vec2, 4> rotate_handle_points(const objects::Bounds& b, float offset);

// Scale factors of a drag of handle h to p, the fixed point k and the
// handle's start offset l = start - k. Edge handles keep the other axis.
std::pair<float, float> scale_factors(std::uint8_t h, objects::Vec2 k, objects::Vec2 l, objects::Vec2 p,
                                      bool proportional);

// The rotation of a drag: from the start angle to the pointer direction v,
// in 15 degree steps when snapping; nothing while v is too short.
std::optional<float> rotation_angle(objects::Vec2 v, float start_angle, bool snap);

// One frame of pointer input for the select tool, distances in mm.
struct SelectInput {
  objects::Vec2 p;
  bool pressed = false;
  bool held = false;
  bool released = false;
  bool shift = false;
  bool ctrl = false;
  bool keep_ratio = false;
  float pick = 0.0f;
  float small = 0.0f;  // box start, box release and click distance
  float rotate_offset = 0.0f;
};

// The tool's state between frames.
struct SelectToolState {
  std::optional<objects::Vec2> drag_point;
  std::optional<objects::Vec2> press_point;
  std::optional<objects::Vec2> box_start;
  bool press_on_selection = false;
};

// The shared resources the tool writes.
struct SelectResources {
  objects::SelectScaleState& scale;
  objects::SelectRotateState& rotate;
  objects::SelectHandleMode& mode;
  objects::BoxSelectRect& rect;
  AxisConstraint& axis;
};

// A frame of the select tool.
void select_tool_frame(objects::ObjectList& list, SelectToolState& st, SelectResources res, const SelectInput& in);

// Another tool became active: drags end (leaving objects as transformed so
// far), the handles go back to scaling and the rectangle goes away.
void select_tool_reset(SelectToolState& st, SelectResources res);

}  // namespace bezier

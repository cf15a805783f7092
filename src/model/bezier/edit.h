#pragma once
// The Edit tool as pure operations: the node and handle markers of the
// primary object and which one lies under the pointer, dragging a handle
// under its node's rule (Smooth, Free, Sharp), snapping a dragged node to
// its neighbours, rubber-band picks, the scale/rotate box around selected
// nodes, bending a segment, dragging manual stitch points and inserting a
// node by double click, and the per-frame gesture machine of node drags.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "model/bezier/drag.h"
#include "model/bezier/tolerance.h"
#include "model/objects/bounds.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace bezier {

// What a marker stands for: p0 of segment `index` (a node), p3 of the last
// segment of an open path (its end node), p1 of segment `index` (the out
// handle of node `index`) or p2 of segment `index` (the in handle of node
// `index` + 1).
enum class HandleKind : std::uint8_t { StartNode = 0, EndNode = 1, OutHandle = 2, InHandle = 3 };

struct HandleRef {
  std::uint64_t subpath = 0;
  std::uint64_t index = 0;
  HandleKind kind = HandleKind::StartNode;
  bool operator==(const HandleRef&) const = default;
};

struct HandleMarker {
  HandleRef ref;
  objects::Vec2 position;
};

inline constexpr PixelTolerance kEditDragThresholdPx{2.0f, 6.0f, 3.0f};
// Markers are picked within 3 · zoom · factor mm.
inline constexpr PixelTolerance kMarkerPickFactor{1.0f, 3.0f, 1.5f};
inline constexpr PixelTolerance kPathProximityPx{20.0f, 60.0f, 30.0f};
inline constexpr PixelTolerance kManualPointPx{6.0f, 18.0f, 9.0f};
inline constexpr PixelTolerance kNodeBoxHandlePx{6.0f, 18.0f, 9.0f};
inline constexpr float kNodeSnapPx = 8.0f;
inline constexpr float kNodeBoxRotateOffsetPx = 10.0f;

// The marker pick radius in mm.
inline float marker_radius(InputKind kind, float zoom_scale) { return 3.0f * zoom_scale * kMarkerPickFactor.pixels(kind); }

// The markers of the primary object: every node, and the handles of the
// segments touching a selected node unless both ends of the segment are
// Sharp (such handles lie on the chord and are not shown).
std::vector<HandleMarker> handle_markers(const objects::ObjectList& list);

// The nearest node marker strictly within the radius, else the nearest
// handle marker; earlier markers win ties.
std::optional<HandleRef> pick_handle_marker(std::span<const HandleMarker> markers, objects::Vec2 p, float radius);

// The node a marker belongs to: (subpath, node).
objects::NodeRef marker_node(const objects::Subpath& path, const HandleRef& ref);

// Moves the out or in handle `ref` to p under its node's rule: Free moves it
// alone, Sharp keeps it on the chord at least 0.001 mm out, Smooth turns the
// node's other handle opposite (keeping its length).
void drag_handle(objects::Subpath& path, const HandleRef& ref, objects::Vec2 p);

// Node k's position and its neighbours' positions that are not selected
// (previous before next); none when the node does not exist.
std::optional<std::pair<objects::Vec2, std::vector<objects::Vec2>>> node_snap_candidates(
    std::size_t k, std::uint64_t subpath_index, const objects::Subpath& path,
    std::span<const objects::NodeRef> selection);

// Nodes inside the rectangle (bounds included), subpath by subpath.
std::vector<objects::NodeRef> nodes_in_rect(std::span<const objects::Subpath> subpaths, objects::Vec2 min,
                                            objects::Vec2 max);
// Manual stitch points inside the rectangle, in order.
std::vector<std::uint64_t> manual_points_in_rect(std::span<const objects::ManualPoint> points, objects::Vec2 min,
                                                 objects::Vec2 max);

// The bounds of the primary object's selected nodes (invalid pairs skipped).
std::optional<objects::Bounds> selected_nodes_bounds(const objects::ObjectList& list);

// On a press at p: tests the handles of the box's current mode within r
// (rotation handles sit a out from the corners) and records the transform.
bool begin_node_transform(const objects::ObjectList& list, objects::NodeTransformState& st, objects::Vec2 p,
                          const objects::Bounds& bounds, float r, float a);
// Scales the affected points from the snapshot toward p; `centred` scales
// about the box centre.
void scale_selected_nodes(objects::ObjectList& list, const objects::NodeTransformState& st, std::uint8_t handle,
                          objects::Vec2 p, bool keep_ratio, bool centred);
// Turns the affected points (and the angles of their nodes and enclosed
// meta nodes) about the box centre; `snap` rounds to 15 degrees.
void rotate_selected_nodes(objects::ObjectList& list, const objects::NodeTransformState& st, objects::Vec2 p,
                           bool snap);
void finish_node_transform(objects::ObjectList& list, objects::NodeTransformState& st);
// Another tool: the transform ends where it is and the box goes back to
// scale handles.
void reset_node_transform(objects::NodeTransformState& st);

namespace edit {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Pending {
  objects::Vec2 press;
  std::optional<HandleRef> hit;
  bool operator==(const Pending&) const = default;
};
struct DraggingNodes {
  objects::Vec2 last;
  objects::Vec2 origin;
  bool operator==(const DraggingNodes&) const = default;
};
struct DraggingHandle {
  HandleRef ref;
  bool operator==(const DraggingHandle&) const = default;
};
struct BoxSelecting {
  bool operator==(const BoxSelecting&) const = default;
};
}  // namespace edit

using EditDragState = std::variant<edit::Idle, edit::Pending, edit::DraggingNodes, edit::DraggingHandle,
                                   edit::BoxSelecting>;

// One frame of pointer input for the node drags, distances in mm.
struct EditInput {
  objects::Vec2 p;
  bool pressed = false;
  bool held = false;
  bool released = false;
  bool shift = false;
  bool ctrl = false;
  bool keep_ratio = false;
  float threshold = 0.0f;      // drag start
  float marker = 0.0f;         // node and handle pick radius
  float path = 0.0f;           // presses this near the path belong to the segment drag
  float manual = 0.0f;         // presses this near a manual point belong to the manual drag
  float box_handle = 0.0f;     // scale/rotate box handles
  float box_offset = 0.0f;     // rotation handles out from the corners
  float snap = 0.0f;           // node snapping tolerance
};

struct EditResources {
  objects::BoxSelectRect& rect;
  AxisConstraint& axis;
  objects::NodeTransformState& box;
};

// A frame of node and handle editing with the Edit tool.
void edit_tool_frame(objects::ObjectList& list, EditDragState& st, EditResources res, const EditInput& in);

// Another tool became active: the rubber band hides, the box resets.
void edit_tool_reset(EditDragState& st, EditResources res);

// Bending a segment: the grab found at the press.
struct SegmentGrab {
  std::uint64_t subpath = 0;
  std::uint64_t segment = 0;
  float t = 0.0f;
  objects::Vec2 last;
  bool operator==(const SegmentGrab&) const = default;
};

inline constexpr PixelTolerance kCurvePickPx{20.0f, 60.0f, 30.0f};

// A press at p: the primary object's nearest curve point within the radius
// is grabbed and the segment's two end nodes become Free.
std::optional<SegmentGrab> segment_drag_press(objects::ObjectList& list, objects::Vec2 p, float radius);
// The pointer moved to p: both control points move so the grabbed point
// follows; smooth neighbours (no mode entry or Smooth) stay mirrored.
void segment_drag_step(objects::ObjectList& list, SegmentGrab& grab, objects::Vec2 p);

// The nearest manual stitch point strictly within the radius (lowest index
// on ties).
std::optional<std::size_t> nearest_manual_point(std::span<const objects::ManualPoint> points, objects::Vec2 p,
                                                float radius);

struct ManualDragState {
  bool dragging = false;
  objects::Vec2 start;
  std::size_t grabbed = 0;
};

struct ManualInput {
  objects::Vec2 p;
  bool pressed = false;  // already false when the GUI took the press
  bool held = false;
  bool released = false;
  bool shift = false;
  float pick = 0.0f;
  float snap = 0.0f;
};

// A frame of the manual-point drag (primary object with the Manual style).
void manual_drag_frame(objects::ObjectList& list, ManualDragState& st, AxisConstraint& axis, const ManualInput& in);

// Double-click detection: a second press under 0.35 s and under 5 mm after
// the remembered one.
struct RememberedPress {
  double time = 0.0;
  objects::Vec2 p;
};
inline constexpr double kDoubleClickSeconds = 0.35;
inline constexpr float kDoubleClickMm = 5.0f;

// Returns true for the second press of a double click (and forgets the
// pair); otherwise remembers this press.
bool double_click_press(std::optional<RememberedPress>& last, double now, objects::Vec2 p);

// Splits the primary object's path at its nearest sample within the radius
// (not for parametric shapes); later selected nodes keep pointing at the
// same nodes. Returns whether a node was inserted.
bool insert_node_at(objects::ObjectList& list, objects::Vec2 p, float radius);

}  // namespace bezier

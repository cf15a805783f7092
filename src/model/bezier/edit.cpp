/*
 * Turns pointer input into edits of the primary object's nodes, handles, segments and manual
 * stitch points. edit_tool_frame drives the main tool: a press tries the scale/rotate box first,
 * otherwise it becomes Pending with the marker it hit. Movement past the threshold turns Pending
 * into a node drag, a handle drag or a box selection, and release ends it as a click or a finished
 * box. Box transforms compute from a snapshot in NodeTransformState, so begin_node_transform must
 * come before scaling or rotating and finish_node_transform after. Segment drags, manual point
 * drags and double-click inserts have their own entry points.
 */
#include "model/bezier/edit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

#include "model/bezier/select.h"
#include "model/objects/node_ops.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"

namespace bezier {

using objects::CubicSegment;
using objects::DesignObject;
using objects::NodeMode;
using objects::NodeRef;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

namespace {

// Shortest length to which a handle at a sharp node can be dragged. It keeps the handle from
// collapsing onto its node or passing behind it.
constexpr float kMinHandle = 0.001f;

bool contains(std::span<const NodeRef> sel, NodeRef r) { return std::find(sel.begin(), sel.end(), r) != sel.end(); }

// The end node of segment k: k + 1, or node 0 for the closing segment of a
// closed path.
std::size_t end_node_of(const Subpath& path, std::size_t k) {
  return (path.closed && k + 1 == path.segments.size()) ? 0 : k + 1;
}

// A node without an entry in node_modes counts as not sharp, which agrees with drag_handle, where
// a missing entry means Smooth.
bool is_sharp(const Subpath& path, std::size_t node) {
  return node < path.node_modes.size() && path.node_modes[node] == NodeMode::Sharp;
}

Vec2 unit_or(Vec2 v, Vec2 fallback) {
  const float l = length(v);
  // The negated comparison also catches a NaN length, so zero, NaN and infinite vectors all take
  // the fallback instead of being divided by their length.
  if (!(l > 0.0f) || !std::isfinite(l)) return fallback;
  return v * (1.0f / l);
}

bool in_rect(Vec2 q, Vec2 min, Vec2 max) { return q.x >= min.x && q.x <= max.x && q.y >= min.y && q.y <= max.y; }

// Also null when the primary object carries a shape. The segment drag and the node insert get
// their object here, so they leave such objects alone.
DesignObject* primary_path_object(ObjectList& list) {
  DesignObject* o = list.primary();
  return (o && !o->shape) ? o : nullptr;
}

}  // namespace

// Nodes are listed for the whole object, handles just for segments that touch a selected node. The
// order matters to pick_handle_marker, which keeps the earlier of two equally near markers of the
// same sort.
std::vector<HandleMarker> handle_markers(const ObjectList& list) {
  std::vector<HandleMarker> out;
  const DesignObject* o = list.primary();
  if (!o) return out;
  const objects::NodeSet selected(list.node_selection);
  for (std::size_t s = 0; s < o->subpaths.size(); ++s) {
    const Subpath& path = o->subpaths[s];
    const std::size_t n = path.segments.size();
    for (std::size_t k = 0; k < n; ++k) out.push_back({{s, k, HandleKind::Node}, path.segments[k].p0});
    // On a closed path the last p3 is node 0, which its p0 has already listed. The marker carries
    // the segment index n - 1; marker_node translates that to node n.
    if (n > 0 && !path.closed) out.push_back({{s, n - 1, HandleKind::EndNode}, path.segments[n - 1].p3});
    for (std::size_t k = 0; k < n; ++k) {
      const std::size_t e = end_node_of(path, k);
      const bool shown = selected.contains(s, k) || selected.contains(s, e);
      // Both handles of a segment are hidden when its two ends are sharp; one end that is not
      // sharp is enough to show both.
      if (!shown || (is_sharp(path, k) && is_sharp(path, e))) continue;
      out.push_back({{s, k, HandleKind::ControlOut}, path.segments[k].p1});
      out.push_back({{s, k, HandleKind::ControlIn}, path.segments[k].p2});
    }
  }
  return out;
}

// Nodes and handles are searched separately and a node within the radius wins even over a closer
// handle. With radius 3, a node at distance 2 beats a handle at distance 1, so a short handle
// can't block its node.
std::optional<HandleRef> pick_handle_marker(std::span<const HandleMarker> markers, Vec2 p, float radius) {
  std::optional<HandleRef> node, handle;
  float node_d = std::numeric_limits<float>::infinity(), handle_d = node_d;
  for (const HandleMarker& m : markers) {
    const float d = distance(m.position, p);
    if (!(d < radius)) continue;
    const bool is_node = m.ref.kind == HandleKind::Node || m.ref.kind == HandleKind::EndNode;
    if (is_node && d < node_d) node_d = d, node = m.ref;
    if (!is_node && d < handle_d) handle_d = d, handle = m.ref;
  }
  return node ? node : handle;
}

// Maps a marker to the node it belongs to. ControlOut of segment k belongs to node k and ControlIn
// to node k + 1, except that the closing segment ends at node 0: with 4 segments in a closed path,
// ControlIn of segment 3 gives node 0, while in an open path it gives node 4.
NodeRef marker_node(const Subpath& path, const HandleRef& ref) {
  switch (ref.kind) {
    case HandleKind::Node:
    case HandleKind::ControlOut: return {ref.subpath, ref.index};
    case HandleKind::EndNode: return {ref.subpath, path.segments.size()};
    case HandleKind::ControlIn: break;
  }
  const bool wraps = path.closed && ref.index + 1 == path.segments.size();
  return {ref.subpath, wraps ? 0 : ref.index + 1};
}

// Moves one handle according to the mode of its node: Sharp keeps it on the straight line to the
// segment's other end, Free lets it go anywhere, and Smooth also turns the handle on the node's
// other side. Node markers and segment indices out of range are ignored.
void drag_handle(Subpath& path, const HandleRef& ref, Vec2 p) {
  const std::size_t n = path.segments.size();
  if (ref.index >= n || (ref.kind != HandleKind::ControlOut && ref.kind != HandleKind::ControlIn)) return;
  const std::size_t i = ref.index;
  CubicSegment& seg = path.segments[i];
  const bool out = ref.kind == HandleKind::ControlOut;
  std::size_t node = out ? i : i + 1;
  if (!out && path.closed && node >= path.node_modes.size()) node = 0;
  const NodeMode mode = node < path.node_modes.size() ? path.node_modes[node] : NodeMode::Smooth;
  // N is the node the handle hangs on and O the far end of the same segment, whichever of the two
  // handles is dragged.
  const Vec2 N = out ? seg.p0 : seg.p3;
  const Vec2 O = out ? seg.p3 : seg.p0;
  Vec2& dragged = out ? seg.p1 : seg.p2;
  if (mode == NodeMode::Sharp) {
    const Vec2 u = unit_or(O - N, {1.0f, 0.0f});
    // Projects the pointer onto the line from N to O. With N at (0, 0) and O at (10, 0), pointer
    // (3, 4) gives (3, 0), while (-2, 1) projects to -2 and is raised to kMinHandle.
    dragged = N + u * std::max(dot(p - N, u), kMinHandle);
    return;
  }
  dragged = p;
  if (mode == NodeMode::Free) return;
  // Smooth: the node's other handle turns to stay opposite.
  Vec2* other = nullptr;
  Vec2 other_node;
  if (out) {
    const std::size_t prev = i > 0 ? i - 1 : n - 1;
    // The first node of an open path has no incoming segment, so no handle has to follow; on a
    // closed path the last segment supplies it.
    if (i > 0 || path.closed) other = &path.segments[prev].p2, other_node = path.segments[prev].p3;
  } else {
    const std::size_t next = i + 1 < n ? i + 1 : 0;
    if (i + 1 < n || path.closed) other = &path.segments[next].p1, other_node = path.segments[next].p0;
  }
  if (!other) return;
  const Vec2 v = p - N;
  // A handle lying exactly on its node has no direction, so the opposite handle stays as it was.
  if (v.x == 0.0f && v.y == 0.0f) return;
  const Vec2 dir = unit_or(v, {0.0f, 0.0f});
  // The opposite handle changes direction but keeps its own length. With the node at (0, 0), the
  // pointer at (3, 4) and an opposite handle of length 10, the direction is (0.6, 0.8) and that
  // handle goes to (-6, -8).
  const float l = distance(*other, other_node);
  *other = other_node - dir * l;
}

// Returns the position of node k and those of its direct neighbours along the path, or nothing
// when k is out of range. Selected neighbours are left out because they move along with the drag
// and would be no fixed target.
std::optional<std::pair<Vec2, std::vector<Vec2>>> node_snap_candidates(std::size_t k, std::uint64_t subpath_index,
                                                                        const Subpath& path,
                                                                        std::span<const NodeRef> selection) {
  const std::size_t count = path.node_count();
  if (k >= count) return std::nullopt;
  const std::size_t n = path.segments.size();
  std::vector<std::size_t> around;
  if (path.closed) {
    // Neighbours wrap around a closed path: with 5 segments, node 0 has nodes 4 and 1. Adding n
    // before subtracting 1 keeps the unsigned index from going below zero.
    around = {(k + n - 1) % n, (k + 1) % n};
  } else if (k == 0) {
    around = {1};
  } else if (k < n) {
    around = {k - 1, k + 1};
  } else {
    around = {n - 1};
  }
  std::vector<Vec2> out;
  for (std::size_t m : around)
    if (!contains(selection, {subpath_index, m})) out.push_back(objects::node_position(path, m));
  return std::pair{objects::node_position(path, k), std::move(out)};
}

// Edges count as inside, and min must not exceed max in either coordinate; finish_box sorts the
// corners first. The end of an open path is tested apart, since it is no segment's p0.
std::vector<NodeRef> nodes_in_rect(std::span<const Subpath> subpaths, Vec2 min, Vec2 max) {
  std::vector<NodeRef> out;
  for (std::size_t s = 0; s < subpaths.size(); ++s) {
    const auto& segs = subpaths[s].segments;
    for (std::size_t k = 0; k < segs.size(); ++k)
      if (in_rect(segs[k].p0, min, max)) out.emplace_back(s, k);
    if (!segs.empty() && !subpaths[s].closed && in_rect(segs.back().p3, min, max)) out.emplace_back(s, segs.size());
  }
  return out;
}

std::vector<std::uint64_t> manual_points_in_rect(std::span<const objects::ManualPoint> points, Vec2 min, Vec2 max) {
  std::vector<std::uint64_t> out;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (in_rect({points[i].x, points[i].y}, min, max)) out.push_back(i);
  return out;
}

// --- The scale/rotate box -------------------------------------------------

std::optional<objects::Bounds> selected_nodes_bounds(const ObjectList& list) {
  const DesignObject* o = list.primary();
  if (!o) return std::nullopt;
  std::optional<objects::Bounds> b;
  for (const auto& [s, k] : list.node_selection) {
    // The selection may hold nodes that the object doesn't have; they are skipped, and if none
    // remains there are no bounds.
    if (s >= o->subpaths.size() || k >= o->subpaths[s].node_count()) continue;
    const Vec2 q = objects::node_position(o->subpaths[s], k);
    if (!b) {
      b = objects::Bounds{q.x, q.y, q.x, q.y};
      continue;
    }
    b->min_x = std::min(b->min_x, q.x), b->min_y = std::min(b->min_y, q.y);
    b->max_x = std::max(b->max_x, q.x), b->max_y = std::max(b->max_y, q.y);
  }
  return b;
}

// Tests the handles around the bounds, those for rotating or for scaling depending on rotate_mode,
// and takes the first one within r of p. The state is written only on a hit, so a miss returns
// false with st untouched.
bool begin_node_transform(const ObjectList& list, objects::NodeTransformState& st, Vec2 p,
                          const objects::Bounds& bounds, float r, float a) {
  const DesignObject* o = list.primary();
  if (!o) return false;
  using Ref = objects::NodeTransformState::PointRef;
  std::vector<Ref> affected;
  for (const auto& [j, k] : list.node_selection) {
    if (j >= o->subpaths.size()) continue;
    const Subpath& path = o->subpaths[j];
    const std::size_t n = path.segments.size();
    // A node carries its own position and both adjacent handles. Node 1 of an open path with 3
    // segments adds p0 and p1 of segment 1 and p3 and p2 of segment 0; node 3 adds just p3 and p2
    // of segment 2.
    if (k < n) affected.push_back({j, k, 0}), affected.push_back({j, k, 1});
    if (k > 0 && k - 1 < n) affected.push_back({j, k - 1, 3}), affected.push_back({j, k - 1, 2});
    // Node 0 of a closed path is stored twice, as the first p0 and the last p3. Both copies must
    // move or the path would come apart.
    if (k == 0 && path.closed && n > 0) affected.push_back({j, n - 1, 3}), affected.push_back({j, n - 1, 2});
  }
  std::vector<std::vector<CubicSegment>> snapshot;
  for (const Subpath& path : o->subpaths) snapshot.push_back(path.segments);
  const Vec2 centre{(bounds.min_x + bounds.max_x) * 0.5f, (bounds.min_y + bounds.max_y) * 0.5f};
  if (st.rotate_mode) {
    const auto pts = rotate_handle_points(bounds, 0.7071068f * a);
    for (std::uint8_t h = 0; h < pts.size(); ++h) {
      if (distance(pts[h], p) > r) continue;
      st.rotate_corner = h;
      st.pivot = centre;
      st.start_angle = std::atan2(p.y - centre.y, p.x - centre.x);
      // The angles of anchors and meta nodes are saved for a rotation only, because scaling leaves
      // them unchanged.
      st.snapshot_anchor_props.clear();
      st.snapshot_meta_props.clear();
      for (const Subpath& path : o->subpaths) {
        st.snapshot_anchor_props.push_back(path.anchor_props);
        auto& metas = st.snapshot_meta_props.emplace_back();
        for (const auto& m : path.meta_nodes) metas.push_back(m.props);
      }
      st.affected = std::move(affected);
      st.snapshot_segments = std::move(snapshot);
      return true;
    }
    return false;
  }
  const auto pts = scale_handle_points(bounds);
  for (std::uint8_t h = 0; h < pts.size(); ++h) {
    if (distance(pts[h], p) > r) continue;
    st.scale_handle = h;
    // The fixed point is the handle at the mirrored index, so dragging handle 2 holds handle 5 in
    // place. This depends on the order in which scale_handle_points returns its points.
    st.pivot = pts[7 - h];
    st.handle_position = pts[h];
    st.affected = std::move(affected);
    st.snapshot_segments = std::move(snapshot);
    return true;
  }
  return false;
}

namespace {

// The snapshot and live point of an affected point, when both exist.
template <class F>
void each_affected(DesignObject& o, const objects::NodeTransformState& st, F&& f) {
  // Each result is computed from the snapshot and written to the live path, so repeated frames
  // don't accumulate error and a point listed twice still gets the same value. Entries that no
  // longer fit either set of segments are skipped.
  for (const auto& a : st.affected) {
    if (a.subpath >= st.snapshot_segments.size() || a.subpath >= o.subpaths.size()) continue;
    const auto& snap = st.snapshot_segments[a.subpath];
    auto& live = o.subpaths[a.subpath].segments;
    if (a.segment >= snap.size() || a.segment >= live.size() || a.point > 3) continue;
    const CubicSegment& s = snap[a.segment];
    CubicSegment& l = live[a.segment];
    const Vec2 from[4] = {s.p0, s.p1, s.p2, s.p3};
    Vec2* to[4] = {&l.p0, &l.p1, &l.p2, &l.p3};
    *to[a.point] = f(from[a.point]);
  }
}

bool affected_has(const objects::NodeTransformState& st, std::uint64_t j, std::uint64_t seg, std::uint8_t point) {
  return std::any_of(st.affected.begin(), st.affected.end(), [&](const auto& a) {
    return a.subpath == j && a.segment == seg && a.point == point;
  });
}

// A node's position is affected: its own p0, or the previous segment's p3.
bool node_affected(const objects::NodeTransformState& st, std::uint64_t j, std::uint64_t l) {
  return affected_has(st, j, l, 0) || (l > 0 && affected_has(st, j, l - 1, 3));
}

// Brings an angle into the range from -180 up to but not including 180. 190 becomes 370, leaves 10
// and gives -170; for -200 the remainder is -20, which is raised to 340 and gives 160.
float wrap_degrees(float a) {
  float w = std::fmod(a + 180.0f, 360.0f);
  if (w < 0.0f) w += 360.0f;
  return w - 180.0f;
}

}  // namespace

void scale_selected_nodes(ObjectList& list, const objects::NodeTransformState& st, std::uint8_t handle, Vec2 p,
                          bool keep_ratio, bool centred) {
  DesignObject* o = list.primary();
  if (!o) return;
  Vec2 pivot = st.pivot;
  const Vec2 h = st.handle_position;
  // Halfway between the grabbed handle and its opposite is the middle of the box, which then stays
  // fixed instead of the opposite handle.
  if (centred) pivot = (pivot + h) * 0.5f;
  const auto [sx, sy] = scale_factors(handle, pivot, h - pivot, p, keep_ratio);
  each_affected(*o, st, [&](Vec2 s) { return Vec2{(s.x - pivot.x) * sx + pivot.x, (s.y - pivot.y) * sy + pivot.y}; });
  o->stale = true;
  list.changed = true;
}

// Turns the affected points about the pivot, then adds the same angle to the stored anchor and
// meta node angles, again from the snapshot. An angle that was unset in the snapshot remains
// unset.
void rotate_selected_nodes(ObjectList& list, const objects::NodeTransformState& st, Vec2 p, bool snap) {
  DesignObject* o = list.primary();
  if (!o) return;
  const Vec2 q = st.pivot;
  const auto theta = rotation_angle(p - q, st.start_angle, snap);
  if (!theta) return;
  const float c = std::cos(*theta), s = std::sin(*theta);
  each_affected(*o, st, [&](Vec2 v) {
    const Vec2 d = v - q;
    return Vec2{c * d.x - s * d.y + q.x, s * d.x + c * d.y + q.y};
  });
  const float degrees = *theta * 57.29578f;
  for (std::size_t j = 0; j < o->subpaths.size(); ++j) {
    Subpath& path = o->subpaths[j];
    if (j < st.snapshot_anchor_props.size()) {
      const auto& snap_props = st.snapshot_anchor_props[j];
      for (std::size_t l = 0; l < path.anchor_props.size() && l < snap_props.size(); ++l) {
        if (!node_affected(st, j, l)) continue;
        const auto& a = snap_props[l].angle_deg;
        path.anchor_props[l].angle_deg = a ? std::optional(wrap_degrees(*a + degrees)) : std::nullopt;
      }
    }
    if (j < st.snapshot_meta_props.size()) {
      const auto& snap_meta = st.snapshot_meta_props[j];
      for (std::size_t m = 0; m < path.meta_nodes.size() && m < snap_meta.size(); ++m) {
        const std::uint64_t t = path.meta_nodes[m].seg_idx;
        const bool start = node_affected(st, j, t);
        const bool end = affected_has(st, j, t + 1, 0) || affected_has(st, j, t, 3);
        // A meta node sits on a segment, so its angle turns only when both ends of that segment
        // are being rotated.
        if (!start || !end) continue;
        const auto& a = snap_meta[m].angle_deg;
        path.meta_nodes[m].props.angle_deg = a ? std::optional(wrap_degrees(*a + degrees)) : std::nullopt;
      }
    }
  }
  o->stale = true;
  list.changed = true;
}

// Drops the snapshot and releases the handle but keeps rotate_mode, so the box stays in its
// present mode for the next press. reset_node_transform clears the mode too.
void finish_node_transform(ObjectList& list, objects::NodeTransformState& st) {
  if (DesignObject* o = list.primary()) o->stale = true;
  list.changed = true;
  st.scale_handle = st.rotate_corner = objects::kNoHandle;
  st.snapshot_segments.clear();
  st.snapshot_anchor_props.clear();
  st.snapshot_meta_props.clear();
  st.affected.clear();
}

void reset_node_transform(objects::NodeTransformState& st) {
  st.scale_handle = st.rotate_corner = objects::kNoHandle;
  st.rotate_mode = false;
  st.snapshot_segments.clear();
  st.snapshot_anchor_props.clear();
  st.snapshot_meta_props.clear();
  st.affected.clear();
}

// --- Node and handle drags ------------------------------------------------

void edit_tool_reset(EditDragState& st, EditResources res) {
  // The selection rectangle is switched off only if a gesture was under way; an idle tool leaves
  // it as it is.
  if (!std::holds_alternative<edit::Idle>(st)) res.rect.active = false;
  st = edit::Idle{};
  reset_node_transform(res.box);
}

namespace {

// The box handles come before the node markers. When one is grabbed the state stays Idle and the
// transform is recorded in res.box alone, which is how edit_tool_frame recognises it.
void press(ObjectList& list, EditDragState& st, EditResources res, const EditInput& in) {
  if (res.box.box_enabled && list.node_selection.size() >= 2) {
    if (const auto b = selected_nodes_bounds(list);
        b && begin_node_transform(list, res.box, in.p, *b, in.box_handle, in.box_offset)) {
      st = edit::Idle{};
      return;
    }
  }
  const auto markers = handle_markers(list);
  st = edit::Pending{in.p, pick_handle_marker(markers, in.p, in.marker)};
}

void start_drag(ObjectList& list, EditDragState& st, EditResources res, const EditInput& in) {
  // Copied by value because the assignments to st below destroy the Pending it holds.
  const edit::Pending pending = std::get<edit::Pending>(st);
  const DesignObject* o = list.primary();
  if (pending.hit) {
    const HandleRef h = *pending.hit;
    if (h.kind == HandleKind::Node || h.kind == HandleKind::EndNode) {
      if (o && h.subpath < o->subpaths.size()) {
        const NodeRef node = marker_node(o->subpaths[h.subpath], h);
        // Dragging an unselected node selects it first, so that it takes part in the move; a node
        // already selected keeps the whole selection and drags it along.
        if (!contains(list.node_selection, node)) {
          list.select_node(node.first, node.second, in.shift);
          list.changed = true;
        }
      }
      st = edit::DraggingNodes{in.p, pending.press};
    } else {
      st = edit::DraggingHandle{h};
    }
    return;
  }
  // A press on the curve, or below on a manual point, leaves this tool idle, so no box selection
  // starts there.
  if (o && nearest_point_on_path(o->subpaths, pending.press, in.path)) {
    st = edit::Idle{};
    return;
  }
  if (o && nearest_manual_point(o->manual_points, pending.press, in.manual)) {
    st = edit::Idle{};
    return;
  }
  if (!in.shift) list.node_selection.clear();
  // The rectangle starts inactive; edit_tool_frame activates it once its diagonal reaches the
  // threshold.
  res.rect = objects::BoxSelectRect{pending.press, in.p, false};
  list.changed = true;
  st = edit::BoxSelecting{};
}

void drag_nodes(ObjectList& list, edit::DraggingNodes& d, EditResources res, const EditInput& in) {
  res.axis.origin = d.origin;
  const Vec2 q = apply_axis_constraint(res.axis, in.p);
  Vec2 delta = q - d.last;
  d.last = q;
  DesignObject* o = list.primary();
  std::optional<Vec2> sx, sy;
  if (in.shift && !list.node_selection.empty() && o) {
    // The first selected node is the reference for snapping. The delta is replaced by the one that
    // puts this node on the snapped position, and the other nodes move by the same amount, so
    // their arrangement is kept.
    const auto [j, i] = list.node_selection.front();
    if (j < o->subpaths.size()) {
      if (const auto c = node_snap_candidates(i, j, o->subpaths[j], list.node_selection)) {
        const AlignedSnap snap = snap_to_aligned_nodes(c->first + delta, c->second, in.snap);
        delta = snap.position - c->first;
        sx = snap.snap_x, sy = snap.snap_y;
      }
    }
  }
  // Written before the early return, so marks from an earlier snap disappear even in a frame that
  // moves nothing.
  res.axis.snap_x = sx;
  res.axis.snap_y = sy;
  if ((delta.x == 0.0f && delta.y == 0.0f) || !o) return;
  const std::vector<NodeRef> nodes = list.node_selection;
  for (const auto& [s, k] : nodes) {
    if (s >= o->subpaths.size()) continue;
    o->subpaths[s].move_node(k, delta.x, delta.y);
    o->stale = true;
  }
  list.changed = true;
}

void click(ObjectList& list, const edit::Pending& pending, EditResources res, const EditInput& in) {
  const DesignObject* o = list.primary();
  if (!pending.hit) {
    if (!in.shift) list.node_selection.clear();
    list.changed = true;
    return;
  }
  const HandleRef h = *pending.hit;
  if (!o || h.subpath >= o->subpaths.size()) return;
  const NodeRef node = marker_node(o->subpaths[h.subpath], h);
  const bool is_node = h.kind == HandleKind::Node || h.kind == HandleKind::EndNode;
  if (in.shift) {
    list.select_node(node.first, node.second, true);
  } else if (is_node && list.node_selection.size() >= 2 && contains(list.node_selection, node)) {
    // Clicking a node of a multiple selection switches the box between scaling and rotating and
    // leaves the selection alone.
    res.box.rotate_mode = !res.box.rotate_mode;
  } else {
    list.select_node(node.first, node.second, false);
  }
  list.changed = true;
}

void finish_box(ObjectList& list, EditResources res, const EditInput& in) {
  res.rect.active = false;
  DesignObject* o = list.primary();
  const Vec2 start = res.rect.start;
  // A box whose diagonal is below the threshold changes no selection, not even by clearing it.
  if (o && distance(in.p, start) >= in.threshold) {
    const Vec2 min{std::min(start.x, in.p.x), std::min(start.y, in.p.y)};
    const Vec2 max{std::max(start.x, in.p.x), std::max(start.y, in.p.y)};
    if (o->stitch_style.is<objects::StitchStyle::Manual>()) {
      const auto hits = manual_points_in_rect(o->manual_points, min, max);
      auto& sel = list.selected_manual_points;
      if (!in.shift) sel.clear();
      // Points already selected are marked once; new hits are appended in
      // their order, each once.
      std::vector<bool> taken(o->manual_points.size(), false);
      std::unordered_set<std::uint64_t> beyond;  // selected indices past the end
      for (std::uint64_t i : sel)
        if (i < taken.size()) taken[i] = true;
        else beyond.insert(i);
      for (std::uint64_t i : hits) {
        if (i < taken.size()) {
          if (taken[i]) continue;
          taken[i] = true;
        } else if (!beyond.insert(i).second) {
          continue;
        }
        sel.push_back(i);
      }
    } else {
      const auto hits = nodes_in_rect(o->subpaths, min, max);
      if (!in.shift) list.node_selection.clear();
      // Holds what is already selected, so that extending with shift adds each node once while the
      // vector keeps its order.
      std::set<NodeRef> taken(list.node_selection.begin(), list.node_selection.end());
      for (const NodeRef& r : hits)
        if (taken.insert(r).second) list.node_selection.push_back(r);
    }
  }
  list.changed = true;
}

}  // namespace

void edit_tool_frame(ObjectList& list, EditDragState& st, EditResources res, const EditInput& in) {
  // An object with a shape has no nodes to edit here, so any gesture in progress is dropped.
  if (const DesignObject* o = list.primary(); o && o->shape) {
    st = edit::Idle{};
    return;
  }
  // A running scale or rotation of the box owns the pointer until release.
  if (res.box.scale_handle != objects::kNoHandle || res.box.rotate_corner != objects::kNoHandle) {
    const bool scaling = res.box.scale_handle != objects::kNoHandle;
    if (in.held) {
      if (scaling)
        scale_selected_nodes(list, res.box, res.box.scale_handle, in.p, in.keep_ratio || in.shift, in.ctrl);
      else
        rotate_selected_nodes(list, res.box, in.p, in.ctrl);
    }
    if (in.released) {
      finish_node_transform(list, res.box);
      st = edit::Idle{};
    }
    return;
  }
  // The rotate mode is reached by clicking within a selection of two or more nodes, so it ends
  // when the selection shrinks below that.
  if (list.node_selection.size() < 2) res.box.rotate_mode = false;
  if (in.pressed) {
    press(list, st, res, in);
    // Idle together with a grabbed handle means the press began a box transform; the node gestures
    // must not see this frame.
    if (std::holds_alternative<edit::Idle>(st) &&
        (res.box.scale_handle != objects::kNoHandle || res.box.rotate_corner != objects::kNoHandle))
      return;
  }
  if (in.held) {
    // Press, hold and release are handled in this order, so one frame may carry several of them.
    // start_drag replaces the state, and the checks below read it afresh, so the new drag already
    // takes effect in this frame.
    if (const auto* p = std::get_if<edit::Pending>(&st); p && distance(in.p, p->press) >= in.threshold)
      start_drag(list, st, res, in);
    if (auto* d = std::get_if<edit::DraggingNodes>(&st)) {
      drag_nodes(list, *d, res, in);
    } else if (const auto* h = std::get_if<edit::DraggingHandle>(&st)) {
      if (DesignObject* o = list.primary(); o && h->ref.subpath < o->subpaths.size()) {
        drag_handle(o->subpaths[h->ref.subpath], h->ref, in.p);
        o->stale = true;
        list.changed = true;
      }
    } else if (std::holds_alternative<edit::BoxSelecting>(st)) {
      res.rect.end = in.p;
      if (distance(res.rect.end, res.rect.start) >= in.threshold) res.rect.active = true;
    }
  }
  if (in.released) {
    if (const auto* p = std::get_if<edit::Pending>(&st)) {
      click(list, *p, res, in);
    } else if (std::holds_alternative<edit::BoxSelecting>(st)) {
      finish_box(list, res, in);
    } else if (!std::holds_alternative<edit::Idle>(st)) {
      list.changed = true;
    }
    st = edit::Idle{};
  }
}

// --- Segment drag ---------------------------------------------------------

std::optional<SegmentGrab> segment_drag_press(ObjectList& list, Vec2 p, float radius) {
  DesignObject* o = primary_path_object(list);
  if (!o) return std::nullopt;
  const auto hit = nearest_point_on_path(o->subpaths, p, radius);
  if (!hit) return std::nullopt;
  if (hit->subpath < o->subpaths.size()) {
    Subpath& path = o->subpaths[hit->subpath];
    std::size_t end = hit->segment + 1;
    if (path.closed && end >= path.node_modes.size()) end = 0;
    for (std::size_t node : {static_cast<std::size_t>(hit->segment), end})
      if (node < path.node_modes.size()) path.node_modes[node] = NodeMode::Free;
  }
  list.changed = true;
  return SegmentGrab{hit->subpath, hit->segment, hit->t, p};
}

void segment_drag_step(ObjectList& list, SegmentGrab& grab, Vec2 p) {
  const Vec2 delta = p - grab.last;
  // Compares squared lengths, so moves shorter than 0.0001 are ignored. grab.last is not updated
  // in that case, which lets tiny moves add up until they count.
  if (delta.x * delta.x + delta.y * delta.y < 1e-8f) return;
  grab.last = p;
  DesignObject* o = primary_path_object(list);
  if (!o || grab.subpath >= o->subpaths.size()) return;
  Subpath& path = o->subpaths[grab.subpath];
  const std::size_t n = path.segments.size();
  const std::size_t k = grab.segment;
  if (k >= n) return;
  // Shifting p1 and p2 by d moves the curve at t by 3t(1 - t) times d, so dividing by that keeps
  // the grabbed spot under the pointer. At t = 0.5 the factor is 0.75 and the handles move 1.33
  // times the delta. The floor of 0.05 limits the shift near the ends, where the factor approaches
  // zero.
  const float f = std::max(3.0f * grab.t * (1.0f - grab.t), 0.05f);
  const Vec2 d = delta * (1.0f / f);
  CubicSegment& seg = path.segments[k];
  seg.p1 += d;
  seg.p2 += d;
  auto smooth = [&](std::size_t node) {
    return node >= path.node_modes.size() || path.node_modes[node] == NodeMode::Smooth;
  };
  std::size_t end = k + 1;
  if (path.closed && end >= path.node_modes.size()) end = 0;
  // Mirrors the moved handle through the shared node: with p0 at (10, 0) and p1 at (12, 1), the
  // previous p2 becomes (8, -1). Unlike drag_handle, this takes over the length as well as the
  // direction.
  if (k > 0 && smooth(k)) path.segments[k - 1].p2 = seg.p0 * 2.0f - seg.p1;
  if (smooth(end) && k + 1 < n) path.segments[k + 1].p1 = seg.p3 * 2.0f - seg.p2;
  o->stale = true;
  list.changed = true;
}

// --- Manual points --------------------------------------------------------

std::optional<std::size_t> nearest_manual_point(std::span<const objects::ManualPoint> points, Vec2 p, float radius) {
  std::optional<std::size_t> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float d = distance(Vec2{points[i].x, points[i].y}, p);
    if (d < radius && d < best_d) best_d = d, best = i;
  }
  return best;
}

// A press updates the selection and may grab a point; later held frames move the whole selection
// with it. Objects whose stitch style isn't Manual are ignored.
void manual_drag_frame(ObjectList& list, ManualDragState& st, AxisConstraint& axis, const ManualInput& in) {
  if (in.released) st.dragging = false;
  DesignObject* o = list.primary();
  if (!o || !o->stitch_style.is<objects::StitchStyle::Manual>()) return;
  auto& sel = list.selected_manual_points;
  auto selected = [&](std::size_t i) { return std::find(sel.begin(), sel.end(), i) != sel.end(); };
  if (in.pressed) {
    const auto hit = nearest_manual_point(o->manual_points, in.p, in.pick);
    bool grab = false;
    if (hit && in.shift) {
      // Shift on a selected point removes it and starts no drag; on an unselected one it adds and
      // grabs it. Without shift, pressing a selected point keeps the selection, so a group can be
      // dragged by any member.
      if (selected(*hit)) {
        sel.erase(std::find(sel.begin(), sel.end(), *hit));
        st.dragging = false;
      } else {
        sel.push_back(*hit);
        grab = true;
      }
    } else if (hit) {
      if (!selected(*hit)) sel.assign(1, *hit);
      grab = true;
    } else {
      if (!in.shift) sel.clear();
      st.dragging = false;
    }
    if (grab && *hit < o->manual_points.size()) {
      st.grabbed = *hit;
      st.start = {o->manual_points[*hit].x, o->manual_points[*hit].y};
      st.dragging = true;
    }
    return;
  }
  if (!st.dragging || !in.held || sel.empty()) return;
  axis.origin = st.start;
  Vec2 q = apply_axis_constraint(axis, in.p);
  const auto& pts = o->manual_points;
  if (in.shift && sel.size() == 1) {
    std::vector<Vec2> around;
    // Candidates are the points just before and after in the list. Snapping is limited to a single
    // selected point, so neither of them is moving. The first check keeps the unsigned index from
    // wrapping at 0.
    if (st.grabbed > 0 && st.grabbed - 1 < pts.size()) around.push_back({pts[st.grabbed - 1].x, pts[st.grabbed - 1].y});
    if (st.grabbed + 1 < pts.size()) around.push_back({pts[st.grabbed + 1].x, pts[st.grabbed + 1].y});
    const AlignedSnap snap = snap_to_aligned_nodes(q, around, in.snap);
    q = snap.position;
    axis.snap_x = snap.snap_x;
    axis.snap_y = snap.snap_y;
  } else {
    axis.snap_x.reset();
    axis.snap_y.reset();
  }
  if (st.grabbed >= pts.size()) return;
  // Measured from the grabbed point's current position, so that point lands exactly on the target
  // and the others keep their distance to it.
  const Vec2 delta = q - Vec2{pts[st.grabbed].x, pts[st.grabbed].y};
  if (delta.x == 0.0f && delta.y == 0.0f) return;
  for (std::uint64_t i : sel) {
    if (i >= o->manual_points.size()) continue;
    o->manual_points[i].x += delta.x;
    o->manual_points[i].y += delta.y;
  }
  o->stale = true;
}

// --- Double-click insert --------------------------------------------------

bool double_click_press(std::optional<RememberedPress>& last, double now, Vec2 p) {
  if (last && now - last->time < kDoubleClickSeconds && distance(p, last->p) < kDoubleClickMm) {
    // Forgetting the pair makes a third quick press the start of a new one instead of a second
    // double click.
    last.reset();
    return true;
  }
  last = RememberedPress{now, p};
  return false;
}

bool insert_node_at(ObjectList& list, Vec2 p, float radius) {
  DesignObject* o = primary_path_object(list);
  if (!o) return false;
  const auto hit = nearest_point_on_path(o->subpaths, p, radius);
  if (!hit) return false;
  if (hit->subpath < o->subpaths.size()) objects::split_segment(o->subpaths[hit->subpath], hit->segment, hit->t);
  o->stale = true;
  list.changed = true;
  // The split puts a new node at index segment + 1, so higher indices in that subpath move up by
  // one. Splitting segment 1 leaves nodes 0 and 1 alone and turns a selected node 2 into 3.
  for (auto& [s, k] : list.node_selection)
    if (s == hit->subpath && k > hit->segment) ++k;
  return true;
}

}  // namespace bezier

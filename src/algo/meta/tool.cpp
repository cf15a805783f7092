/*
 * Turns one frame of pointer input into edits of the primary object and of the list's
 * meta_selection. In Nodes mode a left press hit-tests the object in a fixed order and records
 * what it found, and later held frames drag that recorded item, so the selection is the state that
 * links the frames. In the other modes the pointer sets or clears the start or end point directly,
 * without hit tests. The selection is checked against the object first, because dragging indexes
 * the subpaths with it. Edits to the object's data also set its stale flag.
 */
#include "algo/meta/tool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/meta/geometry.h"

namespace meta {

namespace {

constexpr float kDegPerRad = 57.29578f;

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The primary object is the one whose id stands first in the selection. The result points into
// list.objects, so it holds only as long as that container is not changed; null when nothing is
// selected or the id is not found.
objects::DesignObject* primary_of(objects::ObjectList& list) {
  if (list.selected.empty()) return nullptr;
  for (auto& o : list.objects)
    if (o.id == list.selected.front()) return &o;
  return nullptr;
}

bool has_path(const objects::DesignObject& o) {
  for (const auto& s : o.subpaths)
    if (!s.segments.empty()) return true;
  return false;
}

bool radial_fill(const objects::DesignObject& o) {
  const auto* f = o.stitch_style.get_if<objects::StitchStyle::Fill>();
  return f && (f->algorithm.is<objects::FillAlgorithm::Circular>() || f->algorithm.is<objects::FillAlgorithm::Spiral>());
}

stitches::ArcData arc(stitches::ArcTableCache& cache, const objects::DesignObject& o, std::size_t sp) {
  return stitches::arc_table_cache_get(cache, o.id, sp, o.subpaths[sp].segments);
}

// Sets the angle and width of a node from a drag to p.
bool set_angle(objects::NodeProps& props, Vec2 node, Vec2 p) {
  const float dx = p.x - node.x, dy = p.y - node.y;
  // Too short a drag has no usable direction. The limit is on the squared distance, so 1e-6 means
  // 0.001 mm, and the negated test also turns away NaN.
  if (!(dx * dx + dy * dy > 1e-6f)) return false;
  props.angle_deg = std::atan2(dy, dx) * kDegPerRad;
  // The pointer marks half the width: a drag to 3 mm right and 4 mm up from the node stores a
  // width of 10 mm and an angle of about 53.1 degrees.
  props.width_mm = 2.0f * std::sqrt(dx * dx + dy * dy);
  return true;
}

// The numbered steps are priorities: the first hit returns, even if a later candidate lies closer
// to the pointer. Handles come before nodes so that a handle lying over a node can still be
// grabbed. Each path through here returns true, since even a miss sets or clears the selection.
bool press(objects::ObjectList& list, objects::DesignObject& o, stitches::ArcTableCache& cache,
           const MetaToolInput& in) {
  const Vec2 p = in.p;
  // 1. Angle handles of meta nodes.
  for (std::size_t sp = 0; sp < o.subpaths.size(); ++sp) {
    const auto& sub = o.subpaths[sp];
    if (sub.segments.empty()) continue;
    const auto data = arc(cache, o, sp);
    for (std::size_t i = 0; i < sub.meta_nodes.size(); ++i) {
      const auto& m = sub.meta_nodes[i];
      // Only nodes with an angle of their own offer a handle here.
      if (!m.props.angle_deg) continue;
      const auto n = meta_node_point(*data.table, sub.segments, *data.starts, m);
      if (n && dist(angle_handle_point(*n, m.props), p) < in.tol.handle) {
        list.meta_selection = MetaAngle{sp, i};
        return true;
      }
    }
  }
  // 2. Angle handles of nodes.
  for (std::size_t sp = 0; sp < o.subpaths.size(); ++sp) {
    const auto& sub = o.subpaths[sp];
    const auto pts = node_points(sub.segments);
    // Both lengths are tested because anchor_props and the node points are separate lists that
    // need not match in size.
    for (std::size_t k = 0; k < sub.anchor_props.size() && k < pts.size(); ++k) {
      if (!sub.anchor_props[k].angle_deg) continue;
      if (dist(angle_handle_point(pts[k], sub.anchor_props[k]), p) < in.tol.handle) {
        list.meta_selection = AnchorAngle{sp, k};
        return true;
      }
    }
  }
  // 3. Start and end points.
  if (o.start_point && dist(*o.start_point, p) < in.tol.point) {
    list.meta_selection = StartPoint{};
    return true;
  }
  if (o.end_point && dist(*o.end_point, p) < in.tol.point) {
    list.meta_selection = EndPoint{};
    return true;
  }
  // 4. Satin columns take nothing more.
  if (o.stitch_style.is<objects::StitchStyle::SatinColumn>()) {
    // For a satin column a press elsewhere just drops the selection. Returning here keeps steps 6
    // to 8 from selecting nodes or inserting a meta node.
    list.meta_selection.reset();
    return true;
  }
  // 5. The centre of a radial fill.
  if (radial_fill(o)) {
    std::optional<Vec2> centre = o.fill_center;
    // Without a stored centre, the centroid of the first subpath with segments stands in.
    // Selecting it does not write fill_center; a later drag does.
    if (!centre)
      for (const auto& sub : o.subpaths)
        if (!sub.segments.empty()) {
          centre = path_centroid(sub.segments);
          break;
        }
    if (centre && dist(*centre, p) < in.tol.point) {
      list.meta_selection = FillCenter{};
      return true;
    }
  }
  // 6. Nodes.
  for (std::size_t sp = 0; sp < o.subpaths.size(); ++sp) {
    const auto pts = node_points(o.subpaths[sp].segments);
    for (std::size_t k = 0; k < pts.size(); ++k) {
      if (dist(pts[k], p) < in.tol.point) {
        list.meta_selection = Anchor{sp, k};
        return true;
      }
    }
  }
  // 7. Meta nodes.
  for (std::size_t sp = 0; sp < o.subpaths.size(); ++sp) {
    const auto& sub = o.subpaths[sp];
    if (sub.segments.empty()) continue;
    const auto data = arc(cache, o, sp);
    for (std::size_t i = 0; i < sub.meta_nodes.size(); ++i) {
      const auto n = meta_node_point(*data.table, sub.segments, *data.starts, sub.meta_nodes[i]);
      if (n && dist(*n, p) < in.tol.point) {
        list.meta_selection = MetaNode{sp, i};
        return true;
      }
    }
  }
  // 8. A new meta node on the path.
  float best = in.tol.path;
  std::optional<std::size_t> best_sp;
  stitches::ArcSample best_sample;
  for (std::size_t sp = 0; sp < o.subpaths.size(); ++sp) {
    const auto& sub = o.subpaths[sp];
    if (sub.segments.empty()) continue;
    const auto data = arc(cache, o, sp);
    for (const auto& s : *data.table) {
      const auto q = cubic_point(sub.segments, s.segment, s.t);
      if (!q) continue;
      const float d = dist(*q, p);
      if (d < best) {
        best = d;
        best_sp = sp;
        best_sample = s;
      }
    }
  }
  if (best_sp) {
    auto& sub = o.subpaths[*best_sp];
    const auto data = arc(cache, o, *best_sp);
    const auto& L = *data.starts;
    const std::uint64_t s = best_sample.segment;
    const float a = s < L.size() ? L[s] : 0.0f;
    const float w = s + 1 < L.size() ? L[s + 1] - a : 0.0f;
    // Converts the sample's length to a fraction of its segment. With starts 0, 10, 30, a sample
    // in segment 1 at length 15 gives a = 10, w = 20 and f = 0.25. A segment of almost no length
    // gives 0 and avoids the division.
    const float f = w > 1e-6f ? std::clamp((best_sample.length - a) / w, 0.0f, 1.0f) : 0.0f;
    const float x = arc_position(L, s, f);
    objects::MetaNode node;
    node.seg_idx = s;
    node.seg_arc_t = f;
    // Width and interpolation are read from the subpath before the insertion below; afterwards the
    // new node would be among the nodes they are worked out from.
    node.props.width_mm = width_at(x, sub.anchor_props, L, sub.meta_nodes, default_width(o.stitch_style));
    if (const auto pd = stitches::point_at_length(*data.table, sub.segments, x))
      node.props.angle_deg = std::atan2(pd->dir.x, -pd->dir.y) * kDegPerRad;
    node.props.interp = interp_before(sub, s, f);
    // The selection needs this same index, as the node may land between existing ones.
    const std::size_t at = meta_node_insert_index(sub.meta_nodes, s, f);
    sub.meta_nodes.insert(sub.meta_nodes.begin() + std::ptrdiff_t(at), node);
    o.stale = true;
    list.meta_selection = MetaNode{*best_sp, at};
    return true;
  }
  // 9. Nothing hit.
  if (radial_fill(o)) {
    // On a radial fill a press that hits nothing moves the centre to the pointer and selects it,
    // so holding the button goes on dragging it.
    o.fill_center = p;
    o.stale = true;
    list.meta_selection = FillCenter{};
  } else {
    list.meta_selection.reset();
  }
  return true;
}

// Relies on step_meta_tool having run selection_valid in the same frame; the subpath and meta node
// indices are not tested again here.
bool drag(objects::ObjectList& list, objects::DesignObject& o, stitches::ArcTableCache& cache,
          const MetaToolInput& in) {
  if (!list.meta_selection) return false;
  const Vec2 p = in.p;
  if (const auto* m = std::get_if<MetaNode>(&*list.meta_selection)) {
    auto& sub = o.subpaths[m->subpath];
    const auto data = arc(cache, o, m->subpath);
    const auto pos = nearest_path_position(*data.table, sub.segments, *data.starts, p);
    if (!pos) return false;
    // The node is copied out and erased before its new index is sought, so it is not compared with
    // its own old entry. Dragging it past a neighbour changes its index, which is why the
    // selection is written again on each such frame.
    objects::MetaNode node = sub.meta_nodes[m->index];
    sub.meta_nodes.erase(sub.meta_nodes.begin() + std::ptrdiff_t(m->index));
    node.seg_idx = pos->first;
    node.seg_arc_t = pos->second;
    const std::size_t at = meta_node_insert_index(sub.meta_nodes, node.seg_idx, node.seg_arc_t);
    sub.meta_nodes.insert(sub.meta_nodes.begin() + std::ptrdiff_t(at), node);
    list.meta_selection = MetaNode{m->subpath, at};
    o.stale = true;
    return true;
  }
  if (const auto* m = std::get_if<MetaAngle>(&*list.meta_selection)) {
    auto& sub = o.subpaths[m->subpath];
    const auto data = arc(cache, o, m->subpath);
    const auto n = meta_node_point(*data.table, sub.segments, *data.starts, sub.meta_nodes[m->index]);
    if (!n || !set_angle(sub.meta_nodes[m->index].props, *n, p)) return false;
    o.stale = true;
    return true;
  }
  if (const auto* a = std::get_if<AnchorAngle>(&*list.meta_selection)) {
    auto& sub = o.subpaths[a->subpath];
    const auto pts = node_points(sub.segments);
    // selection_valid covers anchor_props but not the node points, so the point index is tested
    // here before use.
    if (a->node >= pts.size() || !set_angle(sub.anchor_props[a->node], pts[a->node], p)) return false;
    o.stale = true;
    return true;
  }
  if (std::holds_alternative<FillCenter>(*list.meta_selection)) {
    o.fill_center = p;
    o.stale = true;
    return true;
  }
  if (std::holds_alternative<StartPoint>(*list.meta_selection)) {
    o.start_point = snap_endpoint(o, p, cache);
    o.stale = true;
    return true;
  }
  if (std::holds_alternative<EndPoint>(*list.meta_selection)) {
    o.end_point = snap_endpoint(o, p, cache);
    o.stale = true;
    return true;
  }
  // A selected Anchor ends up here: holding the button does not move path nodes.
  return false;
}

bool remove_selected(objects::ObjectList& list, objects::DesignObject& o) {
  if (!list.meta_selection) return false;
  const MetaSelection sel = *list.meta_selection;
  if (const auto* m = std::get_if<MetaNode>(&sel)) {
    if (m->subpath < o.subpaths.size() && m->index < o.subpaths[m->subpath].meta_nodes.size()) {
      auto& nodes = o.subpaths[m->subpath].meta_nodes;
      nodes.erase(nodes.begin() + std::ptrdiff_t(m->index));
      o.stale = true;
    }
  } else if (std::holds_alternative<FillCenter>(sel)) {
    o.fill_center.reset();
    o.stale = true;
  } else if (std::holds_alternative<StartPoint>(sel)) {
    o.start_point.reset();
    o.stale = true;
  } else if (std::holds_alternative<EndPoint>(sel)) {
    o.end_point.reset();
    o.stale = true;
  } else {
    // Anchors and angle handles cannot be removed this way, and their selection stays as it was.
    return false;
  }
  list.meta_selection.reset();
  return true;
}

}  // namespace

Tolerances tolerances(float factor, float camera_scale) {
  // Tolerances grow in step with both arguments: a factor of 1 at a camera_scale of 3.7795 gives
  // 4, 6 and 8 mm, and a factor of 3 gives 12, 18 and 24 mm.
  const float k = factor * camera_scale / 3.7795f;
  return {4.0f * k, 6.0f * k, 8.0f * k};
}

// Start point, end point and fill centre carry no index, so they pass even when the object has no
// such point stored. Meta nodes also need segments, without which they have no position.
bool selection_valid(const objects::DesignObject& object, const MetaSelection& selection) {
  auto sub_ok = [&](std::uint64_t sp) { return sp < object.subpaths.size(); };
  if (const auto* a = std::get_if<Anchor>(&selection))
    return sub_ok(a->subpath) && a->node < object.subpaths[a->subpath].anchor_props.size();
  if (const auto* a = std::get_if<AnchorAngle>(&selection))
    return sub_ok(a->subpath) && a->node < object.subpaths[a->subpath].anchor_props.size();
  if (const auto* m = std::get_if<MetaNode>(&selection))
    return sub_ok(m->subpath) && m->index < object.subpaths[m->subpath].meta_nodes.size() &&
           !object.subpaths[m->subpath].segments.empty();
  if (const auto* m = std::get_if<MetaAngle>(&selection))
    return sub_ok(m->subpath) && m->index < object.subpaths[m->subpath].meta_nodes.size() &&
           !object.subpaths[m->subpath].segments.empty();
  return true;
}

bool step_meta_tool(objects::ObjectList& list, stitches::ArcTableCache& cache, const MetaToolInput& in) {
  // A left press counts only if left_held is set in the same frame.
  if (!in.right_pressed && !in.left_held) return false;
  objects::DesignObject* o = primary_of(list);
  if (!o || !has_path(*o)) return false;
  // A selection left naming a removed subpath or meta node is cleared and
  // never applied to other data.
  if (list.meta_selection && !selection_valid(*o, *list.meta_selection)) {
    list.meta_selection.reset();
    // Without a fresh press there is nothing left to drag, so the frame ends here, reporting the
    // cleared selection as a change. A new press goes on and makes its own selection.
    if (in.mode == tools::MetaMode::Nodes && !in.left_pressed) return true;
  }
  if (in.mode != tools::MetaMode::Nodes) {
    if (!supports_start_end(o->stitch_style)) return false;
    const bool start = in.mode == tools::MetaMode::Start;
    auto& field = start ? o->start_point : o->end_point;
    // The secondary button wins when both are down. Otherwise the point follows the pointer on
    // each held frame, not just on the press.
    if (in.right_pressed) field.reset();
    else field = snap_endpoint(*o, in.p, cache);
    o->stale = true;
    list.meta_selection = start ? MetaSelection{StartPoint{}} : MetaSelection{EndPoint{}};
    return true;
  }
  if (in.right_pressed) return remove_selected(list, *o);
  if (in.left_pressed) return press(list, *o, cache, in);
  return drag(list, *o, cache, in);
}

}  // namespace meta

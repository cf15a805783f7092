/*
 * Turns pointer presses, holds and releases into selection changes, moves, scales and rotations of
 * the selected objects. A press chooses the gesture: a handle of the selection box, an object, or
 * empty space for a rubber band. Scaling and rotating take a snapshot at the press and rebuild the
 * points from it in each held frame, so rounding does not build up, while moving adds small steps
 * to the live objects. A handle set in the shared resources means a transform is running, which
 * then takes the whole frame until the release.
 */
#include "model/bezier/select.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/bezier/pick.h"
#include "model/objects/object_list.h"
#include "model/objects/translate.h"
#include "model/shape/transform.h"

namespace bezier {

using objects::DesignObject;
using objects::ObjectList;
using objects::SelectSnapshot;
using objects::Vec2;

std::vector<SelectSnapshot> snapshot_selection(const ObjectList& list) {
  std::vector<SelectSnapshot> out;
  for (std::size_t i : objects::selected_indices(list)) {
    const DesignObject& o = list.objects[i];
    SelectSnapshot s;
    // The index ties the snapshot to a place in the list, so the objects must keep their order
    // while a drag runs.
    s.index = i;
    for (const auto& sp : o.subpaths) {
      // The outer lists run parallel to the subpaths, and rebuild matches them by position.
      s.segments.push_back(sp.segments);
      s.anchor_props.push_back(sp.anchor_props);
      std::vector<objects::NodeProps> meta;
      for (const auto& m : sp.meta_nodes) meta.push_back(m.props);
      s.meta_node_props.push_back(std::move(meta));
    }
    s.style = o.stitch_style;
    s.fill_center = o.fill_center;
    s.manual_points = o.manual_points;
    s.shape = o.shape;
    out.push_back(std::move(s));
  }
  return out;
}

namespace {

// Rebuilds the points of one object from its snapshot through f, and its
// anchor and meta-node properties through g. Subpaths whose shape changed
// since the snapshot are left alone.
template <class PointFn, class PropsFn>
void rebuild(DesignObject& o, const SelectSnapshot& s, PointFn f, PropsFn g) {
  for (std::size_t i = 0; i < o.subpaths.size() && i < s.segments.size(); ++i) {
    auto& sp = o.subpaths[i];
    if (sp.segments.size() != s.segments[i].size()) continue;
    for (std::size_t j = 0; j < sp.segments.size(); ++j) {
      const auto& q = s.segments[i][j];
      sp.segments[j] = {f(q.p0), f(q.p1), f(q.p2), f(q.p3)};
    }
    if (i < s.anchor_props.size() && sp.anchor_props.size() == s.anchor_props[i].size())
      for (std::size_t j = 0; j < sp.anchor_props.size(); ++j) sp.anchor_props[j] = g(s.anchor_props[i][j]);
    if (i < s.meta_node_props.size() && sp.meta_nodes.size() == s.meta_node_props[i].size())
      for (std::size_t j = 0; j < sp.meta_nodes.size(); ++j) sp.meta_nodes[j].props = g(s.meta_node_props[i][j]);
  }
  if (s.fill_center) o.fill_center = f(*s.fill_center);
  if (o.manual_points.size() == s.manual_points.size()) {
    for (std::size_t j = 0; j < o.manual_points.size(); ++j) {
      // Only x and y are written, so the rest of a manual point keeps its current value.
      const Vec2 q = f(Vec2{s.manual_points[j].x, s.manual_points[j].y});
      o.manual_points[j].x = q.x;
      o.manual_points[j].y = q.y;
    }
  }
  o.stale = true;
}

float wrap_degrees(float a) {
  // Shifting by 180 before the remainder centres the range on zero: 190 gives 370, then 10, then
  // -170. fmod keeps the sign of its argument, so -190 gives -10, which is lifted to 350 and ends
  // as 170.
  float r = std::fmod(a + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

}  // namespace

void scale_from_snapshots(ObjectList& list, const std::vector<SelectSnapshot>& snaps, Vec2 k, float sx, float sy) {
  // A width has no direction, so it takes the geometric mean of the two factors: 4 and 1 give 2.
  // The absolute value keeps widths positive in a mirror.
  const float w = std::sqrt(std::abs(sx * sy));
  for (const SelectSnapshot& s : snaps) {
    if (s.index >= list.objects.size()) continue;
    DesignObject& o = list.objects[s.index];
    rebuild(
        o, s, [&](Vec2 q) { return k + Vec2{(q.x - k.x) * sx, (q.y - k.y) * sy}; },
        [&](objects::NodeProps p) {
          if (p.width_mm) *p.width_mm *= w;
          return p;
        });
    const auto* zs = s.style.get_if<objects::StitchStyle::Zigzag>();
    // Both the live and the saved style must be zigzags. The width starts from the saved one, so
    // repeated frames do not multiply it again.
    if (auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>(); z && zs) z->width_mm = zs->width_mm * w;
    if (s.shape) {
      // Derived from the snapshot in each frame, so a shape dropped by a mirror can come back when
      // the pointer returns during the same drag.
      o.shape = shape::scaled_shape(*s.shape, k, sx, sy);
      o.shape_dirty = o.shape.has_value();
    }
  }
  list.changed = true;
}

void rotate_from_snapshots(ObjectList& list, const std::vector<SelectSnapshot>& snaps, Vec2 c, float theta) {
  const float cs = std::cos(theta), sn = std::sin(theta);
  const float deg = theta * 57.29578f;
  for (const SelectSnapshot& s : snaps) {
    if (s.index >= list.objects.size()) continue;
    DesignObject& o = list.objects[s.index];
    rebuild(
        o, s,
        [&](Vec2 q) {
          // A positive theta turns +x towards +y: at a quarter turn d = (1, 0) becomes (0, 1).
          const Vec2 d = q - c;
          return c + Vec2{cs * d.x - sn * d.y, sn * d.x + cs * d.y};
        },
        [&](objects::NodeProps p) {
          if (p.angle_deg) *p.angle_deg = wrap_degrees(*p.angle_deg + deg);
          return p;
        });
    if (s.shape) o.shape = shape::rotated_shape(*s.shape, c, theta);
  }
  list.changed = true;
}

void move_selection(ObjectList& list, Vec2 d) {
  for (std::size_t i : objects::selected_indices(list)) {
    objects::translate(list.objects[i], d.x, d.y);
    const std::uint32_t id = list.objects[i].id;
    for (auto& g : list.branch_groups)
      if (std::find(g.member_ids.begin(), g.member_ids.end(), id) != g.member_ids.end()) g.stale = true;
  }
  list.changed = true;
}

std::array<Vec2, 8> scale_handle_points(const objects::Bounds& b) {
  const float mx = (b.min_x + b.max_x) * 0.5f, my = (b.min_y + b.max_y) * 0.5f;
  // The order matters: handles h and 7 - h lie opposite each other, which press_handle uses to
  // find the fixed point, and scale_factors knows the edge middles as 1, 3, 4 and 6.
  return {Vec2{b.min_x, b.max_y}, Vec2{mx, b.max_y},    Vec2{b.max_x, b.max_y}, Vec2{b.min_x, my},
          Vec2{b.max_x, my},      Vec2{b.min_x, b.min_y}, Vec2{mx, b.min_y},    Vec2{b.max_x, b.min_y}};
}

std::array<Vec2, 4> rotate_handle_points(const objects::Bounds& b, float d) {
  return {Vec2{b.min_x - d, b.max_y + d}, Vec2{b.max_x + d, b.max_y + d}, Vec2{b.min_x - d, b.min_y - d},
          Vec2{b.max_x + d, b.min_y - d}};
}

std::pair<float, float> scale_factors(std::uint8_t h, Vec2 k, Vec2 l, Vec2 p, bool proportional) {
  if (proportional) {
    const float l2 = dot(l, l);
    // The pointer is projected onto the line from k through the handle. With l = (4, 3) and p - k
    // = (8, 6) the factor is 50 / 25 = 2.
    const float s = l2 > 1e-12f ? dot(p - k, l) / l2 : 1.0f;
    return {s, s};
  }
  const bool vertical_edge = h == 1 || h == 6;
  const bool horizontal_edge = h == 3 || h == 4;
  // An axis along which the handle has almost no offset keeps factor 1 instead of dividing by
  // nearly zero. Dragging past k gives a mirror: l.x = 10 and p.x - k.x = -5 give -0.5.
  const float sx = (!vertical_edge && std::abs(l.x) > 1e-6f) ? (p.x - k.x) / l.x : 1.0f;
  const float sy = (!horizontal_edge && std::abs(l.y) > 1e-6f) ? (p.y - k.y) / l.y : 1.0f;
  return {sx, sy};
}

std::optional<float> rotation_angle(Vec2 v, float start_angle, bool snap) {
  // This close to the centre the direction means nothing. The caller then leaves the objects as
  // the last frame made them.
  if (dot(v, v) <= 1e-8f) return std::nullopt;
  float theta = std::atan2(v.y, v.x) - start_angle;
  if (snap) {
    const float step = std::numbers::pi_v<float> / 12.0f;
    // The turn is rounded, not the pointer's direction: 40 degrees is 2.67 steps, which rounds to
    // 3 and gives 45.
    theta = std::round(theta / step) * step;
  }
  return theta;
}

namespace {

bool all_selected_are_shapes(const ObjectList& list) {
  // all_of is true for an empty range, so an empty selection needs its own answer.
  if (list.selected.empty()) return false;
  return std::all_of(list.selected.begin(), list.selected.end(), [&](std::uint32_t id) {
    const auto i = list.index_of(id);
    return i && list.objects[*i].shape.has_value();
  });
}

void end_transform(SelectToolState& st, SelectResources& res) {
  res.scale.handle = objects::kNoHandle;
  res.scale.snapshots.clear();
  res.rotate.handle = objects::kNoHandle;
  res.rotate.snapshots.clear();
  st.drag_point.reset();
  st.press_point.reset();
}

// A press on a handle of the selection box starts a scale or rotate drag.
bool press_handle(ObjectList& list, SelectToolState& st, SelectResources& res, const SelectInput& in) {
  if (list.selected.empty() || all_selected_are_shapes(list)) return false;
  const auto b = objects::selection_bounds(list);
  if (!b) return false;
  if (res.mode.rotate) {
    const auto pts = rotate_handle_points(*b, in.rotate_offset);
    for (std::uint8_t h = 0; h < pts.size(); ++h) {
      if (distance(pts[h], in.p) > in.pick) continue;
      const Vec2 c{(b->min_x + b->max_x) * 0.5f, (b->min_y + b->max_y) * 0.5f};
      res.rotate.centre = c;
      res.rotate.start_angle = std::atan2(in.p.y - c.y, in.p.x - c.x);
      res.rotate.snapshots = snapshot_selection(list);
      res.rotate.handle = h;
      // hold can run later in this same frame, and without a drag point it does not move the
      // selection too.
      st.drag_point.reset();
      return true;
    }
    return false;
  }
  const auto pts = scale_handle_points(*b);
  for (std::uint8_t h = 0; h < pts.size(); ++h) {
    if (distance(pts[h], in.p) > in.pick) continue;
    res.scale.anchor = pts[7 - h];
    res.scale.handle_start = pts[h];
    res.scale.snapshots = snapshot_selection(list);
    res.scale.handle = h;
    st.drag_point.reset();
    return true;
  }
  return false;
}

void press(ObjectList& list, SelectToolState& st, SelectResources& res, const SelectInput& in) {
  st.press_point = in.p;
  if (press_handle(list, st, res, in)) return;
  if (const auto hit = pick_object_at(list, in.p, in.pick)) {
    const std::uint32_t id = list.objects[*hit].id;
    if (in.shift) {
      // The toggle is complete at the press; release_pick does nothing for a click with Shift
      // down, so it stands.
      st.press_on_selection = false;
      if (list.is_selected(*hit))
        std::erase(list.selected, id);
      else
        list.selected.push_back(id);
      list.changed = true;
    } else {
      // Pressing something already selected keeps the whole selection, so several objects can be
      // dragged together. Anything else is selected at once, so the same gesture can move it.
      st.press_on_selection = selection_hit(list, in.p, in.pick) || list.is_selected(*hit);
      if (!st.press_on_selection) {
        list.select_only(*hit);
        list.changed = true;
        res.mode.rotate = false;
      }
    }
    st.drag_point = in.p;
    return;
  }
  st.press_on_selection = false;
  st.box_start = in.p;
  res.rect.active = false;
  st.drag_point.reset();
}

void hold(ObjectList& list, SelectToolState& st, SelectResources& res, const SelectInput& in) {
  // Below the small distance this may still be a click, so the rectangle does not appear yet.
  if (st.box_start && distance(in.p, *st.box_start) >= in.small) {
    res.rect.active = true;
    res.rect.start = *st.box_start;
    res.rect.end = in.p;
  }
  if (st.drag_point) {
    // The constraint is measured from where the gesture began, since the drag point moves along
    // with the pointer.
    res.axis.origin = st.press_point ? *st.press_point : *st.drag_point;
    const Vec2 q = apply_axis_constraint(res.axis, in.p);
    const Vec2 d = q - *st.drag_point;
    // The drag point advances only with an applied move, so steps too small to apply add up over
    // the frames instead of being lost.
    if (dot(d, d) > 1e-8f) {
      move_selection(list, d);
      st.drag_point = q;
    }
  }
}

void release_box(ObjectList& list, SelectToolState& st, SelectResources& res, const SelectInput& in) {
  const Vec2 start = *st.box_start;
  const float d = distance(in.p, start);
  if (d >= in.small && res.rect.active) {
    // Sorting the corners lets the box be drawn in any direction: from (5, 1) to (2, 4) gives lo
    // (2, 1) and hi (5, 4).
    const Vec2 lo{std::min(start.x, in.p.x), std::min(start.y, in.p.y)};
    const Vec2 hi{std::max(start.x, in.p.x), std::max(start.y, in.p.y)};
    const auto hits = box_hits(list, lo, hi);
    if (!in.shift) list.selected.clear();
    for (std::size_t i : hits) {
      const std::uint32_t id = list.objects[i].id;
      if (std::find(list.selected.begin(), list.selected.end(), id) == list.selected.end())
        list.selected.push_back(id);
    }
    list.changed = true;
  } else if (d < in.small && !in.shift) {
    list.selected.clear();
    list.changed = true;
  }
  res.rect.active = false;
  st.box_start.reset();
  st.press_point.reset();
  st.drag_point.reset();
  res.mode.rotate = false;
}

void release_pick(ObjectList& list, SelectToolState& st, SelectResources& res, const SelectInput& in) {
  const bool click = st.press_point && distance(in.p, *st.press_point) < in.small;
  if (click && !in.shift) {
    // Picks where the press was, so the small drift a click allows cannot change the object hit.
    const auto hit = pick_object_at(list, *st.press_point, in.pick);
    if (!hit) {
      list.selected.clear();
      list.changed = true;
      res.mode.rotate = false;
    } else if (!st.press_on_selection) {
      list.select_only(*hit);
      list.changed = true;
      res.mode.rotate = false;
    } else if (!all_selected_are_shapes(list)) {
      // Clicking the selection again switches between scale and rotate handles. A selection made
      // up of shapes gets no handles from press_handle, so its mode stays.
      res.mode.rotate = !res.mode.rotate;
      list.changed = true;
    }
  } else if (!click && st.press_point && st.drag_point) {
    // The moves shifted the cached stitches without marking the objects stale; that waits until
    // the drag is over.
    for (std::size_t i : objects::selected_indices(list)) list.objects[i].stale = true;
  }
  st.drag_point.reset();
  st.press_point.reset();
  st.press_on_selection = false;
}

}  // namespace

void select_tool_frame(ObjectList& list, SelectToolState& st, SelectResources res, const SelectInput& in) {
  // res is a copy, but its members are references, so writes here reach the shared resources.
  if (res.scale.handle != objects::kNoHandle) {
    if (in.held) {
      // With Ctrl the fixed point is the box centre, midway between opposite handles. For a box
      // from 0 to 10 with the pointer at 15, the factor is 10 / 5 = 2 instead of 1.5.
      const Vec2 k = in.ctrl ? (res.scale.anchor + res.scale.handle_start) * 0.5f : res.scale.anchor;
      const auto [sx, sy] = scale_factors(res.scale.handle, k, res.scale.handle_start - k, in.p,
                                          in.keep_ratio || in.shift);
      scale_from_snapshots(list, res.scale.snapshots, k, sx, sy);
    }
    if (in.released) end_transform(st, res);
    return;
  }
  if (res.rotate.handle != objects::kNoHandle) {
    if (in.held) {
      if (const auto theta = rotation_angle(in.p - res.rotate.centre, res.rotate.start_angle, in.ctrl))
        rotate_from_snapshots(list, res.rotate.snapshots, res.rotate.centre, *theta);
    }
    if (in.released) end_transform(st, res);
    return;
  }
  // The press comes first because hold and release read the points it sets.
  if (in.pressed) press(list, st, res, in);
  if (in.held) hold(list, st, res, in);
  if (in.released) {
    if (st.box_start)
      release_box(list, st, res, in);
    else
      release_pick(list, st, res, in);
  }
}

void select_tool_reset(SelectToolState& st, SelectResources res) {
  st.drag_point.reset();
  st.box_start.reset();
  // A handle left set would make the next frame carry on the old drag instead of looking at a new
  // press.
  res.scale.handle = objects::kNoHandle;
  res.scale.snapshots.clear();
  res.rotate.handle = objects::kNoHandle;
  res.rotate.snapshots.clear();
  res.mode.rotate = false;
  res.rect.active = false;
}

}  // namespace bezier

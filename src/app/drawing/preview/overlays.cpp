/*
 * Turns editor state into line segments appended to a shared line buffer, and keeps nothing
 * between calls. Each public function first checks whether its tool, view setting or selection
 * applies and returns without drawing when it doesn't. Geometry arrives in millimetres and is
 * converted to canvas units by the small helpers at the top just before a segment is added. Sizes
 * multiplied by `px` keep the same size on screen at any zoom, while plain widths such as 0.33
 * grow and shrink with the design. The selection box and the node box differ only in how they find
 * their bounds, and share one routine that draws the frame and handles.
 */
#include "app/drawing/preview/overlays.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <variant>

#include "app/shell/lines/lines.h"
#include "model/objects/bounds.h"
#include "model/objects/guides.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "model/tools/active_tool.h"

namespace preview {

namespace {

using objects::Vec2;
using tools::ActiveTool;

// Canvas units per millimetre: a 10 mm line is 37.795 units long. Values built from `px` are
// already canvas units and must not be scaled by this again.
constexpr float kOverlayPerMm = 3.7795f;

engine::Vec2 cv(Vec2 p) { return {p.x * kOverlayPerMm, p.y * kOverlayPerMm}; }
engine::Color rgba(float r, float g, float b, float a) { return engine::Color::srgba(r, g, b, a); }
// Byte channels become 0 to 1, so 51 gives 0.2; alpha is passed on as it is.
engine::Color thread(objects::Rgb c, float a = 1.0f) { return rgba(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, a); }

const engine::Color kFrame = rgba(0.35f, 0.65f, 1.0f, 0.85f);
const engine::Color kHandleHot = rgba(0.35f, 0.65f, 1.0f, 1.0f);
const engine::Color kHandle = rgba(0.0f, 0.0f, 0.0f, 1.0f);
const engine::Color kGlow = rgba(1.0f, 0.95f, 0.3f, 0.35f);
const engine::Color kResumeGreen = rgba(0.3f, 1.0f, 0.4f, 0.9f);
const engine::Color kManualPoint = rgba(0.35f, 0.08f, 0.35f, 1.0f);
const engine::Color kManualSelected = rgba(0.9f, 0.2f, 0.9f, 1.0f);
const engine::Color kHandleGrey = rgba(0.6f, 0.6f, 0.6f, 0.55f);
const engine::Color kPenDefault = rgba(0.9f, 0.85f, 0.0f, 1.0f);
const engine::Color kRungBlack = rgba(0.0f, 0.0f, 0.0f, 1.0f);

// The four weights add up to 1 for every t, so t = 0 gives p0 and t = 1 gives p3.
Vec2 bezier(const objects::CubicSegment& s, float t) {
  const float u = 1.0f - t;
  const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
  return {a * s.p0.x + b * s.p1.x + c * s.p2.x + d * s.p3.x, a * s.p0.y + b * s.p1.y + c * s.p2.y + d * s.p3.y};
}

// A cubic as `pieces` straight pieces.
void add_cubic(lines::Lines2d& buf, const objects::CubicSegment& s, int pieces, float z, float width,
               engine::Color c) {
  // Each piece starts where the last one ended, so the polyline has no gaps. Pieces are equal
  // steps of t, not of length. The last one ends on p3 itself instead of a computed point, so
  // neighbouring segments meet without a rounding gap.
  engine::Vec2 prev = cv(s.p0);
  for (int j = 1; j <= pieces; ++j) {
    const engine::Vec2 next = j == pieces ? cv(s.p3) : cv(bezier(s, float(j) / float(pieces)));
    buf.add_segment(prev, next, z, width, c);
    prev = next;
  }
}

void add_line_mm(lines::Lines2d& buf, Vec2 a, Vec2 b, float z, float width, engine::Color c) {
  buf.add_segment(cv(a), cv(b), z, width, c);
}

// A square of side 2d (canvas units) as one thick segment.
void square_marker(lines::Lines2d& buf, Vec2 at_mm, float d, float z, engine::Color c) {
  // Only the centre is converted from mm; d is already in canvas units. With d = 4 the segment is
  // 8 long and 8 wide.
  const engine::Vec2 p = cv(at_mm);
  buf.add_segment({p.x - d, p.y}, {p.x + d, p.y}, z, 2.0f * d, c);
}

// The glow has a fixed width in canvas units, so it thins on screen as the view zooms out; from
// 1.5 units per pixel on it is left out. Its z of 0.9 is just under the 1.0 its callers use for
// the curve itself.
void glow_cubic(lines::Lines2d& buf, const objects::CubicSegment& s, float px) {
  if (px < 1.5f) add_cubic(buf, s, 24, 0.9f, 3.5f, kGlow);
}

// Node n is the start of segment n. An open path has one node more than it has segments, the end
// of the last one. With 3 segments, nodes 0 to 2 are starts and node 3 is the final p3; on a
// closed path node 3 gives nothing, as does any larger index.
std::optional<Vec2> node_position(const objects::Subpath& sp, std::uint64_t n) {
  const std::size_t k = sp.segments.size();
  if (n < k) return sp.segments[n].p0;
  if (n == k && k > 0 && !sp.closed) return sp.segments.back().p3;
  return std::nullopt;
}

}  // namespace

void draw_transform_box(lines::Lines2d& buf, float x0, float y0, float x1, float y1, bool rotate,
                        std::uint8_t scale_handle, std::uint8_t rotate_corner, float px, bool show_handles) {
  // The first corner is repeated at the end so that four consecutive pairs close the frame.
  const Vec2 c[5] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
  for (int i = 0; i < 4; ++i) add_line_mm(buf, c[i], c[i + 1], 3.0f, px, kFrame);
  if (!show_handles) return;
  if (rotate) {
    constexpr float kOut = 0.70710677f;
    // The position in this array is the number `rotate_corner` is compared with, and `dirs` runs
    // parallel to it. Reordering one without the other pushes circles into the box, and reordering
    // both changes which circle lights up.
    const Vec2 corners[4] = {{x0, y1}, {x1, y1}, {x0, y0}, {x1, y0}};
    const Vec2 dirs[4] = {{-kOut, kOut}, {kOut, kOut}, {-kOut, -kOut}, {kOut, -kOut}};
    const float r = 5.0f * px;
    for (int i = 0; i < 4; ++i) {
      // The offset is 10 screen pixels along the diagonal. It is divided into mm because the
      // corner is in mm, and cv multiplies it back: at px = 2 it is 20 canvas units, or about 5.29
      // mm.
      const Vec2 centre_mm = corners[i] + dirs[i] * (10.0f * px / kOverlayPerMm);
      const engine::Vec2 m = cv(centre_mm);
      const engine::Color col = i == rotate_corner ? kHandleHot : kHandle;
      // Ten chords of 36 degrees stand in for the circle. The modulo sends the last chord back to
      // angle 0, so the ring closes exactly.
      for (int v = 0; v < 10; ++v) {
        const float a0 = float(v) * 36.0f * 3.14159265f / 180.0f;
        const float a1 = float((v + 1) % 10) * 36.0f * 3.14159265f / 180.0f;
        buf.add_segment({m.x + r * std::cos(a0), m.y + r * std::sin(a0)},
                        {m.x + r * std::cos(a1), m.y + r * std::sin(a1)}, 3.0f, px, col);
      }
    }
    return;
  }
  const float xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
  // Numbered row by row from y1 down to y0, leaving out the centre; `scale_handle` uses these
  // numbers. For a box from 0 to 10 on both axes, index 3 is (0, 5) and index 7 is (10, 0).
  const Vec2 handles[8] = {{x0, y1}, {xm, y1}, {x1, y1}, {x0, ym}, {x1, ym}, {x0, y0}, {xm, y0}, {x1, y0}};
  // Half the side, so each square is 8 screen pixels wide. It is added after cv and therefore
  // stays in canvas units.
  const float h = 4.0f * px;
  for (int i = 0; i < 8; ++i) {
    const engine::Vec2 m = cv(handles[i]);
    const engine::Color col = i == scale_handle ? kHandleHot : kHandle;
    const engine::Vec2 q[5] = {{m.x - h, m.y - h}, {m.x + h, m.y - h}, {m.x + h, m.y + h}, {m.x - h, m.y + h},
                               {m.x - h, m.y - h}};
    for (int e = 0; e < 4; ++e) buf.add_segment(q[e], q[e + 1], 3.0f, px, col);
  }
}

void add_box_select(lines::Lines2d& buf, const objects::BoxSelectRect& rect, float px) {
  if (!rect.active) return;
  // A drag may run in any direction, so the corners are sorted per axis: from (5, 2) to (1, 8)
  // gives lo (1, 2) and hi (5, 8).
  const Vec2 lo{std::min(rect.start.x, rect.end.x), std::min(rect.start.y, rect.end.y)};
  const Vec2 hi{std::max(rect.start.x, rect.end.x), std::max(rect.start.y, rect.end.y)};
  const Vec2 c[5] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}, lo};
  for (int i = 0; i < 4; ++i) add_line_mm(buf, c[i], c[i + 1], 4.0f, px, rgba(0.35f, 0.65f, 1.0f, 0.6f));
}

void add_selection_bbox(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool,
                        const SelectionBoxState& state, float px) {
  // The overload tests this too; testing here first avoids working out the bounds when nothing
  // will be drawn.
  if (tool != ActiveTool::Select || list.selected.empty()) return;
  add_selection_bbox(buf, list, objects::selection_bounds(list), tool, state, px);
}

void add_selection_bbox(lines::Lines2d& buf, const objects::ObjectList& list, const std::optional<objects::Bounds>& box,
                        ActiveTool tool, const SelectionBoxState& state, float px) {
  if (tool != ActiveTool::Select || list.selected.empty() || !box) return;
  // Parametric shapes have their own handles; the box shows none when every
  // selected object is one.
  std::vector<std::uint32_t> shape_ids;
  // Ids are collected and sorted once so that each selected id needs only a binary search. One
  // selected object without a shape is enough for handles: with shape 7, selecting 3 and 7 shows
  // them, selecting 7 alone shows the bare frame.
  for (const auto& o : list.objects)
    if (o.shape.has_value()) shape_ids.push_back(o.id);
  std::sort(shape_ids.begin(), shape_ids.end());
  const bool handles = std::any_of(list.selected.begin(), list.selected.end(), [&](std::uint32_t id) {
    return !std::binary_search(shape_ids.begin(), shape_ids.end(), id);
  });
  draw_transform_box(buf, box->min_x, box->min_y, box->max_x, box->max_y, state.rotate, state.scale_handle,
                     state.rotate_corner, px, handles);
}

void add_node_transform_box(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool,
                            const objects::NodeTransformState& state, float px) {
  // A single node has no extent to scale or rotate, so at least two entries are required. The
  // entries are (subpath, node) pairs and are read against the primary object only.
  if (tool != ActiveTool::Edit || list.node_selection.size() < 2 || !state.box_enabled || list.selected.empty())
    return;
  const objects::DesignObject* primary = list.primary();
  if (!primary) return;
  // The box starts inside out, so the first node found sets all four sides. If none is found the
  // extremes would remain, which is why `any` is checked before drawing.
  constexpr float kBig = std::numeric_limits<float>::max();
  float x0 = kBig, y0 = kBig, x1 = -kBig, y1 = -kBig;
  bool any = false;
  for (const auto& [s, n] : list.node_selection) {
    // Entries that point past the object's subpaths or nodes are skipped. Only node positions
    // count, so a curve may bulge outside the box.
    if (s >= primary->subpaths.size()) continue;
    const auto p = node_position(primary->subpaths[s], n);
    if (!p) continue;
    any = true;
    x0 = std::min(x0, p->x), y0 = std::min(y0, p->y), x1 = std::max(x1, p->x), y1 = std::max(y1, p->y);
  }
  if (!any) return;
  draw_transform_box(buf, x0, y0, x1, y1, state.rotate_mode, state.scale_handle, state.rotate_corner, px, true);
}

void add_guides(lines::Lines2d& buf, const objects::ObjectList& list, float px) {
  if (list.shown_guide_ids.empty()) return;
  // The three id lists become sets once, so that every object is tested without walking the lists
  // again.
  const auto referenced_list = objects::referenced_guide_ids(list);
  const std::unordered_set<std::uint32_t> referenced(referenced_list.begin(), referenced_list.end());
  const std::unordered_set<std::uint32_t> shown(list.shown_guide_ids.begin(), list.shown_guide_ids.end());
  const std::unordered_set<std::uint32_t> selected_ids(list.selected.begin(), list.selected.end());
  for (const auto& o : list.objects) {
    if (!shown.contains(o.id)) continue;
    const bool selected = selected_ids.contains(o.id);
    const bool used = referenced.contains(o.id);
    // A guide that is referenced or selected is drawn at twice the width of an idle one.
    const float w = used || selected ? 0.66f : 0.33f;
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments) {
        if (selected) glow_cubic(buf, seg, px);
        add_cubic(buf, seg, 24, 1.0f, w, thread(o.thread_color));
      }
  }
}

void add_path_outline(lines::Lines2d& buf, const objects::ObjectList& list, const objects::ViewSettings& view,
                      float px) {
  // The outline is for the views other than Preview, and it also needs its own switch.
  if (!view.show_path_outline || view.view_mode == objects::ViewMode::Preview) return;
  const float w = 1.8f * px;
  for (const auto& o : list.objects) {
    if (!o.visible || o.is_guide()) continue;
    const auto& c = o.thread_color;
    // Weighted brightness from 0 to 1, used to pick a contrasting colour. Pure green thread gives
    // 0.587 and gets the dark green line; pure red gives 0.299 and gets the pink one.
    const float lum = (0.299f * c.r + 0.587f * c.g + 0.114f * c.b) / 255.0f;
    const engine::Color col = lum > 0.5f ? rgba(0.05f, 0.55f, 0.05f, 1.0f) : rgba(0.97f, 0.5f, 0.97f, 1.0f);
    if (o.stitch_style.is<objects::StitchStyle::Manual>()) {
      // Starting at 1 means zero or one point draws nothing. A jump flag on a point removes the
      // line leading to it: in a, b, c with c a jump, only a to b is drawn.
      for (std::size_t i = 1; i < o.manual_points.size(); ++i) {
        const auto& a = o.manual_points[i - 1];
        const auto& b = o.manual_points[i];
        if (!b.jump) add_line_mm(buf, {a.x, a.y}, {b.x, b.y}, 2.0f, w, col);
      }
      // Manual objects are outlined from their points alone, so their subpaths are not drawn as
      // well.
      continue;
    }
    for (const auto& sp : o.subpaths)
      for (const auto& seg : sp.segments) add_cubic(buf, seg, 24, 2.0f, w, col);
  }
}

void add_bezier_curves(lines::Lines2d& buf, const objects::ObjectList& list, const objects::ViewSettings& view,
                       bool primary_held, float px) {
  if (!view.show_path_lines) return;
  // In Preview the curves appear only while the caller reports the primary button held.
  if (view.view_mode == objects::ViewMode::Preview && !primary_held) return;
  const objects::NodeSet nodes(list.node_selection);
  auto node_selected = [&](std::uint64_t s, std::uint64_t n) { return nodes.contains(s, n); };
  const objects::ListLookup lookup(list);
  for (std::size_t i = 0; i < list.objects.size(); ++i) {
    const auto& o = list.objects[i];
    if (!o.visible || o.is_guide()) continue;
    // The lookup is asked by position in `list.objects`, not by id, hence the indexed loop.
    const bool selected = lookup.is_selected(i);
    const auto& tc = o.thread_color;
    const engine::Color plain = rgba(0.6f * tc.r / 255.0f, 0.6f * tc.g / 255.0f, 0.6f * tc.b / 255.0f, 1.0f);
    const bool satin = o.stitch_style.is<objects::StitchStyle::SatinColumn>();
    for (std::size_t s = 0; s < o.subpaths.size(); ++s) {
      const auto& sp = o.subpaths[s];
      engine::Color col = selected ? kPenDefault : plain;
      // The second subpath of a selected satin column is cyan, which tells its two rails apart.
      if (selected && satin && s == 1) col = rgba(0.0f, 0.85f, 0.95f, 1.0f);
      for (std::size_t k = 0; k < sp.segments.size(); ++k) {
        const auto& seg = sp.segments[k];
        if (selected) glow_cubic(buf, seg, px);
        add_cubic(buf, seg, 24, 1.0f, 0.33f, col);
        if (!selected) continue;
        const std::size_t start = k;
        // Segment k joins nodes k and k + 1, except that the last segment of a closed path returns
        // to node 0. With 4 node modes, segment 3 gets end 4, which wraps to 0.
        std::size_t end = k + 1;
        if (sp.closed && end >= sp.node_modes.size()) end = 0;
        auto sharp = [&](std::size_t n) {
          return n < sp.node_modes.size() && sp.node_modes[n] == objects::NodeMode::Sharp;
        };
        // Handle lines show when either end is selected, unless both ends are sharp. A node
        // without a stored mode counts as not sharp.
        if ((node_selected(s, start) || node_selected(s, end)) && !(sharp(start) && sharp(end))) {
          add_line_mm(buf, seg.p0, seg.p1, 1.1f, 0.33f, rgba(0.6f, 0.6f, 0.6f, 0.6f));
          add_line_mm(buf, seg.p3, seg.p2, 1.1f, 0.33f, rgba(0.6f, 0.6f, 0.6f, 0.6f));
        }
      }
    }
  }
}

namespace {

// The satin state's active and other rail ends.
std::pair<std::optional<Vec2>, std::optional<Vec2>> satin_ends(const bezier::pen::SatinRails& s) {
  return s.first_rail_next ? std::make_pair(s.first_end, s.second_end) : std::make_pair(s.second_end, s.first_end);
}

}  // namespace

void add_placement_preview(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool,
                           std::optional<Vec2> pointer, bool touch, float px) {
  if ((tool != ActiveTool::Pen && tool != ActiveTool::SatinColumn) || !pointer) return;
  const Vec2 q = *pointer;
  namespace pen = bezier::pen;
  if (tool == ActiveTool::SatinColumn && touch) {
    // In the touch layout a rung is shown from its start to the pointer; until it has a start
    // there is nothing to draw.
    if (!list.rung_start) return;
    const Vec2 t = *list.rung_start;
    add_line_mm(buf, t, q, 1.5f, 0.6f, kRungBlack);
    if (const auto* s = std::get_if<pen::SatinRails>(&list.pen_state)) {
      const auto [y, z] = satin_ends(*s);
      Vec2 y_to = t, z_to = q;
      // Joins the rail ends to the rung ends by the pairing with the smaller total length, which
      // keeps the rails from crossing. With y (0, 0), z (10, 0), t (0, 5) and q (10, 5), a is
      // about 22.4 and b is 10, so y keeps t and z keeps q. A tie also keeps that pairing.
      if (y && z) {
        const float a = distance(*y, q) + distance(*z, t);
        const float b = distance(*y, t) + distance(*z, q);
        if (b > a) y_to = q, z_to = t;
      }
      if (y) add_line_mm(buf, *y, y_to, 1.5f, 0.5f, kRungBlack);
      if (z) add_line_mm(buf, *z, z_to, 1.5f, 0.5f, kRungBlack);
    }
    return;
  }
  // Four screen pixels in mm, about 1.06 at px = 1. A pointer closer than this to the node does
  // not count as pulling a handle.
  const float m = 4.0f * px / kOverlayPerMm;
  const objects::DesignObject* primary = list.primary();
  const engine::Color curve = primary ? thread(primary->thread_color) : kPenDefault;
  auto handle = [&](Vec2 a, Vec2 b) { add_line_mm(buf, a, b, 2.0f, 1.0f, kHandleGrey); };
  // Dispatches on the pen's current state; a state without a branch below draws nothing.
  std::visit(
      [&](const auto& st) {
        using T = std::decay_t<decltype(st)>;
        if constexpr (std::is_same_v<T, pen::FirstNode>) {
          // The handle is mirrored, reaching as far behind the node as the pointer is in front of
          // it.
          const Vec2 v = q - st.point;
          if (length(v) >= m) handle(st.point - v, st.point + v);
        } else if constexpr (std::is_same_v<T, pen::Drawing>) {
          // Control points a third of the way in from each end make the cubic a straight line:
          // from 0 to 9 they sit at 3 and 6. A stored out handle replaces the first one and bends
          // the curve.
          const Vec2 third = (q - st.anchor) / 3.0f;
          const Vec2 p1 = st.out_handle ? *st.out_handle : st.anchor + third;
          const Vec2 p2 = q - third;
          add_cubic(buf, {st.anchor, p1, p2, q}, 50, 2.0f, 1.0f, curve);
          handle(st.anchor, p1);
          handle(q, p2);
        } else if constexpr (std::is_same_v<T, pen::PlacingNode>) {
          // The new node is fixed and the pointer now pulls its handle. The incoming control point
          // is the mirror of that pull, so the curve passes smoothly through the node; below the
          // threshold it falls back to the straight third.
          const Vec2 v = q - st.new_point;
          const float e = length(v);
          const Vec2 third = (st.new_point - st.anchor) / 3.0f;
          const Vec2 p1 = st.out_handle ? *st.out_handle : st.anchor + third;
          const Vec2 p2 = e >= m ? st.new_point - v : st.new_point - third;
          add_cubic(buf, {st.anchor, p1, p2, st.new_point}, 50, 2.0f, 1.0f, curve);
          handle(st.anchor, p1);
          handle(st.new_point, p2);
          if (e >= m) handle(st.new_point, st.new_point + v);
        } else if constexpr (std::is_same_v<T, pen::SatinRails>) {
          const auto [y, z] = satin_ends(st);
          // The end of the rail that is next gets the heavier line, the other one a thinner line
          // at a lower z.
          if (y) add_line_mm(buf, *y, q, 1.5f, 0.5f, kRungBlack);
          if (z) add_line_mm(buf, *z, q, 1.0f, 0.3f, kRungBlack);
        }
      },
      list.pen_state);
}

void add_manual_nodes(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool,
                      std::optional<Vec2> pointer, float px) {
  if (tool != ActiveTool::Pen && tool != ActiveTool::Edit) return;
  if (list.selected.empty()) return;
  const objects::DesignObject* primary = list.primary();
  if (!primary || !primary->stitch_style.is<objects::StitchStyle::Manual>()) return;
  const auto& pts = primary->manual_points;
  const std::size_t n = pts.size();
  const bool drawing = list.manual_appending;
  // One flag per point, so the drawing loop needs no search. Indices past the end are ignored and
  // repeats do no harm.
  std::vector<bool> picked(n, false);
  for (std::uint64_t i : list.selected_manual_points)
    if (i < n) picked[i] = true;
  for (std::size_t i = 0; i < n; ++i) {
    engine::Color c = kManualPoint;
    // Selection wins over the green ends. With the pen and five points, 0 and 4 are green unless
    // picked; while points are being appended, or with fewer than two, none is.
    if (picked[i])
      c = kManualSelected;
    else if (tool == ActiveTool::Pen && !drawing && n >= 2 && (i == 0 || i == n - 1))
      c = kResumeGreen;
    square_marker(buf, {pts[i].x, pts[i].y}, 4.0f * px, 5.0f, c);
  }
  if (tool == ActiveTool::Pen && drawing && n >= 1 && pointer)
    add_line_mm(buf, {pts.back().x, pts.back().y}, *pointer, 1.5f, px, thread(primary->thread_color, 0.55f));
}

void add_satin_resume_nodes(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool, float px) {
  // Resume markers make sense only between strokes, so they vanish as soon as the pen has a state
  // of its own.
  if (tool != ActiveTool::SatinColumn || !bezier::is_idle(list.pen_state) || list.selected.empty()) return;
  const objects::DesignObject* primary = list.primary();
  if (!primary || !primary->stitch_style.is<objects::StitchStyle::SatinColumn>()) return;
  // At most the first two subpaths are marked, each at its first and last point.
  for (std::size_t s = 0; s < std::min<std::size_t>(2, primary->subpaths.size()); ++s) {
    const auto& segs = primary->subpaths[s].segments;
    if (segs.empty()) continue;
    square_marker(buf, segs.front().p0, 4.0f * px, 5.0f, kResumeGreen);
    square_marker(buf, segs.back().p3, 4.0f * px, 5.0f, kResumeGreen);
  }
}

}  // namespace preview

/*
 * Turns the primary object's nodes and the current drag constraint into coloured line segments.
 * visit_node_handles is the single walk over the path that decides what is visible;
 * add_handle_lines and node_markers each take one half of its output, and add_node_handles joins
 * them again in one layer. Markers travel as NodeMarker values in canvas units and become segments
 * in add_node_marker, while handle lines and guides stay in mm until they are added. The px
 * argument scales line widths and marker sizes, so callers pass the same value for both halves.
 */
#include "app/drawing/bezier/overlays.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/shell/lines/lines.h"
#include "model/bezier/drag.h"
#include "model/bezier/tolerance.h"
#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"
#include "model/tools/active_tool.h"

namespace bezier {

using objects::NodeMode;
using objects::Vec2;
using tools::ActiveTool;

namespace {

// Three separate depths: the axis line at 2.0, the snap guides at 2.1, and handle lines with their
// markers at 3.0.
constexpr float kMarkerDepth = 3.0f;
constexpr float kAxisDepth = 2.0f;
constexpr float kGuideDepth = 2.1f;
// Measured each way from the point, so a guide is 10000 mm long in all.
constexpr float kGuideHalfLength = 5000.0f;  // mm
constexpr float kTwoPi = 6.2831855f;

struct Rgb3 {
  float r, g, b;
};

// The hue tells the mode and the brightness the selection. Smooth leaves the switch for the shared
// return at the end, which also gives any unlisted value a colour.
Rgb3 marker_colour(NodeMode mode, bool selected) {
  switch (mode) {
    case NodeMode::Free: return selected ? Rgb3{0.2f, 0.9f, 0.3f} : Rgb3{0.08f, 0.35f, 0.12f};
    case NodeMode::Sharp: return selected ? Rgb3{0.9f, 0.2f, 0.9f} : Rgb3{0.35f, 0.08f, 0.35f};
    case NodeMode::Smooth: break;
  }
  return selected ? Rgb3{1.0f, 0.5f, 0.0f} : Rgb3{0.4f, 0.2f, 0.0f};
}

// Only changes the type, for points already in canvas units; cv below also scales from mm. Using
// the wrong one puts a point off by the factor kUnitsPerMm.
engine::Vec2 ev(Vec2 p) { return {p.x, p.y}; }
engine::Vec2 cv(Vec2 mm) { return {mm.x * kUnitsPerMm, mm.y * kUnitsPerMm}; }

}  // namespace

bool freehand_in_charge(const objects::ObjectList& list, ActiveTool tool, bool freehand_on) {
  if (tool != ActiveTool::Pen || !freehand_on || list.editing_text_box || list.pending_new_manual ||
      list.pending_new_satin)
    return false;
  const objects::DesignObject* o = list.primary();
  // With no primary object there is no satin or manual style to object, so freehand is in charge.
  return !o || (!o->stitch_style.is<objects::StitchStyle::SatinColumn>() &&
                !o->stitch_style.is<objects::StitchStyle::Manual>());
}

// The 17 corners of the round marker's 16 sides on the unit circle, worked
// out once for every marker of every frame.
struct MarkerCircle {
  // Side i joins corners i and i + 1, so side 15 needs corner 16, stored as a repeat of corner 0
  // to avoid wrapping the index.
  std::array<float, 17> cos{}, sin{};
  MarkerCircle() {
    for (int i = 0; i <= 16; ++i) {
      const float a = float(i) * kTwoPi / 16.0f;
      cos[std::size_t(i)] = std::cos(a);
      sin[std::size_t(i)] = std::sin(a);
    }
  }
};

void add_marker_outline(std::vector<lines::LineSegment>& layer, Vec2 c, NodeMode mode, float m, float width, float r,
                        float g, float b) {
  const engine::Color col = engine::Color::srgba(r, g, b, 1.0f);
  auto seg = [&](Vec2 a, Vec2 z) { layer.push_back({col, col, ev(a), ev(z), width}); };
  switch (mode) {
    case NodeMode::Smooth: {
      // Built when the first Smooth outline is drawn, then shared by later ones.
      static const MarkerCircle circle;
      for (std::size_t i = 0; i < 16; ++i)
        seg({c.x + m * circle.cos[i], c.y + m * circle.sin[i]}, {c.x + m * circle.cos[i + 1], c.y + m * circle.sin[i + 1]});
      break;
    }
    case NodeMode::Free: {
      const Vec2 p[4] = {{c.x - m, c.y + m}, {c.x + m, c.y + m}, {c.x + m, c.y - m}, {c.x - m, c.y - m}};
      for (int i = 0; i < 4; ++i) seg(p[i], p[(i + 1) % 4]);
      break;
    }
    case NodeMode::Sharp: {
      // The corners lie on the axes at distance m, so the diamond is as wide and high as the
      // square above but covers half its area.
      const Vec2 p[4] = {{c.x, c.y + m}, {c.x + m, c.y}, {c.x, c.y - m}, {c.x - m, c.y}};
      for (int i = 0; i < 4; ++i) seg(p[i], p[(i + 1) % 4]);
      break;
    }
  }
}

void add_end_marker(std::vector<lines::LineSegment>& layer, Vec2 c, NodeMode mode, float m, float r, float g, float b) {
  const engine::Color col = engine::Color::srgba(r, g, b, 1.0f);
  if (mode == NodeMode::Free) {
    // One segment as thick as it is long fills the square: with m = 5 it is 10 long and 10 wide.
    layer.push_back({col, col, ev({c.x - m, c.y}), ev({c.x + m, c.y}), 2.0f * m});
    return;
  }
  // Circle and diamond are filled with ten stacked strips. With m = 5 each is 1 high and their
  // centres run from -4.5 to 4.5.
  const float h = 2.0f * m / 10.0f;
  for (int i = 0; i < 10; ++i) {
    const float d = (float(i) + 0.5f) * h - m;
    // Half the strip's width at its centre: for m = 5 and d = -4.5 the circle gives the root of
    // 4.75, about 2.18, and the diamond 0.5.
    const float half = mode == NodeMode::Smooth ? std::sqrt(std::max(m * m - d * d, 0.0f)) : std::max(m - std::abs(d), 0.0f);
    // For a positive m the centres lie inside the shape and all ten strips stay; a size of zero
    // adds nothing.
    if (half <= 0.0f) continue;
    layer.push_back({col, col, ev({c.x - half, c.y + d}), ev({c.x + half, c.y + d}), h});
  }
}

namespace {

// Calls line(p, q) for each line from a selected node to a control point
// and marker(marker) for each node marker, in drawing order.
template <class Line, class Marker>
void visit_node_handles(const objects::ObjectList& list, ActiveTool tool, bool freehand_on, bool stroke_recording,
                        Line&& line, Marker&& marker) {
  if (tool != ActiveTool::Pen && tool != ActiveTool::Edit) return;
  const bool freehand = freehand_in_charge(list, tool, freehand_on);
  // While a freehand stroke is being recorded, neither lines nor markers are produced.
  if (freehand && stroke_recording) return;
  const objects::DesignObject* o = list.primary();
  if (!o || o->shape) return;
  // True only for the Pen with no action going on; the ends of open paths are then drawn filled
  // and in the selected colour, whatever the selection is.
  const bool pen_at_rest = tool == ActiveTool::Pen && is_idle(list.pen_state);
  const objects::NodeSet nodes(list.node_selection);
  auto in_selection = [&nodes](std::size_t j, std::size_t k) { return nodes.contains(j, k); };
  auto canvas = [](Vec2 p) { return Vec2{p.x * kUnitsPerMm, p.y * kUnitsPerMm}; };
  for (std::size_t j = 0; j < o->subpaths.size(); ++j) {
    const objects::Subpath& sp = o->subpaths[j];
    const std::size_t n = sp.segments.size();
    // A node without a mode entry draws as Smooth and counts as not Sharp.
    auto mode = [&](std::size_t k) { return k < sp.node_modes.size() ? sp.node_modes[k] : NodeMode::Smooth; };
    for (std::size_t k = 0; k < n; ++k) {
      const objects::CubicSegment& s = sp.segments[k];
      // The node at the segment's far end. With 3 segments, the last one leads back to node 0 on a
      // closed path and on to node 3 on an open one.
      const std::size_t next = sp.closed && k + 1 == n ? 0 : k + 1;
      const bool both_sharp = mode(k) == NodeMode::Sharp && mode(next) == NodeMode::Sharp;
      // One selected end is enough to show both handles of the segment, so selecting a node also
      // shows the far handles of its neighbouring segments.
      if (!freehand && !both_sharp && (in_selection(j, k) || in_selection(j, next))) {
        line(s.p0, s.p1);
        // The second control point belongs to the segment's end node, so its line starts at p3.
        line(s.p3, s.p2);
      }
      const bool open_start = k == 0 && !sp.closed;
      if (open_start && pen_at_rest)
        marker(NodeMarker{canvas(s.p0), mode(0), true, true});
      else if (!freehand || open_start)  // freehand shows only the ends of open paths
        marker(NodeMarker{canvas(s.p0), mode(k), false, in_selection(j, k)});
      // An open path of n segments has n + 1 nodes, and the last has no segment of its own to draw
      // it. A closed path ends on node 0, which is already marked.
      if (k + 1 == n && !sp.closed) {
        if (pen_at_rest)
          marker(NodeMarker{canvas(s.p3), mode(k + 1), true, true});
        else
          marker(NodeMarker{canvas(s.p3), mode(k + 1), false, in_selection(j, k + 1)});
      }
    }
  }
}

}  // namespace

void add_handle_lines(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool, bool freehand_on,
                      bool stroke_recording, float px) {
  const float w = 1.5f * px;
  const engine::Color handle_col = engine::Color::srgba(0.2f, 0.8f, 1.0f, 1.0f);
  // Fetched at the first line, so a call that yields none does not ask the buffer for a layer.
  std::vector<lines::LineSegment>* layer = nullptr;
  visit_node_handles(
      list, tool, freehand_on, stroke_recording,
      [&](Vec2 a, Vec2 b) {
        if (!layer) layer = &buf.layer(kMarkerDepth);
        layer->push_back({handle_col, handle_col, cv(a), cv(b), w});
      },
      [](const NodeMarker&) {});
}

void node_markers(std::vector<NodeMarker>& out, const objects::ObjectList& list, ActiveTool tool, bool freehand_on,
                  bool stroke_recording) {
  // Replaces the contents rather than adding to them, so a caller can reuse one vector from frame
  // to frame.
  out.clear();
  visit_node_handles(
      list, tool, freehand_on, stroke_recording, [](Vec2, Vec2) {},
      [&](const NodeMarker& m) { out.push_back(m); });
}

void add_node_marker(std::vector<lines::LineSegment>& layer, const NodeMarker& marker, float px) {
  // Both forms reach 5 px from the centre; the outline's 1.5 px line is centred on that edge and
  // so sticks out a little further.
  const Rgb3 c = marker_colour(marker.mode, marker.selected);
  if (marker.filled)
    add_end_marker(layer, marker.at, marker.mode, 5.0f * px, c.r, c.g, c.b);
  else
    add_marker_outline(layer, marker.at, marker.mode, 5.0f * px, 1.5f * px, c.r, c.g, c.b);
}

void add_node_handles(lines::Lines2d& buf, const objects::ObjectList& list, ActiveTool tool, bool freehand_on,
                      bool stroke_recording, float px) {
  // Lines go first: the markers are appended to the same layer after them.
  add_handle_lines(buf, list, tool, freehand_on, stroke_recording, px);
  std::vector<NodeMarker> markers;
  node_markers(markers, list, tool, freehand_on, stroke_recording);
  if (markers.empty()) return;
  std::vector<lines::LineSegment>& layer = buf.layer(kMarkerDepth);
  for (const NodeMarker& m : markers) add_node_marker(layer, m, px);
}

// One layer key above the handle lines, giving markers drawn as a mesh of their own a depth apart
// from the lines.
float node_marker_depth() { return lines::layer_depth(lines::layer_key(kMarkerDepth) + 1); }

void add_drag_guides(lines::Lines2d& buf, const AxisConstraint& c, float px) {
  // The axis line needs both values, the origin for its place and the axis for its direction.
  if (c.origin && c.axis) {
    const Vec2 o = *c.origin;
    const bool x = *c.axis == Axis::X;
    const engine::Color col = x ? engine::Color::srgba(0.9f, 0.2f, 0.2f, 1.0f) : engine::Color::srgba(0.2f, 0.85f, 0.3f, 1.0f);
    // For an origin of (10, 20) locked to X, the line runs from (-4990, 20) to (5010, 20).
    const Vec2 a = x ? Vec2{o.x - kGuideHalfLength, o.y} : Vec2{o.x, o.y - kGuideHalfLength};
    const Vec2 b = x ? Vec2{o.x + kGuideHalfLength, o.y} : Vec2{o.x, o.y + kGuideHalfLength};
    buf.add_segment(cv(a), cv(b), kAxisDepth, px, col);
  }
  const engine::Color cyan = engine::Color::srgba(0.1f, 0.9f, 0.95f, 1.0f);
  // A snap in x shares its x coordinate with the target, so its guide is vertical; the y guide is
  // horizontal. The tests are independent, and both guides can appear at once.
  if (c.snap_x)
    buf.add_segment(cv({c.snap_x->x, c.snap_x->y - kGuideHalfLength}), cv({c.snap_x->x, c.snap_x->y + kGuideHalfLength}),
                    kGuideDepth, px, cyan);
  if (c.snap_y)
    buf.add_segment(cv({c.snap_y->x - kGuideHalfLength, c.snap_y->y}), cv({c.snap_y->x + kGuideHalfLength, c.snap_y->y}),
                    kGuideDepth, px, cyan);
}

}  // namespace bezier

/*
 * Turns pointer positions on the canvas into edits of one pattern tile, and lays out the view and
 * repeated copies around it. A hit from canvas_hit_test has the form drag_canvas reads from
 * state.drag: a node index plus the offset and flip of the copy it was seen in, so a node grabbed
 * in a copy still edits the tile. That index holds only while the node list keeps its order, so
 * inserting a node clears the drag.
 */
#include "app/designers/meander_authoring/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/shell/ui_widgets/pattern_pick.h"
#include "model/objects/pattern_path.h"

namespace meander_authoring {

namespace {

// Stays in [0, 1) for negative input too: -0.25 gives 0.75.
float frac(float v) {
  float f = v - std::floor(v);
  if (!(f >= 0.0f && f < 1.0f)) f = 0.0f;  // rounding up to 1, or not finite
  return f;
}

float handle_length(Vec2 a, Vec2 b) { return geom::length(a - b); }

// Both handles present, each of some length, and in line.
bool handles_in_line(const Node& n) {
  if (!n.h_in || !n.h_out) return false;
  // Both vectors run in the direction of travel, so a smooth node gives a cosine near +1; 0.9995
  // allows a bend of about 1.8 degrees.
  const Vec2 a = n.p - *n.h_in, b = *n.h_out - n.p;
  const float la = geom::length(a), lb = geom::length(b);
  // Written as negated >= so that NaN lengths are refused as well.
  if (!(la >= 0.0001f) || !(lb >= 0.0001f)) return false;
  return geom::dot(a, b) / (la * lb) > 0.9995f;
}

}  // namespace

float layout_width(const Pattern& pattern) {
  const float w = pattern.nodes.empty() ? 0.0f : pattern.nodes.back().p.x - pattern.nodes.front().p.x;
  return std::max(w, 1.0f);
}

float layout_pitch(const Pattern& pattern) { return std::max(pattern.row_pitch_mm, 0.5f); }

std::vector<RepeatCopy> repeat_copies(const Pattern& pattern) {
  const float w = layout_width(pattern), r = layout_pitch(pattern);
  std::vector<RepeatCopy> out;
  out.reserve(34);
  for (int j = -2; j <= 2; ++j) {
    // With w = 10 and a row shift of 0.25, row -1 starts at 7.5 and its copies run from -22.5 to
    // 37.5.
    const float u = frac(pattern.row_shift * static_cast<float>(j)) * w;
    for (int k = -3; k <= 3; ++k) {
      if (j == 0 && k == 0) continue;
      out.push_back(RepeatCopy{Vec2{u + static_cast<float>(k) * w, static_cast<float>(j) * r}, j,
                               pattern.flip_alternate && j % 2 != 0});
    }
  }
  return out;
}

void fit_canvas_view(MeanderDesignerState& state, float width, float height) {
  const Pattern& p = state.pattern;
  const float w = layout_width(p), r = layout_pitch(p);
  float ymin = 0.0f, ymax = 0.0f;
  if (!p.nodes.empty()) {
    ymin = ymax = p.nodes.front().p.y;
    for (const Node& n : p.nodes) ymin = std::min(ymin, n.p.y), ymax = std::max(ymax, n.p.y);
  }
  // The baseline y = 0 is kept in view even when all nodes lie to one side of it.
  const float lo = std::min(ymin, 0.0f) - r, hi = std::max(ymax, 0.0f) + r;
  // The tighter axis decides, after 16 points of margin on each side. The outer floor keeps the
  // zoom positive on a canvas smaller than its margins, since to_pattern divides by it.
  state.zoom = std::max(std::min((width - 32.0f) / std::max(2.0f * w, 0.001f), (height - 32.0f) / std::max(hi - lo, 0.001f)),
                        0.001f);
  state.pan = Vec2{w / 2.0f, (lo + hi) / 2.0f};
}

void zoom_canvas_about(MeanderDesignerState& state, Vec2 centre, float factor, Vec2 at) {
  const CanvasView before{centre, state.pan, state.zoom};
  // Must be taken with the old pan and zoom, before either changes.
  const Vec2 held = before.to_pattern(at);
  const float z = std::clamp(state.zoom * factor, kCanvasMinZoom, kCanvasMaxZoom);
  // clamp lets NaN through; leaving here keeps the old view intact.
  if (!std::isfinite(z)) return;
  state.zoom = z;
  // The pattern point under `at` stays there.
  state.pan = Vec2{held.x - (at.x - centre.x) / z, held.y + (at.y - centre.y) / z};
}

// At zoom 30, 0.2 mm is only 6 points but 0.5 mm is 15, so minor is 0.5 and major is 2.
GridSteps grid_steps(float zoom) {
  static constexpr float kSteps[] = {0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f, 100.0f, 200.0f};
  GridSteps g{200.0f, 0.0f};
  for (std::size_t i = 0; i + 1 < std::size(kSteps); ++i)
    if (kSteps[i] * zoom >= 10.0f) {
      g.minor = kSteps[i];
      break;
    }
  // Stands when the table has no step four times as coarse, as for a minor of 100 or 200.
  g.major = 5.0f * g.minor;
  for (float m : kSteps)
    if (m >= 4.0f * g.minor - 0.000001f) {
      g.major = m;
      break;
    }
  return g;
}

float canvas_reach(bool large_controls) { return 14.0f * (large_controls ? 3.0f : 1.0f); }

CanvasHit canvas_hit_test(const std::vector<Node>& nodes, std::optional<std::size_t> selected,
                          std::optional<std::size_t> free_node, const CanvasView& view, float reach,
                          const std::vector<RepeatCopy>& copies, std::optional<Vec2> point) {
  if (!point) return {};
  const Vec2 q = *point;
  const auto to_screen = [&](Vec2 p) { return view.to_screen(p); };
  const ui_widgets::PatternPick pick = ui_widgets::pick_pattern_point(nodes, selected, to_screen, q, reach);
  if (pick.kind == ui_widgets::PatternPick::Kind::Node) {
    CanvasHit hit;
    hit.kind = CanvasHit::Kind::Node;
    hit.index = pick.index;
    return hit;
  }
  if (pick.kind == ui_widgets::PatternPick::Kind::Handle) {
    CanvasHit hit;
    hit.kind = CanvasHit::Kind::Handle;
    hit.incoming = pick.incoming;
    // Decided from the handles as they are before the drag moves them; a selected node that is
    // also free_node never mirrors.
    hit.mirror = handles_in_line(nodes[pick.index]) && free_node != selected;
    hit.index = pick.index;
    return hit;
  }

  // The tile's own nodes and handles have had their chance, so a copy never wins over them. The
  // equality test admits a node exactly at the reach; later ties keep the earlier copy.
  CanvasHit best;
  float db = reach;
  for (const RepeatCopy& c : copies)
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const float d = geom::length(view.to_screen(c.place(nodes[i].p)) - q);
      if (d < db || (d == db && best.kind == CanvasHit::Kind::None)) {
        db = d;
        best = CanvasHit{CanvasHit::Kind::Node, false, false, i, c.offset, c.row, c.flipped};
      }
    }
  return best;
}

void drag_canvas(MeanderDesignerState& state, const CanvasView& view, Vec2 point, bool shift, bool alt) {
  auto& nodes = state.pattern.nodes;
  const CanvasHit& hit = state.drag;
  if (hit.kind == CanvasHit::Kind::None || hit.index >= nodes.size()) return;
  // Undoes RepeatCopy::place in reverse, offset first and then flip: with offset (10, 6) and a
  // flip, (12, 5) returns to (2, 1). Snapping follows, so it uses the tile's grid, not the copy's.
  Vec2 target = view.to_pattern(point) - hit.offset;
  if (hit.flipped) target.y = -target.y;
  if (shift) {
    const float s = grid_steps(view.zoom).minor;
    target = Vec2{std::round(target.x / s) * s, std::round(target.y / s) * s};
  }
  Node& n = nodes[hit.index];
  const bool first = hit.index == 0, last = hit.index + 1 == nodes.size();
  if (hit.kind == CanvasHit::Kind::Handle) {
    auto& moved = hit.incoming ? n.h_in : n.h_out;
    auto& other = hit.incoming ? n.h_out : n.h_in;
    moved = target;
    if (hit.mirror && !alt && other) {
      const Vec2 d = target - n.p;
      // The opposite handle keeps its length and only turns. A handle dropped right on the node
      // has no direction, so +x stands in.
      const float inv = 1.0f / geom::length(d);
      const Vec2 u = std::isfinite(inv) && inv > 0.0f ? d * inv : Vec2{1.0f, 0.0f};
      other = n.p - u * handle_length(*other, n.p);
    }
    // Runs after the mirroring, so the seam sees both final handles.
    if (first) objects::copy_start_handles(nodes);
    if (last) objects::link_end_handles(nodes);
    return;
  }
  if (first) return;  // the tile starts on the origin
  if (last) {
    // The move is relative, and its zero y keeps the node's height. The minimum applies after
    // snapping, so a target of -3 becomes 1.
    objects::move_pattern_node(n, Vec2{std::max(target.x, 1.0f) - n.p.x, 0.0f});
    return;
  }
  objects::move_pattern_node(n, target - n.p);
}

bool insert_node_at(MeanderDesignerState& state, const CanvasView& view, Vec2 point) {
  auto& nodes = state.pattern.nodes;
  const auto hit =
      objects::nearest_on_pattern(nodes, view.to_pattern(point), std::numeric_limits<float>::infinity());
  if (!hit) return false;
  state.selected = objects::split_pattern_segment(nodes, hit->segment, hit->t);
  // The split shifts later indices, so an old hit could point at another node.
  state.drag = {};
  objects::join_tile_ends(nodes);
  return true;
}

}  // namespace meander_authoring

/*
 * Builds the outline of a shape as a closed ring of cubic segments. Each kind is first worked out
 * unrotated round the local origin, and a placement then turns it and moves it to the centre.
 * Shapes with straight edges pass on just their vertices, curved ones pass on finished segments
 * with a mode per node. Either way node i is the start of segment i and the last segment ends on
 * node 0, so segments, modes and anchor entries must stay equal in number.
 */
#include "algo/shape/outline.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace shape {

using objects::CubicSegment;
using objects::NodeMode;
using objects::Subpath;
using objects::Vec2;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarterTurn = 1.5707964f;

// Turns a local point by the angle with cosine c and sine s, then adds the centre; in the other
// order the shape would swing round the origin. With c = 0, s = 1 and center (5, 5), the point (1,
// 0) goes to (5, 6).
struct Placement {
  float c = 1.0f, s = 0.0f;
  Vec2 center;
  Vec2 operator()(Vec2 p) const { return {p.x * c - p.y * s + center.x, p.x * s + p.y * c + center.y}; }
};

CubicSegment chord_segment(Vec2 a, Vec2 b) {
  const Vec2 third = (b - a) / 3.0f;
  return {a, a + third, b - third, b};
}

// Finishes a closed outline from local segments and their node modes.
Subpath finish(std::vector<CubicSegment> local, std::vector<NodeMode> modes, const Placement& place) {
  Subpath out;
  out.closed = true;
  out.segments.reserve(local.size());
  // Mapping the four control points gives the same curve as mapping the curve itself.
  for (const CubicSegment& s : local) out.segments.push_back({place(s.p0), place(s.p1), place(s.p2), place(s.p3)});
  out.node_modes = std::move(modes);
  out.anchor_props.assign(out.segments.size(), objects::NodeProps{});
  return out;
}

// Straight edges between consecutive vertices, all nodes Sharp.
Subpath straight_outline(const std::vector<Vec2>& vertices, const Placement& place) {
  std::vector<Vec2> mapped;
  mapped.reserve(vertices.size());
  for (Vec2 v : vertices) mapped.push_back(place(v));
  Subpath out;
  out.closed = true;
  const std::size_t n = mapped.size();
  for (std::size_t i = 0; i < n; ++i) out.segments.push_back(chord_segment(mapped[i], mapped[(i + 1) % n]));
  out.node_modes.assign(n, NodeMode::Sharp);
  out.anchor_props.assign(n, objects::NodeProps{});
  return out;
}

// `count` vertices anticlockwise from the local +y axis, vertex k at the
// distance radius_of(k).
template <class RadiusOf>
std::vector<Vec2> ring(std::uint32_t count, RadiusOf radius_of) {
  std::vector<Vec2> v;
  v.reserve(count);
  for (std::uint32_t k = 0; k < count; ++k) {
    // With count 4, vertex 1 lies at half a turn, (-d, 0).
    const float a = static_cast<float>(k) * kTwoPi / static_cast<float>(count) + kQuarterTurn;
    const float d = radius_of(k);
    v.push_back({d * std::cos(a), d * std::sin(a)});
  }
  return v;
}

Subpath rectangle(const kind::Rectangle& k, const Placement& place) {
  // Half the shorter side caps the radius, so two arcs on one side cannot overlap: w = 10, h = 4
  // and a corner radius of 3 give r = 2.
  const float r = std::min(std::max(std::min(k.w, k.h) * 0.5f, 0.0f), std::max(k.corner_radius, 0.0f));
  const float hw = k.w / 2.0f, hh = k.h / 2.0f;
  const Vec2 corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  // The negated test also sends a NaN r to the sharp corners.
  if (!(r >= 0.05f)) return straight_outline({corners[0], corners[1], corners[2], corners[3]}, place);

  struct Node {
    Vec2 p;
    bool arc = false;
    Vec2 corner;
  };
  std::vector<Node> nodes;
  // When the arcs use up a whole side, its two nodes coincide. The later one's arc and corner then
  // replace the earlier one's, which avoids a zero-length edge and keeps the arc: the 10 by 4 case
  // with r = 2 ends with 6 nodes, not 8.
  auto offer = [&](Node n) {
    if (!nodes.empty() && geom::distance(nodes.back().p, n.p) < 0.0001f) {
      nodes.back().arc = n.arc;
      nodes.back().corner = n.corner;
      return;
    }
    nodes.push_back(n);
  };
  for (int i = 0; i < 4; ++i) {
    const Vec2 a = corners[i], b = corners[(i + 1) % 4];
    const Vec2 d = b - a;
    const float inv = 1.0f / std::sqrt(d.x * d.x + d.y * d.y);
    const Vec2 u = std::isfinite(inv) && inv > 0.0f ? d * inv : Vec2{};
    offer({a + u * r, false, {}});
    offer({b - u * r, true, b});
  }
  std::vector<CubicSegment> segs;
  const std::size_t m = nodes.size();
  for (std::size_t j = 0; j < m; ++j) {
    const Node& n = nodes[j];
    const Vec2 p3 = nodes[(j + 1) % m].p;
    // An arc runs to the next node with both control points pulled towards the corner: from (3,
    // -2) round (5, -2) to (5, 0) they are about (4.1, -2) and (5, -1.1).
    if (n.arc)
      segs.push_back({n.p, n.p + (n.corner - n.p) * kKappa, p3 + (n.corner - p3) * kKappa, p3});
    else
      segs.push_back(chord_segment(n.p, p3));
  }
  return finish(std::move(segs), std::vector<NodeMode>(m, NodeMode::Smooth), place);
}

Subpath ellipse(const kind::Ellipse& k, const Placement& place) {
  const Vec2 n[4] = {{k.rx, 0.0f}, {0.0f, k.ry}, {-k.rx, 0.0f}, {0.0f, -k.ry}};
  const Vec2 t[4] = {{0.0f, kKappa * k.ry}, {-kKappa * k.rx, 0.0f}, {0.0f, -kKappa * k.ry}, {kKappa * k.rx, 0.0f}};
  std::vector<CubicSegment> segs;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    // t[i] points along the direction of travel, so it is added when leaving a node and subtracted
    // when arriving.
    segs.push_back({n[i], n[i] + t[i], n[j] - t[j], n[j]});
  }
  return finish(std::move(segs), std::vector<NodeMode>(4, NodeMode::Smooth), place);
}

Subpath star(const kind::Star& k, const Placement& place) {
  // Even vertices take the outer radius, so the first tip is on local +y; 0 or 1 points act as 2.
  const std::uint32_t n = std::max<std::uint32_t>(k.points, 2);
  return straight_outline(ring(2 * n, [&](std::uint32_t i) { return i % 2 == 0 ? k.outer_r : k.inner_r; }), place);
}

Subpath polygon(const kind::RegularPolygon& k, const Placement& place) {
  const std::uint32_t n = std::max<std::uint32_t>(k.sides, 3);
  return straight_outline(ring(n, [&](std::uint32_t) { return k.radius; }), place);
}

Subpath heart(const kind::Heart& k, const Placement& place) {
  // The right half in units of half the size, from the tip up to the notch.
  static constexpr float kRight[3][8] = {
      {0.0f, -1.0f, 0.3f, -0.56499994f, 1.0f, 0.0f, 1.0f, 0.45f},
      {1.0f, 0.45f, 1.0f, 0.75375664f, 0.77614236f, 1.0f, 0.5f, 1.0f},
      {0.5f, 1.0f, 0.22385761f, 1.0f, 0.0f, 0.86f, 0.0f, 0.65f},
  };
  const float sx = k.w / 2.0f, sy = k.h / 2.0f;
  auto pt = [&](const float* row, int i, float mirror) { return Vec2{row[2 * i] * mirror * sx, row[2 * i + 1] * sy}; };
  std::vector<CubicSegment> segs;
  for (const auto& row : kRight) segs.push_back({pt(row, 0, 1), pt(row, 1, 1), pt(row, 2, 1), pt(row, 3, 1)});
  // The left half mirrors the right one, walked back down to the tip.
  for (int i = 2; i >= 0; --i)
    segs.push_back({pt(kRight[i], 3, -1), pt(kRight[i], 2, -1), pt(kRight[i], 1, -1), pt(kRight[i], 0, -1)});
  // The modes follow the segment starts: tip, right side, right top, notch, left top, left side.
  return finish(std::move(segs),
                {NodeMode::Sharp, NodeMode::Smooth, NodeMode::Smooth, NodeMode::Free, NodeMode::Smooth, NodeMode::Smooth},
                place);
}

}  // namespace

Subpath shape_outline_segments(const ShapeKind& k, Vec2 center, float rotation) {
  const Placement place{std::cos(rotation), std::sin(rotation), center};
  return std::visit(
      [&](const auto& v) -> Subpath {
        using K = std::decay_t<decltype(v)>;
        // A new kind needs its own branch, because the last one takes whatever is left as a heart.
        if constexpr (std::is_same_v<K, kind::Rectangle>) return rectangle(v, place);
        else if constexpr (std::is_same_v<K, kind::Ellipse>) return ellipse(v, place);
        else if constexpr (std::is_same_v<K, kind::Star>) return star(v, place);
        else if constexpr (std::is_same_v<K, kind::RegularPolygon>) return polygon(v, place);
        else return heart(v, place);
      },
      k);
}

}  // namespace shape

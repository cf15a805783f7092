// The two edges of a zigzag band as cubic curves: fitted piece by piece
// between nodes, profile keys and corners, with the corner fans and inner
// pivots of the sewn zigzag, so that an outline and the zigzag over the same
// path match.
#include <algorithm>
#include <cmath>

#include "algo/stitches/zigzag.h"

namespace stitches::zigzag {

namespace {

using objects::CubicSegment;

// Builds both edges of the band by walking positions along the path from start to end.
// zigzag_along_path takes the corner layout from zigzag_stitches, then alternates smooth runs
// (between, which cuts at the breaks and calls fit) with corner pieces (corner). Both push to the
// left and right lists in pairs, so the lists keep equal length and path order. smooth_edge_joins
// runs last, as it closes the small gaps between consecutive pieces and relies on that order.
constexpr float kHalfPi = 1.5707964f;
// Halving depth of one fitted curve (at most 8 levels).
constexpr int kMaxFitDepth = 7;

CubicSegment straight(Vec2 a, Vec2 b) {
  return {a, a + (b - a) * (1.0f / 3.0f), a + (b - a) * (2.0f / 3.0f), b};
}

struct Edges {
  std::vector<CubicSegment> left;
  std::vector<CubicSegment> right;
};

struct Outliner {
  const Frame& frame;
  Edges edges;

  Vec2 edge(float x, float s) const {
    // The table is not empty here, so the path always gives a point.
    return frame.edge_point_at(x, s).value_or(Vec2{});
  }

  // pd lies k after p0 and pc lies k before p3, so the differences over k estimate the edge's
  // slope per unit of position; a third of slope times span is the cubic's handle. With span 3 and
  // an edge moving 0.02 for k = 0.02, the slope is 1 and p1 lies 1 from p0.
  static CubicSegment fitted(Vec2 p0, Vec2 pd, Vec2 p3, Vec2 pc, float k, float span) {
    const Vec2 p1 = p0 + (pd - p0) / k * span / 3.0f;
    const Vec2 p2 = p3 - (p3 - pc) / k * span / 3.0f;
    return {p0, p1, p2, p3};
  }

  void fit(float d, float c, int depth) {
    const float span = c - d;
    // The probe step is a quarter of the span up to 0.02, which keeps both probes inside the
    // piece: span 0.04 gives 0.01. The floor keeps the divisor in fitted above zero.
    const float k = std::fmax(std::fmin(span * 0.25f, 0.02f), 0.00001f);
    CubicSegment curve[2];
    const float sides[2] = {1.0f, -1.0f};
    for (int i = 0; i < 2; ++i) {
      const float s = sides[i];
      curve[i] = fitted(edge(d, s), edge(d + k, s), edge(c, s), edge(c - k, s), k, span);
    }
    if (span > 0.2f && depth <= kMaxFitDepth) {
      float worst = 0.0f;
      for (float q : {0.25f, 0.5f, 0.75f}) {
        for (int i = 0; i < 2; ++i) {
          const float dd = distance(cubic_point(curve[i], q), edge(d + span * q, sides[i]));
          worst = std::fmax(worst, dd);
        }
      }
      if (worst > 0.03f) {
        const float mid = (d + c) / 2.0f;
        // The near half goes first, which keeps the pieces in path order; both sides are split
        // together even when one alone is off.
        fit(d, mid, depth + 1);
        fit(mid, c, depth + 1);
        return;
      }
    }
    edges.left.push_back(curve[0]);
    edges.right.push_back(curve[1]);
  }

  void between(float from, float to, const std::vector<float>& breaks) {
    if (!(to - from >= 0.001f)) return;
    std::vector<float> cuts{from};
    for (float b : breaks) {
      // Breaks must come in ascending order, as comparing with the last cut is what drops repeats.
      // With from 0, to 10 and breaks 0, 4, 4, 10 the cuts are 0, 4, 10.
      if (from + 0.001f < b && b < to - 0.001f && b > cuts.back() + 0.001f) cuts.push_back(b);
    }
    cuts.push_back(to);
    // Pulling each end in by 0.0001 samples the edge on one side of a cut, where width or angle
    // may change abruptly. join closes the gap later.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) fit(cuts[i] + 0.0001f, cuts[i + 1] - 0.0001f, 0);
  }

  void add_pair(const CubicSegment& outer, const CubicSegment& inner, float side) {
    if (distance(outer.p0, outer.p3) < 0.0001f && distance(inner.p0, inner.p3) < 0.0001f) return;
    // The outer side is the left (positive) edge when the inner side is negative.
    if (side < 0.0f) {
      edges.left.push_back(outer);
      edges.right.push_back(inner);
    } else {
      edges.left.push_back(inner);
      edges.right.push_back(outer);
    }
  }

  // The corner's outer arc and inner pivot from the edge points at `from` to
  // those at `to`.
  void corner(const ZigzagCorner& c, float from, float to) {
    const float o = -c.side;
    const float r = c.outer_extent;
    const Vec2 ob = c.point + c.dir_before * (o * r);
    const Vec2 oa = c.point + c.dir_after * (o * r);
    const Vec2 v = inner_pivot(c);
    const Vec2 outer_from = edge(from, o);
    const Vec2 outer_to = edge(to, o);
    const Vec2 inner_from = edge(from, c.side);
    const Vec2 inner_to = edge(to, c.side);

    std::vector<CubicSegment> arc;
    if (r <= 0.0001f || c.turn <= 0.0001f) {
      arc.push_back(straight(ob, oa));
    } else {
      const Vec2 vb = c.dir_before * o;
      const Vec2 va = c.dir_after * o;
      // Rounding can take the dot product just past 1, where acos gives NaN. acos also loses the
      // direction of the turn, so the cross product below supplies the sign.
      float phi = std::acos(std::clamp(dot(vb, va), -1.0f, 1.0f));
      if (vb.x * va.y - vb.y * va.x < 0.0f) phi = -phi;
      // One cubic per quarter turn or part of it: a turn of 2.0 gives ceil(1.27) = 2 pieces.
      const float pieces_f = std::fmax(1.0f, std::ceil(c.turn / kHalfPi));
      const int pieces = static_cast<int>(std::fmin(pieces_f, 64.0f));
      const float step = phi / static_cast<float>(pieces);
      const float handle = 4.0f / 3.0f * std::tan(std::fabs(step) / 4.0f) * r;
      const float turn_sign = step < 0.0f ? -1.0f : 1.0f;
      auto at = [&](float a) {
        const float cs = std::cos(a), sn = std::sin(a);
        return Vec2{vb.x * cs - vb.y * sn, vb.x * sn + vb.y * cs};
      };
      for (int i = 0; i < pieces; ++i) {
        const Vec2 u0 = at(step * static_cast<float>(i));
        const Vec2 u1 = i + 1 == pieces ? va : at(step * static_cast<float>(i + 1));
        const Vec2 t0 = Vec2{-u0.y, u0.x} * turn_sign;
        const Vec2 t1 = Vec2{-u1.y, u1.x} * turn_sign;
        const Vec2 p0 = c.point + u0 * r;
        const Vec2 p3 = c.point + u1 * r;
        arc.push_back({p0, p0 + t0 * handle, p3 - t1 * handle, p3});
      }
      arc.front().p0 = ob;
      arc.back().p3 = oa;
    }
    add_pair(straight(outer_from, ob), straight(inner_from, v), c.side);
    // While the outer edge sweeps the arc, the inner edge stands still on the pivot as zero-length
    // curves, one per arc piece, so the lists stay paired.
    for (const CubicSegment& piece : arc) add_pair(piece, {v, v, v, v}, c.side);
    add_pair(straight(oa, outer_to), straight(v, inner_to), c.side);
  }
};

// Each handle shifts by the same amount as its end, which keeps the tangent there, and must move
// before the end is overwritten. Ends at 1.0 and 1.2 meet at 1.1.
void join(CubicSegment& a, CubicSegment& b) {
  const Vec2 mid = (a.p3 + b.p0) * 0.5f;
  a.p2 += mid - a.p3;
  a.p3 = mid;
  b.p1 += mid - b.p0;
  b.p0 = mid;
}

}  // namespace

void smooth_edge_joins(std::vector<CubicSegment>& edge, bool closed) {
  for (std::size_t i = 0; i + 1 < edge.size(); ++i) join(edge[i], edge[i + 1]);
  if (closed && edge.size() >= 2 && distance(edge.back().p3, edge.front().p0) < 0.5f) {
    join(edge.back(), edge.front());
  }
}

std::optional<EdgePair> zigzag_along_path(const ZigzagPath& path, float spacing, float width,
                                          float align) {
  if (path.table.empty()) return std::nullopt;
  const float total = table_total(path.table);
  if (!(total >= 0.000001f) || !std::isfinite(total)) return std::nullopt;
  const float w = std::isfinite(width) ? width : 0.0f;
  ZigzagProfile profile;
  profile.width_keys = width_profile_keys(path.anchor_props, path.meta_nodes, path.starts, w);
  profile.angle_keys =
      angle_profile_keys(path.anchor_props, path.meta_nodes, path.starts, path.table, path.segments);
  profile.default_width = w;
  profile.pull_comp = 0.0f;
  profile.align = std::isnan(align) ? 0.0f : std::clamp(align, -1.0f, 1.0f);
  profile.always_orient = true;
  float h = std::fmax(spacing * 0.5f, 0.05f);
  h = std::fmax(h, total / static_cast<float>(kMaxSamples - 1));
  const Frame frame{path, profile, total};
  const auto layout = zigzag_stitches(frame, h);
  if (!layout) return std::nullopt;

  std::vector<float> breaks(path.starts.begin(), path.starts.end());
  for (const ProfileKey& k : profile.width_keys) breaks.push_back(k.position);
  for (const ProfileKey& k : profile.angle_keys) breaks.push_back(k.position);
  // NaN has no place in an ordering, and std::sort needs a consistent one, so these go first.
  std::erase_if(breaks, [](float b) { return std::isnan(b); });
  std::sort(breaks.begin(), breaks.end());

  Outliner out{frame, {}};
  const auto& seam = layout->seam_corner;
  // A corner on the seam takes a zone from both ends of the walk. With total 100, zone_after 2 and
  // zone_before 3 the runs cover 2 to 97, and the seam corner then leads from 97 round to 2.
  float a = seam ? seam->zone_after : 0.0f;
  const float end = seam ? total - seam->zone_before : total;
  for (const ZigzagCorner& c : layout->corners) {
    // When two corner zones overlap, the later corner starts where the earlier one ended, and the
    // run between them is empty.
    const float g = std::fmax(c.position - c.zone_before, a);
    out.between(a, g, breaks);
    out.corner(c, g, c.position + c.zone_after);
    a = c.position + c.zone_after;
  }
  out.between(a, end, breaks);
  if (seam) out.corner(*seam, end, seam->zone_after);
  if (out.edges.left.empty()) return std::nullopt;
  smooth_edge_joins(out.edges.left, path.closed);
  smooth_edge_joins(out.edges.right, path.closed);
  return EdgePair{std::move(out.edges.left), std::move(out.edges.right)};
}

}  // namespace stitches::zigzag

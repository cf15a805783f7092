/*
 * Repeats a drawn figure along the subpaths of an object and returns the stitches as runs. The
 * figure is mirrored if asked, flattened at its sewn scale and converted to chord lengths, so a
 * copy needs just a base point, a direction and a size. Copies advance by arc length through the
 * path's table, with running stitches in the gaps between them. The short-stitch filter and the
 * cut into runs come last, one subpath at a time.
 */
#include "algo/stitches/decorative.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object.h"
#include "algo/stitches/numeric.h"
#include "algo/stitches/stitch_guard.h"
#include "algo/stitches/ties.h"

namespace stitches {

namespace {

using objects::PatternNode;

// One more copy or gap stitch would still fit the budget.
bool has_room(const std::vector<Stitch>& out, std::size_t more) {
  return out.size() + more <= kMaxDecorativeStitches;
}

}  // namespace

std::vector<PatternNode> mirror_pattern_nodes(const std::vector<PatternNode>& nodes) {
  if (nodes.empty()) return {};
  const Vec2 a = nodes.front().p;
  const Vec2 b = nodes.back().p;
  const float len = distance(a, b);
  if (!(len >= 0.000001f)) return nodes;
  const Vec2 u = (b - a) / len;
  auto mirror = [&](Vec2 q) {
    const Vec2 d = q - a;
    // Keeps the part of d along the chord and negates the part across it. With a at the origin and
    // the chord along x, (3, 2) becomes (3, -2). Handles go through the same function because they
    // are absolute points.
    return a + u * (2.0f * dot(u, d)) - d;
  };
  std::vector<PatternNode> out = nodes;
  for (PatternNode& n : out) {
    n.p = mirror(n.p);
    if (n.h_in) n.h_in = mirror(*n.h_in);
    if (n.h_out) n.h_out = mirror(*n.h_out);
  }
  return out;
}

std::vector<FigurePoint> flatten_decorative_nodes(const std::vector<PatternNode>& nodes, float scale,
                                                  float step) {
  std::vector<FigurePoint> out;
  if (nodes.empty()) return out;
  // fmax drops an operand that is not a number, so both values end up positive and the division by
  // t below is never by zero.
  const float s = std::fmax(scale, 0.000001f);
  const float t = std::fmax(step, 0.05f);
  out.push_back({nodes.front().p, nodes.front().jump});
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    const PatternNode& a = nodes[i];
    const PatternNode& b = nodes[i + 1];
    // A jump wins over handles: the curve between the two nodes is not drawn.
    if (b.jump) {
      out.push_back({b.p, true});
    } else if (a.h_out || b.h_in) {
      const Vec2 p0 = a.p;
      const Vec2 p3 = b.p;
      // A missing handle is put a third of the way along the straight line from its node, as in a
      // cubic that draws that line.
      const Vec2 p1 = a.h_out ? *a.h_out : p0 * (2.0f / 3.0f) + p3 * (1.0f / 3.0f);
      const Vec2 p2 = b.h_in ? *b.h_in : p0 * (1.0f / 3.0f) + p3 * (2.0f / 3.0f);
      const float polygon = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
      // The control polygon is at least as long as the curve, so steps come out no longer than
      // asked on average until the cap of 256. A polygon of 4 units at scale 2 and step 0.5 gives
      // 16 steps.
      const std::uint32_t m = std::clamp<std::uint32_t>(sat_u32(std::ceil(polygon * s / t)), 1, 256);
      const objects::CubicSegment curve{p0, p1, p2, p3};
      // Starts at 1 because p0 is already in the list as the end of the piece before.
      for (std::uint32_t j = 1; j <= m; ++j) {
        out.push_back({cubic_point(curve, static_cast<float>(j) / static_cast<float>(m)), false});
      }
    } else {
      out.push_back({b.p, false});
    }
  }
  return out;
}

std::vector<float> subdivide_span(float a, float b) {
  const float d = b - a;
  if (!(d > 0.0001f)) return {};
  // A span from 1 to 7 gives ceil(6 / 2.5) = 3 steps and the positions 3, 5 and 7. The start is
  // left out, since the caller has already sewn it.
  const std::uint32_t n = std::clamp<std::uint32_t>(sat_u32(std::ceil(d / 2.5f)), 1, kMaxSpanSteps);
  std::vector<float> out;
  out.reserve(n);
  for (std::uint32_t j = 1; j <= n; ++j) {
    out.push_back(a + (static_cast<float>(j) * d) / static_cast<float>(n));
  }
  return out;
}

std::optional<ChordFrame> ChordFrame::of(const std::vector<PatternNode>& nodes) {
  if (nodes.size() < 2) return std::nullopt;
  const Vec2 a = nodes.front().p;
  const float len = distance(a, nodes.back().p);
  if (!(len >= 0.001f) || !std::isfinite(len)) return std::nullopt;
  return ChordFrame{a, (nodes.back().p - a) / len, len};
}

Vec2 ChordFrame::local(Vec2 q) const {
  const Vec2 d = q - origin;
  // Dot product for along, cross product for across. With a chord from (0, 0) to (4, 0), the point
  // (1, 2) becomes (0.25, 0.5).
  return {dot(axis, d) / length, (axis.x * d.y - axis.y * d.x) / length};
}

std::vector<Stitch> decorative_path_stitches(const ArcTable& table,
                                             const std::vector<objects::CubicSegment>& segments,
                                             const std::vector<PatternNode>& nodes,
                                             const objects::style::Decorative& style) {
  std::vector<Stitch> out;
  if (table.empty()) return out;
  const float total = table_total(table);
  const float size = style.size_mm;
  const auto chord = ChordFrame::of(nodes);
  if (!chord || !(size > 0.001f) || !std::isfinite(size) || !(total > 0.001f) || !std::isfinite(total)) {
    return out;
  }
  // A width factor that is not a number sews the figure as drawn.
  const float width = std::isfinite(style.width_mult) ? style.width_mult : 1.0f;
  // Widening the figure refines its curve steps; narrowing it does not make them coarser.
  const float scale = (size / chord->length) * std::fmax(width, 1.0f);
  struct Local {
    float along, across;
    bool jump;
  };
  std::vector<Local> figure;
  for (const FigurePoint& fp : flatten_decorative_nodes(nodes, scale, style.curve_step_mm)) {
    const Vec2 l = chord->local(fp.p);
    figure.push_back({l.x, l.y, fp.jump});
  }
  const float gap = std::fmax(style.gap_mm, 0.0f);
  const float step = size + gap;
  auto at = [&](float x) {
    return point_at_length(table, segments, x).value_or(PointDir{{}, {1.0f, 0.0f}});
  };
  auto put = [&](Vec2 base, Vec2 tangent, float side, bool jump) {
    // The normal points left of the tangent, matching the sign of the across value from
    // ChordFrame.
    const Vec2 p = base + Vec2{-tangent.y, tangent.x} * side;
    out.push_back({p.x, p.y, jump});
  };
  std::size_t copy = 0;
  for (float s = 0.0f; total - 0.0001f > s && has_room(out, figure.size()); ++copy) {
    // The last copy is squeezed into what is left. A path of 25 mm with size 10 and gap 2 has
    // copies at 0, 12 and 24, the last one 1 mm long and lower in proportion.
    const float len = std::fmin(total - s, size);
    const float e = s + len;
    const Vec2 p0 = at(s).point;
    const Vec2 p1 = at(e).point;
    const Vec2 d = p1 - p0;
    // The ends of a copy can coincide, as on a closed loop, and the floor keeps the division
    // defined.
    const float lc = std::fmax(length(d), 0.0001f);
    const Vec2 u = d / lc;
    // Later copies skip the first node, where the previous copy or its gap has just ended.
    for (std::size_t i = (copy > 0 ? 1 : 0); i < figure.size(); ++i) {
      const Local& f = figure[i];
      // Interpolated copies take point and direction from the path at every figure point and so
      // bend with it. The others stay rigid on the straight line p0 to p1 and shrink with it where
      // the path curves.
      if (style.interpolate) {
        const PointDir pd = at(s + f.along * len);
        put(pd.point, pd.dir, f.across * len * width, f.jump);
      } else {
        put(p0 + u * (f.along * lc), u, f.across * lc * width, f.jump);
      }
    }
    const float gap_end = std::fmin(e + gap, total);
    const std::vector<float> steps = subdivide_span(e, gap_end);
    // Without room for the whole gap the work ends here and the copies sewn so far are kept.
    if (!has_room(out, steps.size())) break;
    for (float g : steps) {
      const Vec2 p = at(g).point;
      out.push_back({p.x, p.y});
    }
    const float next = s + step;
    if (!(next > s)) break;  // the step vanished at this magnitude
    s = next;
  }
  drop_non_finite(out);
  return out;
}

std::vector<Run> decorative_stitches(const objects::DesignObject& object,
                                     const objects::style::Decorative& style, ArcTableCache& cache) {
  std::vector<Run> runs;
  const std::vector<PatternNode> nodes = style.flip ? mirror_pattern_nodes(style.pattern) : style.pattern;
  for (std::size_t i = 0; i < object.subpaths.size(); ++i) {
    const objects::Subpath& sp = object.subpaths[i];
    if (sp.segments.empty()) continue;
    const ArcData arc = arc_table_cache_get(cache, object.id, i, sp.segments);
    std::vector<Stitch> st = decorative_path_stitches(*arc.table, sp.segments, nodes, style);
    if (style.min_stitch_mm) st = ties::filter_short_stitches(st, *style.min_stitch_mm);
    std::vector<Run> r = stitches_to_runs(std::move(st), RunKind::Decorative);
    runs.insert(runs.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  }
  return runs;
}

}  // namespace stitches

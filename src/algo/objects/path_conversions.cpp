/*
 * Builds editable paths out of stitch shapes. One route runs the zigzag generator over a subpath
 * and wraps its two edges as open rails. The other repeats a decorative figure along a host path,
 * measuring positions by arc length, then expands the placed nodes into subpaths that replace the
 * object's own. Both work on copies, and the object is changed only at the end of the baking, once
 * there is a result.
 */
#include "algo/objects/path_conversions.h"

#include <algorithm>
#include <cmath>

#include "algo/stitches/decorative.h"
#include "algo/stitches/zigzag.h"
#include "model/decorative/expand.h"
#include "model/objects/manual_path.h"
#include "model/objects/object.h"

namespace objects {

namespace {

// Absent for a zero, NaN or infinite length, so callers never divide by such a length.
std::optional<Vec2> unit(Vec2 v) {
  const float len = length(v);
  if (!(len > 0.0f) || !std::isfinite(len)) return std::nullopt;
  return v / len;
}

std::optional<Vec2> incoming(const CubicSegment& s) {
  // When the handle sits on its node it gives no direction, and the chord of the segment is used
  // instead.
  if (const auto d = unit(s.p3 - s.p2)) return d;
  return unit(s.p3 - s.p0);
}

std::optional<Vec2> outgoing(const CubicSegment& s) {
  if (const auto d = unit(s.p1 - s.p0)) return d;
  return unit(s.p3 - s.p0);
}

}  // namespace

std::optional<RailPair> zigzag_to_satin_rails(std::span<const Subpath>& remaining, float width,
                                              float spacing, float align) {
  while (!remaining.empty()) {
    const Subpath& sp = remaining.front();
    // The subpath is taken off before it is tried, so a failing one is not tried again and the
    // next call carries on behind it.
    remaining = remaining.subspan(1);
    if (sp.segments.empty()) continue;
    const stitches::ArcData arc = stitches::compute_arc_data(sp.segments);
    const stitches::ZigzagPath path{*arc.table, sp.segments, *arc.starts, sp.meta_nodes,
                                    sp.anchor_props, sp.closed};
    if (auto edges = stitches::zigzag::zigzag_along_path(path, spacing, width, align)) {
      return RailPair{segments_to_rail(edges->first), segments_to_rail(edges->second)};
    }
  }
  return std::nullopt;
}

Subpath segments_to_rail(const std::vector<CubicSegment>& segments) {
  Subpath rail;
  rail.segments = segments;
  rail.closed = false;
  const std::size_t n = segments.size();
  if (n == 0) return rail;
  // A path of n segments has n + 1 nodes, and both lists need one entry for each.
  rail.anchor_props.assign(n + 1, NodeProps{});
  rail.node_modes.assign(n + 1, NodeMode::Smooth);
  for (std::size_t i = 1; i < n; ++i) {
    const auto in = incoming(segments[i - 1]);
    const auto out = outgoing(segments[i]);
    // The dot product of unit vectors is the cosine of the kink, so 0.995 allows about 5.7
    // degrees. A missing direction counts as Sharp.
    const bool smooth = in && out && dot(*in, *out) > 0.995f;
    rail.node_modes[i] = smooth ? NodeMode::Smooth : NodeMode::Sharp;
  }
  return rail;
}

std::vector<PatternNode> place_pattern_along_path(const stitches::ArcTable& table,
                                                  const std::vector<CubicSegment>& host,
                                                  const std::vector<PatternNode>& nodes, bool bend,
                                                  float repeat, float width, float gap) {
  std::vector<PatternNode> out;
  const auto frame = stitches::ChordFrame::of(nodes);
  const float total = stitches::table_total(table);
  if (!frame || !(repeat > 0.001f) || !std::isfinite(repeat) || !(total > 0.001f) ||
      !std::isfinite(total)) {
    return out;
  }
  const float g = std::fmax(gap, 0.0f);
  auto host_at = [&](float x) { return stitches::point_at_length(table, host, x); };

  // With a total of 25, a repeat of 10 and a gap of 2, repeats start at 0, 12 and 24, and the last
  // is shortened to 1.
  for (float s = 0.0f; s < total - 0.0001f && out.size() < kMaxPlacedNodes;) {
    const float h_len = std::fmin(repeat, total - s);
    const float e = s + h_len;
    const Vec2 p0 = host_at(s).value_or(stitches::PointDir{}).point;
    const Vec2 p1 = host_at(e).value_or(stitches::PointDir{}).point;
    const float l = std::fmax(length(p1 - p0), 0.0001f);
    const Vec2 d = (p1 - p0) / l;
    // A figure point in the host's plane.
    auto map = [&](Vec2 figure_point) {
      const Vec2 local = frame->local(figure_point);
      if (bend) {
        // local.x is a fraction of the repeat, turned into a length along the host; local.y
        // becomes an offset along the normal there, scaled by the same length and by width.
        const auto at = host_at(s + local.x * h_len);
        const Vec2 q = at ? at->point : p0;
        const Vec2 t = at ? at->dir : Vec2{1.0f, 0.0f};
        return q + Vec2{-t.y, t.x} * (local.y * h_len * width);
      }
      return p0 + d * (local.x * l) + Vec2{-d.y, d.x} * (local.y * l * width);
    };
    // The figure's first node is placed once only. Later repeats start at node 1 and join on to
    // the last node already placed.
    if (out.empty()) out.push_back({map(nodes.front().p), std::nullopt, std::nullopt, nodes.front().jump});
    for (std::size_t k = 1; k < nodes.size(); ++k) {
      const PatternNode& a = nodes[k - 1];
      const PatternNode& b = nodes[k];
      const Vec2 h = map(b.p);
      if (b.jump) {
        out.push_back({h, std::nullopt, std::nullopt, true});
        continue;
      }
      if (!a.h_out && !b.h_in) {
        out.push_back({h, std::nullopt, std::nullopt, false});
        continue;
      }
      // A missing handle is put a third of the way along the chord, which keeps a side without a
      // handle straight.
      const Vec2 q1 = a.h_out ? *a.h_out : a.p * (2.0f / 3.0f) + b.p * (1.0f / 3.0f);
      const Vec2 q2 = b.h_in ? *b.h_in : a.p * (1.0f / 3.0f) + b.p * (2.0f / 3.0f);
      Vec2 c1, c2;
      if (bend) {
        const Vec2 start = out.back().p;
        // Bending is not affine, so mapping the handles would not give the bent curve. Instead the
        // curve's points at t = 1/3 and 2/3 are mapped and the cubic through them is solved: x
        // equals 12 c1 + 6 c2 and y equals 6 c1 + 12 c2, hence the division by 18.
        const Vec2 third = (a.p * 8.0f + q1 * 12.0f + q2 * 6.0f + b.p) / 27.0f;
        const Vec2 two_thirds = (a.p + q1 * 6.0f + q2 * 12.0f + b.p * 8.0f) / 27.0f;
        const Vec2 x = map(third) * 27.0f - start * 8.0f - h;
        const Vec2 y = map(two_thirds) * 27.0f - start - h * 8.0f;
        c1 = (x * 2.0f - y) / 18.0f;
        c2 = (y * 2.0f - x) / 18.0f;
      } else {
        c1 = map(q1);
        c2 = map(q2);
      }
      out.back().h_out = c1;
      out.push_back({h, c2, std::nullopt, false});
    }
    for (float x : stitches::subdivide_span(e, std::fmin(e + g, total))) {
      if (const auto at = host_at(x)) out.push_back({at->point, std::nullopt, std::nullopt, false});
    }
    const float next = s + repeat + g;
    // Adding a small step to a large float can leave it unchanged, which would loop without
    // progress.
    if (!(next > s)) break;  // the step vanished at this magnitude
    s = next;
  }
  return out;
}

bool bake_decorative_to_bezier(DesignObject& object) {
  const auto* deco = object.stitch_style.get_if<StitchStyle::Decorative>();
  if (!deco) return false;
  const std::vector<PatternNode> figure = deco->flip ? stitches::mirror_pattern_nodes(deco->pattern) : deco->pattern;
  std::vector<Subpath> baked;
  for (const Subpath& path : object.subpaths) {
    if (path.segments.empty()) continue;
    const auto table = stitches::arc_length_table(path.segments);
    const auto placed = place_pattern_along_path(table, path.segments, figure, deco->interpolate, deco->size_mm,
                                                 deco->width_mult, deco->gap_mm);
    for (Subpath& s : decorative::expand_pattern(placed)) baked.push_back(std::move(s));
  }
  if (baked.empty()) return false;
  // deco points into the object's style, so everything needed from it must be read before this
  // call replaces that style.
  become_running_paths(object, std::move(baked));
  return true;
}

}  // namespace objects

/*
 * Translates between places on a Bezier path, given as a segment and a fraction of its arc length,
 * and points in the plane, and derives handles, widths and snapped end points from them.
 * nearest_path_position() and arc_position() work in opposite directions: the first finds segment
 * and fraction for a point, the second turns them into the arc length that point_at_length()
 * takes. snap_endpoint() chains both for line styles and searches outlines or rungs for fills and
 * satin columns. The functions keep no state of their own; the arc-table cache is passed in by the
 * caller.
 */
#include "algo/meta/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "algo/satin_convert/scanline.h"
#include "algo/stitches/profile.h"
#include "algo/stitches/satincolumn.h"

namespace meta {

std::vector<Vec2> node_points(const std::vector<CubicSegment>& segments) {
  std::vector<Vec2> out;
  if (segments.empty()) return out;
  out.reserve(segments.size() + 1);
  out.push_back(segments.front().p0);
  // Each segment is taken to begin where the previous one ends, so its p0 is not added again.
  for (const auto& s : segments) out.push_back(s.p3);
  return out;
}

// `lengths` holds the arc length at each node. With {0, 10, 30}, segment 1 and fraction 0.25 give
// 10 + 20 * 0.25 = 15. At the last node there is no next length and f has no effect; an index
// beyond the list gives 0.
float arc_position(std::span<const float> lengths, std::uint64_t s, float f) {
  const float a = s < lengths.size() ? lengths[s] : 0.0f;
  const float b = s + 1 < lengths.size() ? lengths[s + 1] : a;
  return a + (b - a) * f;
}

std::optional<Vec2> meta_node_point(const stitches::ArcTable& samples, const std::vector<CubicSegment>& segments,
                                    std::span<const float> lengths, const objects::MetaNode& node) {
  const auto pd = stitches::point_at_length(samples, segments, arc_position(lengths, node.seg_idx, node.seg_arc_t));
  if (!pd) return std::nullopt;
  return pd->point;
}

std::optional<Vec2> cubic_point(const std::vector<CubicSegment>& segments, std::uint64_t i, float t) {
  if (i >= segments.size()) return std::nullopt;
  const auto& s = segments[i];
  const float u = 1.0f - t;
  // The cubic Bernstein weights, which sum to 1; t is the curve parameter and not a fraction of
  // arc length.
  const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return Vec2(a * s.p0.x + b * s.p1.x + c * s.p2.x + d * s.p3.x, a * s.p0.y + b * s.p1.y + c * s.p2.y + d * s.p3.y);
}

std::optional<std::pair<std::uint64_t, float>> nearest_path_position(const stitches::ArcTable& samples,
                                                                      const std::vector<CubicSegment>& segments,
                                                                      std::span<const float> lengths, Vec2 p) {
  float best = std::numeric_limits<float>::max();
  std::optional<std::pair<std::uint64_t, float>> result;
  // Only the table's samples are compared, so the result is as fine as their spacing.
  for (const auto& sample : samples) {
    const std::uint64_t s = sample.segment;
    if (s >= segments.size()) continue;
    const Vec2 q = *cubic_point(segments, s, sample.t);
    const float d = std::hypot(q.x - p.x, q.y - p.y);
    // Written as a negation so that a NaN distance is skipped too; of equally near samples the
    // first stays.
    if (!(d < best)) continue;
    best = d;
    const float a = s < lengths.size() ? lengths[s] : 0.0f;
    const float w = s + 1 < lengths.size() ? lengths[s + 1] - a : 0.0f;
    // Inverse of arc_position(): a sample at length 15 between nodes at 10 and 30 gives 0.25. A
    // segment of almost no length gets 0 instead of a division by a tiny number.
    const float f = w > 1e-6f ? std::clamp((sample.length - a) / w, 0.0f, 1.0f) : 0.0f;
    result = std::make_pair(s, f);
  }
  return result;
}

Vec2 angle_handle_point(Vec2 node, const objects::NodeProps& props) {
  const float r = props.width_mm ? *props.width_mm * 0.5f : kDefaultHalfWidth;
  // The factor turns degrees into radians. A width of 4 and an angle of 90 put the handle 2 mm
  // from the node along y.
  const float a = props.angle_deg.value_or(0.0f) * 0.017453292f;
  return Vec2(node.x + r * std::cos(a), node.y + r * std::sin(a));
}

bool supports_start_end(const objects::StitchStyle& style) {
  using S = objects::StitchStyle;
  if (const auto* r = style.get_if<S::Running>()) return !r->redwork.enabled;
  if (const auto* b = style.get_if<S::Bean>()) return !b->redwork.enabled;
  if (style.is<S::Zigzag>() || style.is<S::WideRun>() || style.is<S::SatinColumn>()) return true;
  if (const auto* f = style.get_if<S::Fill>())
    return f->algorithm.is<objects::FillAlgorithm::Parallel>() || f->algorithm.is<objects::FillAlgorithm::Satin>();
  return false;
}

namespace {

// Squared distance is enough for comparing candidates and saves the root.
float dist2(Vec2 a, Vec2 b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

Vec2 nearest_on_edge(Vec2 a, Vec2 b, Vec2 p) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  // Both ends practically coincide, and dividing by len2 would blow up.
  if (len2 < 1e-12f) return a;
  // The clamp keeps the point on the edge itself: for an edge from (0, 0) to (10, 0) and p at (12,
  // 3), t is 1.2, cut to 1, which gives (10, 0).
  const float t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0f, 1.0f);
  return Vec2(a.x + t * dx, a.y + t * dy);
}

}  // namespace

// Each style branch falls back to p unchanged when it finds nothing to snap to, such as an empty
// outline or a missing rail.
Vec2 snap_endpoint(const objects::DesignObject& object, Vec2 p, stitches::ArcTableCache& cache) {
  using S = objects::StitchStyle;
  if (const auto* fill = object.stitch_style.get_if<S::Fill>()) {
    const auto rings = stitches::flatten_subpaths(object.subpaths);
    if (rings.empty()) return p;
    const bool non_zero = fill->fill_rule == objects::FillRule::NonZero;
    // p is inside when a span of the scanline through its own y covers its x, so the object's fill
    // rule decides about holes and overlaps.
    for (const auto& span : satin_convert::scanline_spans(rings, p.y, non_zero))
      if (span.x_start <= p.x && p.x <= span.x_end) return p;
    std::optional<Vec2> best;
    float best_d = std::numeric_limits<float>::max();
    for (const auto& ring : rings) {
      if (ring.size() < 2) continue;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo joins the last point to the first, so the closing edge is searched as well.
        const Vec2 q = nearest_on_edge(ring[i], ring[(i + 1) % ring.size()], p);
        const float d = dist2(q, p);
        if (d < best_d) {
          best_d = d;
          best = q;
        }
      }
    }
    return best.value_or(p);
  }
  if (const auto* satin = object.stitch_style.get_if<S::SatinColumn>()) {
    // The first two subpaths serve as the rails; further ones play no part here.
    const stitches::satincolumn::Rail a = !object.subpaths.empty() ? object.subpaths[0].segments : stitches::satincolumn::Rail{};
    const stitches::satincolumn::Rail b = object.subpaths.size() > 1 ? object.subpaths[1].segments : stitches::satincolumn::Rail{};
    if (a.empty() || b.empty()) return p;
    const auto rungs = stitches::satincolumn::satin_between_rails(a, b, satin->spacing_mm);
    std::optional<Vec2> best;
    float best_d = std::numeric_limits<float>::max();
    for (const auto& r : rungs) {
      // The candidates are the middles of the rungs, so the snapped point moves in steps set by
      // the column's spacing.
      const Vec2 m((r.a.x + r.b.x) / 2, (r.a.y + r.b.y) / 2);
      const float d = dist2(m, p);
      if (d < best_d) {
        best_d = d;
        best = m;
      }
    }
    return best.value_or(p);
  }
  std::optional<Vec2> best;
  float best_d = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < object.subpaths.size(); ++i) {
    const auto& segs = object.subpaths[i].segments;
    if (segs.empty()) continue;
    const stitches::ArcData data = stitches::arc_table_cache_get(cache, object.id, i, segs);
    if (!data.table || !data.starts) continue;
    const auto pos = nearest_path_position(*data.table, segs, *data.starts, p);
    if (!pos) continue;
    // Goes back through the arc length rather than using the sample's own point, so the result
    // matches what meta_node_point() gives for the same segment and fraction.
    const auto pd = stitches::point_at_length(*data.table, segs, arc_position(*data.starts, pos->first, pos->second));
    if (!pd) continue;
    const float d = dist2(pd->point, p);
    if (d < best_d) {
      best_d = d;
      best = pd->point;
    }
  }
  return best.value_or(p);
}

Vec2 path_centroid(const std::vector<CubicSegment>& segments) {
  const auto pts = node_points(segments);
  if (pts.empty()) return Vec2(0, 0);
  float sx = 0, sy = 0;
  for (const auto& q : pts) {
    sx += q.x;
    sy += q.y;
  }
  return Vec2(sx / float(pts.size()), sy / float(pts.size()));
}

float default_width(const objects::StitchStyle& style) {
  using S = objects::StitchStyle;
  if (const auto* z = style.get_if<S::Zigzag>()) return z->width_mm;
  if (const auto* m = style.get_if<S::Motif>()) return m->width_mm;
  return 1.0f;
}

float width_at(float x, std::span<const objects::NodeProps> anchors, std::span<const float> lengths,
               std::span<const objects::MetaNode> metas, float default_width) {
  const auto keys = stitches::width_profile_keys(anchors, metas, lengths, default_width);
  // front() and back() below need at least one key.
  if (keys.empty()) return default_width;
  if (x <= keys.front().position) return default_width;
  if (x >= keys.back().position) return keys.back().value;
  return std::max(0.0f, stitches::profile_value_at(keys, x));
}

objects::NodeInterp interp_before(const objects::Subpath& subpath, std::uint64_t s, float f) {
  // Searching from the back finds the last meta node at or before f, provided the nodes are
  // sorted. With nodes at 0.25 and 0.75 on the segment, f = 0.5 passes over 0.75 and takes 0.25.
  // Without a match the node at the segment's start decides.
  for (auto it = subpath.meta_nodes.rbegin(); it != subpath.meta_nodes.rend(); ++it)
    if (it->seg_idx == s && it->seg_arc_t <= f) return it->props.interp;
  if (s < subpath.anchor_props.size()) return subpath.anchor_props[s].interp;
  return objects::NodeInterp::Linear;
}

std::size_t meta_node_insert_index(std::span<const objects::MetaNode> nodes, std::uint64_t s, float f) {
  // A binary search, valid only while the nodes are sorted by segment and then fraction; inserting
  // at the returned index keeps them so. A node with an equal key stays in front of the new one.
  const auto it = std::partition_point(nodes.begin(), nodes.end(), [&](const objects::MetaNode& n) {
    return n.seg_idx < s || (n.seg_idx == s && n.seg_arc_t <= f);
  });
  return std::size_t(it - nodes.begin());
}

}  // namespace meta

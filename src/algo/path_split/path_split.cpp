/*
 * Cuts a subpath at an arc length and rebuilds the parts as complete paths. The cut is first
 * located as a segment and parameter, then either snapped to an existing node or made by splitting
 * that segment. Segments, node entries and meta nodes are then dealt out separately, and their
 * order must agree. Meta nodes travel as arc lengths, since segment numbers and fractions change
 * with the cut.
 */
#include "algo/path_split/path_split.h"

#include <algorithm>
#include <cmath>

#include "model/objects/path_ops.h"

namespace path_split {

namespace {

using objects::CubicSegment;
using objects::MetaNode;
using objects::NodeMode;
using objects::NodeProps;
using objects::Subpath;
using objects::Vec2;
using outcome::Single;
using outcome::Two;
using outcome::Unsplit;

inline Vec2 mix(Vec2 earlier, Vec2 later, float t) { return later * t + earlier * (1.0f - t); }

// Position of a meta node along the path it sits on.
float meta_position(const MetaNode& m, const std::vector<float>& starts) {
  // With starts 0, 10, 30, a meta node in segment 1 at 0.25 sits at 15. A segment index beyond the
  // table gives position 0.
  const std::size_t k = m.seg_idx < starts.size() ? static_cast<std::size_t>(m.seg_idx) : starts.size();
  const float a = k < starts.size() ? starts[k] : 0.0f;
  const float b = k + 1 < starts.size() ? starts[k + 1] : a;
  return a + (b - a) * m.seg_arc_t;
}

// Places meta nodes given as (node, position) pairs on a new path, then sorts
// them by segment and t.
void place_meta_nodes(Subpath& path, std::vector<std::pair<MetaNode, float>> nodes) {
  path.meta_nodes.clear();
  if (nodes.empty()) return;
  const std::vector<float> n =
      stitches::segment_start_lengths(stitches::arc_length_table(path.segments), path.segments.size());
  for (auto& [m, h] : nodes) {
    if (n.size() < 2) {
      m.seg_idx = 0;
      m.seg_arc_t = 0.0f;
    } else {
      const std::size_t segs = n.size() - 1;
      std::size_t k = segs - 1;
      for (std::size_t j = 0; j < segs; ++j) {
        // A position exactly on a boundary goes to the end of the earlier segment: with 0, 10, 30,
        // a position of 10 becomes segment 0 at 1.0. Positions past the end stay in the last
        // segment, clamped to 1.
        if (n[j + 1] >= h) {
          k = j;
          break;
        }
      }
      const float span = n[k + 1] - n[k];
      m.seg_idx = k;
      m.seg_arc_t = span > 0.000001f ? std::clamp((h - n[k]) / span, 0.0f, 1.0f) : 0.0f;
    }
    path.meta_nodes.push_back(m);
  }
  std::stable_sort(path.meta_nodes.begin(), path.meta_nodes.end(),
                   [](const MetaNode& a, const MetaNode& b) {
                     if (a.seg_idx != b.seg_idx) return a.seg_idx < b.seg_idx;
                     return a.seg_arc_t < b.seg_arc_t;
                   });
}

struct NodeLists {
  std::vector<NodeMode> modes;
  std::vector<NodeProps> props;
  void add(const Subpath& from, std::size_t i) {
    modes.push_back(from.node_mode(i));
    props.push_back(from.anchor(i));
  }
  // For a node made in the middle of a segment, where the curve runs on without a kink.
  void add_fresh() {
    modes.push_back(NodeMode::Smooth);
    props.push_back(NodeProps{});
  }
  void store(Subpath& to) {
    to.node_modes = std::move(modes);
    to.anchor_props = std::move(props);
  }
};

}  // namespace

SplitOutcome split_path(const Subpath& path, const stitches::ArcTable& table,
                        const std::vector<float>& starts, float s) {
  const std::size_t n = path.segments.size();
  if (n == 0 || starts.size() < 2) return Unsplit{};
  const float total = starts.back();
  if (!(total > 0.001f)) return Unsplit{};
  s = std::clamp(s, 0.0f, total);
  if (s <= 0.001f || s >= total - 0.001f) {
    if (path.closed) return Single{path};
    return Unsplit{};
  }
  if (table.empty()) return Unsplit{};

  // Locate the cut on a segment.
  const stitches::SegmentParam at = stitches::param_at_length(table, s);
  const std::uint64_t seg = at.segment;
  const float t = at.t;
  if (seg >= n) return Unsplit{};

  std::size_t e = static_cast<std::size_t>(seg);
  bool split = false;
  CubicSegment left, right;
  // A cut this close to a segment's end uses the existing node, which keeps its mode and
  // properties and avoids a sliver of a segment.
  if (t >= 0.999f) {
    e = e + 1;
  } else if (t <= 0.001f) {
    // cut at node seg
  } else {
    const CubicSegment& c = path.segments[e];
    // De Casteljau's construction: both halves together trace the same curve as the original
    // segment and share the point p0123.
    const Vec2 p01 = mix(c.p0, c.p1, t), p12 = mix(c.p1, c.p2, t), p23 = mix(c.p2, c.p3, t);
    const Vec2 p012 = mix(p01, p12, t), p123 = mix(p12, p23, t);
    const Vec2 p0123 = mix(p012, p123, t);
    left = {c.p0, p01, p012, p0123};
    right = {p0123, p123, p23, c.p3};
    split = true;
  }

  if (path.closed) {
    // Node n of a closed path is node 0.
    if (e == n) e = 0;
    const std::size_t i = split ? e + 1 : e;
    Subpath out;
    out.closed = true;
    // Starts with the half behind the cut, goes round through the old seam and ends with the half
    // before it.
    if (split) out.segments.push_back(right);
    for (std::size_t j = i; j < n; ++j) out.segments.push_back(path.segments[j]);
    for (std::size_t j = 0; j < e; ++j) out.segments.push_back(path.segments[j]);
    if (split) out.segments.push_back(left);
    if (out.segments.empty()) return Unsplit{};
    // One node entry per node: the cut node first, the seam is not repeated.
    NodeLists nodes;
    // With 4 segments cut inside segment 1 the nodes are the new one, then 2, 3, 0, 1: five
    // entries for five segments. A cut at node e gives e, the nodes after it, then those before
    // it.
    if (split) {
      nodes.add_fresh();
    } else {
      nodes.add(path, e);
    }
    for (std::size_t j = e + 1; j < n; ++j) nodes.add(path, j);
    for (std::size_t j = 0; j < e; ++j) nodes.add(path, j);
    if (split) nodes.add(path, e);
    nodes.store(out);
    std::vector<std::pair<MetaNode, float>> metas;
    for (const MetaNode& m : path.meta_nodes) {
      // Measures from the cut, going round: on a path of 40 cut at 30, a meta node at 10 gives -20
      // and wraps to 20.
      float h = std::fmod(meta_position(m, starts) - s, total);
      if (h < 0.0f) h += total;
      metas.push_back({m, h});
    }
    place_meta_nodes(out, std::move(metas));
    return Single{std::move(out)};
  }

  const std::size_t i = split ? e + 1 : e;
  Subpath a, b;
  for (std::size_t j = 0; j < e; ++j) a.segments.push_back(path.segments[j]);
  if (split) a.segments.push_back(left);
  if (split) b.segments.push_back(right);
  for (std::size_t j = i; j < n; ++j) b.segments.push_back(path.segments[j]);
  if (a.segments.empty() || b.segments.empty()) return Unsplit{};

  NodeLists na, nb;
  // A cut at an existing node puts that node into both parts; a cut inside a segment gives each
  // part its own new node.
  for (std::size_t j = 0; j <= e; ++j) na.add(path, j);
  if (split) na.add_fresh();
  if (split) nb.add_fresh();
  for (std::size_t j = i; j <= n; ++j) nb.add(path, j);
  na.store(a);
  nb.store(b);

  std::vector<std::pair<MetaNode, float>> ma, mb;
  for (const MetaNode& m : path.meta_nodes) {
    const float p = meta_position(m, starts);
    // A meta node exactly at the cut belongs to the first part.
    if (p <= s) {
      ma.push_back({m, p});
    } else {
      mb.push_back({m, p - s});
    }
  }
  place_meta_nodes(a, std::move(ma));
  place_meta_nodes(b, std::move(mb));
  // Reversal comes last because the node lists and meta positions above are built in the original
  // direction.
  objects::reverse_subpath(a);
  return Two{std::move(a), std::move(b)};
}

}  // namespace path_split

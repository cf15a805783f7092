/*
 * Works on node paths by turning each pair of neighbouring nodes into a cubic and computing from
 * that. Sampling and splitting both start from `pattern_segment`, so a missing handle means the
 * same point in each; the nearest-point search runs on the sampled path and hands back a segment
 * and parameter of the kind `split_pattern_segment` takes. Node kinds are derived from the
 * handles, with the caller's `free_node` as the one extra record. The tile-end functions copy
 * handles across one tile width and leave node positions alone.
 */
#include "model/objects/pattern_path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objects/path_ops.h"

namespace objects {

namespace {

Vec2 mix(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

std::optional<Vec2> shifted(const std::optional<Vec2>& h, float dx) {
  return h ? std::optional<Vec2>(*h + Vec2{dx, 0.0f}) : std::nullopt;
}

// Signed, and needs at least one node; the callers return early below two.
float tile_width(const std::vector<PatternNode>& nodes) { return nodes.back().p.x - nodes.front().p.x; }

}  // namespace

PatternSegment pattern_segment(const std::vector<PatternNode>& nodes, std::size_t i) {
  const PatternNode& a = nodes[i];
  const PatternNode& b = nodes[i + 1];
  PatternSegment s;
  s.p0 = a.p;
  s.p3 = b.p;
  s.c1 = a.h_out.value_or(a.p + (b.p - a.p) / 3.0f);
  s.c2 = b.h_in.value_or(a.p + (b.p - a.p) * (2.0f / 3.0f));
  // Only the two handles facing this segment count: a's h_in and b's h_out shape the neighbouring
  // segments.
  s.curved = a.h_out.has_value() || b.h_in.has_value();
  return s;
}

Vec2 segment_point(const PatternSegment& s, float t) {
  const float u = 1.0f - t;
  return s.p0 * (u * u * u) + s.c1 * (3.0f * u * u * t) + s.c2 * (3.0f * u * t * t) + s.p3 * (t * t * t);
}

std::vector<PatternSample> flatten_pattern_nodes(const std::vector<PatternNode>& nodes) {
  std::vector<PatternSample> out;
  if (nodes.empty()) return out;
  out.push_back(PatternSample{std::nullopt, nodes.front().p, 0.0f, nodes.front().jump});
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    const PatternSegment s = pattern_segment(nodes, i);
    // A jump gives one sample even when it has handles, so skipping that sample skips the whole
    // segment.
    if (nodes[i + 1].jump || !s.curved) {
      out.push_back(PatternSample{i, nodes[i + 1].p, 1.0f, nodes[i + 1].jump});
      continue;
    }
    for (int k = 1; k <= kCurveSamples; ++k) {
      const float t = static_cast<float>(k) / static_cast<float>(kCurveSamples);
      // The last sample is the end node itself, not the cubic's rounding of it.
      out.push_back(PatternSample{i, k == kCurveSamples ? s.p3 : segment_point(s, t), t, false});
    }
  }
  return out;
}

std::size_t split_pattern_segment(std::vector<PatternNode>& nodes, std::size_t i, float t) {
  const PatternSegment s = pattern_segment(nodes, i);
  // Keeps the new node off both ends: t = 0 splits at 0.02.
  t = std::clamp(t, 0.02f, 0.98f);
  // De Casteljau's construction: q0, r0 and r1, q2 are the inner control points of the two halves.
  const Vec2 q0 = mix(s.p0, s.c1, t), q1 = mix(s.c1, s.c2, t), q2 = mix(s.c2, s.p3, t);
  const Vec2 r0 = mix(q0, q1, t), r1 = mix(q1, q2, t);
  PatternNode inserted{mix(r0, r1, t)};
  // Both outer handles are written even if one was absent, since a half no longer has its default
  // at the thirds of its own chord.
  if (s.curved) {
    nodes[i].h_out = q0;
    nodes[i + 1].h_in = q2;
    inserted.h_in = r0;
    inserted.h_out = r1;
  }
  nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(i + 1), inserted);
  return i + 1;
}

// Handles are absolute points, so they must travel with the node to keep their arms.
void move_pattern_node(PatternNode& node, Vec2 offset) {
  node.p += offset;
  if (node.h_in) *node.h_in += offset;
  if (node.h_out) *node.h_out += offset;
}

std::optional<PatternPathHit> nearest_on_pattern(const std::vector<PatternNode>& nodes, Vec2 point,
                                                 float max_distance) {
  const auto samples = flatten_pattern_nodes(nodes);
  std::optional<PatternPathHit> best;
  for (std::size_t k = 1; k < samples.size(); ++k) {
    const PatternSample& a = samples[k - 1];
    const PatternSample& b = samples[k];
    if (b.jump) continue;  // a jump is no line to put a node on
    const Vec2 d = b.position - a.position;
    const float len2 = dot(d, d);
    float u = 0.0f;
    // A piece of zero length keeps u = 0 and is measured from its start.
    if (len2 > 0.0f && std::isfinite(len2)) u = std::clamp(dot(point - a.position, d) / len2, 0.0f, 1.0f);
    const float dist = length(point - (a.position + d * u));
    // The negated tests also reject a NaN distance.
    if (!(dist <= max_distance) || (best && !(dist < best->distance))) continue;
    // The previous sample belongs to this segment at its own t unless it
    // ended the one before (or is the first sample): then it is t = 0 here.
    const float t0 = a.segment == b.segment ? a.t : 0.0f;
    // Halfway between samples 4/24 and 5/24 gives t = 0.1875.
    best = PatternPathHit{*b.segment, t0 + (b.t - t0) * u, dist};
  }
  return best;
}

NodeKind node_kind(const PatternNode& node) {
  if (!node.h_in && !node.h_out) return NodeKind::Corner;
  if (!node.h_in || !node.h_out) return NodeKind::Smooth;
  // Both arms point along the path, so handles in line give a cosine near 1; 0.9995 allows about
  // 1.8 degrees.
  const Vec2 a = node.p - *node.h_in, b = *node.h_out - node.p;
  const float la = length(a), lb = length(b);
  if (la < 0.0001f || lb < 0.0001f) return NodeKind::Smooth;
  return dot(a, b) / (la * lb) > 0.9995f ? NodeKind::Smooth : NodeKind::Free;
}

void apply_node_kind(PatternNode& node, std::size_t index, NodeKind kind, std::optional<Vec2> prev,
                     std::optional<Vec2> next, std::optional<std::size_t>& free_node, float min_len,
                     float default_len) {
  free_node.reset();
  if (kind == NodeKind::Corner) {
    node.h_in.reset();
    node.h_out.reset();
    return;
  }
  if (kind == NodeKind::Smooth) {
    if (node.h_in && node.h_out) {
      const Vec2 out = *node.h_out - node.p;
      const float inv = 1.0f / length(out);
      // An h_out lying on the node has no direction, so +x stands in.
      const Vec2 u = (std::isfinite(inv) && inv > 0.0f) ? out * inv : Vec2{1.0f, 0.0f};
      *node.h_in = node.p - u * length(node.p - *node.h_in);
      return;
    }
    if (node.h_in) {
      node.h_out = node.p * 2.0f - *node.h_in;
      return;
    }
    if (node.h_out) {
      node.h_in = node.p * 2.0f - *node.h_out;
      return;
    }
  } else if (node.h_in || node.h_out) {
    // One handle, or two in line, would read back as Smooth, so the index keeps the choice of
    // Free.
    free_node = index;
    return;
  }
  // No handles yet: two along the tangent.
  float d = std::numeric_limits<float>::infinity();
  for (const auto& q : {prev, next})
    if (q) {
      const float e = length(*q - node.p);
      if (e < d) d = e;  // a NaN distance never wins
    }
  // With neighbours 6 and 9 away and min_len 0.5, the handles are 2 long.
  const float base = std::isfinite(d) ? std::max(d / 3.0f, min_len) : default_len;
  Vec2 t = node_tangent(node.p, prev, next);
  // With two neighbours the tangent's sign is arbitrary; flipping it keeps h_out towards `next`.
  if (next && dot(*next - node.p, t) < 0.0f) t = -t;
  const float len = std::max(base, 0.1f);
  node.h_out = node.p + t * len;
  node.h_in = node.p - t * len;
  if (kind == NodeKind::Free) free_node = index;
}

// With ends at x = 0 and x = 10, a last h_in at (8, 1) puts the first node's h_in at (-2, 1).
void join_tile_ends(std::vector<PatternNode>& nodes) {
  if (nodes.size() < 2) return;
  const float w = tile_width(nodes);
  nodes.front().h_in = shifted(nodes.back().h_in, -w);
  nodes.back().h_out = shifted(nodes.front().h_out, w);
}

// Overwrites the first node's own handles, so an edit made there is lost.
void link_end_handles(std::vector<PatternNode>& nodes) {
  if (nodes.size() < 2) return;
  const float w = tile_width(nodes);
  nodes.front().h_in = shifted(nodes.back().h_in, -w);
  nodes.front().h_out = shifted(nodes.back().h_out, -w);
}

// The reverse direction: the last node's own handles are overwritten.
void copy_start_handles(std::vector<PatternNode>& nodes) {
  if (nodes.size() < 2) return;
  const float w = tile_width(nodes);
  nodes.back().h_in = shifted(nodes.front().h_in, w);
  nodes.back().h_out = shifted(nodes.front().h_out, w);
}

}  // namespace objects

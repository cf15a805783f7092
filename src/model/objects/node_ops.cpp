/*
 * Edits the nodes of cubic paths: smoothing, deleting, splitting, selecting and shifting them
 * along their normals. Node k is stored twice, as p0 of segment k and as p3 of the segment before
 * it, so moving a node has to write both. Modes and properties run parallel to the nodes, while
 * meta nodes refer to segments by index, and edits that add or remove segments must keep all of
 * these in step. For shifting, selected_node_normals takes a snapshot that offset_selected_nodes
 * then applies.
 */
#include "model/objects/node_ops.h"

#include <algorithm>
#include <cmath>

#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace objects {

void Subpath::normalize_node_arrays() {
  // resize works both ways: missing entries get the default, and surplus ones are cut off.
  const std::size_t m = node_count();
  node_modes.resize(m, NodeMode::Smooth);
  anchor_props.resize(m, NodeProps{});
}

namespace {

// A node with its neighbours and handle locations inside the segment list.
struct NodeView {
  Vec2 p;
  std::optional<Vec2> prev, next;
  // Both pointers reach into the path's own segments, so they go stale once that vector changes.
  // At an end of an open path the handle that does not exist stays null.
  Vec2* out = nullptr;  // p1 of the segment the node starts
  Vec2* in = nullptr;   // p2 of the segment the node ends
};

std::optional<NodeView> view_node(Subpath& path, std::size_t i) {
  auto& seg = path.segments;
  const std::size_t n = seg.size();
  if (n == 0) return std::nullopt;
  NodeView v;
  if (path.closed) {
    // A closed path wraps, so index n means node 0 again; an open path refuses anything above n.
    i %= n;
    // Adding n before subtracting keeps the unsigned value from going below zero when i is 0.
    const std::size_t before = (i + n - 1) % n;
    v.p = seg[i].p0;
    v.prev = seg[before].p0;
    v.next = seg[i].p3;
    v.out = &seg[i].p1;
    v.in = &seg[before].p2;
    return v;
  }
  if (i > n) return std::nullopt;
  // The last node of an open path starts no segment, so its position is the end of the last one.
  v.p = i < n ? seg[i].p0 : seg[n - 1].p3;
  if (i > 0) {
    v.prev = seg[i - 1].p0;
    v.in = &seg[i - 1].p2;
  }
  if (i < n) {
    v.next = seg[i].p3;
    v.out = &seg[i].p1;
  }
  return v;
}

void empty_path(Subpath& path) {
  path.segments.clear();
  path.node_modes.clear();
  path.anchor_props.clear();
  path.meta_nodes.clear();
  path.closed = false;
}

template <class T>
void erase_at(std::vector<T>& v, std::size_t i) {
  v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
}

// Drops the meta nodes on the given segments, then lowers the index of those
// above `above` by one.
void renumber_meta(Subpath& path, std::size_t drop_a, std::size_t drop_b, std::optional<std::size_t> above) {
  std::erase_if(path.meta_nodes, [&](const MetaNode& m) { return m.seg_idx == drop_a || m.seg_idx == drop_b; });
  // Without `above` nothing shifts: the caller removes the last segment, so the other indices stay
  // right.
  if (above)
    for (MetaNode& m : path.meta_nodes)
      if (m.seg_idx > *above) --m.seg_idx;
}

}  // namespace

Vec2 node_position(const Subpath& path, std::size_t k) {
  const auto& seg = path.segments;
  // The path must have a segment, since back() is read otherwise. On a closed path k = n gives the
  // closing point.
  return k < seg.size() ? seg[k].p0 : seg.back().p3;
}

// Puts both handles on one line through the node. The direction comes from the existing handles
// where they have length, else from the neighbours, and each handle keeps its own length where it
// has one.
void smooth_node(Subpath& path, std::size_t i) {
  const auto v = view_node(path, i);
  if (!v) return;
  const Vec2 p = v->p;
  const float out_len = v->out ? distance(*v->out, p) : 0.0f;
  const float in_len = v->in ? distance(p, *v->in) : 0.0f;

  Vec2 t = node_tangent(p, v->prev, v->next);
  // Turned to face the next node, because the outgoing handle is placed along +d and the incoming
  // one along -d.
  if (v->next && dot(t, *v->next - p) < 0.0f) t = -t;

  const bool has_out = v->out && out_len > 1e-4f;
  const bool has_in = v->in && in_len > 1e-4f;
  Vec2 d = t;
  if (has_out && has_in) {
    // Both terms point forward along the path, so their sum halves the angle between them: (1, 0)
    // and (0, 1) give (0.71, 0.71) once normalised.
    const Vec2 s = (*v->out - p) / out_len + (p - *v->in) / in_len;
    const float s2 = dot(s, s);
    // Handles that fold back on each other cancel out and leave no usable direction; the tangent
    // then stays in use.
    if (s2 >= 1e-6f) d = s / std::sqrt(s2);
  } else if (has_out) {
    d = (*v->out - p) / out_len;
  } else if (has_in) {
    d = (p - *v->in) / in_len;
  }

  // Length for a node without usable handles, a third of the mean distance to its neighbours: 3
  // and 9 give 2. The floor of 0.1 keeps the handle from collapsing.
  float l0 = 1.0f;
  if (v->prev && v->next)
    l0 = std::max((distance(p, *v->prev) + distance(*v->next, p)) / 2.0f / 3.0f, 0.1f);
  else if (v->prev)
    l0 = std::max(distance(p, *v->prev) / 3.0f, 0.1f);
  else if (v->next)
    l0 = std::max(distance(*v->next, p) / 3.0f, 0.1f);

  if (v->out) {
    // A missing length is borrowed from the opposite handle before l0 is used.
    const float len = out_len > 1e-4f ? out_len : in_len > 1e-4f ? in_len : l0;
    *v->out = p + d * len;
  }
  if (v->in) {
    const float len = in_len > 1e-4f ? in_len : out_len > 1e-4f ? out_len : l0;
    *v->in = p - d * len;
  }
}

void delete_node(Subpath& path, std::size_t k) {
  const std::size_t n = path.segments.size();
  if (n == 0 || k >= path.node_count()) return;
  // Full node lists are needed first, as the erases below index them by k.
  path.normalize_node_arrays();
  auto& seg = path.segments;
  if (path.closed) {
    // Two closed segments would leave a single node, which makes no path.
    if (n < 3) {
      empty_path(path);
      return;
    }
    const std::size_t e = (k + n - 1) % n;
    if (k > 0) {
      // Segments k - 1 and k merge into one at k - 1. Deleting node 2 drops the meta nodes on
      // segments 1 and 2, and those on segment 3 move to 2.
      renumber_meta(path, e, k, k);
      // The joined curve keeps the handles of the two surviving nodes and loses those of the
      // deleted one.
      seg[k - 1] = CubicSegment{seg[k - 1].p0, seg[k - 1].p1, seg[k].p2, seg[k].p3};
      erase_at(seg, k);
      erase_at(path.node_modes, k);
      erase_at(path.anchor_props, k);
    } else {
      renumber_meta(path, e, 0, std::nullopt);
      // Built before pop_back removes the segment it reads from. The joined curve becomes segment
      // 0, so the segments between keep their indices.
      const CubicSegment j{seg[n - 1].p0, seg[n - 1].p1, seg[0].p2, seg[0].p3};
      seg.pop_back();
      seg[0] = j;
      // Old node n - 1 now starts the path; nodes 1..n-2 follow.
      std::rotate(path.node_modes.begin(), path.node_modes.end() - 1, path.node_modes.end());
      std::rotate(path.anchor_props.begin(), path.anchor_props.end() - 1, path.anchor_props.end());
      // After the rotation old node 0 sits at index 1: 0, 1, 2, 3 became 3, 0, 1, 2 and ends as 3,
      // 1, 2.
      erase_at(path.node_modes, 1);
      erase_at(path.anchor_props, 1);
    }
    return;
  }
  if (n == 1) {
    empty_path(path);
    return;
  }
  if (k == 0) {
    // Deleting an end node of an open path takes its one segment along; nothing is joined.
    renumber_meta(path, 0, 0, 0);
    erase_at(seg, 0);
  } else if (k == n) {
    renumber_meta(path, n - 1, n - 1, std::nullopt);
    seg.pop_back();
  } else {
    renumber_meta(path, k - 1, k, k);
    seg[k - 1] = CubicSegment{seg[k - 1].p0, seg[k - 1].p1, seg[k].p2, seg[k].p3};
    erase_at(seg, k);
  }
  erase_at(path.node_modes, k);
  erase_at(path.anchor_props, k);
}

// Deletes in one pass with the result of calling delete_node from the highest index down. Repeated
// and out-of-range indices are ignored.
void delete_nodes(Subpath& path, std::span<const std::size_t> ks) {
  const std::size_t m = path.node_count();
  std::vector<bool> gone(m, false);
  std::size_t removed = 0;
  for (const std::size_t k : ks)
    if (k < m && !gone[k]) {
      gone[k] = true;
      ++removed;
    }
  if (removed == 0) return;
  const std::size_t n = path.segments.size();
  // A meta node on no segment moves by rules of its own in single deletes:
  // such a path takes them one by one, highest first.
  if (removed == 1 || std::any_of(path.meta_nodes.begin(), path.meta_nodes.end(),
                                  [n](const MetaNode& mn) { return mn.seg_idx >= n; })) {
    // Going down keeps the lower indices valid while nodes disappear.
    for (std::size_t k = m; k-- > 0;)
      if (gone[k]) delete_node(path, k);
    return;
  }
  path.normalize_node_arrays();
  // The same limit as in delete_node: fewer than two nodes leave no segment.
  if (m - removed < 2) {
    empty_path(path);
    return;
  }
  std::vector<std::size_t> kept;
  kept.reserve(m - removed);
  for (std::size_t i = 0; i < m; ++i)
    if (!gone[i]) kept.push_back(i);
  // A closed path that loses node 0 starts at its last kept node, as the
  // single delete leaves it.
  if (path.closed && gone[0]) std::rotate(kept.begin(), kept.end() - 1, kept.end());
  const std::size_t K = kept.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> rank(m, kNone);
  for (std::size_t r = 0; r < K; ++r) rank[kept[r]] = r;

  // Each kept node's segment runs to the next kept node: its own outgoing
  // handle and the incoming handle of the segment that reaches that node.
  std::vector<CubicSegment> segs;
  segs.reserve(K);
  // A closed path needs one more segment, from the last kept node back to the first.
  const std::size_t spans = path.closed ? K : K - 1;
  for (std::size_t r = 0; r < spans; ++r) {
    const std::size_t u = kept[r];
    const std::size_t v = kept[(r + 1) % K];
    const CubicSegment& a = path.segments[u];
    // The segment that ends at v is v - 1, or n - 1 when v is node 0 of a closed path.
    const CubicSegment& b = path.segments[(v + n - 1) % n];
    segs.push_back(CubicSegment{a.p0, a.p1, b.p2, b.p3});
  }
  // Meta nodes live on when both ends of their segment stay.
  std::vector<MetaNode> metas;
  for (const MetaNode& mn : path.meta_nodes) {
    const std::size_t j = std::size_t(mn.seg_idx);
    const std::size_t next = path.closed ? (j + 1) % n : j + 1;
    if (gone[j] || gone[next]) continue;
    MetaNode moved = mn;
    // Both ends stayed, so they are still neighbours and the segment's new index is the rank of
    // its start node.
    moved.seg_idx = rank[j];
    metas.push_back(moved);
  }
  std::vector<NodeMode> modes(K);
  std::vector<NodeProps> props(K);
  for (std::size_t r = 0; r < K; ++r) {
    modes[r] = path.node_modes[kept[r]];
    props[r] = std::move(path.anchor_props[kept[r]]);
  }
  path.segments = std::move(segs);
  path.meta_nodes = std::move(metas);
  path.node_modes = std::move(modes);
  path.anchor_props = std::move(props);
}

void ObjectList::select_node(std::uint64_t s, std::uint64_t k, bool additive) {
  const NodeRef ref{s, k};
  // A plain pick replaces the selection and an additive one toggles the node. The indices are
  // stored unchecked; readers such as selected_node_normals skip those that do not fit the path.
  if (!additive) {
    node_selection.assign(1, ref);
    return;
  }
  if (const auto it = std::find(node_selection.begin(), node_selection.end(), ref); it != node_selection.end())
    node_selection.erase(it);
  else
    node_selection.push_back(ref);
}

void ObjectList::select_connected_nodes() {
  if (node_selection.empty()) return;
  const DesignObject* o = primary();
  if (!o) return;
  std::vector<std::uint64_t> subs;
  for (const NodeRef& r : node_selection) subs.push_back(r.first);
  std::sort(subs.begin(), subs.end());
  subs.erase(std::unique(subs.begin(), subs.end()), subs.end());
  std::vector<NodeRef> next;
  for (std::uint64_t s : subs) {
    if (s >= o->subpaths.size()) continue;
    const std::size_t count = o->subpaths[s].node_count();
    for (std::size_t k = 0; k < count; ++k) next.emplace_back(s, k);
  }
  // The comparison includes order, so the same nodes picked in another order are rewritten in path
  // order and count as a change.
  if (next == node_selection) return;
  node_selection = std::move(next);
  changed = true;
}

std::vector<Vec2> flatten_segments_fine(const std::vector<CubicSegment>& segments) {
  std::vector<Vec2> out;
  if (segments.empty()) return out;
  out.reserve(segments.size() * 64 + 1);
  for (std::size_t s = 0; s < segments.size(); ++s) {
    const CubicSegment& g = segments[s];
    // Later segments skip t = 0, which repeats the end of the one before: two segments give 129
    // points, not 130.
    for (int i = s == 0 ? 0 : 1; i <= 64; ++i) {
      const float t = static_cast<float>(i) / 64.0f;
      const float u = 1.0f - t;
      out.push_back(g.p0 * (u * u * u) + g.p1 * (3.0f * u * u * t) + g.p2 * (3.0f * u * t * t) + g.p3 * (t * t * t));
    }
  }
  if (out.size() >= 2) {
    const Vec2 d = out.back() - out.front();
    // A last point within 0.0001 of the first is dropped, as users of the ring link its last point
    // to its first themselves.
    if (dot(d, d) < 1e-8f) out.pop_back();
  }
  return out;
}

namespace {

// The even-odd inside test of one ring for many points: the ring's edges
// sorted into horizontal bands, so a point meets only the edges of its band
// (an edge outside the band cannot cross the point's ray, and the count is
// made with the same arithmetic edge by edge as a test of every edge).
class RingInside {
 public:
  explicit RingInside(const std::vector<Vec2>& ring) : ring_(ring) {
    const std::size_t n = ring_.size();
    if (n == 0) return;
    lo_ = hi_ = ring_[0].y;
    for (const Vec2& p : ring_) lo_ = std::min(lo_, p.y), hi_ = std::max(hi_, p.y);
    // About eight points per band: a ring of 256 points gets 32 bands.
    bands_.resize(std::max<std::size_t>(1, n / 8));
    step_ = (hi_ - lo_) / static_cast<float>(bands_.size());
    for (std::size_t j = 0; j < n; ++j) {
      const Vec2 a = ring_[(j + n - 1) % n], b = ring_[j];
      const std::size_t first = band(std::min(a.y, b.y)), last = band(std::max(a.y, b.y));
      // An edge is listed in each band it touches. Since band() never decreases as y grows, a
      // point between the edge's ends always falls in one of them.
      for (std::size_t k = first; k <= last; ++k) bands_[k].push_back(j);
    }
  }

  bool contains(Vec2 q) const {
    if (bands_.empty()) return false;
    const std::size_t n = ring_.size();
    bool inside = false;
    for (std::size_t j : bands_[band(q.y)]) {
      const Vec2 a = ring_[(j + n - 1) % n], b = ring_[j];
      // The strict comparison counts a vertex level with the point once where the ring passes
      // through that height. It also skips horizontal edges, so the division below cannot be by
      // zero.
      if ((q.y < b.y) != (q.y < a.y)) {
        const float x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (q.x < x) inside = !inside;
      }
    }
    return inside;
  }

 private:
  std::size_t band(float y) const {
    // A flat ring has step 0 and uses band 0 alone. Written as negations, the tests send NaN there
    // too, before the cast.
    if (!(step_ > 0.0f) || !(y > lo_)) return 0;
    const float f = (y - lo_) / step_;
    // The ring's top edge gives f equal to the band count and belongs to the last band.
    if (!(f < static_cast<float>(bands_.size()))) return bands_.size() - 1;
    return static_cast<std::size_t>(f);
  }

  // A copy, so the test outlives the local ring that selected_node_normals builds it from.
  std::vector<Vec2> ring_;
  float lo_ = 0.0f, hi_ = 0.0f, step_ = 0.0f;
  std::vector<std::vector<std::size_t>> bands_;
};

}  // namespace

std::optional<NodeNormals> selected_node_normals(const ObjectList& list) {
  if (list.selected.empty()) return std::nullopt;
  const auto index = list.index_of(list.selected.front());
  if (!index) return std::nullopt;
  const DesignObject& o = list.objects[*index];
  NodeNormals out;
  out.object = *index;
  // Per subpath, made once for all its selected nodes: a working copy
  // (view_node hands out handle pointers) and the flattened ring's test.
  struct PathWork {
    std::optional<Subpath> path;
    std::optional<RingInside> inside;
    bool ring_usable = false;
  };
  std::vector<PathWork> work(o.subpaths.size());
  for (const NodeRef& r : list.node_selection) {
    if (r.first >= o.subpaths.size()) continue;
    PathWork& w = work[r.first];
    if (!w.path) w.path = o.subpaths[r.first];
    Subpath& path = *w.path;
    if (path.segments.empty() || r.second >= path.node_count()) continue;
    const auto v = view_node(path, r.second);
    if (!v) continue;
    const Vec2 t = node_tangent(v->p, v->prev, v->next);
    const float t2 = dot(t, t);
    // A node without a usable tangent gets no entry and therefore will not move; the negated test
    // catches NaN as well.
    if (!(t2 >= 1e-9f)) continue;
    Vec2 normal = Vec2{-t.y, t.x} / std::sqrt(t2);
    if (path.closed) {
      if (!w.inside) {
        const auto ring = flatten_segments_fine(path.segments);
        w.ring_usable = ring.size() >= 3;
        w.inside.emplace(ring);
      }
      // Which side the turned tangent points to depends on the path's direction, so a probe 0.05
      // away decides. Closed paths end up with outward normals and a positive distance moves their
      // nodes out; open paths keep the turned tangent.
      if (w.ring_usable && w.inside->contains(v->p + normal * 0.05f)) normal = -normal;
    }
    out.entries.push_back({r.first, r.second, normal});
  }
  if (out.entries.empty()) return std::nullopt;
  return out;
}

// Applies stored normals by index without recomputing them. Entries that no longer fit the
// object's paths are skipped.
void offset_selected_nodes(ObjectList& list, const NodeNormals& normals, float distance) {
  if (distance == 0.0f) return;
  if (normals.object < list.objects.size()) {
    DesignObject& o = list.objects[normals.object];
    for (const NodeNormal& e : normals.entries) {
      if (e.subpath >= o.subpaths.size()) continue;
      Subpath& path = o.subpaths[e.subpath];
      const std::size_t n = path.segments.size();
      const std::size_t k = e.node;
      if (n == 0 || k >= path.node_count()) continue;
      const Vec2 d = e.normal * distance;
      auto& seg = path.segments;
      if (k < n) {
        seg[k].p0 += d;
        // The handles move with their node by the same vector, which keeps their length and
        // direction.
        seg[k].p1 += d;
      }
      const std::size_t before = k >= 1 ? k - 1 : n - 1;  // k = 0 only reaches here closed
      if (k >= 1 || path.closed) {
        seg[before].p2 += d;
        seg[before].p3 += d;
      }
    }
    o.stale = true;
  }
  list.changed = true;
}

void inset_selected_nodes(ObjectList& list, float distance) {
  if (auto normals = selected_node_normals(list)) offset_selected_nodes(list, *normals, distance);
}

namespace {

Vec2 mix(Vec2 a, Vec2 b, float t) { return a * (1.0f - t) + b * t; }

Vec2 bezier_at(const CubicSegment& s, float t) {
  const float u = 1.0f - t;
  return s.p0 * (u * u * u) + s.p1 * (3.0f * u * u * t) + s.p2 * (3.0f * u * t * t) + s.p3 * (t * t * t);
}

// The fraction of the segment's arc length reached at t, from 100 chords.
float arc_fraction(const CubicSegment& s, float t) {
  float total = 0.0f, reached = 0.0f;
  Vec2 prev = s.p0;
  for (int k = 1; k <= 100; ++k) {
    const float u = static_cast<float>(k) / 100.0f;
    const Vec2 q = bezier_at(s, u);
    total += distance(prev, q);
    // Takes the length at the last sample not beyond t, so the result moves in steps: t = 0.255
    // uses the sample at 0.25.
    if (u <= t) reached = total;
    prev = q;
  }
  if (total > 1e-6f) return std::clamp(reached / total, 0.0f, 1.0f);
  // A segment of almost no length has no meaningful fraction, so t stands in for it.
  return t;
}

}  // namespace

// Cuts the curve in two without changing its shape, by repeated interpolation. For (0,0), (0,4),
// (4,4), (4,0) at 0.5, q0 is (0,2), r0 is (1,3) and the new node s is (2,3).
void split_segment(Subpath& path, std::size_t i, float t) {
  if (i >= path.segments.size()) return;
  t = std::clamp(t, 0.0f, 1.0f);
  // A copy, because the slot is overwritten while the second half still needs p3.
  const CubicSegment seg = path.segments[i];
  const float a = arc_fraction(seg, t);
  const Vec2 q0 = mix(seg.p0, seg.p1, t), q1 = mix(seg.p1, seg.p2, t), q2 = mix(seg.p2, seg.p3, t);
  const Vec2 r0 = mix(q0, q1, t), r1 = mix(q1, q2, t);
  const Vec2 s = mix(r0, r1, t);
  // Lists of a loaded path may be short: give every node its entry before
  // inserting the new one.
  const std::size_t nodes = path.node_count();
  if (path.node_modes.size() < nodes) path.node_modes.resize(nodes, NodeMode::Smooth);
  if (path.anchor_props.size() < nodes) path.anchor_props.resize(nodes, NodeProps{});
  path.segments[i] = CubicSegment{seg.p0, q0, r0, s};
  path.segments.insert(path.segments.begin() + static_cast<std::ptrdiff_t>(i) + 1, CubicSegment{s, r1, q2, seg.p3});
  // The new node follows node i. On the closing segment of a closed path that is the end of the
  // list, where inserting is still valid.
  path.node_modes.insert(path.node_modes.begin() + static_cast<std::ptrdiff_t>(i) + 1, NodeMode::Smooth);
  path.anchor_props.insert(path.anchor_props.begin() + static_cast<std::ptrdiff_t>(i) + 1, NodeProps{});
  // Meta nodes sit at a fraction of their segment's arc length, so they are rescaled by a, not t.
  // With a = 0.4, one at 0.2 lands at 0.5 of the first half and one at 0.7 at 0.5 of the second.
  for (MetaNode& m : path.meta_nodes) {
    if (m.seg_idx > i) {
      ++m.seg_idx;
    } else if (m.seg_idx == i) {
      const float f = m.seg_arc_t;
      if (a > f) {
        m.seg_arc_t = f / a;
      } else {
        m.seg_idx = i + 1;
        // A cut at the very end leaves a second half of no length; the test avoids dividing by
        // zero.
        m.seg_arc_t = (1.0f - a) <= 1e-6f ? 0.0f : (f - a) / (1.0f - a);
      }
    }
  }
}

}  // namespace objects

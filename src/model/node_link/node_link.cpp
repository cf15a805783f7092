/*
 * Decides whether two selected nodes can be joined or cut apart, and carries out the edit. The
 * candidate functions only inspect the subpaths; join_nodes and break_segment change them and
 * return the nodes to select next. An open path with n segments has nodes 0 to n, a closed one has
 * nodes 0 to n - 1, and the mode and property arrays hold one entry per node. Each edit must
 * therefore keep segments, both node arrays and the segment indices of the meta nodes in step. A
 * candidate holds plain indices, so it should be used before the subpath list changes.
 */
#include "model/node_link/node_link.h"

#include <algorithm>
#include <utility>

#include "model/objects/node_ops.h"
#include "model/objects/path_ops.h"

namespace node_link {

namespace {

using objects::CubicSegment;
using objects::NodeMode;
using objects::Subpath;
using objects::Vec2;

// Two path ends this close (inclusive) are the same point.
constexpr float kSamePoint = 0.05f;

// Control points at one and two thirds make the cubic a straight line: from (0, 0) to (3, 0) they
// are (1, 0) and (2, 0).
CubicSegment connector(Vec2 a, Vec2 b) {
  const Vec2 d = (b - a) / 3.0f;
  return {a, a + d, b - d, b};
}

bool is_end(const Subpath& s, std::uint64_t k) {
  return k == 0 || k == s.segments.size();
}

void smooth_if_smooth(Subpath& s, std::size_t k) {
  if (k < s.node_modes.size() && s.node_modes[k] == NodeMode::Smooth) objects::smooth_node(s, k);
}

template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

std::vector<NodeRef> close_path(std::vector<Subpath>& subs, std::uint64_t c) {
  if (c >= subs.size()) return {};
  Subpath& s = subs[c];
  if (s.segments.empty() || s.closed) return {};
  s.normalize_node_arrays();
  const std::size_t n = s.segments.size();
  const Vec2 f = s.segments.front().p0;
  const Vec2 l = s.segments.back().p3;
  // A lone segment is not merged even when its ends meet; it gets a connector, so the loop has two
  // segments.
  if (n > 1 && objects::distance(f, l) <= kSamePoint) {
    s.segments.back().p3 = f;
    // The last node is now node 0, so its entries go: n + 1 entries become n, as a loop of n
    // segments needs.
    s.node_modes.pop_back();
    s.anchor_props.pop_back();
    s.closed = true;
    smooth_if_smooth(s, 0);
    return {{c, 0}};
  }
  // The connector brings the count to n + 1 segments, which matches the n + 1 node entries already
  // there, so the arrays stay as they are.
  s.segments.push_back(connector(l, f));
  s.closed = true;
  smooth_if_smooth(s, 0);
  smooth_if_smooth(s, n);
  return {{c, 0}, {c, n}};
}

std::vector<NodeRef> link_paths(std::vector<Subpath>& subs, const Link& link) {
  std::uint64_t a = link.first;
  const std::uint64_t b = link.second;
  if (a == b || a >= subs.size() || b >= subs.size()) return {};
  if (subs[a].segments.empty() || subs[b].segments.empty()) return {};
  subs[a].normalize_node_arrays();
  // After the two optional reversals the first path ends at the joint and the second starts there,
  // so the rest handles a single case.
  if (link.first_at_start) objects::reverse_subpath(subs[a]);
  subs[b].normalize_node_arrays();
  if (link.second_at_end) objects::reverse_subpath(subs[b]);

  Subpath tail = std::move(subs[b]);
  subs.erase(subs.begin() + static_cast<std::ptrdiff_t>(b));
  // Erasing an earlier subpath shifts the first one down: first 3 and second 1 leave it at index
  // 2. The reference to it is taken only afterwards, since the erase moves elements.
  if (b < a) --a;
  Subpath& head = subs[a];

  const Vec2 e = head.segments.back().p3;
  const Vec2 s = tail.segments.front().p0;
  std::size_t m = head.segments.size();
  std::vector<NodeRef> selection;
  if (objects::distance(e, s) <= kSamePoint) {
    CubicSegment& first = tail.segments.front();
    first.p0 = e;
    // The handle moves by the same amount as its end point, which keeps the tangent leaving the
    // joint.
    first.p1 += e - s;
    tail.node_modes.erase(tail.node_modes.begin());
    tail.anchor_props.erase(tail.anchor_props.begin());
    selection = {{a, m}};
  } else {
    head.segments.push_back(connector(e, s));
    selection = {{a, m}, {a, m + 1}};
    // From here m is the index where the tail's first segment lands. With 3 segments in the head
    // that is 3 after a merge, or 4 when the connector takes index 3.
    m += 1;
  }
  for (objects::MetaNode& meta : tail.meta_nodes) meta.seg_idx += m;
  append(head.meta_nodes, tail.meta_nodes);
  append(head.segments, tail.segments);
  append(head.node_modes, tail.node_modes);
  append(head.anchor_props, tail.anchor_props);
  // Smoothing waits until the tail is attached, because it needs the segments and modes on both
  // sides of the joint.
  for (const NodeRef& r : selection) smooth_if_smooth(head, r.second);
  return selection;
}

}  // namespace

std::optional<JoinCandidate> join_candidate(const std::vector<Subpath>& subs, const std::vector<NodeRef>& sel) {
  if (sel.size() != 2) return std::nullopt;
  const auto [s1, k1] = sel[0];
  const auto [s2, k2] = sel[1];
  if (s1 == s2) {
    if (k1 == k2 || s1 >= subs.size()) return std::nullopt;
    const Subpath& s = subs[s1];
    const std::uint64_t n = s.segments.size();
    if (s.closed || n == 0) return std::nullopt;
    if (std::min(k1, k2) == 0 && std::max(k1, k2) == n) return Close{s1};
    return std::nullopt;
  }
  if (s1 >= subs.size() || s2 >= subs.size()) return std::nullopt;
  const Subpath& a = subs[s1];
  const Subpath& b = subs[s2];
  if (a.closed || b.closed || a.segments.empty() || b.segments.empty()) return std::nullopt;
  if (!is_end(a, k1) || !is_end(b, k2)) return std::nullopt;
  // The path of the node selected first comes first in the link, so it is the one the other is
  // appended to. Both nodes are known to be ends here, so a nonzero k2 means the last node.
  return Link{s1, s2, k1 == 0, k2 != 0};
}

std::optional<BreakCandidate> break_candidate(const std::vector<Subpath>& subs, const std::vector<NodeRef>& sel) {
  if (sel.size() != 2) return std::nullopt;
  const auto [s1, k1] = sel[0];
  const auto [s2, k2] = sel[1];
  if (s1 != s2 || k1 == k2 || s1 >= subs.size()) return std::nullopt;
  const Subpath& s = subs[s1];
  const std::uint64_t n = s.segments.size();
  if (n == 0) return std::nullopt;
  const std::uint64_t lo = std::min(k1, k2), hi = std::max(k1, k2);
  if (hi > (s.closed ? n - 1 : n)) return std::nullopt;
  if (hi == lo + 1) return BreakCandidate{s1, lo};
  // In a loop the last segment runs back to node 0: with 4 segments, nodes 0 and 3 select segment
  // 3. A loop of two segments is caught by the line above and yields segment 0.
  if (s.closed && lo == 0 && hi == n - 1) return BreakCandidate{s1, n - 1};
  return std::nullopt;
}

std::vector<NodeRef> join_nodes(objects::DesignObject& object, const JoinCandidate& candidate) {
  if (const auto* c = std::get_if<Close>(&candidate)) return close_path(object.subpaths, c->subpath);
  return link_paths(object.subpaths, std::get<Link>(candidate));
}

Subpath split_subpath(Subpath& path, std::uint64_t k) {
  const std::size_t n = path.segments.size();
  if (k >= n) return {};
  path.normalize_node_arrays();
  Subpath tail;
  // With 5 segments and k = 2, the path keeps segments 0 and 1, and the tail gets 3 and 4 with
  // nodes 3 to 5. A meta node on segment 3 moves to segment 0 of the tail.
  tail.segments.assign(path.segments.begin() + static_cast<std::ptrdiff_t>(k + 1), path.segments.end());
  tail.node_modes.assign(path.node_modes.begin() + static_cast<std::ptrdiff_t>(k + 1), path.node_modes.end());
  tail.anchor_props.assign(path.anchor_props.begin() + static_cast<std::ptrdiff_t>(k + 1), path.anchor_props.end());
  for (const objects::MetaNode& m : path.meta_nodes)
    if (m.seg_idx > k && m.seg_idx < n) {
      objects::MetaNode moved = m;
      moved.seg_idx -= k + 1;
      tail.meta_nodes.push_back(moved);
    }
  tail.closed = false;
  path.segments.resize(k);
  path.node_modes.resize(k + 1);
  path.anchor_props.resize(k + 1);
  std::erase_if(path.meta_nodes, [&](const objects::MetaNode& m) { return m.seg_idx >= k; });
  return tail;
}

std::vector<NodeRef> break_segment(objects::DesignObject& object, std::uint64_t s, std::uint64_t k) {
  if (s >= object.subpaths.size()) return {};
  Subpath& path = object.subpaths[s];
  const std::size_t n = path.segments.size();
  if (k >= n) return {};
  path.normalize_node_arrays();
  if (n == 1) {
    objects::delete_node(path, 0);  // a lone segment leaves an empty path
    return {};
  }
  if (path.closed) {
    // Rotating makes the cut segment the last one, so it can simply be popped. With n = 4 and k =
    // 1, r is 2 and the order becomes 2, 3, 0, 1.
    const std::size_t r = (k + 1) % n;
    std::rotate(path.segments.begin(), path.segments.begin() + static_cast<std::ptrdiff_t>(r), path.segments.end());
    std::rotate(path.node_modes.begin(), path.node_modes.begin() + static_cast<std::ptrdiff_t>(r),
                path.node_modes.end());
    std::rotate(path.anchor_props.begin(), path.anchor_props.begin() + static_cast<std::ptrdiff_t>(r),
                path.anchor_props.end());
    // Out-of-range indices go first, as the modulo below would wrap them onto real segments.
    std::erase_if(path.meta_nodes, [&](const objects::MetaNode& m) { return m.seg_idx >= n; });
    for (objects::MetaNode& m : path.meta_nodes) m.seg_idx = (m.seg_idx + n - r) % n;
    std::erase_if(path.meta_nodes, [&](const objects::MetaNode& m) { return m.seg_idx == n - 1; });
    path.segments.pop_back();
    path.closed = false;
    return {{s, 0}, {s, n - 1}};
  }
  if (k == 0) {
    objects::delete_node(path, 0);
    return {{s, 0}};
  }
  if (k == n - 1) {
    objects::delete_node(path, n);
    return {{s, k}};
  }
  Subpath tail = split_subpath(path, k);
  const std::uint64_t t = object.subpaths.size();
  // The append may reallocate the list and invalidate `path`, so only indices are used after it.
  object.subpaths.push_back(std::move(tail));
  return {{s, k}, {t, 0}};
}

}  // namespace node_link

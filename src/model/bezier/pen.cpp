/*
 * Turns pen presses and releases into cubic segments, with list.pen_state carrying the drawing
 * from one call to the next. pen_click acts on that state: when idle it starts or continues a
 * subpath, while drawing it closes, joins or presses a new node, and in other states it does
 * nothing. pen_release turns a pressed node into the next anchor, so a placed node's segment is
 * added on release, while closing and joining finish on the press and return to Idle. Node lists
 * are padded before appending because an open path of n segments needs n + 1 entries.
 */
#include "model/bezier/pen.h"

#include <limits>
#include <utility>

#include "model/objects/object_list.h"
#include "model/objects/path_ops.h"

namespace bezier {

using objects::CubicSegment;
using objects::DesignObject;
using objects::NodeMode;
using objects::NodeProps;
using objects::ObjectList;
using objects::Subpath;
using objects::Vec2;

PenTolerances pen_tolerances(InputKind kind, float zoom_scale) {
  return {tolerance_mm(kPenClosePx, kind, zoom_scale), tolerance_mm(kPenPickPx, kind, zoom_scale),
          tolerance_mm(kPenDragPx, kind, zoom_scale)};
}

namespace {

bool is_open_with_segment(const Subpath& s) { return !s.closed && !s.segments.empty(); }

// An open end of a subpath near a point.
struct EndHit {
  std::size_t subpath = 0;
  bool at_start = false;
};

// The open end nearest to p strictly within `radius`, over every open subpath
// with a segment except `skip`. Per subpath the nearer end counts; on equal
// distance the end node is taken, or the start node when `prefer_start`.
// Between subpaths the earlier one wins a tie.
std::optional<EndHit> find_open_end(const DesignObject& o, Vec2 p, float radius, std::optional<std::size_t> skip,
                                    bool prefer_start) {
  std::optional<EndHit> best;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i < o.subpaths.size(); ++i) {
    if (skip == i) continue;
    const Subpath& s = o.subpaths[i];
    if (!is_open_with_segment(s)) continue;
    const float ds = distance(p, s.segments.front().p0);
    const float de = distance(p, s.segments.back().p3);
    // On a tie each caller gets the end that needs no reversal: continuing appends at the end
    // node, joining attaches to the other path's start node.
    const bool start = prefer_start ? ds <= de : ds < de;
    const float d = start ? ds : de;
    if (d < radius && d < best_d) {
      best_d = d;
      best = EndHit{i, start};
    }
  }
  return best;
}

void push_node(Subpath& s, NodeMode mode) {
  s.node_modes.push_back(mode);
  s.anchor_props.push_back(NodeProps{});
}

// Pads a subpath's node lists to one entry per node before more are appended.
void pad_nodes(Subpath& s) {
  if (!s.segments.empty()) s.normalize_node_arrays();
}

void finish_edit(ObjectList& list, DesignObject& o, PenState next) {
  o.stale = true;
  list.pen_state = next;
  list.changed = true;
}

void start_or_continue(ObjectList& list, Vec2 p, const PenTolerances& tol, bool new_object_per_path) {
  DesignObject* o = list.primary();
  if (const auto end = find_open_end(*o, p, tol.pick, std::nullopt, false)) {
    Subpath& s = o->subpaths[end->subpath];
    // Drawing appends after the last segment, so a path picked at its start is reversed and its
    // old start becomes back().p3.
    if (end->at_start) {
      objects::reverse_subpath(s);
      o->stale = true;
    }
    const CubicSegment& last = s.segments.back();
    std::optional<Vec2> out;
    const Vec2 in_vec = last.p2 - last.p3;
    // With n segments the end node has index n. Its out-handle mirrors p2 through p3: p2 (4, 1)
    // and p3 (6, 0) give (8, -1). The limit is on the squared length, so a handle of about 0.001
    // or less has no direction worth mirroring.
    if (s.node_mode(s.segments.size()) == NodeMode::Smooth && dot(in_vec, in_vec) > 1e-6f)
      out = last.p3 - in_vec;
    list.pen_state = pen::Drawing{out, end->subpath, last.p3};
    return;
  }
  if (new_object_per_path && !o->stitch_style.is<objects::StitchStyle::SatinColumn>()) {
    bool has_segment = false;
    for (const Subpath& s : o->subpaths) has_segment = has_segment || !s.segments.empty();
    // A primary object without segments is reused, so no empty object is left behind.
    if (has_segment) {
      list.add_object_like(*list.index_of(o->id));
      o = list.primary();
    }
  }
  // The subpath stays empty for now: its first point lives in pen_state until a second node makes
  // a segment.
  o->subpaths.emplace_back();
  list.pen_state = pen::FirstNode{o->subpaths.size() - 1, p};
}

// Joins the subpath being drawn (index s, anchor a, out-handle h) to the open
// end of subpath `other`.
void join(ObjectList& list, DesignObject& o, std::size_t s, Vec2 a, std::optional<Vec2> h, EndHit other) {
  Subpath taken = std::move(o.subpaths[other.subpath]);
  if (!other.at_start) objects::reverse_subpath(taken);
  taken.normalize_node_arrays();
  o.subpaths.erase(o.subpaths.begin() + static_cast<std::ptrdiff_t>(other.subpath));
  // Erasing an earlier subpath shifts the drawn one down: with other at 0 and s at 2, s becomes 1.
  // The reference cur is taken only after the erase, which would invalidate it.
  if (other.subpath < s) --s;
  Subpath& cur = o.subpaths[s];

  pad_nodes(cur);
  // A path that has only its first point has no node entries yet, so the start node gets its entry
  // here.
  if (cur.segments.empty()) push_node(cur, h ? NodeMode::Smooth : NodeMode::Sharp);
  const CubicSegment& first = taken.segments.front();
  const Vec2 j = first.p0;
  const Vec2 third = (j - a) / 3.0f;
  Vec2 d = first.p1 - first.p0;
  // A smooth joining node gets an in-handle mirrored from its out-handle. Otherwise, or when that
  // handle is at most 0.001 long, the bridge arrives along the chord.
  if (!(taken.node_modes.front() == NodeMode::Smooth && length(d) > 0.001f)) d = third;
  cur.segments.push_back({a, h ? *h : a + third, j - d, j});
  const std::size_t offset = cur.segments.size();

  // This entry stands for the first node of taken, so the inserts below skip theirs. Two segments
  // joined to two give 2 + 1 + 2 = 5 segments and 3 + 1 + 2 = 6 nodes.
  push_node(cur, taken.node_modes.front());
  cur.segments.insert(cur.segments.end(), taken.segments.begin(), taken.segments.end());
  cur.node_modes.insert(cur.node_modes.end(), taken.node_modes.begin() + 1, taken.node_modes.end());
  cur.anchor_props.insert(cur.anchor_props.end(), taken.anchor_props.begin() + 1, taken.anchor_props.end());
  for (objects::MetaNode m : taken.meta_nodes) {
    // The offset includes the bridge: if the drawn path had two segments, a meta node on segment 0
    // of taken moves to segment 3.
    m.seg_idx += offset;
    cur.meta_nodes.push_back(m);
  }
  finish_edit(list, o, pen::Idle{});
}

void place_node(ObjectList& list, const pen::Drawing& st, Vec2 p, const PenTolerances& tol) {
  DesignObject& o = *list.primary();
  if (st.subpath < o.subpaths.size()) {
    Subpath& s = o.subpaths[st.subpath];
    // Closing is tested before joining, so the path's own first node wins over another path's end
    // nearby.
    if (!s.segments.empty() && distance(p, s.segments.front().p0) < tol.close) {
      close_subpath(s, st.out_handle);
      finish_edit(list, o, pen::Idle{});
      return;
    }
    if (const auto end = find_open_end(o, p, tol.pick, st.subpath, true)) {
      join(list, o, st.subpath, st.anchor, st.out_handle, *end);
      return;
    }
  }
  // st refers into list.pen_state, so the new state is built from its values before the old one is
  // overwritten.
  list.pen_state = pen::PlacingNode{st.out_handle, st.subpath, st.anchor, p};
}

void commit_node(ObjectList& list, const pen::PlacingNode& st, Vec2 r, const PenTolerances& tol) {
  const Vec2 p = st.new_point;
  const Vec2 d = r - p;
  const Vec2 third = (p - st.anchor) / 3.0f;
  // With anchor (0, 0), new point (9, 0) and no out-handle, a release on the spot gives control
  // points (3, 0) and (6, 0), a straight line. Dragging to (9, 3) with a tolerance of 1 makes the
  // second one (9, -3) and keeps (9, 3) as the next out-handle.
  const bool smooth = length(d) >= tol.drag;
  const std::optional<Vec2> kept = smooth ? std::optional<Vec2>(p + d) : std::nullopt;
  DesignObject* o = list.primary();
  if (o && st.subpath < o->subpaths.size()) {
    Subpath& s = o->subpaths[st.subpath];
    pad_nodes(s);
    if (s.segments.empty()) push_node(s, st.out_handle ? NodeMode::Smooth : NodeMode::Sharp);
    const Vec2 c1 = st.out_handle ? *st.out_handle : st.anchor + third;
    s.segments.push_back({st.anchor, c1, smooth ? p - d : p - third, p});
    push_node(s, smooth ? NodeMode::Smooth : NodeMode::Sharp);
    finish_edit(list, *o, pen::Drawing{kept, st.subpath, p});
    return;
  }
  // Without the object or subpath no segment is added, but the pen still leaves PlacingNode.
  list.pen_state = pen::Drawing{kept, st.subpath, p};
}

}  // namespace

void close_subpath(Subpath& path, std::optional<Vec2> out_handle) {
  if (path.closed || path.segments.empty()) return;
  const Vec2 l = path.segments.back().p3;
  const CubicSegment& first = path.segments.front();
  const Vec2 f = first.p0;
  const Vec2 third = (f - l) / 3.0f;
  const Vec2 c1 = out_handle ? *out_handle : l + third;
  // A smooth first node mirrors its out-handle, so the curve passes through the closing point
  // without a corner.
  const Vec2 c2 = path.node_mode(0) == NodeMode::Smooth ? f + (f - first.p1) : f - third;
  path.segments.push_back({l, c1, c2, f});
  path.closed = true;
}

void pen_click(ObjectList& list, Vec2 p, const PenTolerances& tol, bool new_object_per_path) {
  if (!list.primary()) return;
  if (const auto* drawing = std::get_if<pen::Drawing>(&list.pen_state)) {
    place_node(list, *drawing, p, tol);
  } else if (is_idle(list.pen_state)) {
    start_or_continue(list, p, tol, new_object_per_path);
  }
}

void pen_release(ObjectList& list, Vec2 r, const PenTolerances& tol) {
  if (const auto* first = std::get_if<pen::FirstNode>(&list.pen_state)) {
    const bool dragged = length(r - first->point) >= tol.drag;
    list.pen_state = pen::Drawing{dragged ? std::optional<Vec2>(r) : std::nullopt, first->subpath, first->point};
  } else if (const auto* placing = std::get_if<pen::PlacingNode>(&list.pen_state)) {
    commit_node(list, *placing, r, tol);
  }
}

}  // namespace bezier

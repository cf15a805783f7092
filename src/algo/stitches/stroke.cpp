/*
 * Prepares strokes for running stitches and generates those stitches. stroke_pieces puts the
 * subpaths in sewing order, cutting or reversing them for the start and end points;
 * stroke_arc_table supplies the length table for each piece; resample_running walks a table to
 * place stitches; bean_repeat sews each step several times over. A piece keeps its source index
 * only while its geometry is unchanged, and this decides whether the cached table may be used.
 */
#include "algo/stitches/stroke.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objects/object.h"
#include "model/objects/path_ops.h"
#include "algo/path_split/path_split.h"

namespace stitches {

namespace {

constexpr std::uint8_t kMaxBeanRepeat = 64;

}  // namespace

namespace stroke {

namespace {

using objects::Subpath;

// Points into the object's subpaths, so the object must stay unchanged while candidates exist.
// index is also the cache key and differs from the candidate's own position once an empty subpath
// has been skipped.
struct Candidate {
  std::size_t index;  // in the object's subpath list
  const Subpath* path;
  ArcData arc;
};

Vec2 first_point(const Subpath& p) { return p.segments.front().p0; }
Vec2 last_point(const Subpath& p) { return p.segments.back().p3; }

Subpath reversed_copy(const Subpath& p) {
  Subpath r = p;
  objects::reverse_subpath(r);
  return r;
}

float path_length(const Subpath& p) { return table_total(arc_length_table(p.segments)); }

struct Nearest {
  float distance = std::numeric_limits<float>::infinity();
  float length = 0.0f;
};

// The table sample of a path nearest to q, and its cumulative length.
Nearest nearest_sample(const Candidate& c, Vec2 q) {
  Nearest best;
  const auto& segs = c.path->segments;
  for (const ArcSample& s : *c.arc.table) {
    if (s.segment >= segs.size()) continue;
    const float d = ::geom::distance(cubic_point(segs[s.segment], s.t), q);
    if (d < best.distance) {
      best.distance = d;
      best.length = s.length;
    }
  }
  return best;
}

// Index (into the candidates) of the one nearest to q, earliest on ties, and
// the length along it.
std::pair<std::size_t, float> nearest_candidate(const std::vector<Candidate>& cands, Vec2 q) {
  std::size_t best = 0;
  Nearest bn = nearest_sample(cands[0], q);
  for (std::size_t i = 1; i < cands.size(); ++i) {
    const Nearest n = nearest_sample(cands[i], q);
    if (n.distance < bn.distance) {
      best = i;
      bn = n;
    }
  }
  return {best, bn.length};
}

path_split::SplitOutcome split_candidate(const Candidate& c, float at) {
  return path_split::split_path(*c.path, *c.arc.table, *c.arc.starts, at);
}

}  // namespace

// Sews the path nearest the start first, then the others by nearest end, and holds the path
// nearest the end back until last unless the start already took it. Without either point the
// subpaths are passed on in their own order and endpoints_applied is not set.
StrokePieces stroke_pieces(const objects::DesignObject& object, ArcTableCache& cache,
                           std::optional<Vec2> start, std::optional<Vec2> end) {
  StrokePieces out;
  std::vector<Candidate> cands;
  for (std::size_t i = 0; i < object.subpaths.size(); ++i) {
    if (!object.subpaths[i].segments.empty()) cands.push_back({i, &object.subpaths[i], {}});
  }
  if ((!start && !end) || cands.empty()) {
    for (const Candidate& c : cands) out.pieces.push_back({c.index, *c.path, false});
    return out;
  }
  for (Candidate& c : cands) c.arc = arc_table_cache_get(cache, object.id, c.index, c.path->segments);

  std::size_t g = 0, h = 0;
  float s_len = 0.0f, e_len = 0.0f;
  if (start) std::tie(g, s_len) = nearest_candidate(cands, *start);
  if (end) std::tie(h, e_len) = nearest_candidate(cands, *end);

  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < cands.size(); ++i) {
    if (!(start && i == g)) order.push_back(i);
  }

  std::optional<Vec2> cursor;
  auto add = [&](Subpath path, bool reversed, std::optional<std::uint64_t> source) {
    // The cursor has to be read before the path is moved into the list.
    cursor = last_point(path);
    out.pieces.push_back({source, std::move(path), reversed});
  };

  if (start) {
    const Candidate& cg = cands[g];
    const float total = table_total(*cg.arc.table);
    const auto split = split_candidate(cg, s_len);
    if (const auto* single = split.get_if<path_split::SplitOutcome::Single>()) {
      add(single->path, false, std::nullopt);
    } else if (const auto* two = split.get_if<path_split::SplitOutcome::Two>()) {
      bool a_first;
      if (end && h == g) {
        // Both parts lead away from the cut. If the end point is on the same path, the part
        // containing it goes second: s_len = 30 and e_len = 80 put a first and b, which holds 80,
        // after it. Otherwise the shorter part goes first.
        a_first = e_len >= s_len;
      } else {
        a_first = !(path_length(two->b) < path_length(two->a));
      }
      if (a_first) {
        add(two->a, true, std::nullopt);
        add(two->b, false, std::nullopt);
      } else {
        add(two->b, false, std::nullopt);
        add(two->a, true, std::nullopt);
      }
    } else {
      // Without a cut, sewing enters at the closer end: a sample at 80 of a path of length 100
      // means the path is reversed.
      const bool rev = s_len > total * 0.5f;
      add(rev ? reversed_copy(*cg.path) : *cg.path, rev, std::nullopt);
    }
  }

  const bool end_separate = end && (!start || h != g);
  if (end_separate) order.erase(std::remove(order.begin(), order.end(), h), order.end());

  while (!order.empty()) {
    std::size_t pick = 0;
    bool reverse = false;
    if (cursor) {
      float best = std::numeric_limits<float>::max();
      for (std::size_t j = 0; j < order.size(); ++j) {
        const Subpath& p = *cands[order[j]].path;
        const float d_start = ::geom::distance(*cursor, first_point(p));
        const float d_end = ::geom::distance(*cursor, last_point(p));
        const float prev_best = best;
        if (d_start < prev_best) {
          pick = j;
          reverse = false;
        }
        const float nearer = std::fmin(d_start, prev_best);
        // A closed path is never reversed, as it ends where it starts. The comparison is strict,
        // so on a tie the forward direction wins.
        if (!p.closed && d_end < nearer) {
          pick = j;
          reverse = true;
          best = d_end;
        } else {
          best = nearer;
        }
      }
    }
    const Candidate& c = cands[order[pick]];
    order.erase(order.begin() + static_cast<std::ptrdiff_t>(pick));
    if (reverse) {
      add(reversed_copy(*c.path), true, std::nullopt);
    } else {
      // Only this untouched copy keeps its index; reversed or cut pieces no longer match the
      // cached table.
      add(*c.path, false, c.index);
    }
  }

  if (end_separate) {
    const Candidate& ch = cands[h];
    const float total = table_total(*ch.arc.table);
    const auto split = split_candidate(ch, e_len);
    if (const auto* single = split.get_if<path_split::SplitOutcome::Single>()) {
      add(single->path, false, std::nullopt);
    } else if (const auto* two = split.get_if<path_split::SplitOutcome::Two>()) {
      // Both parts end at the cut point: the longer is sewn first.
      Subpath a = reversed_copy(two->a);
      Subpath b = reversed_copy(two->b);
      if (path_length(b) >= path_length(a)) {
        add(std::move(b), true, std::nullopt);
        add(std::move(a), false, std::nullopt);
      } else {
        add(std::move(a), false, std::nullopt);
        add(std::move(b), true, std::nullopt);
      }
    } else {
      // The opposite choice to the start: a sample in the first half reverses the path so that it
      // finishes there.
      const bool rev = e_len <= total * 0.5f;
      add(rev ? reversed_copy(*ch.path) : *ch.path, rev, std::nullopt);
    }
  }
  out.endpoints_applied = true;
  return out;
}

}  // namespace stroke

// The cache is used only for pieces that equal a subpath of the object; for the others the table
// is computed afresh on each call.
ArcData stroke_arc_table(const stroke::StrokePiece& piece, std::uint32_t object_id,
                         ArcTableCache& cache) {
  if (piece.source_subpath) {
    return arc_table_cache_get(cache, object_id, *piece.source_subpath, piece.path.segments);
  }
  return compute_arc_data(piece.path.segments);
}

// Places a stitch at length 0 and after each step, then closes with the path's end. A total of 10
// and a spacing of 3 give 0, 3, 6, 9 and 10. The same seed gives the same jitter.
std::vector<Stitch> resample_running(const ArcTable& table,
                                     const std::vector<objects::CubicSegment>& segments,
                                     float spacing, float random_fraction, std::uint32_t seed) {
  std::vector<Stitch> out;
  const float total = table_total(table);
  const float step = std::fmax(spacing, 0.1f);
  // xorshift maps zero to zero, which would freeze the jitter, so a zero seed becomes 1.
  std::uint32_t state = seed == 0 ? 1u : seed;
  const float limit = total + 0.000001f;
  const bool jitter = random_fraction > 0.000001f;
  float s = 0.0f;
  std::size_t hint = 0;  // lengths only grow: each lookup starts where the last ended
  bool stopped = false;  // the cap or a vanished step ended the walk early
  while (s <= limit) {
    if (out.size() >= kMaxRunningStitches) {
      stopped = true;
      break;
    }
    if (const auto p = point_at_length_hinted(table, segments, s, hint)) {
      out.push_back({p->point.x, p->point.y});
    }
    float next;
    if (jitter) {
      state = xorshift32(state);
      // Scales the 32-bit state to about 0 to 1, then to -1 to 1. With a fraction of 0.25 and a
      // step of 2, lengths range from 1.5 to 2.5; the floor of 0.1 keeps a large fraction from
      // stalling or reversing the walk.
      const float u = static_cast<float>(state) * 2.3283064e-10f;
      const float r = (u + u) - 1.0f;
      const float length = (r * random_fraction + 1.0f) * step;
      next = s + std::fmax(length, 0.1f);
    } else {
      next = s + step;
    }
    if (!(next > s)) {  // the step vanished at this magnitude
      stopped = true;
      break;
    }
    s = next;
  }
  // A walk that stopped early ends where it is: a stitch to the path's end
  // would be as long as the rest of the path.
  if (stopped) return out;
  if (const auto p = point_at_length(table, segments, total)) {
    // An end within 0.05 of the last stitch is left out, so a spacing that divides the path evenly
    // does not double the final point.
    if (out.empty() || !(::geom::distance({out.back().x, out.back().y}, p->point) <= 0.05f)) {
      out.push_back({p->point.x, p->point.y});
    }
  }
  return out;
}

// Each pair a, b with a count of 3 becomes a, b, a, b, a, b, which is 2n entries. A count of 0
// gives the points once. Only positions are copied, not the flags of the input stitches.
std::vector<Stitch> bean_repeat(const std::vector<Stitch>& stitches, std::uint8_t repeat_count,
                                bool* capped) {
  const unsigned n = std::min(repeat_count, kMaxBeanRepeat);
  std::vector<Stitch> out;
  if (stitches.empty()) return out;
  // Per pair 2n stitches; the output stops before the pair that would pass
  // the cap, and then without the final stitch (it would cross the rest of
  // the line).
  const std::size_t per_pair = 2 * static_cast<std::size_t>(n);
  // Taking one off the cap leaves room for the closing stitch, and the lower bound of 1 avoids
  // dividing by zero when the count is 0.
  const std::size_t pairs = std::min(stitches.size() - 1, (kMaxRunningStitches - 1) / std::max<std::size_t>(per_pair, 1));
  out.reserve(pairs * per_pair + 1);
  auto add = [&](const Stitch& s) { out.push_back({s.x, s.y}); };
  for (std::size_t k = 0; k < pairs; ++k) {
    const Stitch& a = stitches[k];
    const Stitch& b = stitches[k + 1];
    add(a);
    for (unsigned j = 1; j <= n; ++j) {
      add(b);
      if (j < n) add(a);
    }
  }
  // capped may be null and is only ever set to true, so the caller must initialise it.
  if (pairs == stitches.size() - 1) {
    add(stitches.back());
  } else if (capped) {
    *capped = true;
  }
  return out;
}

}  // namespace stitches

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided_parts.h"

// Closed rows of a guided fill (the rings inside a closed guide or a loop)
// and the nests they make, sewn from the innermost ring outward.

namespace stitches::fill::guided::detail {

using ::geom::distance;
using ::geom::dot;

namespace {

// Rows with more pieces than this are not searched for rings (outlines
// that cut every row into many pieces hold no ring worth sewing apart).
constexpr std::size_t kMostPieces = 64;
// How near, in spacings, a ring lies to the next one out for the two to
// count as neighbours in a nest.
constexpr float kNestReach = 1.5f;
// The fewest rings a nest sewn on its own holds.
constexpr std::size_t kFewestRings = 3;
// The least cosine of the turn between two pieces of a row chained into one.
constexpr float kSameWay = 0.7f;

struct Box {
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0;
  float x1 = -std::numeric_limits<float>::infinity(), y1 = x1;
  void add(Vec2 p) {
    x0 = std::fmin(x0, p.x);
    y0 = std::fmin(y0, p.y);
    x1 = std::fmax(x1, p.x);
    y1 = std::fmax(y1, p.y);
  }
  bool holds(Vec2 p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

struct Ring {
  std::int32_t row;
  std::vector<std::size_t> pieces;
  Box box;
  std::vector<char> backwards;  // for each piece: sewn from its end
};

// How near the outline, mm, a row's end clipped there lies.
constexpr float kOnOutline = 1e-3f;

// p lies on an edge of the region's rings (within kOnOutline).
bool on_outline(const Rings& region, Vec2 p) {
  for (const auto& ring : region)
    for (std::size_t i = 0; i < ring.size(); ++i)
      if (distance(p, closest_on_segment(p, ring[i], ring[(i + 1) % ring.size()])) <= kOnOutline) return true;
  return false;
}

// A ray from p along x crosses the segment a-b.
bool ray_crosses(Vec2 p, Vec2 a, Vec2 b) {
  return (a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
}

// A ring (its pieces chained end to start) goes round p: a ray from p
// along x crosses its pieces an odd number of times.
bool ring_holds(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring, Vec2 p) {
  bool in = false;
  for (std::size_t i : ring) {
    const std::vector<Vec2>& pts = rows[i].points;
    for (std::size_t j = 1; j < pts.size(); ++j) {
      if (ray_crosses(p, pts[j - 1], pts[j])) in = !in;
    }
  }
  return in;
}

// How near, in spacings, a ring passes by itself, at two points far apart
// along it, for the gap between to count as closed: at a crossing of the
// guide the level line a spacing or two from it turns the four corners the
// guide's branches make, and where one ring runs round two opposite
// corners it pinches there, a few spacings across, round the guide's own
// rows, into two loops.
constexpr float kPinchSpacings = 4.0f;
// Rings whose points, a quarter of the gap apart, would number more than
// this are not searched for pinches.
constexpr std::size_t kMostPinchPoints = 1u << 15;

// A ring's points in the order it runs and the places where it pinches:
// where it passes within a gap of itself at two points far apart along it
// both ways, it makes two loops, each closed across the gap (the stretch
// between the two points, and the rest of the ring). A ring that runs
// round a pocket and, pinched round a crossing of the guide, round the
// pocket's own edge as well holds the pocket by no count of its crossings:
// its two loops cross a ray from the pocket once each. Yet the needle
// reaches the pocket only through the gap, between the ring's rows.
class PinchedRing {
 public:
  // `backwards` (when given) marks the pieces the ring runs through from
  // their end.
  PinchedRing(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
              const std::vector<char>* backwards, float gap) {
    // The ring's points no farther apart than a quarter of the gap, so
    // that two stretches pass within the gap where two of their points do
    // (give or take that quarter).
    const float step = 0.25f * gap;
    std::size_t count = 0;
    auto add = [&](Vec2 p) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
      if (!path_.empty()) {
        const Vec2 a = path_.back();
        const std::uint64_t n = ceil_capped(distance(a, p) / step, kMostPinchPoints + 1);
        count += n;
        if (count > kMostPinchPoints) return;
        for (std::uint64_t k = 1; k < n; ++k) path_.push_back(::geom::lerp(a, p, static_cast<float>(k) / static_cast<float>(n)));
        if (n == 0) return;
      }
      path_.push_back(p);
    };
    for (std::size_t i : ring) {
      const std::vector<Vec2>& pts = rows[i].points;
      const bool back = backwards && i < backwards->size() && (*backwards)[i] != 0;
      for (std::size_t j = 0; j < pts.size() && count <= kMostPinchPoints; ++j) add(back ? pts[pts.size() - 1 - j] : pts[j]);
    }
    if (count > kMostPinchPoints || path_.size() < 4) {
      path_.clear();
      return;
    }
    std::vector<float> along(path_.size(), 0.0f);
    for (std::size_t i = 1; i < path_.size(); ++i) along[i] = along[i - 1] + distance(path_[i - 1], path_[i]);
    const float total = along.back() + distance(path_.back(), path_.front());
    // The points on a grid of cells as wide as the gap, sorted by cell, so
    // that each point is measured against those in the cells round its own.
    float x0 = path_.front().x, y0 = path_.front().y;
    for (Vec2 p : path_) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
    }
    auto cell_of = [&](Vec2 p) {
      return std::pair{static_cast<std::int64_t>((p.x - x0) / gap), static_cast<std::int64_t>((p.y - y0) / gap)};
    };
    std::vector<std::tuple<std::int64_t, std::int64_t, std::size_t>> cells;
    cells.reserve(path_.size());
    for (std::size_t i = 0; i < path_.size(); ++i) {
      const auto [cx, cy] = cell_of(path_[i]);
      cells.emplace_back(cy, cx, i);
    }
    std::sort(cells.begin(), cells.end());
    // Two points count as far apart along the ring beyond twice the gap:
    // nearer ones are the sides of a corner.
    const float apart = 2.0f * gap;
    // Each point against the points ahead of it far enough along the ring;
    // the nearest within the gap makes the pinch at that point.
    for (std::size_t i = 0; i < path_.size(); ++i) {
      const auto [cx, cy] = cell_of(path_[i]);
      std::size_t best = 0;
      float nearest = gap;
      for (std::int64_t y = cy - 1; y <= cy + 1; ++y)
        for (auto it = std::lower_bound(cells.begin(), cells.end(), std::tuple{y, cx - 1, std::size_t{0}});
             it != cells.end() && std::get<0>(*it) == y && std::get<1>(*it) <= cx + 1; ++it) {
          const std::size_t j = std::get<2>(*it);
          if (j <= i || along[j] - along[i] <= apart || total - (along[j] - along[i]) <= apart) continue;
          if (const float d = distance(path_[i], path_[j]); d <= nearest && (best == 0 || d < nearest || j < best)) {
            nearest = d;
            best = j;
          }
        }
      if (best != 0) pinches_.push_back({i, best});
    }
  }

  // One of the loops the ring makes where it pinches goes round p.
  bool loop_holds(Vec2 p) const {
    if (pinches_.empty()) return false;
    // crossed[k]: how many of the segments before point k a ray from p
    // along x crosses.
    const std::size_t n = path_.size();
    std::vector<std::uint32_t> crossed(n + 1, 0);
    for (std::size_t k = 0; k < n; ++k)
      crossed[k + 1] = crossed[k] + (ray_crosses(p, path_[k], path_[(k + 1) % n]) ? 1u : 0u);
    for (const auto& [i, j] : pinches_) {
      // The stretch from point i to point j, closed from j back to i; and
      // the rest, from j on round to i, closed from i across to j.
      const std::uint32_t inner = crossed[j] - crossed[i] + (ray_crosses(p, path_[j], path_[i]) ? 1u : 0u);
      const std::uint32_t outer = crossed[n] - crossed[j] + crossed[i] + (ray_crosses(p, path_[i], path_[j]) ? 1u : 0u);
      if ((inner & 1u) || (outer & 1u)) return true;
    }
    return false;
  }

 private:
  std::vector<Vec2> path_;
  std::vector<std::pair<std::size_t, std::size_t>> pinches_;  // the two points, the first before the second
};

float distance_to_ring(const std::vector<GuidedRow>& rows, const Ring& r, Vec2 p) {
  float best = std::numeric_limits<float>::infinity();
  for (std::size_t i : r.pieces) best = std::fmin(best, nearest_on(rows[i], p).distance);
  return best;
}

}  // namespace

std::vector<Nest> ring_nests(const std::vector<GuidedRow>& rows, const Rings& region, float spacing,
                             std::vector<char>* backwards) {
  const float join = 0.5f * spacing;
  std::vector<Ring> rings;
  std::vector<char> used(rows.size(), 0);
  // The pieces of row k: rows[lo, hi).
  auto pieces_of = [&](std::int32_t k) {
    const auto lo = std::partition_point(rows.begin(), rows.end(), [&](const GuidedRow& r) { return r.row < k; });
    const auto hi = std::partition_point(lo, rows.end(), [&](const GuidedRow& r) { return r.row <= k; });
    return std::pair{static_cast<std::size_t>(lo - rows.begin()), static_cast<std::size_t>(hi - rows.begin())};
  };
  for (std::size_t b = 0; b < rows.size();) {
    std::size_t e = b;
    while (e < rows.size() && rows[e].row == rows[b].row) ++e;
    // A level line round a point farthest from a guide that closes round
    // it from both sides is made of pieces of rows k and -k that meet end
    // to start where they were not sewn through the ridge as one.
    auto [ob, oe] = rows[b].row != 0 ? pieces_of(-rows[b].row) : std::pair{e, e};
    if (oe - ob > kMostPieces) ob = oe = e;
    if (e - b <= kMostPieces) {
      // Pieces of the row (and of the row across the guide) chained end to
      // start; a chain that comes back to its first piece's start is a ring.
      // Where no piece goes on from a chain's end, one that ends there is
      // taken backwards: where the guide runs back (round the bottom of a
      // loop) a level line's pieces meet end to end.
      for (std::size_t first = b; first < e; ++first) {
        if (used[first] || rows[first].points.size() < 2) continue;
        std::vector<std::size_t> chain{first};
        std::vector<char> backwards{0};
        bool closed = false;
        while (chain.size() <= (e - b) + (oe - ob)) {
          const GuidedRow& end = rows[chain.back()];
          const Vec2 at = backwards.back() ? end.points.front() : end.points.back();
          if (distance(at, rows[first].points.front()) <= join) {
            closed = true;
            break;
          }
          std::size_t next = rows.size();
          bool next_backwards = false;
          for (const bool back : {false, true}) {
            float nearest = join;
            for (const auto& [lo, hi] : {std::pair{b, e}, std::pair{ob, oe}})
              for (std::size_t j = lo; j < hi; ++j) {
                if (used[j] || rows[j].points.size() < 2 || std::find(chain.begin(), chain.end(), j) != chain.end())
                  continue;
                const float d = distance(at, back ? rows[j].points.back() : rows[j].points.front());
                if (d < nearest || (d <= nearest && next == rows.size())) {
                  nearest = d;
                  next = j;
                  next_backwards = back;
                }
              }
            if (next != rows.size()) break;
          }
          if (next == rows.size()) break;
          chain.push_back(next);
          backwards.push_back(next_backwards ? 1 : 0);
        }
        if (!closed) continue;
        // A chain that never gets farther from its start than the gap it
        // closes across, from the outline back to the outline, goes round
        // nothing: a row's piece across a sliver of the shape narrower than
        // that gap. Taken for a ring, every such piece of a spiky outline
        // would make nests of its own, each reached by travel round the
        // spikes between them.
        float reach = 0.0f;
        for (std::size_t i : chain)
          for (Vec2 p : rows[i].points) reach = std::fmax(reach, distance(p, rows[first].points.front()));
        if (!(reach > join)) {
          const GuidedRow& end = rows[chain.back()];
          const Vec2 at = backwards.back() ? end.points.front() : end.points.back();
          if (on_outline(region, rows[first].points.front()) && on_outline(region, at)) continue;
        }
        Ring ring{rows[b].row, chain, {}, backwards};
        for (std::size_t i : chain) {
          used[i] = 1;
          for (Vec2 p : rows[i].points) ring.box.add(p);
        }
        rings.push_back(std::move(ring));
      }
    }
    b = e;
  }
  // Nests: from each innermost ring (farthest from the guide) outward, ring
  // by ring while the next one out lies a spacing or so away, on through
  // the guide's own row to the rings round the guide's other side (round a
  // closed guide the rings go on out to the outline).
  std::vector<std::size_t> order(rings.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    return std::llabs(rings[x].row) > std::llabs(rings[y].row);
  });
  std::vector<char> claimed(rings.size(), 0);
  std::vector<Nest> nests;
  for (std::size_t oi : order) {
    if (claimed[oi] || rings[oi].row == 0) continue;
    std::vector<std::size_t> nest{oi};
    claimed[oi] = 1;
    // A ring sewn through a ridge (round a point farthest from a guide
    // that closes round it from both sides) carries the number of either
    // side's row: the next ring out is the next level line, of either sign.
    const std::int32_t outward = rings[oi].row > 0 ? -1 : 1;
    // Nested rings go round one another, so the chain keeps one way, each
    // ring round the one before or each inside it. Past the guide's own
    // row a scribbled guide's level lines may turn back inwards, round
    // another point farthest from the guide inside the rings so far: the
    // nest ends there, and those rings are the other point's nest's.
    int grows = 0;  // 1: each ring round the one before; -1: inside it
    auto holds = [&](const Box& out, const Box& in) {
      const float e = 0.01f * spacing;
      return out.x0 <= in.x0 + e && out.y0 <= in.y0 + e && out.x1 >= in.x1 - e && out.y1 >= in.y1 - e;
    };
    for (std::int32_t level = rings[oi].row;;) {
      const Ring& in = rings[nest.back()];
      level += outward;
      const Vec2 probe = rows[in.pieces.front()].points.front();
      std::size_t found = rings.size();
      for (std::size_t j = 0; j < rings.size() && found == rings.size(); ++j)
        if (!claimed[j] && (rings[j].row == level || rings[j].row == -level) &&
            distance_to_ring(rows, rings[j], probe) <= kNestReach * spacing)
          found = j;
      if (found == rings.size()) break;
      const int way = holds(rings[found].box, in.box) ? 1 : holds(in.box, rings[found].box) ? -1 : 0;
      if (way == 0 || (grows != 0 && way != grows)) break;
      grows = way;
      claimed[found] = 1;
      nest.push_back(found);
    }
    if (nest.size() < kFewestRings) continue;
    // The innermost ring must close round nothing but its own rows: no
    // outline inside it (a ring round a hole ends on the hole's edge) and
    // no other piece of the next row farther out. Round a closed guide the
    // rings run from its centre out to the outline: the ring found first
    // may be the outermost, and the other end is the innermost.
    auto round_nothing = [&](const Ring& inner) {
      bool empty = true;
      for (const auto& ring : region)
        for (Vec2 p : ring) empty = empty && !inner.box.holds(p);
      const std::int32_t beyond = inner.row > 0 ? inner.row + 1 : inner.row - 1;
      for (const GuidedRow& r : rows)
        if (r.row == beyond && !r.points.empty()) empty = empty && !inner.box.holds(r.points.front());
      return empty;
    };
    if (!round_nothing(rings[nest.front()]) && !round_nothing(rings[nest.back()])) continue;
    Nest n;
    for (std::size_t i : nest) {
      n.push_back(rings[i].pieces);
      if (!backwards) continue;
      backwards->resize(rows.size(), 0);
      for (std::size_t c = 0; c < rings[i].pieces.size(); ++c) (*backwards)[rings[i].pieces[c]] = rings[i].backwards[c];
    }
    nests.push_back(std::move(n));
  }
  return nests;
}

RingPoint nearest_on_ring(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring, Vec2 p) {
  RingPoint best;
  for (std::size_t c = 0; c < ring.size(); ++c) {
    const RowPoint q = nearest_on(rows[ring[c]], p);
    if (c == 0 || q.distance < best.at.distance) best = {c, q};
  }
  return best;
}

std::optional<RingPoint> ring_point_within(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                           Vec2 from, float reach, Vec2 target) {
  std::optional<RingPoint> best;
  float best_d = 0.0f;
  for (std::size_t c = 0; c < ring.size(); ++c) {
    const std::vector<Vec2>& pts = rows[ring[c]].points;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      // The stretch of the segment within reach of `from` (t in [lo, hi]),
      // and its point nearest the target.
      const Vec2 a = pts[i - 1], d = pts[i] - a, f = a - from;
      const float dd = dot(d, d);
      if (!(dd > 1e-12f)) continue;
      const float mid = -dot(f, d) / dd;
      const float disc = mid * mid - (dot(f, f) - reach * reach) / dd;
      if (!(disc >= 0.0f)) continue;
      const float half = std::sqrt(disc);
      const float lo = std::fmax(0.0f, mid - half), hi = std::fmin(1.0f, mid + half);
      if (!(lo <= hi)) continue;
      const float t = std::clamp(dot(target - a, d) / dd, lo, hi);
      const Vec2 q = a + d * t;
      const float to_target = distance(q, target);
      if (!best || to_target < best_d) {
        best = RingPoint{c, {q, i - 1, distance(q, from)}};
        best_d = to_target;
      }
    }
  }
  return best;
}

namespace {

// The point of `ring` within `reach` of `from`, a point of `inside` (the
// ring inside it), nearest to `toward`, where the step onto it stays in the
// shape, crosses neither ring (meeting one away from its own ends) and,
// farther than three quarters of a spacing from its ends, does not lie on
// the ring inside (a ring sewn through a ridge runs out along it and back:
// a step along the ridge would lie on that spur); none where there is no
// such point.
std::optional<RingPoint> step_between_rings(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& inside,
                                            const std::vector<std::size_t>& ring, Vec2 from, Vec2 toward, float reach,
                                            float spacing, const std::function<bool(Vec2, Vec2)>& stays_inside) {
  const auto near = ring_point_within(rows, ring, from, reach, toward);
  if (!near || !stays_inside(from, near->at.point)) return std::nullopt;
  const Vec2 to = near->at.point, u = to - from;
  const float len = distance(from, to), end_room = 0.01f * spacing;
  std::vector<Vec2> middle;
  for (float at = 0.75f * spacing; at < len - 0.75f * spacing; at += 0.25f * spacing)
    middle.push_back(from + u * (at / len));
  for (const auto* pieces : {&inside, &ring})
    for (std::size_t i : *pieces) {
      const std::vector<Vec2>& pts = rows[i].points;
      for (std::size_t k = 1; k < pts.size(); ++k) {
        const Vec2 c = pts[k - 1], w = pts[k] - c;
        if (pieces == &inside)
          for (Vec2 m : middle)
            if (distance(m, closest_on_segment(m, c, pts[k])) <= 0.1f * spacing) return std::nullopt;
        const float den = ::geom::cross(u, w);
        if (!(std::fabs(den) > 1e-12f)) continue;
        const float t = ::geom::cross(c - from, w) / den, v = ::geom::cross(c - from, u) / den;
        if (v >= 0.0f && v <= 1.0f && t * len > end_room && (1.0f - t) * len > end_room) return std::nullopt;
      }
    }
  return near;
}

}  // namespace

std::vector<std::optional<RingPoint>> steps_across_rings(const std::vector<GuidedRow>& rows, const Nest& nest,
                                                         const std::vector<std::size_t>& order,
                                                         const std::vector<RingPoint>& plan, float spacing, float step,
                                                         float link, const std::function<bool(Vec2, Vec2)>& stays_inside) {
  std::vector<std::optional<RingPoint>> stairs(order.size());
  if (plan.size() != order.size() || order.size() < 3) return stairs;
  // The plan's steps up to the longest link are counted as sewn, though
  // one may yet be travel where it would lie on sewn stitches; a step off
  // the plan only up to `step`, which always is. The points searched lie
  // a little within `step`, so that rounding keeps their steps within it.
  auto near = [&](Vec2 a, Vec2 b) { return distance(a, b) <= step; };
  auto reaches = [&](Vec2 a, Vec2 b) { return near(a, b) || distance(a, b) <= link; };
  std::size_t planned_travel = 0, stepped_travel = 0;
  Vec2 at = plan.front().at.point;
  bool on_plan = true, broken = false;
  for (std::size_t r = 1; r < order.size(); ++r) {
    const Vec2 to = plan[r].at.point;
    planned_travel += reaches(plan[r - 1].at.point, to) ? 0 : 1;
    const bool sewn_step = on_plan ? reaches(at, to) : near(at, to);
    const bool outermost = r + 1 == order.size();
    if (!sewn_step && (!outermost || !on_plan))
      stairs[r] =
          step_between_rings(rows, nest[order[r - 1]], nest[order[r]], at, to, 0.99f * step, spacing, stays_inside);
    // The outermost ring starts off its plan only within a step of it.
    if (outermost && stairs[r] && !near(stairs[r]->at.point, to)) stairs[r].reset();
    if (!stairs[r]) stepped_travel += sewn_step ? 0 : 1;
    // Travel from a ring started off the plan, but into the outermost,
    // breaks the stairs: where the rings run out along the ridge and back,
    // the start a step out lies on the ring's spur, whose far end the way
    // on would pass over.
    if (!on_plan && !stairs[r] && !sewn_step && !outermost) broken = true;
    at = stairs[r] ? stairs[r]->at.point : to;
    on_plan = !stairs[r];
  }
  if (broken || stepped_travel >= planned_travel) stairs.assign(order.size(), std::nullopt);
  return stairs;
}

Vec2 ring_point_nearest_outline(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                const edges::EdgeIndex& shape, float spacing) {
  // Each point's clearance from the outline is bisected only where it lies
  // nearer than the best so far, so most points cost one question.
  Vec2 best_point = rows[ring.front()].points.front();
  float best = 1.0f;
  while (best < 1e5f && shape.is_clear(best_point, best)) best *= 2.0f;
  const float tolerance = 0.01f * spacing;
  for (std::size_t i : ring)
    for (Vec2 p : rows[i].points) {
      if (p.x == best_point.x && p.y == best_point.y) continue;
      if (shape.is_clear(p, best)) continue;
      float lo = 0.0f, hi = best;
      for (int it = 0; it < 40 && hi - lo > tolerance; ++it) {
        const float mid = 0.5f * (lo + hi);
        (shape.is_clear(p, mid) ? lo : hi) = mid;
      }
      best = hi;
      best_point = p;
    }
  return best_point;
}

RingPoint nest_ring_start(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring, std::size_t r,
                          const Vec2* needle, const Vec2* toward, const Vec2* next_centre, float reach) {
  if (toward) return nearest_on_ring(rows, ring, *toward);
  RingPoint start{0, {rows[ring.front()].points.front(), 0, 0.0f}};
  if (next_centre) start = nearest_on_ring(rows, ring, *next_centre);
  if (needle && (!next_centre || (r > 0 && distance(start.at.point, *needle) > reach)))
    start = nearest_on_ring(rows, ring, *needle);
  return start;
}

std::vector<RingPoint> nest_starts_facing(const std::vector<GuidedRow>& rows, const Nest& nest,
                                          const std::vector<std::size_t>& order, Vec2 next_centre, float reach) {
  if (order.empty()) return {};
  // Where the rings start one by one (see nest_ring_start): each at its
  // point nearest the next centre while that lies within `reach` of the
  // ring inside's start, else at its point nearest that start.
  std::optional<Vec2> at;
  for (std::size_t r = 0; r < order.size(); ++r)
    at = nest_ring_start(rows, nest[order[r]], r, at ? &*at : nullptr, nullptr, &next_centre, reach).at.point;
  // The rings started from the outermost in: each at its point nearest
  // where the ring round it starts.
  std::vector<RingPoint> starts(order.size());
  Vec2 toward = next_centre;
  for (std::size_t r = order.size(); r-- > 0;) {
    starts[r] = nearest_on_ring(rows, nest[order[r]], toward);
    toward = starts[r].at.point;
  }
  if (!(distance(*at, next_centre) > distance(starts.back().at.point, next_centre) + reach)) return {};
  return starts;
}

std::optional<NestEnd> nest_unit_end(const std::vector<GuidedRow>& rows, const std::vector<Unit>& units,
                                     const std::vector<std::size_t>& ring, const std::function<bool(std::size_t)>& may_take,
                                     float reach) {
  // Only ends within the ring's box grown by `reach` are measured.
  Box box;
  for (std::size_t i : ring)
    for (Vec2 p : rows[i].points) box.add(p);
  box = {box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
  std::optional<NestEnd> best;
  float nearest = reach;
  for (std::size_t u = 0; u < units.size(); ++u) {
    if (!may_take(u)) continue;
    for (bool back : {false, true}) {
      const Vec2 end = back ? rows[units[u].last].points.back() : rows[units[u].first].points.front();
      if (!box.holds(end)) continue;
      const float d = nearest_on_ring(rows, ring, end).at.distance;
      if (d < nearest || (!best && d <= nearest)) {
        best = NestEnd{u, back, end};
        nearest = d;
      }
    }
  }
  return best;
}

std::optional<NestExit> nest_exit(const std::vector<GuidedRow>& rows, const std::vector<std::size_t>& ring,
                                  const std::function<bool(std::size_t)>& may_leave, float reach) {
  // Only pieces of the rows either side of the ring's own can lie a step
  // from it; each is measured from the ring's points within its box grown
  // by `reach`.
  const std::int32_t row = rows[ring.front()].row;
  std::optional<NestExit> best;
  float nearest = reach;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (std::llabs(std::int64_t{rows[i].row} - row) != 1 || rows[i].points.size() < 2 || !may_leave(i)) continue;
    Box box;
    for (Vec2 p : rows[i].points) box.add(p);
    box = {box.x0 - reach, box.y0 - reach, box.x1 + reach, box.y1 + reach};
    for (std::size_t c : ring)
      for (Vec2 p : rows[c].points) {
        if (!box.holds(p)) continue;
        const RowPoint q = nearest_on(rows[i], p);
        if (q.distance < nearest) {
          nearest = q.distance;
          best = NestExit{i, q};
        }
      }
  }
  return best;
}

GuidedRow part_of_row(const GuidedRow& r, std::size_t from, Vec2 from_point, std::size_t to, Vec2 to_point) {
  // Positions at the cut points, along the segment each lies on.
  auto position_at = [&](std::size_t seg, Vec2 p) {
    if (seg + 1 >= r.points.size()) return r.positions.back();
    const float len = distance(r.points[seg], r.points[seg + 1]);
    const float f = len > 0.0f ? std::clamp(distance(r.points[seg], p) / len, 0.0f, 1.0f) : 0.0f;
    return r.positions[seg] + (r.positions[seg + 1] - r.positions[seg]) * f;
  };
  GuidedRow out;
  out.row = r.row;
  out.other_row = r.other_row;
  out.points.push_back(from_point);
  out.positions.push_back(position_at(from, from_point));
  for (std::size_t j = from + 1; j <= to && j < r.points.size(); ++j) {
    out.points.push_back(r.points[j]);
    out.positions.push_back(r.positions[j]);
  }
  out.points.push_back(to_point);
  out.positions.push_back(position_at(to, to_point));
  // The stretch that is the row's own, mapped onto the part (point j of
  // the row is point j - from of the part).
  const std::size_t last = out.points.size() - 1;
  const std::size_t own_from = r.head_from > from ? std::min(r.head_from - from, last) : 0;
  const std::size_t own_to = head_end(r) > from ? std::min(head_end(r) - from, last) : 0;
  if (own_to <= own_from) {
    // Only the other row's stretch: the part is that row's.
    if (r.head_from != 0 || r.head_to != 0) out.row = r.other_row;
    return out;
  }
  out.head_from = own_from;
  out.head_to = own_to == last ? 0 : own_to;
  return out;
}

}  // namespace stitches::fill::guided::detail

namespace stitches::fill::guided::detail {

std::vector<std::vector<std::size_t>> blocks_without(const std::vector<std::vector<std::size_t>>& blocks,
                                                     const std::vector<char>& left_out) {
  std::vector<std::vector<std::size_t>> kept, alone;
  for (const auto& blk : blocks) {
    std::vector<std::size_t> run;
    for (std::size_t u : blk) {
      if (!left_out[u]) {
        run.push_back(u);
        continue;
      }
      if (!run.empty()) kept.push_back(std::move(run));
      run.clear();
      alone.push_back({u});
    }
    if (!run.empty()) kept.push_back(std::move(run));
  }
  kept.insert(kept.end(), alone.begin(), alone.end());
  return kept;
}

}  // namespace stitches::fill::guided::detail

namespace stitches::fill::guided::detail {

bool chain_pieces(std::vector<GuidedRow>& rows, float join, const std::function<bool(Vec2)>& joins_at) {
  bool any = false;
  std::vector<GuidedRow> out;
  out.reserve(rows.size());
  for (std::size_t b = 0; b < rows.size();) {
    std::size_t e = b;
    while (e < rows.size() && rows[e].row == rows[b].row) ++e;
    const std::size_t n = e - b;
    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> next(n, kNone), prev(n, kNone);
    if (n <= kMostPieces)
      for (std::size_t i = 0; i < n; ++i) {
        const GuidedRow& a = rows[b + i];
        if (a.points.size() < 2) continue;
        std::size_t best = kNone;
        float nearest = join;
        for (std::size_t j = 0; j < n; ++j) {
          if (j == i || prev[j] != kNone || rows[b + j].points.size() < 2) continue;
          const float d = distance(a.points.back(), rows[b + j].points.front());
          if (d <= nearest) {
            nearest = d;
            best = j;
          }
        }
        // Only pieces that run on in much the same direction: a row that
        // turns there (round a sharp corner of the guide, at a spur of a
        // fold) stays in pieces, sewn as the joins at ridges sew it.
        // And only where the position along the guide leaps: pieces that
        // go on from the same position were parted on purpose.
        bool onward = false;
        if (best != kNone && std::fabs(a.positions.back() - rows[b + best].positions.front()) > 2.0f * join) {
          const Vec2 u = a.points.back() - a.points[a.points.size() - 2];
          const Vec2 w = rows[b + best].points[1] - rows[b + best].points[0];
          onward = ::geom::dot(u, w) > kSameWay * ::geom::length(u) * ::geom::length(w);
        }
        if (onward && joins_at(a.points.back())) {
          any = true;
          next[i] = best;
          prev[best] = i;
        }
      }
    // Chains from their first piece; a chain that closes on itself from
    // its lowest piece.
    std::vector<char> seen(n, 0);
    const std::size_t first_out = out.size();
    for (int pass = 0; pass < 2; ++pass)
      for (std::size_t i = 0; i < n; ++i) {
        if (seen[i] || (pass == 0 && prev[i] != kNone)) continue;
        GuidedRow m = std::move(rows[b + i]);
        seen[i] = 1;
        for (std::size_t j = next[i]; j != kNone && !seen[j]; j = next[j]) {
          seen[j] = 1;
          GuidedRow& r = rows[b + j];
          m.points.insert(m.points.end(), r.points.begin() + 1, r.points.end());
          m.positions.insert(m.positions.end(), r.positions.begin() + 1, r.positions.end());
        }
        out.push_back(std::move(m));
      }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first_out), out.end(),
                     [](const GuidedRow& x, const GuidedRow& y) { return x.positions.front() < y.positions.front(); });
    b = e;
  }
  rows = std::move(out);
  return any;
}

std::optional<std::size_t> nest_holding(const std::vector<Nest>& nests, std::size_t piece) {
  for (std::size_t k = 0; k < nests.size(); ++k)
    for (const auto& ring : nests[k])
      if (std::find(ring.begin(), ring.end(), piece) != ring.end()) return k;
  return std::nullopt;
}

std::vector<std::size_t> nests_in_order(const std::vector<GuidedRow>& rows, const std::vector<Nest>& nests, Vec2 from,
                                        const std::vector<char>& left_out, float spacing,
                                        const std::vector<char>* backwards) {
  auto centre_of = [&](std::size_t k) { return rows[nests[k].front().front()].points.front(); };
  std::vector<std::size_t> order;
  std::vector<char> taken = left_out;
  taken.resize(nests.size(), 0);
  for (;;) {
    std::size_t pick = nests.size();
    float nearest = std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < nests.size(); ++k) {
      if (taken[k] || nests[k].empty()) continue;
      if (const float d = ::geom::distance(from, centre_of(k)); d < nearest) {
        nearest = d;
        pick = k;
      }
    }
    if (pick == nests.size()) break;
    taken[pick] = 1;
    order.push_back(pick);
    from = centre_of(pick);
  }
  // Where the level lines round two farthest points merge, the rings round
  // both are the outermost of one nest: sewn before the other nest, they
  // shut it in, and the needle reaches it only across them. So a nest whose
  // centre the outermost ring of one before it goes round (or one of the
  // loops that ring makes where it pinches, see PinchedRing) moves to just
  // before the first such nest, the order otherwise kept.
  std::vector<std::size_t> place(order.size());
  for (std::size_t n = 0; n < order.size(); ++n) place[n] = n;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const std::vector<std::size_t>& outer = nests[order[n]].back();
    Box box;
    for (std::size_t i : outer)
      for (Vec2 p : rows[i].points) box.add(p);
    std::optional<PinchedRing> pinched;
    for (std::size_t m = n + 1; m < order.size(); ++m) {
      const Vec2 c = centre_of(order[m]);
      if (!box.holds(c)) continue;
      bool shut = ring_holds(rows, outer, c);
      if (!shut) {
        if (!pinched) pinched.emplace(rows, outer, backwards, kPinchSpacings * spacing);
        shut = pinched->loop_holds(c);
      }
      if (shut) place[m] = std::min(place[m], n);
    }
  }
  std::vector<std::size_t> moved(order.size());
  for (std::size_t n = 0; n < order.size(); ++n) moved[n] = n;
  std::sort(moved.begin(), moved.end(), [&](std::size_t x, std::size_t y) {
    return std::tuple{place[x], place[x] == x, x} < std::tuple{place[y], place[y] == y, y};
  });
  std::vector<std::size_t> result;
  for (std::size_t n : moved) result.push_back(order[n]);
  return result;
}

}  // namespace stitches::fill::guided::detail

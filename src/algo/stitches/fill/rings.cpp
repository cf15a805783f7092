#include "algo/stitches/fill/rings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "algo/boolean/overlay.h"

namespace stitches::fill {

namespace {

using objects::Vec2;

bool has_three_distinct_points(const std::vector<Vec2>& ring) {
  if (ring.size() < 3) return false;
  const Vec2 a = ring.front();
  std::size_t i = 1;
  while (i < ring.size() && ring[i] == a) ++i;
  if (i == ring.size()) return false;
  const Vec2 b = ring[i];
  return std::any_of(ring.begin() + static_cast<std::ptrdiff_t>(i), ring.end(),
                     [&](Vec2 p) { return !(p == a) && !(p == b); });
}

// The shoelace area, summed in double about `origin` so that far placements
// keep their precision; positive when the ring runs counter-clockwise.
double signed_area_about(const std::vector<Vec2>& ring, Vec2 origin) {
  const double ox = origin.x, oy = origin.y;
  double twice = 0.0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 p = ring[i];
    const Vec2 q = ring[(i + 1) % ring.size()];
    twice += (p.x - ox) * (q.y - oy) - (q.x - ox) * (p.y - oy);
  }
  return twice * 0.5;
}

// Orientation of c against the line a -> b: positive to the left.
double orient(Vec2 a, Vec2 b, Vec2 c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// c, on the line through a and b, lies on the segment between them.
bool within(Vec2 a, Vec2 b, Vec2 c) {
  return std::fmin(a.x, b.x) <= c.x && c.x <= std::fmax(a.x, b.x) && std::fmin(a.y, b.y) <= c.y &&
         c.y <= std::fmax(a.y, b.y);
}

// The closed segments ab and cd share a point.
bool segments_meet(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
  return (d1 == 0 && within(c, d, a)) || (d2 == 0 && within(c, d, b)) || (d3 == 0 && within(a, b, c)) ||
         (d4 == 0 && within(a, b, d));
}

// Pair tests per edge the simplicity test may spend before it gives up.
constexpr std::size_t kSimpleTestWork = 64;

// Whether the ring surely bounds its region once round: no two of its edges
// meet but neighbours at the point they share, and no edge folds back onto
// the one before it. The edges are swept bottom up, each tested against the
// edges whose heights it overlaps; false (undecided) also when that would
// cost more than kSimpleTestWork tests per edge.
bool is_simple(const std::vector<Vec2>& ring) {
  struct Edge {
    Vec2 a, b;
    float x0, x1, y0, y1;
  };
  std::vector<Edge> edges;
  edges.reserve(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
    if (a == b) continue;
    if (!std::isfinite(a.x) || !std::isfinite(a.y)) return false;
    edges.push_back({a, b, std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y), std::fmax(a.y, b.y)});
  }
  const std::size_t m = edges.size();
  if (m < 3) return false;
  // Neighbours in the ring share a point; they meet elsewhere only where
  // the second runs back along the first.
  for (std::size_t i = 0; i < m; ++i) {
    const Edge& e = edges[i];
    const Edge& f = edges[(i + 1) % m];
    if (orient(e.a, e.b, f.b) == 0 && within(e.a, e.b, f.b)) return false;
    if (orient(f.a, f.b, e.a) == 0 && within(f.a, f.b, e.a)) return false;
  }
  std::vector<std::uint32_t> order(m);
  for (std::size_t i = 0; i < m; ++i) order[i] = static_cast<std::uint32_t>(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t i, std::uint32_t j) {
    return edges[i].y0 < edges[j].y0 || (edges[i].y0 == edges[j].y0 && i < j);
  });
  std::size_t budget = kSimpleTestWork * m;
  std::vector<std::uint32_t> active;
  for (const std::uint32_t i : order) {
    const Edge& e = edges[i];
    for (std::size_t k = 0; k < active.size();) {
      const std::uint32_t j = active[k];
      const Edge& f = edges[j];
      if (f.y1 < e.y0) {  // wholly below: done with
        active[k] = active.back();
        active.pop_back();
        continue;
      }
      ++k;
      if (budget-- == 0) return false;
      const bool neighbours = (i + 1) % m == j || (j + 1) % m == i;
      if (neighbours || f.x1 < e.x0 || e.x1 < f.x0) continue;
      if (segments_meet(e.a, e.b, f.a, f.b)) return false;
    }
    active.push_back(i);
  }
  return true;
}

// The area of the region the ring bounds under the fill rule. Its signed
// area is no measure of that once the ring crosses itself: the two lobes of
// a figure-eight run opposite ways and cancel, and a bow-tie of any size
// would enclose nothing. The region is resolved into outlines and holes,
// which do not cross: each outline's area counts, less its holes'.
double enclosed_area(const std::vector<Vec2>& ring, objects::FillRule rule) {
  // A ring whose box holds less than the least area encloses less too.
  Vec2 lo = ring.front(), hi = ring.front();
  for (const Vec2 p : ring) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
  }
  if (!(double(hi.x - lo.x) * double(hi.y - lo.y) >= kMinRingArea)) return 0.0;
  // A ring that goes round once without touching itself encloses its
  // signed area under either rule.
  if (is_simple(ring)) return std::fabs(signed_area_about(ring, ring.front()));
  // A path drawn over itself many times is collapsed first, so that it
  // costs what one copy does.
  const boolean::ContourSet one = boolean::collapse_repeated_edges({ring}, rule);
  double area = 0.0;
  for (const boolean::Shape& shape : boolean::overlay(one, {}, boolean::OverlayRule::Subject, rule))
    for (std::size_t k = 0; k < shape.size(); ++k) {
      const double a = std::fabs(signed_area_about(shape[k], ring.front()));
      area += k == 0 ? a : -a;
    }
  return area;
}

}  // namespace

std::vector<std::vector<Vec2>> sewable_rings(std::vector<std::vector<Vec2>> rings, objects::FillRule rule) {
  std::erase_if(rings, [rule](const std::vector<Vec2>& ring) {
    return !has_three_distinct_points(ring) || !(enclosed_area(ring, rule) >= kMinRingArea);
  });
  return rings;
}

}  // namespace stitches::fill

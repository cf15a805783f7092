#include "algo/stitches/fill/rings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "algo/boolean/overlay.h"
#include "geom/crossings.h"

namespace stitches::fill {

namespace {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;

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

// A lower bound on the area the ring encloses under the fill rule, from the
// inside length L(y) of horizontal lines across it. Between two heights of
// its corners no edge begins, ends or lies flat, so L is continuous there
// and changes no faster than K, the sum of |dx/dy| over the edges the line
// crosses (the region's outline is made of pieces of them): over the band
// |y' - y| < h about a line y with inside length L0 the region holds at
// least the integral of max(0, L0 - K |y' - y|). A line is taken half way
// across the widest gap between corner heights and across the gap at the
// middle corner. A scribble of thousands of edges, whose region the overlay
// takes seconds to resolve, is judged in one sort of its corners. 0 when
// no line gives a bound, or some coordinate is not a number.
double enclosed_area_below(const std::vector<Vec2>& ring, objects::FillRule rule) {
  const std::size_t n = ring.size();
  if (!std::all_of(ring.begin(), ring.end(), [](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }))
    return 0.0;
  const Vec2 o = ring.front();
  std::vector<double> heights(n);
  for (std::size_t i = 0; i < n; ++i) heights[i] = double(ring[i].y) - o.y;
  std::sort(heights.begin(), heights.end());
  heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
  if (heights.size() < 2) return 0.0;
  std::size_t widest = 0;
  for (std::size_t i = 1; i + 1 < heights.size(); ++i)
    if (heights[i + 1] - heights[i] > heights[widest + 1] - heights[widest]) widest = i;
  const std::size_t middle = (heights.size() - 2) / 2;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  double best = 0.0;
  for (const std::size_t gap : {widest, middle}) {
    const double y = 0.5 * (heights[gap] + heights[gap + 1]);
    const double h = 0.5 * (heights[gap + 1] - heights[gap]);
    crossings.clear();
    double k = 0.0;  // the sum of |dx/dy| of the edges crossing the band
    for (std::size_t i = 0; i < n; ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % n];
      const double y0 = double(a.y) - o.y, y1 = double(b.y) - o.y;
      if ((y0 < y) == (y1 < y)) continue;
      const double x0 = double(a.x) - o.x, x1 = double(b.x) - o.x;
      const double slope = (x1 - x0) / (y1 - y0);
      crossings.push_back({x0 + slope * (y - y0), y1 > y0 ? 1 : -1});
      k += std::fabs(slope);
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    double inside = 0.0;  // L0
    int winding = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
      winding += crossings[i].dir;
      const bool in = rule == objects::FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
      if (in) inside += crossings[i + 1].x - crossings[i].x;
    }
    const double bound = k * h <= inside ? 2.0 * inside * h - k * h * h : inside * inside / k;
    if (std::isfinite(bound)) best = std::fmax(best, bound);
  }
  // Well short of what rounding could add to so few sums.
  return best * 0.999;
}

// The ring's region under the fill rule, resolved into outlines and holes
// that do not cross. A path drawn over itself many times is collapsed
// first, so that it costs what one copy does.
boolean::ShapeList resolved(const Rings& rings, objects::FillRule rule) {
  return boolean::overlay(boolean::collapse_repeated_edges(rings, rule), {}, boolean::OverlayRule::Subject, rule);
}

// Hands on the loops of a resolved ring, split wherever it passes through
// a point twice: the lobes of an even-odd scribble meet at its crossings,
// and the overlay goes round them as one ring, so a way along the outline
// from lobe to lobe would run through the crossing, across the region.
// Each loop winds round every point as its part of the ring did, so the
// loops bound the same region. The corners are walked once, a loop taken
// off as soon as its corner comes round again.
template <class Out>
void split_at_touches(const std::vector<Vec2>& ring, Out&& out) {
  const auto key = [](Vec2 p) { return std::pair{std::bit_cast<std::uint32_t>(p.x), std::bit_cast<std::uint32_t>(p.y)}; };
  std::vector<Vec2> walk;
  walk.reserve(ring.size());
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> at;  // corner -> its place in `walk`
  for (const Vec2 p : ring) {
    const auto [it, fresh] = at.try_emplace(key(p), walk.size());
    if (fresh) {
      walk.push_back(p);
      continue;
    }
    // p closes the loop from its earlier place; p stays for what follows.
    const std::size_t from = it->second;
    for (std::size_t i = from + 1; i < walk.size(); ++i) at.erase(key(walk[i]));
    if (walk.size() - from >= 3) out(std::vector<Vec2>(walk.begin() + static_cast<std::ptrdiff_t>(from), walk.end()));
    walk.resize(from + 1);
  }
  if (walk.size() >= 3) out(std::move(walk));
}

// What a ring is to the fill: whether it encloses enough to sew, and
// whether it bounds its region once round without meeting itself.
struct Verdict {
  bool kept = false;
  bool simple = true;
};

// The area of the region the ring bounds under the fill rule decides. Its
// signed area is no measure of that once the ring crosses itself: the two
// lobes of a figure-eight run opposite ways and cancel, and a bow-tie of
// any size would enclose nothing; such a ring is resolved into outlines and
// holes, unless a bound on its area decides first.
Verdict judge(const std::vector<Vec2>& ring, objects::FillRule rule) {
  if (!has_three_distinct_points(ring)) return {false, true};
  // A ring whose box holds less than the least area encloses less too.
  Vec2 lo = ring.front(), hi = ring.front();
  for (const Vec2 p : ring) {
    lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
    hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
  }
  if (!(double(hi.x - lo.x) * double(hi.y - lo.y) >= kMinRingArea)) return {false, true};
  // A ring that goes round once without touching itself encloses its
  // signed area under either rule.
  if (!geom::ring_meets_itself(ring)) return {std::fabs(signed_area_about(ring, ring.front())) >= kMinRingArea, true};
  if (enclosed_area_below(ring, rule) >= kMinRingArea) return {true, false};
  double area = 0.0;
  for (const boolean::Shape& shape : resolved({ring}, rule))
    for (std::size_t k = 0; k < shape.size(); ++k) {
      const double a = std::fabs(signed_area_about(shape[k], ring.front()));
      area += k == 0 ? a : -a;
    }
  return {area >= kMinRingArea, false};
}

}  // namespace

Rings sewable_rings(Rings rings, objects::FillRule rule) {
  std::erase_if(rings, [rule](const std::vector<Vec2>& ring) { return !judge(ring, rule).kept; });
  return rings;
}

Rings region_rings(Rings rings, objects::FillRule rule) {
  bool simple = true;
  std::erase_if(rings, [&](const std::vector<Vec2>& ring) {
    const Verdict v = judge(ring, rule);
    simple = simple && (v.simple || !v.kept);
    return !v.kept;
  });
  if (simple) return rings;
  // Resolved together: under the non-zero rule a ring's windings add to
  // those of the rings about it.
  Rings out;
  // Loops of less than the least area leave as rings of it do: a dense
  // scribble's lobes are mostly specks (98.5 % of the region of 1,000
  // random corners lies in the 15,000 lobes that are not), and each speck
  // kept would cost the fill a piece of its own to reach.
  for (const boolean::Shape& shape : resolved(rings, rule))
    for (const std::vector<Vec2>& ring : shape)
      split_at_touches(ring, [&](std::vector<Vec2> loop) {
        if (std::fabs(signed_area_about(loop, loop.front())) >= kMinRingArea) out.push_back(std::move(loop));
      });
  // An overlay that fails leaves the rings as they were: sewn over again
  // where they wind more than once, but sewn.
  return out.empty() ? rings : out;
}

}  // namespace stitches::fill

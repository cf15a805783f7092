/*
 * Converts cubic subpaths to closed point rings and back, with the overlay resolving self-overlaps
 * in between. On the way in, flatten_to_contours runs each segment through flatten_cubic and drops
 * points that nearly coincide, and paths_to_polygons passes the rings to overlay with an empty
 * clip set. On the way out, contours_to_subpaths thins each ring with simplify_ring, which cuts it
 * into two open chains for simplify_chain, and straight_ring builds the segments. Points are
 * stored as floats, but areas and line distances are computed in double.
 */
#include "algo/boolean/polygon.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "algo/boolean/overlay.h"
#include "model/objects/object.h"

namespace boolean {

namespace {

using objects::Vec2;

// The squared distance in double precision: points closer than a
// millionth of a millimetre count as one.
double dist2(Point a, Point b) {
  // The result stays squared, so callers compare it with 1e-12, the square of 1e-6 mm.
  const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
  return dx * dx + dy * dy;
}

// Distance of p from the line through a and b (from a when they coincide),
// in double precision.
double line_distance(Point p, Point a, Point b, double ab_len) {
  // So short a chord has no usable direction, and dividing by its length would blow up.
  if (ab_len < 1e-12) return geom::distance(p, a);
  const double abx = double(b.x) - a.x, aby = double(b.y) - a.y;
  // The cross product is base times height, so dividing by the base leaves the height: a (0,0), b
  // (4,0), p (1,3) gives 12 / 4 = 3.
  return std::abs(abx * (double(p.y) - a.y) - aby * (double(p.x) - a.x)) / ab_len;
}

// In square millimetres, compared with the absolute area so that holes, which run the other way,
// are judged by size too.
constexpr double kSignificantArea = 0.05;

// Leaving out the last point lets the two recursive halves join without repeating the split point;
// the outermost caller adds the final one.
void simplify_into(const std::vector<Point>& chain, std::size_t first, std::size_t last, double tolerance,
                   std::vector<Point>& out) {
  // Appends the simplified chain[first..last] without its last point.
  const Point a = chain[first], b = chain[last];
  const double d = geom::distance(a, b);
  // Below any distance, so a span with no inner points keeps -1 and falls through to appending its
  // start.
  double best = -1.0;
  std::size_t best_i = first;
  for (std::size_t i = first + 1; i < last; ++i) {
    const double di = line_distance(chain[i], a, b, d);
    if (di > best) {
      best = di;
      best_i = i;
    }
  }
  // With tolerance 0.05 the chain (0,0), (5,1), (10,0) has its middle point 1 off the chord, so it
  // splits there and that point survives.
  if (best > tolerance) {
    simplify_into(chain, first, best_i, tolerance, out);
    simplify_into(chain, best_i, last, tolerance, out);
  } else {
    out.push_back(a);
  }
}

// A ring has no ends to hold fixed, so its leftmost and rightmost points serve as the ends of two
// chains and always survive. The ring must not be empty.
Contour simplify_ring(const Contour& ring) {
  const std::size_t n = ring.size();
  std::size_t l = 0, r = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (ring[i].x < ring[l].x) l = i;
    if (ring[i].x > ring[r].x) r = i;
  }
  // Chain 1 runs forward from l to r, chain 2 from r around to l.
  std::vector<Point> chain1, chain2;
  for (std::size_t i = l;; i = (i + 1) % n) {
    chain1.push_back(ring[i]);
    if (i == r) break;
  }
  for (std::size_t i = r;; i = (i + 1) % n) {
    chain2.push_back(ring[i]);
    // When all x are equal, l and r are both 0; the size test then lets this chain run once round
    // the ring instead of stopping at its first point.
    if (i == l && chain2.size() > 1) break;
  }
  std::vector<Point> s1 = simplify_chain(chain1);
  std::vector<Point> s2 = simplify_chain(chain2);
  Contour out;
  out.reserve(s1.size() + s2.size());
  // Each chain ends on the point the other starts with, so both last points are dropped.
  out.insert(out.end(), s1.begin(), s1.end() - 1);
  out.insert(out.end(), s2.begin(), s2.end() - 1);
  return out;
}

objects::Subpath straight_ring(const std::vector<Vec2>& pts) {
  objects::Subpath sp;
  const std::size_t n = pts.size();
  sp.segments.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 p0 = pts[i], p3 = pts[(i + 1) % n];
    const Vec2 d = p3 - p0;
    // Handles at one and two thirds of the edge make the cubic an evenly paced straight line;
    // (0,0) to (3,0) gets (1,0) and (2,0).
    sp.segments.push_back({p0, p0 + d / 3.0f, p0 + d * 0.6666667f, p3});
  }
  sp.node_modes.assign(n, objects::NodeMode::Free);
  sp.anchor_props.assign(n, objects::NodeProps{});
  sp.closed = true;
  return sp;
}

}  // namespace

// Recurses into the first half and loops on the second, so points come out in curve order and the
// stack grows no deeper than the halving.
void flatten_cubic(const objects::CubicSegment& segment, double tolerance, int depth,
                   std::vector<Point>& out) {
  objects::CubicSegment s = segment;
  for (;;) {
    if (depth > 23) break;
    const Point p0 = s.p0, p1 = s.p1, p2 = s.p2, p3 = s.p3;
    const double len = geom::distance(p0, p3);
    double d1, d2;
    // A cubic that returns to its start has no chord to measure from; handle distances from p0
    // keep such a loop from passing as flat.
    if (len < 1e-9) {
      d1 = geom::distance(p1, p0);
      d2 = geom::distance(p2, p0);
    } else {
      d1 = line_distance(p1, p0, p3, len);
      d2 = line_distance(p2, p0, p3, len);
    }
    // Flat enough; a non-finite distance (a broken point) also ends the
    // halving, which could not make it finite.
    if (!(d1 + d2 > tolerance)) break;
    // de Casteljau halving at t = 0.5.
    const Vec2 a = geom::lerp(s.p0, s.p1, 0.5f), b = geom::lerp(s.p1, s.p2, 0.5f), c = geom::lerp(s.p2, s.p3, 0.5f);
    const Vec2 ab = geom::lerp(a, b, 0.5f), bc = geom::lerp(b, c, 0.5f), m = geom::lerp(ab, bc, 0.5f);
    flatten_cubic({s.p0, a, ab, m}, tolerance, depth + 1, out);
    s = {m, bc, c, s.p3};
    ++depth;
  }
  // Halving never alters the end point, so the piece ends exactly where the segment does.
  out.push_back(s.p3);
}

ContourSet flatten_to_contours(const std::vector<objects::Subpath>& subpaths, double tolerance) {
  ContourSet out;
  std::vector<Point> pts;
  for (const objects::Subpath& sp : subpaths) {
    if (sp.segments.empty()) continue;
    pts.clear();
    pts.push_back(sp.segments.front().p0);
    for (const auto& seg : sp.segments) flatten_cubic(seg, tolerance, 0, pts);
    Contour ring;
    ring.reserve(pts.size());
    for (const Point& p : pts)
      if (ring.empty() || dist2(p, ring.back()) >= 1e-12) ring.push_back(p);
    if (ring.size() > 1 && dist2(ring.back(), ring.front()) < 1e-12) ring.pop_back();
    if (ring.size() > 2) out.push_back(std::move(ring));
  }
  return out;
}

objects::FillRule object_fill_rule(const objects::DesignObject& object) {
  if (const auto* fill = object.stitch_style.get_if<objects::StitchStyle::Fill>()) return fill->fill_rule;
  return objects::FillRule::NonZero;
}

ContourSet paths_to_polygons(const objects::DesignObject& object, double tolerance) {
  ContourSet rings = flatten_to_contours(object.subpaths, tolerance);
  if (rings.empty()) return {};
  ShapeList shapes = overlay(rings, {}, OverlayRule::Subject, object_fill_rule(object));
  ContourSet out;
  for (Shape& s : shapes)
    for (Contour& c : s) out.push_back(std::move(c));
  return out;
}

std::vector<Point> simplify_chain(const std::vector<Point>& chain, double tolerance) {
  // Also keeps size() - 1 below from wrapping on an empty chain.
  if (chain.size() <= 2) return chain;
  std::vector<Point> out;
  simplify_into(chain, 0, chain.size() - 1, tolerance, out);
  out.push_back(chain.back());
  return out;
}

std::vector<objects::Subpath> contours_to_subpaths(ShapeList shapes) {
  std::vector<objects::Subpath> out;
  const auto finite = [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); };
  for (Shape& shape : shapes) {
    for (Contour& contour : shape) {
      if (contour.empty()) continue;
      Contour ring = std::move(contour);
      if (ring.size() > 3) {
        Contour simple = simplify_ring(ring);
        // A sliver can thin to fewer than three points; it then keeps its unsimplified ring.
        if (simple.size() >= 3) ring = std::move(simple);
      }
      if (ring.size() < 3 || !std::all_of(ring.begin(), ring.end(), finite)) continue;
      out.push_back(straight_ring(ring));
    }
  }
  return out;
}

// The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1; reversed it gives -1, and an
// empty ring gives 0.
double signed_area(const Contour& c) {
  double sum = 0.0;
  const std::size_t n = c.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point& a = c[i];
    const Point& b = c[(i + 1) % n];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum * 0.5;
}

const Contour* next_significant_contour(const ShapeList& shapes, ContourCursor& cursor) {
  while (cursor.shape < shapes.size()) {
    const Shape& shape = shapes[cursor.shape];
    if (cursor.contour >= shape.size()) {
      ++cursor.shape;
      cursor.contour = 0;
      continue;
    }
    // The cursor moves on before the test, so the next call resumes after the contour returned.
    // The pointer refers into `shapes` and lasts only while that list is unchanged.
    const Contour& c = shape[cursor.contour++];
    if (c.size() > 2 && std::abs(signed_area(c)) > kSignificantArea) return &c;
  }
  return nullptr;
}

}  // namespace boolean

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "algo/boolean/overlay.h"

namespace {

using boolean::Contour;
using boolean::ContourSet;
using boolean::Point;

constexpr double kPi = 3.14159265358979;

// The region's own account of where it is: winding of the contours around q
// under the fill rule, and the distance from q to the nearest outline, both
// by looking at every edge.
struct Region {
  const ContourSet& contours;
  objects::FillRule rule;

  bool inside(Point q) const {
    int winding = 0;
    for (const Contour& c : contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()];
        if ((a.y <= q.y) != (b.y <= q.y)) {
          const double x = a.x + (double(q.y) - a.y) / (double(b.y) - a.y) * (double(b.x) - a.x);
          if (x > q.x) winding += b.y > a.y ? 1 : -1;
        }
      }
    }
    return rule == objects::FillRule::EvenOdd ? winding % 2 != 0 : winding != 0;
  }

  double distance(Point q) const {
    double best = 1e30;
    for (const Contour& c : contours) {
      for (std::size_t i = 0; i < c.size(); ++i) {
        const Point a = c[i], b = c[(i + 1) % c.size()];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double w = dx * dx + dy * dy;
        const double t = w > 0 ? std::clamp(((double(q.x) - a.x) * dx + (double(q.y) - a.y) * dy) / w, 0.0, 1.0) : 0.0;
        best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
      }
    }
    return best;
  }
};

Contour polygon(std::initializer_list<Point> pts) { return Contour(pts); }

Contour circle(Point c, float r, int n, bool clockwise = false) {
  Contour out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * kPi * i / n * (clockwise ? -1 : 1);
    out.push_back({float(c.x + r * std::cos(a)), float(c.y + r * std::sin(a))});
  }
  return out;
}

// A circle of n cubic segments, each bowed by `bow` at its middle (outwards
// when positive), with sharp corners between them, each segment drawn with
// `samples` points.
Contour bowed_circle(Point c, double r, int n, double bow, int samples) {
  Contour out;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * kPi * i / n, a1 = 2 * kPi * (i + 1) / n, am = 0.5 * (a0 + a1);
    const double p0x = c.x + r * std::cos(a0), p0y = c.y + r * std::sin(a0);
    const double p3x = c.x + r * std::cos(a1), p3y = c.y + r * std::sin(a1);
    const double ox = std::cos(am) * bow * 4 / 3, oy = std::sin(am) * bow * 4 / 3;
    const double p1x = p0x + (p3x - p0x) / 3 + ox, p1y = p0y + (p3y - p0y) / 3 + oy;
    const double p2x = p0x + (p3x - p0x) * 2 / 3 + ox, p2y = p0y + (p3y - p0y) * 2 / 3 + oy;
    for (int k = 0; k < samples; ++k) {
      const double t = double(k) / samples, u = 1 - t;
      out.push_back({float(u * u * u * p0x + 3 * u * u * t * p1x + 3 * u * t * t * p2x + t * t * t * p3x),
                     float(u * u * u * p0y + 3 * u * u * t * p1y + 3 * u * t * t * p2y + t * t * t * p3y)});
    }
  }
  return out;
}

// A square whose top edge is a comb of narrow teeth.
Contour comb(float side, int teeth, float tooth_height) {
  Contour out{{0, 0}, {side, 0}, {side, side}};
  const float w = side / teeth;
  for (int i = teeth; i > 0; --i) {
    out.push_back({w * i - 0.5f * w, side + tooth_height});
    out.push_back({w * (i - 1), side});
  }
  return out;
}

// Points of a grid over the 40 mm plate, `step` apart, more than `margin`
// away from every edge of `a`, where `a` and `b` disagree.
std::size_t points_that_differ(const Region& a, const Region& b, float step, double margin) {
  std::size_t differ = 0;
  const int n = static_cast<int>(40.0f / step);
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const Point q{-0.2f + step * float(i) + 0.013f, -0.2f + step * float(j) + 0.029f};
      if (a.distance(q) > margin && a.inside(q) != b.inside(q)) ++differ;
    }
  return differ;
}

// One contour that runs `times` round the same points (reversed when asked).
Contour looped(const Contour& ring, int times, bool reversed = false) {
  Contour out;
  for (int k = 0; k < times; ++k) out.insert(out.end(), ring.begin(), ring.end());
  if (reversed) std::reverse(out.begin(), out.end());
  return out;
}

// One contour that draws the open polyline `times` over: its first point,
// then the rest of it again and again.
Contour redrawn(const Contour& line, int times) {
  Contour out{line.front()};
  for (int k = 0; k < times; ++k) out.insert(out.end(), line.begin() + 1, line.end());
  return out;
}

// A plate with, after it, `forward` copies of a ring and `backward` copies
// running the other way, each copy its own contour starting at another point.
ContourSet plate_with_copies(const Contour& ring, int forward, int backward) {
  ContourSet out{polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}})};
  for (int k = 0; k < forward + backward; ++k) {
    Contour c = ring;
    std::rotate(c.begin(), c.begin() + k % static_cast<int>(c.size()), c.end());
    if (k >= forward) std::reverse(c.begin(), c.end());
    out.push_back(std::move(c));
  }
  return out;
}

struct InsetCase {
  const char* name;
  ContourSet region;
  double inset;
  objects::FillRule rule;
};

// The inset region is the set of points of the region at least the inset
// away from its outline: every point of the result lies inside the region
// at the inset's distance from the outline, and every sampled point clearly
// deeper than the inset is inside the result, every point clearly less deep
// (or outside) outside it. "Clearly": beyond the 0.05 mm the underlay may
// move by.
TEST(InsetRegion, KeepsTheInsetDistanceOnSharpAndManyCorneredShapes) {
  const InsetCase cases[] = {
      {"square", {polygon({{0, 0}, {20, 0}, {20, 20}, {0, 20}})}, 1.5, objects::FillRule::EvenOdd},
      {"star",
       {polygon({{10, 0}, {12.4f, 6.7f}, {19.5f, 6.9f}, {13.8f, 11.2f}, {15.9f, 18.1f}, {10, 14}, {4.1f, 18.1f},
                 {6.2f, 11.2f}, {0.5f, 6.9f}, {7.6f, 6.7f}})},
       0.8,
       objects::FillRule::NonZero},
      {"L shape", {polygon({{0, 0}, {30, 0}, {30, 8}, {8, 8}, {8, 30}, {0, 30}})}, 1.5, objects::FillRule::EvenOdd},
      {"plate with holes",
       {polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}}), circle({10, 10}, 3, 64), circle({28, 12}, 4, 64, true),
        circle({20, 30}, 5, 64)},
       1.5,
       objects::FillRule::EvenOdd},
      {"strip narrower than twice the inset", {polygon({{0, 0}, {20, 0}, {20, 2}, {0, 2}})}, 1.5,
       objects::FillRule::EvenOdd},
      {"comb of teeth", {comb(30, 300, 0.5f)}, 1.0, objects::FillRule::NonZero},
      {"comb of teeth deeper than the inset", {comb(30, 300, 3.0f)}, 1.0, objects::FillRule::NonZero},
      // The same teeth as a hole: narrow notches into the region, which the
      // inset must go around, not close.
      {"plate with a comb-shaped hole", {polygon({{-10, -10}, {40, -10}, {40, 45}, {-10, 45}}), comb(30, 300, 0.5f)},
       1.0, objects::FillRule::EvenOdd},
      {"ring bowed outwards with a hole", {bowed_circle({40, 40}, 35, 2000, 0.3, 8), circle({40, 40}, 12, 96, true)},
       1.5, objects::FillRule::EvenOdd},
      {"ring bowed inwards with a hole", {bowed_circle({40, 40}, 35, 2000, -0.3, 8), circle({40, 40}, 12, 96, true)},
       1.5, objects::FillRule::EvenOdd},
      {"small bowed ring, small inset", {bowed_circle({6, 6}, 5, 400, 0.2, 6)}, 0.4, objects::FillRule::NonZero},
      // Rings that cross nothing, running either way: under even-odd a
      // ring inside one running the same way is a hole; a plate drawn
      // clockwise is still the region.
      {"hole run the plate's way, even-odd",
       {polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}}), circle({20, 20}, 6, 64)}, 1.5, objects::FillRule::EvenOdd},
      {"clockwise plate with a hole, non-zero",
       {polygon({{0, 0}, {0, 40}, {40, 40}, {40, 0}}), circle({20, 20}, 6, 64)}, 1.5, objects::FillRule::NonZero},
      {"island in a hole in a plate",
       {polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}}), circle({20, 20}, 14, 96, true), circle({20, 20}, 6, 64)},
       1.5, objects::FillRule::NonZero},
      {"two discs run opposite ways", {circle({10, 10}, 7, 64), circle({28, 28}, 8, 64, true)}, 1.5,
       objects::FillRule::NonZero},
      {"bowed ring with a hole run its way, even-odd",
       {bowed_circle({40, 40}, 35, 2000, 0.3, 8), circle({40, 40}, 12, 96)}, 1.5, objects::FillRule::EvenOdd},
  };
  constexpr double kAgreement = 0.05;
  for (const InsetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Region region{c.region, c.rule};
    const ContourSet result = boolean::inset_region(c.region, c.inset, c.rule, 0.005);
    const Region inset{result, objects::FillRule::EvenOdd};

    std::size_t points = 0;
    for (const Contour& k : result) points += k.size();
    const std::size_t stride = std::max<std::size_t>(1, points / 1500);
    std::size_t seen = 0, far = 0;
    for (const Contour& k : result) {
      for (const Point p : k) {
        if (seen++ % stride != 0) continue;
        if (!region.inside(p) || std::abs(region.distance(p) - c.inset) > kAgreement) ++far;
      }
    }
    EXPECT_EQ(far, 0u) << "of " << points << " points";

    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Contour& k : c.region)
      for (const Point p : k) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
    constexpr int kGrid = 32;
    std::size_t wrong = 0;
    for (int i = 0; i <= kGrid; ++i) {
      for (int j = 0; j <= kGrid; ++j) {
        const Point q{x0 + (x1 - x0) * (float(i) + 0.37f) / kGrid, y0 + (y1 - y0) * (float(j) + 0.61f) / kGrid};
        const bool in = region.inside(q);
        const double depth = in ? region.distance(q) : -1.0;
        if (depth > c.inset + kAgreement && !inset.inside(q)) ++wrong;
        if (depth < c.inset - kAgreement && inset.inside(q)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// Under non-zero a ring inside another and running its way bounds
// nothing (the winding there is two): the inset is the plate's alone.
// Reversed, the same ring is a hole.
TEST(InsetRegion, NestedRingRunTheSameWayIsNoHoleUnderNonZero) {
  const Contour plate = polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  const ContourSet alone = boolean::inset_region({plate}, 1.5, objects::FillRule::NonZero, 0.005);
  const ContourSet same = boolean::inset_region({plate, circle({20, 20}, 6, 64)}, 1.5, objects::FillRule::NonZero, 0.005);
  ASSERT_EQ(alone.size(), 1u);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_TRUE(Region({same, objects::FillRule::NonZero}).inside({20.01f, 20.02f}));
  const ContourSet hole =
      boolean::inset_region({plate, circle({20, 20}, 6, 64, true)}, 1.5, objects::FillRule::NonZero, 0.005);
  EXPECT_EQ(hole.size(), 2u);
  EXPECT_FALSE(Region({hole, objects::FillRule::NonZero}).inside({20.01f, 20.02f}));
  EXPECT_FALSE(Region({hole, objects::FillRule::NonZero}).inside({26.5f, 20.02f}));
  EXPECT_TRUE(Region({hole, objects::FillRule::NonZero}).inside({28.0f, 20.02f}));
}

// Outlines drawn many times over inset as the region they make: as the
// same region drawn once. The two halves of a bow tie wind opposite ways,
// so drawn k times over a plate they wind 1 + k and 1 - k; a path that runs
// back over itself winds round nothing.
TEST(InsetRegion, RepeatedOutlinesInsetAsTheRegionTheyMake) {
  const Contour bow_tie = polygon({{10, 10}, {30, 30}, {30, 10}, {10, 30}});
  const Contour plate = polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  const Contour inner = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  const Contour back_and_forth = polygon({{10, 10}, {30, 10}, {30, 30}, {30, 10}});
  const Contour s_curve = polygon({{10, 10}, {22, 9}, {18, 31}, {30, 30}});
  struct Case {
    const char* name;
    ContourSet repeated;
    ContourSet once;  // the same region
    objects::FillRule rule;
  };
  using objects::FillRule;
  const Case cases[] = {
      {"bow tie looped 300 times", {plate, looped(bow_tie, 300)}, {plate}, FillRule::NonZero},
      {"bow tie looped 300 times, even-odd", {plate, looped(bow_tie, 300)}, {plate}, FillRule::EvenOdd},
      {"bow tie looped 301 times, even-odd", {plate, looped(bow_tie, 301, true)}, {plate, bow_tie}, FillRule::EvenOdd},
      {"bow tie 130 times one way, 129 the other", plate_with_copies(bow_tie, 130, 129), {plate, bow_tie},
       FillRule::NonZero},
      {"bow tie 120 times one way, 80 the other", plate_with_copies(bow_tie, 120, 80), {plate}, FillRule::NonZero},
      {"bow tie 100 times each way, even-odd", plate_with_copies(bow_tie, 100, 100), {plate}, FillRule::EvenOdd},
      // Counts that must stay: inside the small square the two wind 3 - 2.
      {"squares drawn three and two times, opposite ways", {looped(plate, 3), looped(inner, 2, true)}, {plate},
       FillRule::NonZero},
      {"a path back over itself", {plate, looped(back_and_forth, 50)}, {plate}, FillRule::NonZero},
      {"a ring given twice, the same way", {plate, bow_tie, bow_tie}, {plate}, FillRule::NonZero},
      // A closed path of one S-curve drawn over and over from its start:
      // each copy ends where the next one's second point follows, so the
      // path is no loop of one piece but shares its edges.
      {"an S-curve drawn 300 times", {plate, redrawn(s_curve, 300)}, {}, FillRule::NonZero},
      {"an S-curve drawn 300 times, even-odd", {plate, redrawn(s_curve, 300)}, {}, FillRule::EvenOdd},
      {"an S-curve drawn 301 times, even-odd", {plate, redrawn(s_curve, 301)}, {}, FillRule::EvenOdd},
      {"an S-curve drawn twice", {plate, redrawn(s_curve, 2)}, {}, FillRule::NonZero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContourSet got_rings = boolean::inset_region(c.repeated, 1.0, c.rule, 0.005);
    const Region got{got_rings, objects::FillRule::EvenOdd};
    // Against the winding of every contour as given: points deeper than the
    // inset from every edge are kept, points outside are not.
    const Region given{c.repeated, c.rule};
    std::size_t wrong = 0, deep = 0;
    for (int i = 0; i <= 80; ++i)
      for (int j = 0; j <= 80; ++j) {
        const Point q{-0.2f + 0.5f * float(i) + 0.013f, -0.2f + 0.5f * float(j) + 0.029f};
        const double clear = given.distance(q);
        if (clear < 0.05) continue;
        const bool in = given.inside(q);
        if (in && clear > 1.05) ++deep;
        if ((in && clear > 1.05 && !got.inside(q)) || (!in && got.inside(q))) ++wrong;
      }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(deep, 1000u);
    if (c.once.empty()) continue;
    const ContourSet want_rings = boolean::inset_region(c.once, 1.0, c.rule, 0.005);
    ASSERT_FALSE(want_rings.empty());
    const Region want{want_rings, objects::FillRule::EvenOdd};
    EXPECT_EQ(points_that_differ(want, got, 0.5f, 0.01), 0u);
  }
}

// Outlines drawn over themselves come back as a few paths that fill the
// same points under the fill rule; outlines without repeated edges come
// back as they were.
TEST(CollapseRepeatedEdges, FewPathsOfTheSameRegion) {
  const Contour bow_tie = polygon({{10, 10}, {30, 30}, {30, 10}, {10, 30}});
  const Contour plate = polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  const Contour s_curve = polygon({{10, 10}, {22, 9}, {18, 31}, {30, 30}});
  struct Case {
    const char* name;
    ContourSet rings;
    objects::FillRule rule;
    bool same;  // returned as given
  };
  using objects::FillRule;
  const Case cases[] = {
      {"plate with a hole", {plate, circle({20, 20}, 5, 32, true)}, FillRule::EvenOdd, true},
      {"a bow tie given twice", {plate, bow_tie, bow_tie}, FillRule::NonZero, true},
      {"bow tie looped 300 times", {plate, looped(bow_tie, 300)}, FillRule::NonZero, false},
      {"bow tie looped 301 times, even-odd", {plate, looped(bow_tie, 301)}, FillRule::EvenOdd, false},
      {"an S-curve drawn 581 times", {plate, redrawn(s_curve, 581)}, FillRule::NonZero, false},
      {"an S-curve drawn 580 times, even-odd", {plate, redrawn(s_curve, 580)}, FillRule::EvenOdd, false},
      {"bow tie 130 times one way, 129 the other", plate_with_copies(bow_tie, 130, 129), FillRule::NonZero, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContourSet got = boolean::collapse_repeated_edges(c.rings, c.rule);
    if (c.same) {
      EXPECT_EQ(got, c.rings);
      continue;
    }
    std::size_t points = 0;
    for (const Contour& k : got) points += k.size();
    EXPECT_LT(points, 40u);
    const Region given{c.rings, c.rule}, collapsed{got, c.rule};
    EXPECT_EQ(points_that_differ(given, collapsed, 0.7f, 0.001), 0u);
  }
}


// One edge given once to four times, either way, alone or beside edges
// given once: an outline whose edges each come at most twice goes back
// untouched; from three copies on it comes back as paths of the same
// region, the copies counted with their directions.
TEST(CollapseRepeatedEdges, EdgesGivenOnceToFourTimes) {
  using objects::FillRule;
  const Contour square = polygon({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
  const Contour plate = polygon({{0, 0}, {40, 0}, {40, 40}, {0, 40}});
  const Contour reversed = looped(square, 1, true);
  // The square with its first point given twice and its last point given
  // again as the closing point.
  const Contour stuttering = polygon({{10, 10}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
  // Squares beside the first: the right one shares its left side, run the
  // other way; a triangle shares that side a third time.
  const Contour right = polygon({{20, 10}, {30, 10}, {30, 20}, {20, 20}});
  const Contour wedge = polygon({{20, 10}, {20, 20}, {15, 15}});
  struct Case {
    const char* name;
    ContourSet rings;
    FillRule rule;
    bool same;            // returned as given
    std::size_t points;   // points in the collapsed paths, when not the same
  };
  const Case cases[] = {
      {"once", {square}, FillRule::NonZero, true, 0},
      {"twice", {square, square}, FillRule::NonZero, true, 0},
      {"once each way", {square, reversed}, FillRule::NonZero, true, 0},
      {"twice in one ring", {looped(square, 2)}, FillRule::EvenOdd, true, 0},
      {"three times", {square, square, square}, FillRule::NonZero, false, 4},
      {"three times, even-odd", {square, square, square}, FillRule::EvenOdd, false, 4},
      {"four times, even-odd", {square, square, square, square}, FillRule::EvenOdd, false, 0},
      {"four times, non-zero", {looped(square, 4)}, FillRule::NonZero, false, 4},
      {"three times one way, once the other", {square, square, reversed, square}, FillRule::NonZero, false, 4},
      {"twice each way", {square, reversed, reversed, square}, FillRule::NonZero, false, 0},
      {"three times with repeated points", {stuttering, stuttering, stuttering}, FillRule::NonZero, false, 4},
      // Inside the square the windings add to 1 - 3: two copies stay.
      {"three times reversed inside a plate", {plate, looped(square, 3, true)}, FillRule::NonZero, false, 12},
      {"three times inside a plate, even-odd", {plate, square, square, square}, FillRule::EvenOdd, false, 8},
      {"one side shared by three rings", {square, right, wedge}, FillRule::NonZero, false, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ContourSet got = boolean::collapse_repeated_edges(c.rings, c.rule);
    // The same input gives the same paths, bit for bit.
    EXPECT_EQ(got, boolean::collapse_repeated_edges(c.rings, c.rule));
    if (c.same) {
      EXPECT_EQ(got, c.rings);
      continue;
    }
    std::size_t points = 0;
    for (const Contour& k : got) points += k.size();
    if (c.points > 0) {
      EXPECT_EQ(points, c.points);
    }
    const Region given{c.rings, c.rule}, collapsed{got, c.rule};
    EXPECT_EQ(points_that_differ(given, collapsed, 0.7f, 0.001), 0u);
  }
}

}  // namespace

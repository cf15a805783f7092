// Fills of concave shapes and shapes with holes through the stitch driver:
// the contour underlay stays inside the shape and out of its holes, and no
// sewn or travel stitch leaves the shape, wherever the start and end points
// are put.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/fill_helpers.h"
#include "support/shape_measure.h"
#include "model/objects/object.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/boundary.h"
#include "algo/stitches/fill/parallel.h"

namespace {

using namespace fill_test;
using objects::DesignObject;
using objects::FillAlgorithm;
using objects::FillRule;
using objects::StitchStyle;
using shape_test::distance_to_outline;
using shape_test::outside_by;
using stitches::RunKind;
using stitches::edges::EdgeIndex;
using Rings = std::vector<std::vector<Vec2>>;

std::vector<Vec2> regular(float cx, float cy, float r, int n, bool clockwise) {
  std::vector<Vec2> ring;
  for (int k = 0; k < n; ++k) {
    const float a = 6.2831853f * static_cast<float>(clockwise ? n - k : k) / static_cast<float>(n);
    ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return ring;
}

std::vector<Vec2> star() {
  std::vector<Vec2> ring;
  for (int k = 0; k < 10; ++k) {
    const float a = 1.5707964f + 0.62831855f * static_cast<float>(k);
    const float r = k % 2 == 0 ? 20.0f : 8.0f;
    ring.push_back({25.0f + r * std::cos(a), 25.0f + r * std::sin(a)});
  }
  return ring;
}

struct SafetyShape {
  std::string name;
  Rings rings;
};

std::vector<SafetyShape> shapes() {
  Rings plate{rect_ring(0, 0, 40, 30)};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) {
      const float x = 6.0f + 12.0f * static_cast<float>(i), y = 7.0f + 12.0f * static_cast<float>(j);
      plate.push_back(regular(x, y, 2.5f, 24, false));
    }
  }
  return {
      {"donut", {regular(25, 25, 20, 64, false), regular(25, 25, 8, 48, true)}},
      {"letter E",
       {{{0, 0}, {20, 0}, {20, 5}, {6, 5}, {6, 12}, {16, 12}, {16, 17}, {6, 17}, {6, 25}, {20, 25},
         {20, 30}, {0, 30}}}},
      {"letter C",
       {{{0, 0}, {24, 0}, {24, 6}, {7, 6}, {7, 24}, {24, 24}, {24, 30}, {0, 30}}}},
      {"V notch", {{{0, 0}, {30, 0}, {30, 30}, {17, 30}, {15, 14}, {13, 30}, {0, 30}}}},
      {"star", {star()}},
      {"plate with holes", plate},
  };
}

DesignObject safety_object(const Rings& rings, bool contour, bool tatami, float angle) {
  DesignObject o;
  o.id = 7;
  for (const auto& r : rings) o.subpaths.push_back(closed_path(r));
  StitchStyle::Fill f;
  FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = angle;
  f.algorithm = p;
  f.underlay.contour = contour;
  f.underlay.tatami = tatami;
  f.underlay.inset_mm = 1.5f;
  o.stitch_style = f;
  return o;
}

// The contour underlay is an inset of the whole region: every needle lies
// inside the shape, the inset away from every outline and hole.
TEST(ShapeSafety, ContourUnderlayStaysInsideAndOutOfHoles) {
  for (const SafetyShape& s : shapes()) {
    DesignObject o = safety_object(s.rings, true, false, 45.0f);
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    const EdgeIndex shape = EdgeIndex::from_rings(s.rings, FillRule::EvenOdd);
    std::size_t rings_sewn = 0;
    for (const auto& run : o.runs) {
      if (run.kind != RunKind::ContourUnderlay) continue;
      ++rings_sewn;
      for (std::size_t i = 0; i < run.points.size(); ++i) {
        const Vec2 p = run.points[i];
        EXPECT_TRUE(shape.contains(p)) << s.name << " (" << p.x << ", " << p.y << ")";
        EXPECT_GE(distance_to_outline(shape, p), 1.5f - 0.01f) << s.name << " (" << p.x << ", " << p.y << ")";
        if (i > 0) {
          EXPECT_LE(outside_by(shape, run.points[i - 1], p), 0.0f) << s.name;
        }
      }
    }
    // One inset ring per outline and per hole.
    EXPECT_EQ(rings_sewn, s.rings.size()) << s.name;
  }
}

// Every sewn and travel stitch stays inside the shape (within 0.1 mm) for
// start and end points spread over the shape, with both underlays on.
TEST(ShapeSafety, NoStitchLeavesTheShapeForAnyStartAndEnd) {
  for (const SafetyShape& s : shapes()) {
    const EdgeIndex shape = EdgeIndex::from_rings(s.rings, FillRule::EvenOdd);
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& r : s.rings) {
      for (Vec2 p : r) {
        x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
      }
    }
    // Points inside the shape from a fixed sequence.
    std::uint32_t state = 12345u;
    auto next_inside = [&] {
      for (;;) {
        state = state * 1664525u + 1013904223u;
        const float u = static_cast<float>(state >> 8) / 16777216.0f;
        state = state * 1664525u + 1013904223u;
        const float v = static_cast<float>(state >> 8) / 16777216.0f;
        const Vec2 p{x0 + (x1 - x0) * u, y0 + (y1 - y0) * v};
        if (shape.contains(p)) return p;
      }
    };
    for (int trial = 0; trial < 12; ++trial) {
      DesignObject o = safety_object(s.rings, true, true, 15.0f * static_cast<float>(trial));
      o.start_point = next_inside();
      o.end_point = next_inside();
      stitches::ArcTableCache cache;
      stitches::generate_object_stitches(o, cache, {});
      ASSERT_FALSE(o.stitches.empty()) << s.name;
      for (std::size_t i = 1; i < o.stitches.size(); ++i) {
        if (o.stitches[i].jump) continue;
        const float out = outside_by(shape, pos(o.stitches[i - 1]), pos(o.stitches[i]));
        if (out > 0.1f && getenv("DBG")) {
          std::size_t acc = 0;
          for (const auto& r : o.runs) {
            if (i < acc + r.points.size()) { printf("run kind %d travel %d idx %zu of %zu: (%g,%g)->(%g,%g) out %g\n", (int)r.kind, o.stitches[i].travel, i - acc, r.points.size(), o.stitches[i-1].x, o.stitches[i-1].y, o.stitches[i].x, o.stitches[i].y, out); break; }
            acc += r.points.size();
          }
        }
        EXPECT_LE(out, 0.1f) << s.name << " trial " << trial << " stitch " << i << " at ("
                             << o.stitches[i].x << ", " << o.stitches[i].y << ")";
      }
    }
  }
}

// Travel along the outline keeps the ring's inward corners: from one arm of
// the V notch to the other the route passes the notch's tip instead of
// cutting across it, and a route round a convex corner adds nothing unless
// it is asked to hug the ring.
TEST(ShapeSafety, BoundaryRouteKeepsInwardCorners) {
  const Rings notch{{{0, 0}, {30, 0}, {30, 30}, {17, 30}, {15, 14}, {13, 30}, {0, 30}}};
  const EdgeIndex shape = EdgeIndex::from_rings(notch, FillRule::EvenOdd);
  namespace b = stitches::fill::boundary;
  const b::Boundary with_side = b::Boundary::build(notch, &shape);
  ASSERT_EQ(with_side.rings[0].region_side, 1);  // counter-clockwise: the shape on the left
  const auto route = b::travel_along_boundary(with_side, {16.5f, 28}, {13.5f, 28}, 2.5f, true);
  ASSERT_TRUE(route);
  bool tip = false;
  for (Vec2 p : route->points) tip = tip || (p.x == 15.0f && p.y == 14.0f);
  EXPECT_TRUE(tip);
  Vec2 prev = route->near_from;
  for (Vec2 p : route->points) {
    EXPECT_LE(outside_by(shape, prev, p), b::kCornerTolerance + 0.001f);
    prev = p;
  }
  EXPECT_LE(outside_by(shape, prev, route->near_to), b::kCornerTolerance + 0.001f);

  // Without the shape the route is the plain one, which cuts the corner.
  const auto plain = b::travel_along_boundary(b::Boundary::build(notch), {16.5f, 28}, {13.5f, 28}, 2.5f, true);
  ASSERT_TRUE(plain);
  float worst = 0.0f;
  prev = plain->near_from;
  for (Vec2 p : plain->points) {
    worst = std::fmax(worst, outside_by(shape, prev, p));
    prev = p;
  }
  EXPECT_GT(worst, 0.1f);

  // Round the square's convex corner (0, 0) nothing is added.
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const EdgeIndex sq_shape = EdgeIndex::from_rings(sq, FillRule::EvenOdd);
  const auto a = b::travel_along_boundary(b::Boundary::build(sq, &sq_shape), {1, 0.5f}, {0.5f, 1}, 2.5f, true);
  const auto c = b::travel_along_boundary(b::Boundary::build(sq), {1, 0.5f}, {0.5f, 1}, 2.5f, true);
  ASSERT_TRUE(a && c);
  EXPECT_EQ(a->points, c->points);
  // Asked to hug the ring (to lie under the ends of rows already sewn) the
  // route keeps that corner as well, on a ring with or without its side.
  for (const b::Boundary& ring : {b::Boundary::build(sq, &sq_shape), b::Boundary::build(sq)}) {
    const auto hug = b::travel_along_boundary(ring, {1, 0.5f}, {0.5f, 1}, 2.5f, true, b::kMaxRoutePoints, true);
    ASSERT_TRUE(hug);
    EXPECT_EQ(hug->points, (std::vector<Vec2>{{0, 0}}));
  }
}

// A route to another ring is refused only when its first stitch would leave
// the region or cross a hole: a 30 x 20 rectangle with a 10 mm hole, inset
// 1.5, is sewn with the outline routes the plain rule gives; the way out of
// the hole's shadow travels through the shape, so only the first row starts
// with a jump.
TEST(ShapeSafety, OutlineRoutesAreRefusedOnlyWhenTheyLeaveTheRegion) {
  const Rings rings{rect_ring(0, 0, 30, 20), rect_ring(10, 5, 20, 15)};
  stitches::fill::parallel::ParallelSettings s;
  s.spacing_mm = 0.4f;
  s.angle_deg = 0.0f;
  s.inset = 1.5f;
  const auto st = stitches::fill::parallel::parallel_fill(rings, s);
  ASSERT_FALSE(st.empty());
  EXPECT_EQ(jump_count(st), 1u);
  const EdgeIndex shape = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    EXPECT_LE(outside_by(shape, pos(st[i - 1]), pos(st[i])), 0.001f) << i;
  }
}

}  // namespace

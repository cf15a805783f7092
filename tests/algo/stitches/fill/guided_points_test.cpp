// Start and end points of a guided fill: the row (or, under a closed or
// looping guide, the ring) nearest the start point is sewn first, starting
// there, and the one nearest the end point last, ending there, without
// giving up the soundness of the fill (no crossing, nothing off the shape,
// the region covered, no travel on sewn rows away from the outline).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "model/objects/object.h"
#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/guided_measure.h"
#include "support/stitch_helpers.h"
#include "support/travel_measure.h"

namespace guided_points {

using namespace fill_test;
using objects::FillRule;
using stitches::fill::Hints;
using stitches::fill::guided::GuidedSettings;
using stitches::fill::guided::guided_fill;
using Rings = std::vector<std::vector<Vec2>>;

std::vector<Vec2> closed(std::vector<Vec2> pts) {
  pts.push_back(pts.front());
  return pts;
}

// A straight guide along y = 15 through a 60 x 30 mm rectangle with one
// full loop of radius 5 mm round (30, 20).
std::vector<Vec2> loop_guide() {
  std::vector<Vec2> g{{-5, 15}};
  for (int i = 0; i <= 24; ++i) {
    const float a = -1.5707963f + 6.2831853f * static_cast<float>(i) / 24.0f;
    g.push_back({30.0f + 5.0f * std::cos(a), 20.0f + 5.0f * std::sin(a)});
  }
  g.push_back({65, 15});
  return evenly_sampled(g);
}

// A block letter B, 20 x 30 mm: its bowls drawn as half circles, its two
// counters holes.
Rings letter_b() {
  std::vector<Vec2> outer{{0, 0}, {12, 0}};
  for (int i = 1; i < 16; ++i) {
    const float a = -1.5707963f + 3.1415927f * static_cast<float>(i) / 16.0f;
    outer.push_back({12.0f + 8.0f * std::cos(a), 8.0f + 8.0f * std::sin(a)});
  }
  outer.push_back({12, 16});
  for (int i = 1; i < 16; ++i) {
    const float a = -1.5707963f + 3.1415927f * static_cast<float>(i) / 16.0f;
    outer.push_back({12.0f + 7.0f * std::cos(a), 23.0f + 7.0f * std::sin(a)});
  }
  outer.push_back({12, 30});
  outer.push_back({0, 30});
  return {outer, rect_ring(4, 4, 12, 12), rect_ring(4, 19, 11, 26)};
}

// The point of the rings' edges nearest to p.
Vec2 nearest_outline_point(const Rings& rings, Vec2 p) {
  Vec2 best = rings.front().front();
  float d = std::numeric_limits<float>::infinity();
  for (const auto& r : rings)
    for (std::size_t i = 0; i < r.size(); ++i) {
      const Vec2 a = r[i], b = r[(i + 1) % r.size()];
      const Vec2 ab = b - a;
      const float w = ab.x * ab.x + ab.y * ab.y;
      const float t = w > 0.0f ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / w, 0.0f, 1.0f) : 0.0f;
      const Vec2 q = a + ab * t;
      if (dist(p, q) < d) {
        d = dist(p, q);
        best = q;
      }
    }
  return best;
}

struct Case {
  std::string what;
  Rings rings;
  std::vector<Vec2> guide;
  std::optional<Vec2> start, end;
  // Jumps after the first stitch allowed: where both points pick rings of
  // one nest, the end's ring is left inside rings sewn before it, and the
  // needle jumps to it rather than cross them.
  std::size_t jumps = 0;
  // Travel on sewn rows allowed, mm.
  float on_rows = 0.0f;
};

std::vector<Case> cases() {
  const Rings disc{circle({0, 0}, 15, 192, false)};
  const Rings small_disc{circle({0, 0}, 10, 128, false)};
  const std::vector<Vec2> ring_guide = evenly_sampled(closed(circle({0, 0}, 7, 48, false)));
  const std::vector<Vec2> small_ring_guide = evenly_sampled(closed(circle({0, 0}, 5, 48, false)));
  const std::vector<Vec2> straight = evenly_sampled({{-20, 0}, {20, 0}});
  const Rings rect{rect_ring(0, 0, 60, 30)};
  return {
      {"disc under a closed guide, start on the top edge", disc, ring_guide, Vec2{0, 14.8f}, {}},
      {"disc under a closed guide, end on the top edge", disc, ring_guide, {}, Vec2{0, 14.8f}},
      {"disc under a closed guide, start and end on the top edge", disc, ring_guide, Vec2{0, 14.8f}, Vec2{0.5f, 14.8f}},
      {"disc of r 10 under a closed guide, start on the top edge", small_disc, small_ring_guide, Vec2{0, 9.8f}, {}},
      {"disc of r 10 under a closed guide, end on the top edge", small_disc, small_ring_guide, {}, Vec2{0, 9.8f}},
      {"loop in a rectangle, end inside the loop's rings", rect, loop_guide(), {}, Vec2{30, 20.5f}, 0, 1.0f},
      {"loop in a rectangle, start inside the loop's rings", rect, loop_guide(), Vec2{30, 20.5f}, {}},
      {"loop in a rectangle, start and end inside the loop's rings", rect, loop_guide(), Vec2{30, 20.5f},
       Vec2{31, 21}, 1},
      {"disc under a straight guide, start left, end right of one row", disc, straight, Vec2{-14.5f, 0.1f},
       Vec2{14.5f, 0.1f}},
      // The rows meet the bottom edge at a slant: the row nearest the start
      // point ends 5 mm from it, its neighbours' ends lie nearer.
      {"edge at a slant to the rows, start 1 mm inside it", Rings{{{0, 0}, {60, 10}, {60, 30}, {0, 30}}},
       evenly_sampled({{-5, 15}, {65, 15}}), Vec2{30, 6}, {}},
      // The same with the start point farther in than the outline hides
      // travel: the needle leaves that row from an end by the outline,
      // never from the point among rows sewn round it.
      {"edge at a slant to the rows, start 1.5 mm inside it", Rings{{{0, 0}, {60, 10}, {60, 30}, {0, 30}}},
       evenly_sampled({{-5, 15}, {65, 15}}), Vec2{30, 6.5f}, {}},
      // The same for the end point: the row nearest it ends 6 mm from it
      // on the slanted edge, and the fill ends at the point itself.
      {"edge at a slant to the rows, end 1 mm inside it", Rings{{{0, 0}, {60, 10}, {60, 30}, {0, 30}}},
       evenly_sampled({{-5, 15}, {65, 15}}), {}, Vec2{30, 6}},
      {"letter B, end 2.8 mm outside", letter_b(), evenly_sampled({{-5, -5}, {25, 35}}), Vec2{0.5f, 0.5f},
       Vec2{22.8f, 8}},
  };
}

// Every case: the first stitch within one row end of the start point and
// the last within one row end of the end point (3 mm; an end point outside
// the shape measured from the outline's point nearest it), and the fill as
// sound as without points.
TEST(GuidedPoints, StartAndEndPointsAreAlwaysMet) {
  constexpr float kRowEnd = 3.0f;
  for (const Case& c : cases()) {
    GuidedSettings s;
    s.spacing_mm = 0.4f;
    s.stitch_mm = 3.0f;
    s.fill_rule = FillRule::EvenOdd;
    s.hints = Hints{c.start, c.end};
    const auto st = guided_fill(c.rings, c.guide, s);
    ASSERT_FALSE(st.empty()) << c.what;
    if (c.start) {
      EXPECT_LE(dist(*c.start, pos(st.front())), kRowEnd) << c.what;
    }
    if (c.end) {
      const auto index = stitches::edges::EdgeIndex::from_rings(c.rings, FillRule::EvenOdd);
      const Vec2 aim = index.contains(*c.end) ? *c.end : nearest_outline_point(c.rings, *c.end);
      EXPECT_LE(dist(aim, pos(st.back())), kRowEnd) << c.what << ": ends at " << st.back().x << ", " << st.back().y;
    }
    const Measured m = measure_fill(c.rings, FillRule::EvenOdd, st);
    EXPECT_EQ(m.crossings, 0u) << c.what;
    EXPECT_EQ(m.outside, 0u) << c.what;
    EXPECT_LE(m.largest_bare, 1.0f) << c.what;
    EXPECT_GE(m.covered, 0.97f) << c.what;
    EXPECT_EQ(m.later_jumps, c.jumps) << c.what;
    const TravelMeasure t = measure_travel(c.rings, FillRule::EvenOdd, st, s.spacing_mm, 0.0f);
    EXPECT_LE(t.exposed_mm, c.on_rows) << c.what << ": near " << t.worst.x << ", " << t.worst.y;
  }
}

// The leg the driver lays from a fill's last stitch to the end point stops
// on the outline where the point lies outside the shape: the fill ends on
// the outline nearest the point and no needle goes outside.
TEST(GuidedPoints, AnEndPointOutsideTheShapeIsMetOnTheOutlineNearestIt) {
  const struct {
    const char* what;
    Vec2 last;  // the fill's last stitch
    Vec2 end;
    Vec2 ends_at;
  } cases[] = {
      {"the fill ends on the outline nearest the point: no leg", {10, 5}, {12.8f, 5}, {10, 5}},
      {"the fill ends elsewhere: a leg inside to the outline", {1, 1}, {12.8f, 5}, {10, 5}},
      {"a point inside: the leg goes to it", {1, 1}, {9, 5}, {9, 5}},
  };
  for (const auto& c : cases) {
    objects::DesignObject o;
    o.id = 3;
    o.stitch_style = objects::StitchStyle::Fill{};
    o.subpaths = {stitches_test::square_path(0, 0, 10)};
    o.end_point = c.end;
    stitches::driver::StyleOutput out;
    out.rings = stitches::flatten_subpaths(o.subpaths);
    stitches::Run fill;
    fill.kind = stitches::RunKind::Fill;
    fill.points = {{5, 5}, c.last};
    out.runs = {fill};
    stitches::driver::order_for_endpoints(o, stitches::driver::generator_endpoints(o), out);
    for (const auto& r : out.runs)
      for (Vec2 p : r.points) {
        EXPECT_TRUE(p.x >= -0.01f && p.x <= 10.01f && p.y >= -0.01f && p.y <= 10.01f)
            << c.what << ": " << p.x << ", " << p.y;
      }
    EXPECT_LE(dist(out.runs.back().points.back(), c.ends_at), 1e-3f) << c.what;
  }
}

}  // namespace guided_points

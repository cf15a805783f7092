// Guided fills on shapes with holes and islands and under the guides users
// draw that do more than bend (circles, figures of eight, loops, V's, Z's,
// steps, spikes, guides off the shape), measured as an embroiderer would:
// no row crossing a row, no needle in a hole or off the shape, no bare
// patch, the whole region covered, no jump within one piece of the shape,
// and no travel lying on rows already sewn away from the outline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/underlay.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"
#include "support/guided_measure.h"
#include "support/travel_measure.h"

namespace guided_region {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using stitches::edges::EdgeIndex;
using Rings = std::vector<std::vector<Vec2>>;

std::vector<Vec2> closed(std::vector<Vec2> pts) {
  pts.push_back(pts.front());
  return pts;
}

// One sine period across the 100 mm rectangle and 5 mm past each side.
std::vector<Vec2> wave(float amplitude, int nodes) {
  std::vector<Vec2> g;
  for (int i = 0; i < nodes; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(nodes - 1);
    g.push_back({-5.0f + 110.0f * f, 30.0f + amplitude * std::sin(6.2831853f * f)});
  }
  return g;
}

struct Case {
  std::string what;
  Rings rings;
  std::vector<Vec2> guide;  // as the editor samples it
  std::size_t parts = 1;    // connected pieces of the region
  float spacing = 0.4f;
  bool stagger = false;
  bool underlay = false;  // a tatami underlay sewn first, under the rows
  // The travel (with its legs) on sewn rows farther than 1 mm from the
  // outline allowed, mm: none where every row ends on the outline, at a
  // ridge it is sewn through or beside the next row sewn (the rings of a
  // figure of eight or a loop); the rows turning along an ellipse's middle
  // still leave the first half spacing of a leg that leaves a row's end.
  float on_rows = 0.0f;
};

std::vector<Case> cases() {
  const std::vector<Vec2> rect = rect_ring(0, 0, 100, 60);
  const std::vector<Vec2> hole = circle({50, 30}, 12, 96, true);
  const std::vector<Vec2> the_wave = wave(9.0f, 400);
  std::vector<Vec2> eight;
  for (int i = 0; i <= 40; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / 40.0f;
    eight.push_back({50.0f + 40.0f * std::sin(t), 30.0f + 20.0f * std::sin(2.0f * t)});
  }
  std::vector<Vec2> ellipse;
  for (int i = 0; i < 96; ++i) {
    const float t = 6.2831853f * static_cast<float>(i) / 96.0f;
    ellipse.push_back({50.0f + 35.0f * std::cos(t), 30.0f + 15.0f * std::sin(t)});
  }
  std::vector<Vec2> loop{{-5, 30}};
  for (int i = 0; i <= 32; ++i) {
    const float a = -1.5707963f + 6.2831853f * static_cast<float>(i) / 32.0f;
    loop.push_back({50.0f + 10.0f * std::cos(a), 40.0f + 10.0f * std::sin(a)});
  }
  loop.push_back({105, 30});
  std::vector<Vec2> step, spike = wave(9.0f, 21);
  for (int i = 0; i < 21; ++i) step.push_back({-5.0f + 5.5f * static_cast<float>(i), i == 10 ? 50.0f : 30.0f});
  spike[10].y += 25.0f;
  const std::vector<Vec2> pentagon{{0, 0}, {79, 0}, {79, 52}, {39.5f, 82}, {0, 52}};
  const std::vector<Vec2> pen_guide{{-5, 20}, {60, 35}, {15, 62}, {85, 84}};
  return {
      {"hole under the wave", {rect, hole}, the_wave},
      {"donut under the wave", {circle({50, 30}, 30, 192, false), hole}, the_wave},
      {"hole listed first", {hole, rect}, the_wave},
      {"two islands", {rect_ring(0, 0, 40, 60), rect_ring(60, 0, 100, 60)}, the_wave, 2},
      {"circle guide", {rect}, evenly_sampled(closed(regular_ring({50, 30}, 25, 24)))},
      {"circle guide, 0.3 mm rows staggered", {rect}, evenly_sampled(closed(regular_ring({50, 30}, 25, 24))), 1, 0.3f,
       true},
      {"ellipse guide", {rect}, evenly_sampled(closed(ellipse))},
      {"ellipse guide, 0.3 mm rows staggered", {rect}, evenly_sampled(closed(ellipse)), 1, 0.3f, true},
      {"figure of eight", {rect}, evenly_sampled(eight)},
      {"figure of eight, 0.3 mm rows staggered", {rect}, evenly_sampled(eight), 1, 0.3f, true},
      {"loop", {rect}, evenly_sampled(loop)},
      {"loop, 0.3 mm rows staggered", {rect}, evenly_sampled(loop), 1, 0.3f, true},
      {"Z", {rect}, evenly_sampled({{-5, 20}, {70, 20}, {30, 40}, {105, 40}})},
      {"step", {rect}, evenly_sampled(step)},
      {"V", {rect}, evenly_sampled({{-5, 10}, {50, 30}, {-5, 50}})},
      {"spike", {rect}, evenly_sampled(spike)},
      {"2-node guide outside the shape", {rect}, evenly_sampled({{-5, 80}, {105, 90}})},
      {"wave leaving the shape and returning", {rect}, evenly_sampled(wave(45.0f, 400))},
      {"pentagon under a drawn corner", {pentagon}, evenly_sampled(pen_guide)},
      {"pentagon under a drawn corner, 0.3 mm rows staggered", {pentagon}, evenly_sampled(pen_guide), 1, 0.3f, true},
      {"pentagon under a drawn corner, 0.3 mm rows staggered over tatami underlay", {pentagon},
       evenly_sampled(pen_guide), 1, 0.3f, true, true},
      {"small circle guide", {rect}, evenly_sampled(closed(regular_ring({50, 30}, 5, 24)))},
  };
}

// A case sewn as the editor sews a fill under a guide.
std::vector<Stitch> sew(const Case& c, const stitches::fill::Hints& hints = {}) {
  auto p = fine_parallel();
  p.spacing_mm = c.spacing;
  if (c.stagger) {
    p.stagger_fraction = 0.25f;
    p.stagger_repeats = 4;
  }
  return stitches::fill::fill_region(c.rings, FillAlgorithm{p}, std::nullopt, std::nullopt, &c.guide, 7,
                                     FillRule::EvenOdd, hints);
}

// The row-crossing count itself: stitches that cross at any real angle
// count, stitches along one line (a spur sewn out to a ridge's tip and
// back, its needles rounded a little off the line) do not.
TEST(GuidedRegion, RowCrossingsAreCountedAtAnyAngleButNotAlongOneLine) {
  auto sewn = [](std::vector<Vec2> pts) {
    std::vector<Stitch> st;
    for (Vec2 q : pts) st.push_back({q.x, q.y, false, false, false});
    return st;
  };
  const struct {
    const char* what;
    std::vector<Vec2> points;
    std::size_t crossings;
  } cases[] = {
      {"a spur out and back along a line, its needles rounded off it by a hundred-thousandth",
       {{56.1893f, 30.0f}, {51.9143f, 30.0f}, {52.8875f, 29.99999f}, {55.7559f, 30.00001f}}, 0},
      {"a stitch back across the row at half a degree", {{0, 0}, {5, 0}, {5, 0.02f}, {0, -0.0236f}}, 1},
      {"a stitch back across the row at two degrees", {{0, 0}, {5, 0}, {5, 0.1f}, {0, -0.0746f}}, 1},
      {"a row crossed at a right angle", {{0, 0}, {5, 0}, {5, 1}, {2.5f, 1}, {2.5f, -1}}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(sewn_over_sewn(sewn(c.points), 1, 0.2f, false).count, c.crossings) << c.what;
}

// Every case: no row crossing a row, no needle in a hole or off the
// region, no bare patch over 0.5 mm², at least 99 % of the region within
// 0.3 mm of thread, one jump to each further island at most, no stitch
// over the maximum, and travel (with the leg it arrives by) on sewn rows
// only within 1 mm of the outline. The rows are measured on their own:
// an underlay sewn before them neither covers a bare patch nor counts as
// rows sewn over, but its needles stay on the region too.
TEST(GuidedRegion, EveryGuideOnEveryRegionSewsTheWholeRegionWithoutCrossings) {
  for (const Case& c : cases()) {
    const auto st = sew(c);
    ASSERT_FALSE(st.empty()) << c.what;
    const Measured m = measure_fill(c.rings, FillRule::EvenOdd, st);
    EXPECT_EQ(m.crossings, 0u) << c.what;
    EXPECT_EQ(m.outside, 0u) << c.what;
    EXPECT_LE(m.largest_bare, 0.5f) << c.what;
    EXPECT_GE(m.covered, 0.99f) << c.what;
    EXPECT_LE(m.later_jumps, c.parts - 1) << c.what;
    EXPECT_LE(m.longest, 3.0f + 1e-3f) << c.what;
    const TravelMeasure t = measure_travel(c.rings, FillRule::EvenOdd, st, c.spacing, 0.0f);
    EXPECT_LE(t.exposed_mm, c.on_rows) << c.what << ": near " << t.worst.x << ", " << t.worst.y << " of " << t.travel_mm
                                  << " mm of travel";
    if (c.underlay) {
      std::vector<Stitch> under;
      for (const auto& run : stitches::fill::tatami_underlay(c.rings, 1.5f, 135.0f, 1.5f, FillRule::EvenOdd))
        for (Vec2 q : run.points) under.push_back({q.x, q.y, false, false, false});
      EXPECT_FALSE(under.empty()) << c.what;
      EXPECT_EQ(points_outside(c.rings, FillRule::EvenOdd, under, 0.1f), 0u) << c.what;
    }
  }
}

// The total travel, hidden or not, of each named case of the table is at
// most its bound, mm.
struct TravelBound {
  const char* what;
  float most_travel;
};
void expect_travel_within(const std::vector<TravelBound>& bounds) {
  const std::vector<Case> all = cases();
  for (const auto& b : bounds) {
    const auto c = std::find_if(all.begin(), all.end(), [&](const Case& x) { return x.what == b.what; });
    ASSERT_NE(c, all.end()) << b.what;
    const TravelMeasure t = measure_travel(c->rings, FillRule::EvenOdd, sew(*c), c->spacing, 0.0f);
    EXPECT_LE(t.travel_mm, b.most_travel) << b.what;
  }
}

// Rows round a closed guide, outside it, pass the guide's seam (where the
// position along it starts again): they stack into blocks sewn back and
// forth as rows do everywhere else, and the needle does not swing across
// the shape from row to row with long travel hidden under the fill. The
// rings round the guide are sewn from the innermost outward whether more
// of them lie inside the guide or outside it, and rows meeting the
// outline at a slant beyond them are sewn back and forth. Bounds: all
// travel, hidden or not, mm (it was 286 mm for the small circle, with
// every row that passes the seam sewn on its own and its rings sewn from
// the outside in, 469 and 628 mm for the circle, 414 mm for the ellipse).
TEST(GuidedRegion, RowsRoundAClosedGuideStackAcrossItsSeam) {
  expect_travel_within({
      {"small circle guide", 130.0f},
      {"circle guide", 240.0f},
      {"circle guide, 0.3 mm rows staggered", 350.0f},
      {"ellipse guide", 350.0f},
  });
}

// Under an open guide too, rows whose ends lie a little more than a link
// apart are sewn back and forth with a short move between their ends,
// not all one way with the needle travelling the length of each row back
// to its start under the next: that travel is hidden but is bulk under
// the fill and machine time. Bounds: all travel, mm (sewn all one way it
// was 83 mm for the two islands, 52 mm for the Z, 1,138 mm for the guide
// outside the shape and 274 mm for the staggered pentagon).
TEST(GuidedRegion, RowsUnderAnOpenGuideAreSewnBackAndForthNotTravelledBack) {
  expect_travel_within({
      {"two islands", 61.0f},
      {"Z", 10.5f},
      {"2-node guide outside the shape", 61.0f},
      {"pentagon under a drawn corner, 0.3 mm rows staggered", 240.0f},
  });
}

// A fill with a start point, an end point or both (1 mm inside the low
// and the high corner of the region's box) is as sound as without them:
// its nests of rings are sewn after the rows by the start point, the
// needle reaching them under rows still to come. Its first stitch lies
// within 1.5 mm of the start point (the nearest row end) and its last
// within 1.5 mm of the end point, always, and the travel to the rows by
// the end point stays off sewn rows: the loop's corner by the end point is
// reached under rows still to come or along the outline, not across the
// rings from the row the needle left the loop's nest by (that row's first
// stretch, sewn last of all without an end point, once left 28 mm of
// travel on the rings).
TEST(GuidedRegion, StartAndEndPointsKeepTravelOffTheRows) {
  enum class Given { Start, End, Both };
  constexpr float kNear = 1.5f;
  const struct {
    const char* what;
    Given given;
    float on_rows = 0.0f;  // mm of travel on sewn rows allowed
  } bounds[] = {
      {"figure of eight", Given::Start}, {"figure of eight", Given::End}, {"figure of eight", Given::Both},
      {"loop", Given::Start},            {"loop", Given::End},           {"loop", Given::Both},
      {"small circle guide", Given::Start}, {"small circle guide", Given::End}, {"small circle guide", Given::Both},
      {"circle guide", Given::Start},    {"circle guide", Given::End},   {"circle guide", Given::Both},
      {"Z", Given::Start},               {"Z", Given::End},              {"Z", Given::Both},
  };
  const std::vector<Case> all = cases();
  for (const auto& b : bounds) {
    const auto c = std::find_if(all.begin(), all.end(), [&](const Case& x) { return x.what == b.what; });
    ASSERT_NE(c, all.end()) << b.what;
    const RingBox box = ring_box(c->rings);
    stitches::fill::Hints hints;
    if (b.given != Given::End) hints.start = Vec2{box.x0 + 1.0f, box.y0 + 1.0f};
    if (b.given != Given::Start) hints.end = Vec2{box.x1 - 1.0f, box.y1 - 1.0f};
    const std::string what =
        std::string(b.what) + (b.given == Given::Start ? ", start" : b.given == Given::End ? ", end" : ", both");
    const auto st = sew(*c, hints);
    ASSERT_FALSE(st.empty()) << what;
    const Measured m = measure_fill(c->rings, FillRule::EvenOdd, st);
    EXPECT_EQ(m.crossings, 0u) << what;
    EXPECT_EQ(m.outside, 0u) << what;
    EXPECT_LE(m.largest_bare, 0.5f) << what;
    EXPECT_GE(m.covered, 0.99f) << what;
    EXPECT_EQ(m.later_jumps, 0u) << what;
    EXPECT_LE(m.longest, 3.0f + 1e-3f) << what;
    const TravelMeasure t = measure_travel(c->rings, FillRule::EvenOdd, st, c->spacing, 0.0f);
    EXPECT_LE(t.exposed_mm, b.on_rows) << what << ": near " << t.worst.x << ", " << t.worst.y;
    if (hints.start) {
      EXPECT_LE(distance(*hints.start, Vec2{st.front().x, st.front().y}), kNear) << what;
    }
    if (hints.end) {
      EXPECT_LE(distance(*hints.end, Vec2{st.back().x, st.back().y}), kNear) << what;
    }
  }
}


// Rows across the teeth of a comb parted by slits narrower than half a
// spacing: the needle steps across each slit from one tooth's piece of a
// row to the next, where the way round runs down one slit and up the next
// (19 m of travel for this 40 x 25 mm comb, and five times the rows
// across a star of such spikes).
TEST(GuidedRegion, RowsStepAcrossHairlineSlitsBetweenTeeth) {
  constexpr int kTeeth = 20;
  constexpr float kPitch = 2.0f, kSlit = 0.15f, kBase = 5.0f, kTop = 25.0f;
  std::vector<Vec2> comb{{0, 0}, {kPitch * kTeeth, 0}, {kPitch * kTeeth, kTop}};
  for (int i = kTeeth - 1; i >= 1; --i) {
    const float x = kPitch * static_cast<float>(i);
    comb.insert(comb.end(), {{x + kSlit, kTop}, {x + kSlit, kBase}, {x, kBase}, {x, kTop}});
  }
  comb.push_back({0, kTop});
  const Case c{"comb", {comb}, evenly_sampled({{-5, 12}, {45, 12}})};
  const std::vector<Stitch> st = sew(c);
  const TravelMeasure t = measure_travel(c.rings, FillRule::EvenOdd, st, c.spacing, 0.0f);
  const Measured m = measure_fill(c.rings, FillRule::EvenOdd, st, 0.1f);
  EXPECT_EQ(m.later_jumps, 0u);
  EXPECT_LE(t.travel_mm, 10.0f);
}

}  // namespace guided_region

/*
 * Exercises the route from a filled shape to satin columns in the object list. analyze turns an
 * object into either columns or a verdict saying why there are none, order_columns arranges
 * columns for short travel and may reverse them, and apply_to_object writes them back into the
 * list. Small builders make the shapes, and rail nodes with equal index on the two rails are read
 * as the ends of one rung. Since the direction of a column is a result of the ordering, several
 * tests accept either end as the start.
 */
#include "algo/satin_convert/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "algo/satin_convert/rails.h"
#include "algo/satin_convert/records.h"
#include "model/objects/object_list.h"
#include "support/model_fixtures.h"

namespace satin_convert {
namespace {

using model_ops_test::poly;
using objects::Subpath;

// Analysis refuses an object whose style is not Fill, so the shape tests build their input here.
// The object gets id 1.
objects::DesignObject fill_object(std::vector<Subpath> subpaths) {
  objects::DesignObject o = model_ops_test::object(1, std::move(subpaths));
  o.stitch_style = objects::StitchStyle{objects::StitchStyle::Fill{}};
  return o;
}

// The corners go round from (x, y) along x first, so rect(0, 0, 40, 4) gives (0,0), (40,0),
// (40,4), (0,4). The path is closed, so the last side back to the start is implied.
Subpath rect(float x, float y, float w, float h) {
  return poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, true);
}

std::vector<Vec2> nodes_a(const SatinColumn& c) { return rail_nodes(c.rail_a); }
std::vector<Vec2> nodes_b(const SatinColumn& c) { return rail_nodes(c.rail_b); }

// Node k of one rail and node k of the other form a rung, which is why equal counts are asserted
// before the loop indexes both. On a 40 by 4 bar such a rung must measure 4 within 0.05, and 30
// nodes is a lower bound that leaves the exact spacing free.
TEST(Analyze, LongRectangleBecomesOneColumnWhoseRungsSpanItsWidth) {
  const Analysis a = analyze(fill_object({rect(0, 0, 40, 4)}), 5.0f);
  ASSERT_TRUE(a.converted()) << static_cast<int>(a.verdict.kind);
  ASSERT_EQ(a.columns->size(), 1u);
  const auto A = nodes_a((*a.columns)[0]), B = nodes_b((*a.columns)[0]);
  ASSERT_EQ(A.size(), B.size());
  ASSERT_GE(A.size(), 30u);
  for (std::size_t k = 0; k < A.size(); ++k) EXPECT_NEAR(geom::distance(A[k], B[k]), 4.0f, 0.05f) << k;
  // The column reaches both short ends.
  EXPECT_NEAR(std::min(A.front().x, A.back().x), 0.0f, 0.1f);
  // The column may run either way, so the larger x of the two ends is compared with the right edge
  // instead of assuming that the back lies there.
  EXPECT_NEAR(std::max(A.front().x, A.back().x), 40.0f, 0.1f);
}

TEST(Analyze, Verdicts) {
  objects::DesignObject running = model_ops_test::object(1, {rect(0, 0, 40, 4)});
  running.stitch_style = objects::StitchStyle{objects::StitchStyle::Running{}};
  // A subpath with no segments is a different input from an object with no subpaths; both must end
  // as NotFilled even though the style is Fill.
  Subpath empty;
  struct Case {
    const char* what;
    objects::DesignObject object;
    float widest;
    bool converts;
    // Compared only when converts is false. In the converting rows NoColumn just fills the slot.
    VerdictKind kind;
    // Compared only when converts is true; the refused rows carry 0 here.
    std::size_t columns;
  };
  const std::vector<Case> cases{
      {"running style", running, 5.0f, false, VerdictKind::NotFilled, 0},
      {"no segments", fill_object({empty}), 5.0f, false, VerdictKind::NotFilled, 0},
      {"no subpaths", fill_object({}), 5.0f, false, VerdictKind::NotFilled, 0},
      {"all paths degenerate", fill_object({poly({{1, 1}, {1, 1}, {1, 1}}, true)}), 5.0f, false,
       VerdictKind::NoColumn, 0},
      {"too wide for the setting", fill_object({rect(0, 0, 40, 4)}), 3.0f, false, VerdictKind::TooWide, 0},
      {"wide blob after a thin stroke", fill_object({rect(0, 0, 30, 2), rect(0, 10, 30, 20)}), 5.0f, false,
       VerdictKind::TooWide, 0},
      {"thinner than half a millimetre", fill_object({rect(0, 0, 20, 0.3f)}), 5.0f, false, VerdictKind::TooNarrow, 0},
      {"tiny speck", fill_object({rect(0, 0, 0.3f, 0.3f)}), 5.0f, false, VerdictKind::TooNarrow, 0},
      {"L shape: one column around the corner",
       fill_object({poly({{0, 0}, {30, 0}, {30, 3}, {3, 3}, {3, 30}, {0, 30}}, true)}), 5.0f, true,
       VerdictKind::NoColumn, 1},
      {"two separate bars", fill_object({rect(0, 0, 20, 3), rect(0, 10, 20, 3)}), 5.0f, true, VerdictKind::NoColumn,
       2},
      {"self-intersecting bow tie", fill_object({poly({{0, 0}, {20, 4}, {20, 0}, {0, 4}}, true)}), 5.0f, true,
       VerdictKind::NoColumn, 2},
      {"a good bar beside a ring that fails the check: no column at all",
       fill_object({rect(30, 0, 20, 3), model_ops_test::circle(0, 0, 10), model_ops_test::circle(0, 0, 8)}), 5.0f,
       false, VerdictKind::PoorQuality, 0},
      {"ring around a hole", fill_object({model_ops_test::circle(0, 0, 10), model_ops_test::circle(0, 0, 8)}), 5.0f,
       false, VerdictKind::PoorQuality, 0},
  };
  for (const Case& c : cases) {
    const Analysis a = analyze(c.object, c.widest);
    EXPECT_EQ(a.converted(), c.converts) << c.what << " " << static_cast<int>(a.verdict.kind);
    if (c.converts) {
      // The check above does not stop the test when it fails, so the optional is tested first. A
      // shape that unexpectedly fails to convert then counts as 0 columns instead of dereferencing
      // an empty optional.
      EXPECT_EQ(a.columns ? a.columns->size() : 0u, c.columns) << c.what;
    } else {
      EXPECT_EQ(a.verdict.kind, c.kind) << c.what;
      // The measured report goes with PoorQuality alone; the other refusals must leave it empty.
      EXPECT_EQ(a.verdict.report.has_value(), c.kind == VerdictKind::PoorQuality) << c.what;
    }
  }
}

TEST(Analyze, WidthTestsAreStrict) {
  // Exactly the widest inscribed width of the raster passes; a hair less
  // does not.
  const objects::DesignObject bar = fill_object({rect(0, 0, 40, 4)});
  // Uses the same corners as the bar, so the limit is taken from the raster's own measurement. The
  // nominal width of 4 could differ from it slightly and would not hit the boundary exactly.
  const auto field = rasterize_distance({{{0, 0}, {40, 0}, {40, 4}, {0, 4}}});
  ASSERT_TRUE(field);
  // The field holds distances to the outline, so its largest value is half a width and has to be
  // doubled.
  const float widest = 2.0f * field->largest();
  EXPECT_TRUE(analyze(bar, widest).converted());
  // nextafter towards 0 gives the closest smaller float, the least possible step below the limit,
  // and that is already TooWide.
  EXPECT_EQ(analyze(bar, std::nextafter(widest, 0.0f)).verdict.kind, VerdictKind::TooWide);
}

TEST(Analyze, LShapeRailsRunFromOneArmToTheOther) {
  const Analysis a = analyze(fill_object({poly({{0, 0}, {30, 0}, {30, 3}, {3, 3}, {3, 30}, {0, 30}}, true)}), 5.0f);
  ASSERT_TRUE(a.converted());
  const auto A = nodes_a((*a.columns)[0]), B = nodes_b((*a.columns)[0]);
  // The midpoints of the first and last rungs stand for the two ends of the column, whichever rail
  // is A.
  const Vec2 s = (A.front() + B.front()) * 0.5f, e = (A.back() + B.back()) * 0.5f;
  // One end at the tip of the horizontal arm, the other at the tip of the
  // vertical arm.
  const bool x_first = s.x > 25.0f;
  // Either arm may come first, so the ends are sorted by x before checking. The tips lie at x = 30
  // and y = 30, and the limit of 29 allows the end rung to stop up to 1 short of them.
  const Vec2 horizontal_tip = x_first ? s : e, vertical_tip = x_first ? e : s;
  EXPECT_GT(horizontal_tip.x, 29.0f);
  EXPECT_GT(vertical_tip.y, 29.0f);
}

// Not-a-number, infinite, huge and self-crossing outlines may be refused or converted. What must
// hold is that analyze returns and that columns it does give have matching rails and finite nodes
// on rail A.
TEST(Analyze, HostileInputsStayBounded) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<objects::DesignObject> hostile{
      fill_object({poly({{nan, nan}, {nan, 1}, {1, nan}}, true)}),
      fill_object({poly({{0, 0}, {inf, 0}, {inf, 4}, {0, 4}}, true)}),
      fill_object({rect(0, 0, 1e6f, 3)}),
      fill_object({rect(-1e9f, -1e9f, 2e9f, 2e9f)}),
      fill_object({rect(0, 0, 3000, 3)}),
      fill_object({poly({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, -3}, {5, 13}}, true)}),
  };
  // A star of many thin spikes.
  std::vector<Vec2> star;
  // The angle grows by pi/100 per point, so 200 points make one full turn. Even points lie at
  // radius 30 and odd ones at 3, which gives 100 spikes.
  for (int i = 0; i < 200; ++i) {
    const float t = static_cast<float>(i) * 3.14159265f / 100.0f;
    const float r = i % 2 ? 3.0f : 30.0f;
    star.push_back({r * std::cos(t), r * std::sin(t)});
  }
  Subpath s;
  // The modulo joins the last point to the first: for i = 199 the line runs from star[199] to
  // star[0].
  for (std::size_t i = 0; i < star.size(); ++i) s.segments.push_back(model_ops_test::line(star[i], star[(i + 1) % star.size()]));
  s.closed = true;
  hostile.push_back(fill_object({s}));
  for (std::size_t i = 0; i < hostile.size(); ++i) {
    const Analysis a = analyze(hostile[i], 5.0f);
    // A refusal is an acceptable answer here, so the rails are looked at only after a conversion.
    if (a.converted())
      for (const SatinColumn& c : *a.columns) {
        EXPECT_EQ(rail_nodes(c.rail_a).size(), rail_nodes(c.rail_b).size()) << i;
        for (const Vec2 p : rail_nodes(c.rail_a)) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << i;
      }
  }
  // Index 4 is the 3000 by 3 bar, which is long but has an ordinary width, so its length alone
  // must not get it refused. The index depends on the order of the list above.
  EXPECT_TRUE(analyze(hostile[4], 5.0f).converted());
}

// Rail B is rail A moved by width in y, so the first node of rail A is a0 until the column is
// reversed. The ordering tests rely on that to recognise a column and its direction.
SatinColumn straight(Vec2 a0, Vec2 a1, float width) {
  return {rails::polyline_to_subpath({a0, a1}), rails::polyline_to_subpath({a0 + Vec2{0, width}, a1 + Vec2{0, width}})};
}

TEST(OrderColumns, SingleColumnUnchanged) {
  std::vector<SatinColumn> one{straight({0, 0}, {10, 0}, 1)};
  const auto before = one;
  order_columns(one);
  EXPECT_EQ(one, before);
}

// The first column ends at x = 10. Entering the second at its right end costs 1.5 of travel
// between rung midpoints, while entering at its left end would cost about 10.1, so the second must
// be flipped.
TEST(OrderColumns, ParallelColumnsSecondReversed) {
  // Two equally long columns 1 mm apart, both running left to right.
  std::vector<SatinColumn> cols{straight({0, 0}, {10, 0}, 0.5f), straight({0, 1.5f}, {10, 1.5f}, 0.5f)};
  order_columns(cols);
  EXPECT_EQ(nodes_a(cols[0]).front(), (Vec2{0, 0}));
  EXPECT_EQ(nodes_a(cols[1]).front(), (Vec2{10, 1.5f}));
  EXPECT_EQ(nodes_a(cols[1]).back(), (Vec2{0, 1.5f}));
}

TEST(OrderColumns, RowStartsWithTheLongerEndColumn) {
  // Three columns in a row with equal gaps; the last is the longest, so the
  // tour from it (reversed, running right to left) wins the near-tie.
  std::vector<SatinColumn> cols{straight({0, 0}, {10, 0}, 1), straight({12, 0}, {22, 0}, 1),
                                straight({24, 0}, {40, 0}, 1)};
  // The lengths are 10, 10 and 16 and both gaps are 2, so travel is 4 in either direction and
  // cannot decide. Starting from the longer end column puts x = 40 first, and all three columns
  // come out reversed.
  order_columns(cols);
  EXPECT_EQ(nodes_a(cols[0]).front(), (Vec2{40, 0}));
  EXPECT_EQ(nodes_a(cols[1]).front(), (Vec2{22, 0}));
  EXPECT_EQ(nodes_a(cols[2]).front(), (Vec2{10, 0}));
}

// A row of equal columns with one twice as long in the middle. Up to the
// exact count every start is tried and the tour runs from one end of the
// row; above it the one tour starts at the longest column.
TEST(OrderColumns, LargeCountsStartAtTheLongestColumn) {
  struct Case {
    std::size_t count;
    bool starts_at_longest;
  };
  // The first two counts sit on either side of the switch between the methods, and 300 tests the
  // second one at a larger size.
  for (const Case c : {Case{kExactTourColumns, false}, Case{kExactTourColumns + 1, true}, Case{300, true}}) {
    std::vector<SatinColumn> cols;
    const std::size_t middle = c.count / 2;
    float x = 0.0f;
    for (std::size_t k = 0; k < c.count; ++k) {
      // The longest column sits in the middle, not at an end, so the two ways of choosing a start
      // give visibly different first columns.
      const float len = k == middle ? 20.0f : 10.0f;
      cols.push_back(straight({x, 0}, {x + len, 0}, 1));
      x += len + 2.0f;
    }
    std::vector<float> starts;
    for (const auto& col : cols) starts.push_back(nodes_a(col).front().x);
    // Taken before ordering, because order_columns rearranges cols in place and middle no longer
    // points to the long column afterwards.
    const float longest_start = starts[middle];
    order_columns(cols);
    ASSERT_EQ(cols.size(), c.count);
    // Every column placed once: the set of start-or-end x values is kept.
    std::vector<float> seen;
    // The smaller x of the two ends is the left end whether or not the column was reversed, so it
    // identifies the column. The starts were collected with x growing and are already sorted; only
    // seen needs sorting.
    for (const auto& col : cols) seen.push_back(std::min(nodes_a(col).front().x, nodes_a(col).back().x));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, starts) << c.count;
    const float first = std::min(nodes_a(cols[0]).front().x, nodes_a(cols[0]).back().x);
    // Exact comparison of floats works because the coordinates are small whole numbers. With 300
    // columns, for example, the longest starts at 150 * 12 = 1800.
    EXPECT_EQ(first == longest_start, c.starts_at_longest) << c.count;
  }
}

TEST(OrderColumns, AnalyzedSectionsComeOutInSewingOrder) {
  // The bars are passed in the order left, right, middle, so keeping the input order would fail
  // the travel limit below.
  const Analysis a = analyze(fill_object({rect(0, 0, 10, 3), rect(24, 0, 10, 3), rect(12, 0, 10, 3)}), 5.0f);
  ASSERT_TRUE(a.converted());
  ASSERT_EQ(a.columns->size(), 3u);
  float travel = 0.0f;
  for (std::size_t k = 0; k + 1 < 3; ++k) {
    const auto& c = (*a.columns)[k];
    const auto& n = (*a.columns)[k + 1];
    // Travel goes from the middle of a column's last rung to the middle of the next one's first
    // rung. The two gaps of 2 add up to about 4, while a jump from the left bar straight to the
    // right one would cost about 14 by itself.
    travel += geom::distance((nodes_a(c).back() + nodes_b(c).back()) * 0.5f,
                             (nodes_a(n).front() + nodes_b(n).front()) * 0.5f);
  }
  EXPECT_LT(travel, 5.0f);  // along the row, never doubling back
}

// Ids start at 1 while indices start at 0, so the object at index i has id i + 1. The tests below
// convert index 4 and therefore look for id 5.
objects::ObjectList ten_objects() {
  std::vector<objects::DesignObject> objs;
  for (std::uint32_t i = 0; i < 10; ++i) objs.push_back(model_ops_test::object(i + 1, {rect(0, 0, 5, 5)}));
  return model_ops_test::list_of(std::move(objs), {1});
}

// With a single pair the object is converted in place: id, name and end point survive, while the
// start point is cleared. The two subpaths afterwards are the two rails.
TEST(ApplyToObject, OnePairKeepsNameIdAndPlace) {
  objects::ObjectList list = ten_objects();
  list.objects[4].name = "Leaf";
  list.objects[4].start_point = Vec2{1, 1};
  list.objects[4].end_point = Vec2{2, 2};
  list.objects[4].subpaths.push_back(rect(1, 1, 1, 1));
  const std::uint32_t next = list.next_id;
  EXPECT_EQ(apply_to_object(list, 4, {straight({0, 0}, {10, 0}, 2)}), 1u);
  const auto& o = list.objects[4];
  EXPECT_EQ(o.name, "Leaf");
  EXPECT_EQ(o.id, 5u);
  EXPECT_EQ(o.subpaths.size(), 2u);
  EXPECT_TRUE(o.stitch_style.is<objects::StitchStyle::SatinColumn>());
  EXPECT_EQ(o.stitch_style, converted_satin_style());
  EXPECT_FALSE(o.start_point);
  EXPECT_EQ(o.end_point, (Vec2{2, 2}));
  EXPECT_TRUE(o.stale);
  // The selection moves from object 1 to the converted one. No object is added, so next_id must
  // stay as it was.
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{5});
  EXPECT_EQ(list.next_id, next);
  EXPECT_TRUE(list.changed);
}

TEST(ApplyToObject, ThreePairsGoInLastFirstSoTheFirstIsSewnFirst) {
  // The design is sewn from the end of the list: Leaf 1 (the object itself,
  // first pair) must come last among the three.
  objects::ObjectList list = ten_objects();
  list.objects[4].name = "Leaf";
  list.objects[4].thread_color = {10, 20, 30};
  list.objects[4].thread_color_source = objects::ColorSource{7, "Red", "Palette"};
  const std::uint32_t next = list.next_id;
  const std::uint32_t was_fifth = list.objects[5].id;
  const std::uint32_t was_third = list.objects[3].id;
  EXPECT_EQ(apply_to_object(list, 4,
                            {straight({0, 0}, {10, 0}, 2), straight({0, 5}, {10, 5}, 2), straight({0, 9}, {10, 9}, 2)}),
            3u);
  // Three pairs need two objects besides the original, so ten become twelve.
  ASSERT_EQ(list.objects.size(), 12u);
  EXPECT_EQ(list.objects[3].id, was_third);
  EXPECT_EQ(list.objects[4].name, "Leaf 3");
  EXPECT_EQ(list.objects[5].name, "Leaf 2");
  EXPECT_EQ(list.objects[6].name, "Leaf 1");
  EXPECT_EQ(list.objects[6].id, 5u);
  // Index 4 holds the third pair, at y = 9, and index 6 the first, at y = 0. Checking the rails as
  // well as the names shows that the geometry was placed in the same reversed order.
  EXPECT_EQ(nodes_a(straight({0, 9}, {10, 9}, 2)), rail_nodes(list.objects[4].subpaths[0]));
  EXPECT_EQ(nodes_a(straight({0, 0}, {10, 0}, 2)), rail_nodes(list.objects[6].subpaths[0]));
  // The object that followed the original moves from index 5 to 7, pushed along by the two
  // insertions.
  EXPECT_EQ(list.objects[7].id, was_fifth);
  // Ids are handed out in pair order, so the second pair gets next and the third next + 1. The
  // selection lists them in that order too, opposite to their places in the list.
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{5, next, next + 1}));
  EXPECT_EQ(list.objects[5].id, next);
  EXPECT_EQ(list.objects[4].id, next + 1);
  EXPECT_EQ(list.next_id, next + 2);
  // Indices 4 and 5 are the added objects. They take thread colour and colour source from the
  // original, but have no end point.
  for (std::size_t i = 4; i <= 5; ++i) {
    EXPECT_EQ(list.objects[i].thread_color, (objects::Rgb{10, 20, 30}));
    EXPECT_EQ(list.objects[i].thread_color_source, list.objects[6].thread_color_source);
    EXPECT_EQ(list.objects[i].random_seed, 2654435769u);
    EXPECT_FALSE(list.objects[i].end_point);
  }
}

// Index 10 is one past the last of ten objects, and the second call has a valid index but no
// pairs. Both return 0, and comparing the whole list shows that neither touched the selection or
// the ids.
TEST(ApplyToObject, NothingToDoChangesNothing) {
  objects::ObjectList list = ten_objects();
  const objects::ObjectList before = list;
  EXPECT_EQ(apply_to_object(list, 10, {straight({0, 0}, {10, 0}, 2)}), 0u);
  EXPECT_EQ(apply_to_object(list, 3, {}), 0u);
  EXPECT_EQ(list, before);
}

}  // namespace
}  // namespace satin_convert

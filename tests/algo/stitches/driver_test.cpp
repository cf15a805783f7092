/*
 * Runs the stitch driver in two ways. The first group builds a whole object, calls
 * generate_object_stitches on it and reads the runs, stitches and color blocks written back into
 * that object. The second calls single steps of the driver on a StyleOutput filled by hand, so
 * that the place where sewing begins and ends is known exactly; there the result of
 * generator_endpoints is passed on to order_for_endpoints, as the ordering depends on which points
 * were handed out. The last tests compare coarse and fine drawings of one circle. Objects and
 * caches are local to each test, so the tests can run in any order.
 */
#include "algo/stitches/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/stitch_helpers.h"
#include "model/objects/object.h"
#include "algo/stitches/edge_index.h"

using namespace stitches;
using objects::DesignObject;
using objects::StitchStyle;
using stitches_test::polyline_path;
using stitches_test::rect_ring;
using stitches_test::square_path;
using RunList = std::vector<stitches::Run>;

namespace {

// The id is the same for all objects made here, so two of them differ only in what the test passes
// in or sets afterwards.
DesignObject make_object(StitchStyle style, std::vector<objects::Subpath> subpaths) {
  DesignObject o;
  o.id = 5;
  o.stitch_style = std::move(style);
  o.subpaths = std::move(subpaths);
  return o;
}

StitchStyle running(float spacing, float fraction = 0.0f) {
  StitchStyle::Running r;
  r.spacing_mm = spacing;
  r.random_fraction = fraction;
  return r;
}

// Each call starts with an empty cache, so nothing carries over between calls. Tests that need a
// warm cache keep one of their own and call generate_object_stitches directly.
void generate(DesignObject& o) {
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
}

// Without a slot the run carries no color of its own, which is a case distinct from slot 0 in the
// bridging and color block tests. The connected flag is left at its default, so a test that finds
// it set knows the driver did it.
stitches::Run mk_driver_run(RunKind kind, std::vector<Vec2> pts, std::optional<std::uint64_t> slot = {}) {
  stitches::Run r;
  r.kind = kind;
  r.points = std::move(pts);
  r.color_slot = slot;
  return r;
}

// Stale lists that every regeneration must replace.
void fill_with_junk(DesignObject& o) {
  // All three result lists get an entry, so a path that returns early and forgets to clear one of
  // them is caught.
  o.runs = {mk_driver_run(RunKind::Fill, {{1, 1}})};
  o.stitches = {{1, 1}};
  o.color_blocks = {ColorBlock{}};
}

TEST(Driver, NothingToSew) {
  const std::vector<StitchStyle> styles = {
      running(1), StitchStyle::Bean{}, StitchStyle::Fill{}, StitchStyle::SatinColumn{},
      StitchStyle::Zigzag{}, StitchStyle::Guide{}, StitchStyle::Stop{}, StitchStyle::Motif{}};
  for (const StitchStyle& s : styles) {
    // Two subpaths without segments, not an empty list: the driver has to notice that there is no
    // geometry even though the subpath count looks usable, for a satin column's two rails as well.
    DesignObject empty = make_object(s, {objects::Subpath{}, objects::Subpath{}});
    fill_with_junk(empty);
    generate(empty);
    EXPECT_TRUE(empty.runs.empty()) << s.kind_name();
    EXPECT_TRUE(empty.stitches.empty());
    EXPECT_TRUE(empty.color_blocks.empty());
  }
  // Guides and stops give no stitches even with a drawable 10 mm line, so here the style alone
  // decides, not the lack of geometry.
  for (const StitchStyle& s : {StitchStyle{StitchStyle::Guide{}}, StitchStyle{StitchStyle::Stop{}}}) {
    DesignObject o = make_object(s, {polyline_path({{0, 0}, {10, 0}}, false)});
    fill_with_junk(o);
    generate(o);
    EXPECT_TRUE(o.runs.empty());
    EXPECT_TRUE(o.stitches.empty());
    EXPECT_TRUE(o.color_blocks.empty());
  }
}

TEST(Driver, ManualStitchesAreKeptBitForBit) {
  DesignObject o = make_object(StitchStyle::Manual{}, {});
  o.manual_points = {{0, 0, false}, {1.5f, -0.0f, false}, {3, 3, true}, {4, 4, false}, {5, 5, true}};
  generate(o);
  ASSERT_EQ(o.stitches.size(), o.manual_points.size());
  for (std::size_t i = 0; i < o.stitches.size(); ++i) {
    // The bytes are compared because -0.0f == 0.0f holds: an ordinary comparison would not notice
    // the second point's y losing its sign.
    EXPECT_EQ(std::memcmp(&o.stitches[i].x, &o.manual_points[i].x, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&o.stitches[i].y, &o.manual_points[i].y, sizeof(float)), 0);
    EXPECT_EQ(o.stitches[i].jump, o.manual_points[i].jump);
    EXPECT_FALSE(o.stitches[i].travel || o.stitches[i].stop);
  }
  // A jump begins a new run. The jumps are at indices 2 and 4, so the five points split into 0-1,
  // 2-3 and 4 alone; a run of one point is kept.
  ASSERT_EQ(o.runs.size(), 3u);
  EXPECT_EQ(o.runs[0].points.size(), 2u);
  EXPECT_EQ(o.runs[1].points.size(), 2u);
  EXPECT_EQ(o.runs[2].points.size(), 1u);
  for (const auto& r : o.runs) EXPECT_EQ(r.kind, RunKind::Manual);
  EXPECT_TRUE(o.color_blocks.empty());
}

std::vector<float> xs_of(const std::vector<Stitch>& st) {
  std::vector<float> out;
  for (const Stitch& s : st) out.push_back(s.x);
  return out;
}

// The spacing is not stretched to divide the path evenly: three full steps reach 9 mm and the
// remaining 1 mm becomes a short last stitch, so that the path's end is still sewn.
TEST(Driver, RunningTenMillimetresAtThree) {
  DesignObject o = make_object(running(3), {polyline_path({{0, 0}, {10, 0}}, false)});
  generate(o);
  ASSERT_EQ(o.runs.size(), 1u);
  EXPECT_EQ(o.runs[0].kind, RunKind::Running);
  const auto xs = xs_of(o.stitches);
  const std::vector<float> want = {0, 3, 6, 9, 10};
  ASSERT_EQ(xs.size(), want.size());
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], want[i], 2e-4f);
  EXPECT_TRUE(o.color_blocks.empty());
}

TEST(Driver, BeanAndSeveralSubpaths) {
  StitchStyle::Bean bean;
  bean.spacing_mm = 1;
  bean.repeat_count = 2;
  DesignObject o = make_object(bean, {polyline_path({{0, 0}, {2, 0}}, false),
                                      polyline_path({{0, 5}, {1, 5}}, false)});
  generate(o);
  ASSERT_EQ(o.runs.size(), 2u);
  EXPECT_EQ(o.runs[0].kind, RunKind::Bean);
  std::vector<float> xs;
  // Rounded to a thousandth, so that the whole sequence can be compared exactly. With a repeat
  // count of 2 each 1 mm step gives four points, there and back twice (0, 1, 0, 1), and one
  // closing point follows: 2 x 4 + 1 = 9 here, and 4 + 1 = 5 for the one-step second subpath.
  for (Vec2 p : o.runs[0].points) xs.push_back(std::round(p.x * 1000) / 1000);
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 0, 1, 1, 2, 1, 2, 2}));
  ASSERT_EQ(o.stitches.size(), 9u + 5u);
  EXPECT_TRUE(o.stitches[9].jump);  // the second subpath starts with a jump
}

// Both points lie 0.2 mm off the line, so they have to be brought onto it first. The start at x =
// 3 cuts the path in two: the piece back to 0 is sewn first, then the piece from 3 onwards. The
// end point at x = 8 adds no third run, and sewing finishes at the path's own end, x = 10.
TEST(Driver, RunningStartAndEndOnOnePath) {
  DesignObject o = make_object(running(1), {polyline_path({{0, 0}, {10, 0}}, false)});
  o.start_point = Vec2{3, 0.2f};
  o.end_point = Vec2{8, -0.2f};
  generate(o);
  ASSERT_EQ(o.runs.size(), 2u);
  // The stroke preparation placed both points; the driver keeps its order.
  EXPECT_NEAR(o.runs[0].points.front().x, 3, 1e-3f);
  EXPECT_NEAR(o.runs[0].points.back().x, 0, 1e-3f);
  EXPECT_NEAR(o.runs[1].points.front().x, 3, 1e-3f);
  EXPECT_NEAR(o.runs[1].points.back().x, 10, 1e-3f);
}

TEST(Driver, RunningStartOnAClosedPathRotatesRatherThanMoves) {
  const auto sq = square_path(0, 0, 10);
  DesignObject plain = make_object(running(2.5f), {sq});
  generate(plain);
  DesignObject started = make_object(running(2.5f), {sq});
  started.start_point = Vec2{10, 5};
  generate(started);
  ASSERT_EQ(started.runs.size(), 1u);
  const auto& pts = started.runs[0].points;
  EXPECT_NEAR(pts.front().x, 10, 1e-3f);
  EXPECT_NEAR(pts.front().y, 5, 1e-3f);
  EXPECT_NEAR(pts.back().y, 5, 1e-3f);
  // Every stitch still lies on the square's outline: the loop turned, nothing moved.
  for (Vec2 p : pts) {
    const float edge = std::min({std::fabs(p.x), std::fabs(p.x - 10), std::fabs(p.y), std::fabs(p.y - 10)});
    EXPECT_LT(edge, 1e-3f);
  }
  // Turning the loop leaves its length at 40 mm, so the number of stitches at 2.5 mm must stay the
  // same. A point lost or doubled at the moved seam would change it.
  EXPECT_EQ(pts.size(), plain.runs[0].points.size());
}

// The random fraction of 0.35 makes the stitch lengths uneven, so equal bytes show that the
// unevenness is repeatable and does not depend on earlier calls or on what the cache holds. The
// curve and the closed square with a start point bring in flattening, reordering and loop rotation
// as well.
TEST(Driver, SameObjectSameBytes) {
  DesignObject o = make_object(running(0.7f, 0.35f), {
      {{{{0, 0}, {10, 20}, {30, -20}, {40, 5}}}, {}, {}, {}, false},
      square_path(50, 0, 12),
  });
  o.start_point = Vec2{60, 6};
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  const auto first = o.stitches;
  const auto first_runs = o.runs;
  // Again with the warm cache, and with a fresh one.
  generate_object_stitches(o, cache, {});
  EXPECT_TRUE(stitches_test::same_bits(o.stitches, first));
  EXPECT_EQ(o.runs, first_runs);
  generate(o);
  EXPECT_TRUE(stitches_test::same_bits(o.stitches, first));
}

// Generation must end with a bounded result for spacings that are zero, negative, not finite or
// tiny. The path is 10 mm long, so at most 200 stitches means that even a spacing of 1e-30 is not
// followed below about 0.05 mm.
TEST(Driver, HostileValuesFinish) {
  const auto path = polyline_path({{0, 0}, {5, 0}, {5, 5}}, false);
  for (float spacing : {0.0f, -1.0f, NAN, INFINITY, 1e-30f}) {
    DesignObject o = make_object(running(spacing, 0.5f), {path});
    generate(o);
    EXPECT_FALSE(o.stitches.empty()) << spacing;
    EXPECT_LE(o.stitches.size(), 200u);
  }
  StitchStyle::Bean bean;
  bean.repeat_count = 255;
  bean.spacing_mm = -3;
  DesignObject b = make_object(bean, {path});
  generate(b);
  EXPECT_LE(b.stitches.size(), 101u * 128u + 1u);
  // Nothing is asserted about the result here: with NaN in both the path and the start point, the
  // test is only that the call returns.
  DesignObject nan = make_object(running(1), {polyline_path({{NAN, 0}, {5, NAN}, {5, 5}}, true)});
  nan.start_point = Vec2{NAN, NAN};
  nan.end_point = Vec2{1, 1};
  generate(nan);
  // The ends are 6e38 apart, beyond the largest float (about 3.4e38), so the length overflows to
  // infinity. A stitch count derived from length over spacing would have no limit without a cap.
  DesignObject huge = make_object(running(0.1f), {polyline_path({{-3e38f, 0}, {3e38f, 0}}, false)});
  huge.start_point = Vec2{0, 0};
  generate(huge);
  EXPECT_LE(huge.stitches.size(), 2000002u);
}

// The objects have no subpaths, since the answer turns on the style and, within a style, on its
// options: redwork takes the points away from a running stitch, and Circular takes them away from
// a fill. In these cases start and end are handed out together or not at all.
TEST(DriverParts, GeneratorEndpoints) {
  const Vec2 s{1, 1}, e{2, 2};
  StitchStyle::Running redwork;
  redwork.redwork.enabled = true;
  StitchStyle::Fill circular;
  circular.algorithm = objects::FillAlgorithm::Circular{};
  StitchStyle::Fill satin_fill;
  satin_fill.algorithm = objects::FillAlgorithm::Satin{};
  struct Case { StitchStyle style; bool placed; };
  const std::vector<Case> cases = {
      {running(1), true},          {StitchStyle::Bean{}, true},   {redwork, false},
      {StitchStyle::Zigzag{}, true}, {StitchStyle::WideRun{}, true}, {StitchStyle::Fill{}, true},
      {satin_fill, true},          {circular, false},             {StitchStyle::SatinColumn{}, true},
      {StitchStyle::Decorative{}, false}, {StitchStyle::Applique{}, false},
      {StitchStyle::Motif{}, false},
  };
  for (const Case& c : cases) {
    DesignObject o = make_object(c.style, {});
    o.start_point = s;
    o.end_point = e;
    const auto ends = driver::generator_endpoints(o);
    EXPECT_EQ(ends.start.has_value(), c.placed) << c.style.kind_name();
    EXPECT_EQ(ends.end.has_value(), c.placed) << c.style.kind_name();
  }
}

// The second rail is walked backwards: index 3 is its far end (10, 3) and the last point its
// beginning (0, 3). Joined in the same direction, the ring would go from (10, 0) to (0, 3) and
// cross itself. A rail of one line gives three points, hence six for two rails and three for a
// single one.
TEST(DriverParts, SatinColumnRing) {
  const auto a = polyline_path({{0, 0}, {10, 0}}, false);
  const auto b = polyline_path({{0, 3}, {10, 3}}, false);
  const auto ring = driver::satin_column_ring({a, b});
  ASSERT_EQ(ring.size(), 6u);
  EXPECT_EQ(ring[0], Vec2(0, 0));
  EXPECT_EQ(ring[1], Vec2(10, 0));
  EXPECT_EQ(ring[3], Vec2(10, 3));
  EXPECT_EQ(ring.back(), Vec2(0, 3));
  EXPECT_EQ(driver::satin_column_ring({a}).size(), 3u);
  EXPECT_TRUE(driver::satin_column_ring({}).empty());
}

DesignObject fill_object(std::optional<Vec2> start, std::optional<Vec2> end,
                         objects::FillAlgorithm algo = objects::FillAlgorithm::Parallel{}) {
  StitchStyle::Fill fill;
  fill.algorithm = std::move(algo);
  DesignObject o = make_object(fill, {square_path(0, 0, 10)});
  o.start_point = start;
  o.end_point = end;
  return o;
}

// The rings come from the object's real outline, because travel legs are checked against the
// shape, while the runs are made up so that the first and last needle positions are known.
driver::StyleOutput fill_output(const DesignObject& o, RunList runs) {
  driver::StyleOutput out;
  out.rings = flatten_subpaths(o.subpaths);
  out.runs = std::move(runs);
  return out;
}

TEST(DriverParts, FillLeadInTravelFromTheStart) {
  // The offsets lie on both sides of the 0.5 mm within which no leg is sewn. The 6 mm one is long
  // enough to need several travel steps, which puts the 2 mm limit on step length to the test.
  struct Case { float offset; bool lead; };
  for (const Case& c : {Case{0.4f, false}, Case{0.6f, true}, Case{6.0f, true}}) {
    const Vec2 s{2, 2};
    const DesignObject o = fill_object(s, std::nullopt);
    auto out = fill_output(o, {mk_driver_run(RunKind::Fill, {{2 + c.offset, 2}, {8, 2}})});
    driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
    ASSERT_EQ(out.runs.size(), c.lead ? 2u : 1u) << c.offset;
    if (!c.lead) continue;
    const auto& lead = out.runs[0];
    EXPECT_EQ(lead.kind, RunKind::Travel);
    // The flag belongs to the earlier run of a pair: it says that this run carries on into the
    // next. The leg's last point is therefore the first point of the fill run itself.
    EXPECT_TRUE(lead.connected);
    EXPECT_EQ(lead.points.front(), s);
    EXPECT_EQ(lead.points.back(), out.runs[1].points.front());
    for (std::size_t i = 1; i < lead.points.size(); ++i) {
      EXPECT_LE(std::hypot(lead.points[i].x - lead.points[i - 1].x,
                           lead.points[i].y - lead.points[i - 1].y), 2.0f + 1e-5f);
    }
  }
}

TEST(DriverParts, FillTravelToTheEndAndContourRotation) {
  // The start is 0.3 mm and 0.5 mm from the contour corner (9.5, 9.5), about 0.58 mm in all: just
  // over the 0.5 mm limit, so a leg is still added after the contour has been turned to begin
  // there.
  const Vec2 s{9.8f, 9}, e{1, 9};
  const DesignObject o = fill_object(s, e);
  RunList runs = {
      mk_driver_run(RunKind::ContourUnderlay, {{0.5f, 0.5f}, {9.5f, 0.5f}, {9.5f, 9.5f}, {0.5f, 9.5f}, {0.5f, 0.5f}}),
      mk_driver_run(RunKind::Fill, {{1, 1}, {9, 1}}, 0),
      mk_driver_run(RunKind::Fill, {{9, 4}, {1, 4}}, 0),
  };
  auto out = fill_output(o, runs);
  driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
  // The contour ring now begins at its corner nearest the start, which is
  // reached by a travel run from the start point.
  ASSERT_GE(out.runs.size(), 4u);
  EXPECT_EQ(out.runs[0].kind, RunKind::Travel);
  EXPECT_EQ(out.runs[0].points.front(), s);
  EXPECT_EQ(out.runs[1].kind, RunKind::ContourUnderlay);
  // A closed ring repeats its first point at the end. Rotation has to drop the old repeat and add
  // one for the new beginning, which keeps four corners plus one, five points; without that the
  // ring would stay open or hold a doubled corner.
  EXPECT_EQ(out.runs[1].points.front(), Vec2(9.5f, 9.5f));
  EXPECT_EQ(out.runs[1].points.back(), Vec2(9.5f, 9.5f));
  EXPECT_EQ(out.runs[1].points.size(), 5u);
  // The last fill run is followed by a travel run that ends on the end point.
  const auto& tail = out.runs.back();
  EXPECT_EQ(tail.kind, RunKind::Travel);
  // Nothing follows the tail, so it is not connected itself; the row before it is. It takes over
  // that row's slot, 0, and so stays in the same color.
  EXPECT_FALSE(tail.connected);
  EXPECT_EQ(tail.points.back(), e);
  EXPECT_EQ(tail.color_slot, std::optional<std::uint64_t>(0));
  EXPECT_TRUE(out.runs[out.runs.size() - 2].connected);
  const auto idx = edges::EdgeIndex::from_rings(out.rings, objects::FillRule::EvenOdd);
  for (Vec2 p : tail.points) EXPECT_TRUE(idx.contains(p));
}

// For Circular, generator_endpoints withholds both points, and the ordering takes only the start
// from the object. The last run still begins at (1, 1): had the end point counted, that run would
// have been turned round to finish there or been given a travel leg.
TEST(DriverParts, CircularFillIgnoresTheEndPoint) {
  const DesignObject o = fill_object(Vec2{9, 1}, Vec2{1, 1}, objects::FillAlgorithm::Circular{});
  auto out = fill_output(o, {mk_driver_run(RunKind::Fill, {{1, 1}, {5, 1}}), mk_driver_run(RunKind::Fill, {{9, 1}, {9, 9}})});
  driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
  // No travel legs; the general start ordering brings the run at (9, 1) first.
  ASSERT_EQ(out.runs.size(), 2u);
  EXPECT_EQ(out.runs[0].points.front(), Vec2(9, 1));
  EXPECT_EQ(out.runs[1].points.front(), Vec2(1, 1));
}

TEST(DriverParts, GradientRowsBridgedWhenCloseInside) {
  struct Case { float gap; bool bridged; };
  // The gap is the distance from the end of one row to the beginning of the next, as the second
  // row runs back from x = 8. The two values lie on either side of the bridging limit.
  for (const Case& c : {Case{2.5f, true}, Case{3.5f, false}}) {
    driver::StyleOutput out;
    out.rings = {rect_ring(0, 0, 10, 10)};
    // With the 3.5 mm gap the second row ends at (1, 5.5), only 2.5 mm from the third run's start
    // at (1, 8). That is a distance bridged in the other case, so there it is the change of slot
    // alone that keeps the two apart.
    out.runs = {mk_driver_run(RunKind::Fill, {{1, 2}, {8, 2}}, 1), mk_driver_run(RunKind::Fill, {{8, 2 + c.gap}, {1, 2 + c.gap}}, 1),
                mk_driver_run(RunKind::Fill, {{1, 8}, {8, 8}}, 2)};
    driver::link_inside_shape(out);
    ASSERT_EQ(out.runs.size(), c.bridged ? 4u : 3u) << c.gap;
    EXPECT_EQ(out.runs[0].connected, c.bridged);
    if (c.bridged) {
      EXPECT_EQ(out.runs[1].kind, RunKind::Travel);
      // The bridge carries the slot of the rows it joins, so it does not split their color.
      EXPECT_EQ(out.runs[1].color_slot, std::optional<std::uint64_t>(1));
      EXPECT_EQ(out.runs[1].points.back(), Vec2(8, 4.5f));
    }
    // Different colors are never bridged.
    EXPECT_FALSE(out.runs[out.runs.size() - 2].connected);
  }
  // Without any color slot nothing is bridged.
  driver::StyleOutput plain;
  // These rows are only 1 mm apart and inside the shape, so distance cannot be the reason that
  // they stay unlinked.
  plain.rings = {rect_ring(0, 0, 10, 10)};
  plain.runs = {mk_driver_run(RunKind::Fill, {{1, 2}, {8, 2}}), mk_driver_run(RunKind::Fill, {{8, 3}, {1, 3}})};
  driver::link_inside_shape(plain);
  EXPECT_EQ(plain.runs.size(), 2u);
}

TEST(DriverParts, ColorBlocks) {
  StitchStyle::Fill fill;
  objects::FillGradient g;
  const objects::ColorSource src{7, "Red", "Pal"};
  g.stops = {{0, {255, 0, 0}, src}, {1, {0, 0, 255}, std::nullopt}};
  fill.gradient = g;
  DesignObject o = make_object(fill, {});
  driver::StyleOutput out;
  // A run without a slot joins the block before it: 2 + 1 = 3 stitches. The empty run adds
  // nothing. Slot 9 lies past the two stops, yet its stitch is counted in the last block: 3 + 1 =
  // 4, beginning at stitch 3.
  out.runs = {mk_driver_run(RunKind::TatamiUnderlay, {{0, 0}, {1, 0}}, 0), mk_driver_run(RunKind::Fill, {{0, 0}}),
              mk_driver_run(RunKind::Fill, {}, 1), mk_driver_run(RunKind::Fill, {{0, 0}, {1, 1}, {2, 2}}, 1),
              mk_driver_run(RunKind::Fill, {{0, 0}}, 9)};
  const auto blocks = driver::build_color_blocks(o, out);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], (ColorBlock{src, 0, 3, {255, 0, 0}}));
  EXPECT_EQ(blocks[1], (ColorBlock{std::nullopt, 3, 4, {0, 0, 255}}));

  // One stop: no blocks.
  fill.gradient->stops.resize(1);
  // The runs still carry slots, so the empty result comes from the gradient and not from the runs.
  o.stitch_style = fill;
  EXPECT_TRUE(driver::build_color_blocks(o, out).empty());

  // A color list: a slot beyond its end ends the walk.
  DesignObject m = make_object(StitchStyle::Motif{}, {});
  driver::StyleOutput motif;
  motif.colors = std::vector<objects::SlotColor>{{{1, 1, 1}, std::nullopt}, {{2, 2, 2}, std::nullopt}};
  // The first run has no slot and no block before it, and takes the first color. Slot 5 is past
  // the two colors; unlike in the gradient above, the walk stops there, so the last run gets no
  // block although its slot 0 is valid.
  motif.runs = {mk_driver_run(RunKind::Zigzag, {{0, 0}}), mk_driver_run(RunKind::Zigzag, {{0, 0}}, 1),
                mk_driver_run(RunKind::Zigzag, {{0, 0}}, 5), mk_driver_run(RunKind::Zigzag, {{0, 0}}, 0)};
  const auto mb = driver::build_color_blocks(m, motif);
  ASSERT_EQ(mb.size(), 2u);
  EXPECT_EQ(mb[0].color, (objects::Rgb{1, 1, 1}));
  EXPECT_EQ(mb[1].first_stitch, 1u);
  EXPECT_EQ(mb[1].stitch_count, 1u);
  // Neither: empty.
  EXPECT_TRUE(driver::build_color_blocks(make_object(running(1), {}), out).empty());
}

TEST(Driver, FillStartAndEndLegsStayInsideTheShape) {
  // A 20 mm square with a 6 mm hole; the start and end points lie well away
  // from where the rows begin and end.
  objects::Subpath hole = polyline_path({{7, 7}, {7, 13}, {13, 13}, {13, 7}}, true);
  // The straight line between the start and end points passes through the middle of the hole.
  // Under the even-odd rule the hole counts as outside, whichever way its outline runs.
  DesignObject o = make_object(StitchStyle::Fill{}, {square_path(0, 0, 20), hole});
  o.start_point = Vec2{18, 2};
  o.end_point = Vec2{2, 18};
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  ASSERT_FALSE(o.runs.empty());
  // Compared exactly: sewing begins and ends on the given points themselves, not on the nearest
  // row.
  EXPECT_EQ(o.stitches.front().x, 18.0f);
  EXPECT_EQ(o.stitches.front().y, 2.0f);
  EXPECT_EQ(o.stitches.back().x, 2.0f);
  EXPECT_EQ(o.stitches.back().y, 18.0f);
  const auto rings = flatten_subpaths(o.subpaths);
  const auto idx = edges::EdgeIndex::from_rings(rings, objects::FillRule::EvenOdd);
  std::size_t travel = 0;
  for (const Stitch& st : o.stitches) {
    if (!st.travel) continue;
    ++travel;
    // Inside, or on the outline when the leg runs along it.
    EXPECT_TRUE(idx.contains({st.x, st.y}) || !idx.is_clear({st.x, st.y}, 0.01f))
        << st.x << "," << st.y;
  }
  // Without this the loop above would pass just as well if no travel had been made.
  EXPECT_GT(travel, 0u);
  const auto first = o.stitches;
  generate_object_stitches(o, cache, {});
  EXPECT_TRUE(stitches_test::same_bits(o.stitches, first));
}

}  // namespace

namespace {

// A closed 60 mm circle of n segments: straight ones (handles at the chord's
// thirds, `nudge` moving every first handle that far off the chord, so that
// the segment no longer counts as straight and is flattened in a hundred
// steps), or true arcs.
objects::Subpath segment_circle(int n, float nudge, bool arcs = false) {
  objects::Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  // The last angle is set to 0 rather than n steps, so that the final point equals the first bit
  // for bit. The rounded product would leave a tiny gap at the seam.
  auto angle = [&](int i) { return i == n ? 0.0f : step * static_cast<float>(i); };
  auto at = [&](float a) { return Vec2{30 + 30 * std::cos(a), 30 + 30 * std::sin(a)}; };
  // The usual handle length for an arc drawn as a cubic, 4/3 tan(step / 4) times the radius. Eight
  // arcs give a step of 0.785 and handles of about 7.96 mm, laid along the tangents at both ends.
  const float handle = 4.0f / 3.0f * std::tan(step / 4.0f) * 30.0f;
  for (int i = 0; i < n; ++i) {
    const float a0 = angle(i), a1 = angle(i + 1);
    CubicSegment s = stitches_test::line(at(a0), at(a1));
    if (arcs) {
      s.p1 = s.p0 + Vec2{-std::sin(a0), std::cos(a0)} * handle;
      s.p2 = s.p3 - Vec2{-std::sin(a1), std::cos(a1)} * handle;
    } else {
      const Vec2 d = s.p3 - s.p0;
      const float len = std::sqrt(d.x * d.x + d.y * d.y);
      // Only one handle moves, at right angles to the chord, so the curve itself shifts by at most
      // 4/9 of the nudge: less than 0.0001 mm for 0.0002. A nudge of 0 leaves the segment
      // straight.
      s.p1 = s.p1 + Vec2{-d.y / len, d.x / len} * nudge;
    }
    sp.segments.push_back(s);
  }
  sp.closed = true;
  return sp;
}

// The contour inset is left at its default, and the expected 28.5 mm radius of the underlay test
// depends on it.
StitchStyle traced_fill() {
  StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.angle_deg = 30.0f;
  f.algorithm = p;
  f.underlay.contour = true;
  f.underlay.tatami = true;
  return f;
}

float run_length(const stitches::Run& r) {
  float sum = 0.0f;
  for (std::size_t i = 1; i < r.points.size(); ++i) sum += geom::distance(r.points[i - 1], r.points[i]);
  return sum;
}

}  // namespace

TEST(Driver, StraightOutlinesStitchAsWhenFinelyFlattened) {
  // Traced artwork: a 60 mm circle of 1,000 straight segments. One step per
  // straight segment must give the stitches of the hundred-step outline,
  // which lies within 0.2 um of it: the same stitches, in the same order,
  // with the same flags. The contour underlay starts at the inset ring's
  // point nearest the outline's start, and the two inset rings place their
  // points a little apart, hence the hundredth of a millimetre.
  DesignObject coarse = make_object(traced_fill(), {segment_circle(1000, 0.0f)});
  DesignObject fine = make_object(traced_fill(), {segment_circle(1000, 0.0002f)});
  // Guards the comparison: if both outlines counted as straight, or neither did, they would be
  // flattened alike and the test would prove nothing.
  ASSERT_TRUE(is_straight(coarse.subpaths[0].segments[7]));
  ASSERT_FALSE(is_straight(fine.subpaths[0].segments[7]));
  generate(coarse);
  generate(fine);
  ASSERT_EQ(coarse.stitches.size(), fine.stitches.size());
  ASSERT_GT(coarse.stitches.size(), 1000u);
  float worst = 0.0f;
  for (std::size_t i = 0; i < coarse.stitches.size(); ++i) {
    const auto& c = coarse.stitches[i];
    const auto& g = fine.stitches[i];
    EXPECT_EQ(c.jump, g.jump) << i;
    EXPECT_EQ(c.travel, g.travel) << i;
    // Flags are checked stitch by stitch, but the distance is gathered into one maximum, so a
    // general shift gives one failure with its size rather than thousands.
    worst = std::max(worst, std::hypot(c.x - g.x, c.y - g.y));
  }
  EXPECT_LT(worst, 0.02f);
}

TEST(Driver, ContourUnderlayFollowsFinelyDrawnCircles) {
  // However finely the circle is drawn, its contour underlay (inset 1.5 mm by
  // default) runs round the 28.5 mm circle, 179.07 mm long.
  struct Case {
    const char* name;
    objects::Subpath outline;
  };
  // The segments go from about 23.6 mm long down to 0.019 mm, far shorter than the 1.5 mm by which
  // the outline is inset.
  const Case cases[] = {
      {"8 arcs", segment_circle(8, 0.0f, true)},
      {"1,000 straight segments", segment_circle(1000, 0.0f)},
      {"10,000 straight segments", segment_circle(10000, 0.0f)},
      {"1,000 nearly straight segments, 100 steps each", segment_circle(1000, 0.0002f)},
  };
  for (const Case& c : cases) {
    DesignObject o = make_object(traced_fill(), {c.outline});
    generate(o);
    ASSERT_FALSE(o.runs.empty()) << c.name;
    // Only the first run is measured, so a contour broken into several runs would come out too
    // short.
    ASSERT_EQ(o.runs[0].kind, RunKind::ContourUnderlay) << c.name;
    EXPECT_NEAR(run_length(o.runs[0]), 179.07f, 0.5f) << c.name;
    for (Vec2 p : o.runs[0].points) {
      // Length alone could hide a detour that makes up for a piece cut off. Checking the distance
      // from the centre for each point rules that out at the points themselves.
      EXPECT_NEAR(geom::distance(p, Vec2{30, 30}), 28.5f, 0.05f) << c.name;
    }
  }
}

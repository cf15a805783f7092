/*
 * Feeds small path networks to redwork_path, to redwork_stitches and to the object driver, and
 * compares the points that come out with hand-worked ones or with the planned route. The direct
 * tests build a Paths object whose list points into the subpaths it owns, so it has to stay alive
 * across the calls that read it. The driver tests put the same kind of subpaths on a DesignObject,
 * call generate_object_stitches, then read its runs for geometry and its stitches for jumps.
 * Expected lengths and ends of whole networks come from a second, separate plan of the same paths.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "redwork_helpers.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/stroke.h"

using namespace redwork_test;

using stitches::RunKind;
using stitches::Stitch;

namespace {

// Turns x values into points with y = 0, enough for the worked examples that lie on the x axis.
std::vector<Vec2> xs(std::initializer_list<float> v) {
  std::vector<Vec2> out;
  for (float x : v) out.push_back({x, 0});
  return out;
}

// The size check comes first because the loop indexes both lists by got's length. A failed ASSERT
// leaves this helper but not the calling test, so the caller goes on with its next run.
void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want, const std::string& name) {
  ASSERT_EQ(got.size(), want.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-3f) << name << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-3f) << name << " point " << i;
  }
}

struct SewCase {
  const char* name;
  std::vector<Subpath> paths;
  float spacing;
  // Without a value the first path's own start serves as the reference point.
  std::optional<Vec2> start;
  // One inner list per expected run, in sewing order. An empty outer list means that nothing is
  // sewn.
  std::vector<std::vector<Vec2>> runs;
};

TEST(RedworkStitching, WorkedExamples) {
  // The interval count is length over spacing, rounded to the nearest whole number but at least
  // one: 11 / 4 = 2.75 gives three stitches of 3.67 mm, 9 / 4 = 2.25 gives two of 4.5 mm, so a
  // stitch may be longer than the spacing. An edge of 0.25 mm is still sewn, one of 0.2 mm is not.
  // In the case with a path too short to sew, its start (12, 0) still counts as the reference:
  // (10, 0) is 2 mm away and (0, 0) is 12, so the long line is sewn backwards.
  const std::vector<SewCase> cases = {
      {"10 mm at 2.5", {open_line({0, 0}, {10, 0})}, 2.5f, std::nullopt, {xs({0, 2.5f, 5, 7.5f, 10})}},
      {"10 mm at 2.5 from near its end", {open_line({0, 0}, {10, 0})}, 2.5f, Vec2{9, 1}, {xs({10, 7.5f, 5, 2.5f, 0})}},
      {"11 mm at 4: 2.75 intervals taken as three", {open_line({0, 0}, {11, 0})}, 4.0f, std::nullopt, {xs({0, 11.0f / 3, 22.0f / 3, 11})}},
      {"9 mm at 4: 2.25 intervals taken as two", {open_line({0, 0}, {9, 0})}, 4.0f, std::nullopt, {xs({0, 4.5f, 9})}},
      {"1 mm at 2.5: only its ends", {open_line({0, 0}, {1, 0})}, 2.5f, std::nullopt, {xs({0, 1})}},
      {"0.25 mm edge: two stitches", {open_line({0, 0}, {0.25f, 0})}, 2.5f, std::nullopt, {xs({0, 0.25f})}},
      {"closed square: once round, ending where it began", {stitches_test::square_path(0, 0, 5)}, 2.5f, std::nullopt,
       {{{0, 0}, {2.5f, 0}, {5, 0}, {5, 2.5f}, {5, 5}, {2.5f, 5}, {0, 5}, {0, 2.5f}, {0, 0}}}},
      {"two parts: the second starts at its end nearer the point", {open_line({0, 0}, {5, 0}), open_line({12.5f, 0}, {7.5f, 0})}, 2.5f, Vec2{-1, 0},
       {xs({0, 2.5f, 5}), xs({7.5f, 10, 12.5f})}},
      {"two parts: the second kept when its start is nearer", {open_line({0, 0}, {5, 0}), open_line({7.5f, 0}, {12.5f, 0})}, 2.5f, Vec2{-1, 0},
       {xs({0, 2.5f, 5}), xs({7.5f, 10, 12.5f})}},
      {"no start: the start of the first path, even one too short to sew", {open_line({12, 0}, {12.1f, 0}), open_line({0, 0}, {10, 0})}, 2.5f, std::nullopt,
       {xs({10, 7.5f, 5, 2.5f, 0})}},
      {"nothing long enough", {open_line({0, 0}, {0.2f, 0})}, 2.5f, std::nullopt, {}},
  };
  for (const SewCase& c : cases) {
    const Paths paths(c.paths);
    RedworkParams p = params(0.5f, true, c.spacing);
    const std::vector<stitches::Run> runs = redwork_path(paths.list, p, c.start, 7);
    // Stops the test on a wrong number of runs, since c.runs[i] below would otherwise be read past
    // its end.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].kind, RunKind::Redwork) << c.name;
      EXPECT_FALSE(runs[i].connected || runs[i].stop_after || runs[i].color_slot) << c.name;
      expect_points(runs[i].points, c.runs[i], c.name);
    }
  }
}

// Each part's start is chosen from the start point, but the parts follow
// the needle: a part whose far end is nearer to where the last one ended is
// sewn backwards as a whole.
TEST(RedworkStitching, LaterPartsTurnTowardsTheNeedle) {
  // The lines are 1 mm apart, more than the 0.5 mm join gap, so they stay two parts. Seen from
  // (-1, 0) the second line's nearer end is (-5, 1), 4.1 mm away against 23. Once the first part
  // ends at (20, 0), (22, 1) is 2.2 mm away and (-5, 1) about 25, so the second part is turned
  // round.
  const Paths paths({open_line({0, 0}, {20, 0}), open_line({-5, 1}, {22, 1})});
  const auto runs = redwork_path(paths.list, params(), Vec2{-1, 0}, 1);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].points.front(), (Vec2{0, 0}));
  EXPECT_NEAR(runs[0].points.back().x, 20.0f, 1e-4f);
  EXPECT_NEAR(runs[1].points.front().x, 22.0f, 1e-4f);
  EXPECT_NEAR(runs[1].points.back().x, -5.0f, 1e-4f);
}

// The expected points are the plain run passed through bean_repeat, which ties the redwork result
// to that function. The fixed count at the end keeps the test from resting on bean_repeat alone.
TEST(RedworkStitching, BeanRepeatsEachComponentsStitches) {
  const Paths paths({open_line({0, 0}, {10, 0})});
  RedworkParams p = params();
  const auto plain = redwork_path(paths.list, p, std::nullopt, 1);
  p.repeat_count = 3;
  const auto bean = redwork_path(paths.list, p, std::nullopt, 1);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(bean.size(), 1u);
  std::vector<Stitch> st;
  for (const Vec2 v : plain[0].points) st.push_back({v.x, v.y});
  std::vector<Vec2> want;
  for (const Stitch& s : stitches::bean_repeat(st, 3)) want.push_back({s.x, s.y});
  EXPECT_EQ(bean[0].points, want);
  // 10 mm at 2.5 mm has 4 intervals. Each becomes six moves, and the very first point is added
  // once: 25 points.
  EXPECT_EQ(bean[0].points.size(), 4u * 6u + 1u);
}

TEST(RedworkStitching, JitterKeepsEdgeEndsExactAndInteriorsInside) {
  // The lines cross at (5, 0), which splits them into four edges of 5 mm.
  const Paths paths({open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5})});
  RedworkParams p = params(0.5f, true, 1.0f);
  p.random_fraction = 0.4f;
  const auto runs = redwork_path(paths.list, p, Vec2{0, 0}, 12345);
  ASSERT_EQ(runs.size(), 1u);
  const auto& pts = runs[0].points;
  bool moved = false;
  for (const Vec2 v : pts) {
    // A point must lie on one of the two lines within their ends. Jitter may slide a stitch along
    // its edge but not off it or past a node.
    const bool on_bar = std::fabs(v.y) < 1e-4f && v.x >= -1e-4f && v.x <= 10.0001f;
    const bool on_stem = std::fabs(v.x - 5.0f) < 1e-4f && v.y >= -5.0001f && v.y <= 5.0001f;
    EXPECT_TRUE(on_bar || on_stem) << v.x << "," << v.y;
    // Without jitter the points of these edges fall on whole millimetres, as 5 mm at 1 mm spacing
    // divides evenly and the nodes have whole coordinates. The distance to the nearest whole
    // number therefore shows how far a stitch has moved. The crossing counts as on the bar, where
    // x = 5 gives 0.
    const float frac = on_bar ? v.x - std::round(v.x) : v.y - std::round(v.y);
    if (std::fabs(frac) > 1e-3f) moved = true;
  }
  EXPECT_TRUE(moved);
  // Every node (ends and crossing) is met exactly.
  for (const Vec2 node : std::vector<Vec2>{{0, 0}, {10, 0}, {5, 0}, {5, -5}, {5, 5}}) {
    bool found = false;
    for (const Vec2 v : pts) found = found || ::geom::distance(v, node) < 1e-4f;
    EXPECT_TRUE(found) << node.x << "," << node.y;
  }
  // Same seed, same stitches; another seed, others.
  EXPECT_EQ(redwork_path(paths.list, p, Vec2{0, 0}, 12345)[0].points, pts);
  // Without this check a seed that was ignored would still pass the comparison above.
  EXPECT_NE(redwork_path(paths.list, p, Vec2{0, 0}, 999)[0].points, pts);
}

// Points are compared exactly here, so a shift by a single float step would fail the test.
TEST(RedworkStitching, SeedMattersOnlyWithJitter) {
  const Paths paths({open_line({0, 0}, {10, 0})});
  RedworkParams p = params(0.5f, true, 1.0f);
  // Above zero, yet too small to count as jitter: seeds 5 and 77 must give identical points.
  p.random_fraction = 0.000001f;
  EXPECT_EQ(redwork_path(paths.list, p, std::nullopt, 5)[0].points,
            redwork_path(paths.list, p, std::nullopt, 77)[0].points);
  // With real jitter, seeds 0 and 1 must still agree: a seed of zero gives the same stitches as a
  // seed of one.
  p.random_fraction = 0.3f;
  EXPECT_EQ(redwork_path(paths.list, p, std::nullopt, 0)[0].points,
            redwork_path(paths.list, p, std::nullopt, 1)[0].points);
}

// Redwork through the driver: one run per connected network without a jump
// inside, every path sewn, beginning at the start point's end of the route.
TEST(RedworkStitching, DriverSewsEachConnectedNetworkInOneRun) {
  struct Case {
    const char* name;
    objects::StitchStyle style;
    std::size_t runs;
  };
  objects::StitchStyle::Running running;
  running.spacing_mm = 2.5f;
  running.redwork.enabled = true;
  objects::StitchStyle::Bean bean;
  bean.spacing_mm = 2.5f;
  bean.repeat_count = 3;
  bean.redwork.enabled = true;
  const std::vector<Case> cases = {{"running", running, 2}, {"bean", bean, 2}};
  for (const Case& c : cases) {
    objects::DesignObject o = objects::new_object(4, "net");
    // A cross and, apart from it, a square.
    o.subpaths = {open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5}), stitches_test::square_path(30, 0, 5)};
    o.stitch_style = c.style;
    // (30, 0) is 1.4 mm from this point and the cross's nearest end, (10, 0), about 21 mm. The
    // square is thus sewn first although it is the last subpath in the list.
    o.start_point = Vec2{31, 1};
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    ASSERT_EQ(o.runs.size(), c.runs) << c.name;
    EXPECT_EQ(o.runs[0].kind, RunKind::Redwork);
    // The square is nearest to the start point and goes first.
    EXPECT_EQ(o.runs[0].points.front(), (Vec2{30, 0})) << c.name;
    std::size_t jumps = 0;
    for (std::size_t i = 0; i < o.stitches.size(); ++i) {
      if (o.stitches[i].jump) ++jumps;
      // A jump flag belongs to the stitch that ends the move, so the distance from stitch i - 1 to
      // i is skipped when i is a jump. All edges here are multiples of 2.5 mm, which is why the
      // spacing itself is the limit, without room for stretched stitches.
      if (i > 0 && !o.stitches[i].jump) {
        EXPECT_LE(::geom::distance({o.stitches[i - 1].x, o.stitches[i - 1].y}, {o.stitches[i].x, o.stitches[i].y}),
                  2.5f + 1e-3f)
            << c.name;
      }
    }
    EXPECT_EQ(jumps, 1u) << c.name << ": only between the two networks";
  }
}

// The object's empty subpaths are left out of the path list, so the first
// non-empty one gives the reference point.
TEST(RedworkStitching, EmptySubpathsAreLeftOut) {
  objects::DesignObject o = objects::new_object(9, "lines");
  o.subpaths = {Subpath{}, open_line({12, 0}, {12.1f, 0}), open_line({0, 0}, {10, 0})};
  stitches::ArcTableCache cache;
  const auto runs = stitches::redwork_stitches(o, cache, 2.5f, 1, 0.0f, 0.5f, true, std::nullopt);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_NEAR(runs[0].points.front().x, 10.0f, 1e-4f);
  // The path too short to sew still gets an arc table, the empty one gets none.
  EXPECT_EQ(cache.entries.size(), 2u);
}

// Shortest distance from p to the polyline through pts. For each segment p is projected onto it
// and the position t is clamped to its ends: p = (2, 1) on (0, 0) to (5, 0) gives t = 0.4 and a
// distance of 1. Two equal points in a row would divide by zero, so t is 0 there. With fewer than
// two points the result stays 1e30 and fails any sensible limit.
float distance_to_run(Vec2 p, const std::vector<Vec2>& pts) {
  float best = 1e30f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 d = pts[i + 1] - pts[i];
    const float dd = ::geom::dot(d, d);
    const float t = dd > 0.0f ? std::clamp(::geom::dot(p - pts[i], d) / dd, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, ::geom::distance(p, pts[i] + d * t));
  }
  return best;
}

// Whole networks through the driver: one run without a jump, every edge
// sewn, the length sewn is the network's plus exactly the stretches the
// route doubles, from the route's start node to its end node.
TEST(RedworkStitching, NetworksAreSewnInOneRunFromTheRoutesStart) {
  struct Case {
    const char* name;
    std::vector<Subpath> paths;
    Vec2 start;
    // Allowed difference in mm between the length sewn and the length of the planned route.
    float length_tolerance;
  };
  const std::vector<Case> cases = {
      {"grid of 5 x 5 cells", grid_paths(5, 10.0f), {23, -1}, 0.1f},
      {"star polygon", {pentagram(20.0f)}, {0, 25}, 0.1f},
      {"tree with dead ends", tree_paths(), {41, 0}, 0.05f},
  };
  for (const Case& c : cases) {
    objects::DesignObject o = objects::new_object(4, "net");
    o.subpaths = c.paths;
    objects::StitchStyle::Running running;
    running.spacing_mm = 2.5f;
    running.redwork.enabled = true;
    o.stitch_style = running;
    o.start_point = c.start;
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    ASSERT_EQ(o.runs.size(), 1u) << c.name;
    const std::vector<Vec2>& pts = o.runs[0].points;

    // Plans the route again outside the driver. The object keeps its default redwork settings, so
    // these have to agree with params() for both plans to describe the same network.
    const Paths paths(c.paths);
    const RedworkNetwork net = build_network(paths.list, params());
    const auto comps = split_components(net);
    ASSERT_EQ(comps.size(), 1u) << c.name;
    const Route route = plan_route(net, comps[0], c.start);
    float want_length = 0.0f;
    // The trail holds positions in route.edges, and those hold the network's edge numbers. A
    // doubled edge has two positions and so adds its length twice.
    for (const std::uint64_t local : route.trail) want_length += net.edges[route.edges[local]].length_mm;

    float sewn = 0.0f;
    for (std::size_t i = 1; i < pts.size(); ++i) {
      const float step = ::geom::distance(pts[i - 1], pts[i]);
      // Rounding the interval count can stretch a stitch to almost one and a half spacings: 3.7 mm
      // at 2.5 is 1.48 intervals, taken as one stitch of 3.7 mm.
      EXPECT_LE(step, 2.5f * 1.5f) << c.name;
      sewn += step;
    }
    EXPECT_NEAR(sewn, want_length, c.length_tolerance) << c.name;
    for (const RedworkEdge& e : net.edges) {
      // The middle of the edge is tested because its ends are shared with neighbours and would be
      // touched even if this edge were left out. In the star, four tips lie halfway along an edge,
      // so there the point tested is the tip itself and a cut corner would show.
      const Vec2 mid = path_point(paths.list[e.path], on_path(e.start_mm + e.length_mm * 0.5f,
                                                                path_length(paths.list[e.path]),
                                                                paths.list[e.path].closed));
      EXPECT_LT(distance_to_run(mid, pts), 0.01f) << c.name;
    }
    EXPECT_LT(::geom::distance(pts.front(), net.nodes[route.start_node]), 0.01f) << c.name;
    EXPECT_LT(::geom::distance(pts.back(), net.nodes[*walk_end(net, route)]), 0.01f) << c.name;
    // A single run must become stitches one for one, with nothing added before, between or after
    // its points.
    EXPECT_EQ(o.stitches.size(), pts.size());
    for (std::size_t i = 1; i < o.stitches.size(); ++i) EXPECT_FALSE(o.stitches[i].jump) << c.name;
  }
}

// The two lines cross, but with redwork left off they are not joined into a network: each gives a
// run of its own, of the ordinary running kind.
TEST(RedworkStitching, DisabledRedworkSewsPathsOneByOne) {
  objects::DesignObject o = objects::new_object(4, "net");
  o.subpaths = {open_line({0, 0}, {10, 0}), open_line({5, -5}, {5, 5})};
  objects::StitchStyle::Running running;
  running.spacing_mm = 2.5f;
  o.stitch_style = running;
  stitches::ArcTableCache cache;
  stitches::generate_object_stitches(o, cache, {});
  ASSERT_EQ(o.runs.size(), 2u);
  EXPECT_EQ(o.runs[0].kind, RunKind::Running);
}

}  // namespace

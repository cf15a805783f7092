#include "algo/stitches/travel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/stitch_helpers.h"
#include "algo/stitches/edge_index.h"

using namespace stitches::travel;
using objects::FillRule;
using objects::Vec2;
using stitches::Run;
using stitches::RunKind;
using stitches::edges::EdgeIndex;
using stitches_test::rect_ring;

namespace {

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Every 0.1 mm along the polyline a, waypoints..., b lies inside the shape.
void expect_inside(const EdgeIndex& idx, Vec2 a, const std::vector<Vec2>& way, Vec2 b) {
  std::vector<Vec2> line{a};
  line.insert(line.end(), way.begin(), way.end());
  line.push_back(b);
  for (std::size_t i = 1; i < line.size(); ++i) {
    const int n = std::max(1, static_cast<int>(dist(line[i - 1], line[i]) / 0.1f));
    for (int k = 1; k < n; ++k) {
      const float u = static_cast<float>(k) / static_cast<float>(n);
      const Vec2 p = line[i] * u + line[i - 1] * (1.0f - u);
      EXPECT_TRUE(idx.contains(p)) << "leg " << i << " at " << p.x << "," << p.y;
    }
  }
}

float polyline_length(Vec2 a, const std::vector<Vec2>& way, Vec2 b) {
  float len = 0;
  Vec2 prev = a;
  for (Vec2 w : way) {
    len += dist(prev, w);
    prev = w;
  }
  return len + dist(prev, b);
}

// A U: two arms of the given width rising from a base, the gap between them
// from x = 5 - gap / 2 to 5 + gap / 2.
std::vector<Vec2> u_ring(float arm, float height, float gap_half) {
  const float l = 5.0f - gap_half, r = 5.0f + gap_half;
  return {{l - arm, 0}, {r + arm, 0}, {r + arm, height}, {r, height},
          {r, arm},     {l, arm},     {l, height},       {l - arm, height}};
}

TEST(TravelPoints, PiecesOfAtMostTwoMillimetres) {
  const auto five = travel_points({0, 0}, {}, {5, 0});
  ASSERT_EQ(five.size(), 3u);
  EXPECT_NEAR(five[0].x, 1.6666666f, 1e-5f);
  EXPECT_NEAR(five[1].x, 3.3333333f, 1e-5f);
  EXPECT_EQ(five[2], Vec2(5, 0));

  const auto short_leg = travel_points({0, 0}, {}, {1.5f, 0});
  ASSERT_EQ(short_leg.size(), 1u);
  EXPECT_EQ(short_leg[0], Vec2(1.5f, 0));

  // A itself is never included, even when B equals A.
  EXPECT_EQ(travel_points({2, 2}, {}, {2, 2}), std::vector<Vec2>{Vec2(2, 2)});

  // Each leg ends on its waypoint.
  const auto legs = travel_points({0, 0}, {{0, 3}}, {3, 3});
  const std::vector<Vec2> expect = {{0, 1.5f}, {0, 3}, {1.5f, 3}, {3, 3}};
  EXPECT_EQ(legs, expect);

  // Hostile values finish with a bounded list.
  EXPECT_EQ(travel_points({0, 0}, {}, {NAN, 0}).size(), 1u);
  EXPECT_LE(travel_points({0, 0}, {}, {3e38f, 0}).size(), (std::size_t{1} << 20));
}

TEST(TravelRoute, DirectCases) {
  const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 10, 10)};
  const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  TravelGrid grid;
  // 0.4 mm or less: the empty route, even outside the shape.
  auto r = travel_route(idx, grid, rings, {20, 20}, {20.4f, 20});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  // Inside, hugging the outline: the straight line is fine.
  r = travel_route(idx, grid, rings, {0.2f, 0.2f}, {9.8f, 0.2f});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->empty());
  // Neither needed the grid.
  EXPECT_EQ(grid.state, TravelGrid::State::Unbuilt);
}

TEST(TravelRoute, FollowsTheBendOfAU) {
  const std::vector<std::vector<Vec2>> rings = {u_ring(3, 10, 2)};
  const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  TravelGrid grid;
  const Vec2 a{1.5f, 9.5f}, b{8.5f, 9.5f};
  const auto r = travel_route(idx, grid, rings, a, b);
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->empty());
  expect_inside(idx, a, *r, b);
  EXPECT_LE(polyline_length(a, *r, b), 4.0f * dist(a, b));
  // The first pass keeps 0.5 mm from the outline away from the ends.
  for (Vec2 w : *r) EXPECT_TRUE(idx.is_clear(w, 0.5f)) << w.x << "," << w.y;
  EXPECT_EQ(grid.state, TravelGrid::State::Built);
  EXPECT_LE(grid.columns, 194u);
  EXPECT_NEAR(grid.cell_size, 0.6f, 1e-6f);

  // The travel stitches of that route stay inside too.
  const auto pts = travel_points(a, *r, b);
  for (Vec2 p : pts) EXPECT_TRUE(idx.contains(p) || dist(p, b) < 1e-6f);
  for (std::size_t i = 1; i < pts.size(); ++i) EXPECT_LE(dist(pts[i - 1], pts[i]), 2.0f + 1e-5f);
}

TEST(TravelRoute, NarrowArmsUseTheInsideCells) {
  // Arms 0.9 mm wide: no cell centre is 0.5 mm from the outline.
  const std::vector<std::vector<Vec2>> rings = {u_ring(0.9f, 10, 4.1f)};
  const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  TravelGrid grid;
  const Vec2 a{0.45f, 9.5f}, b{9.55f, 9.5f};
  const auto r = travel_route(idx, grid, rings, a, b);
  ASSERT_TRUE(r);
  ASSERT_FALSE(r->empty());
  for (std::uint8_t c : grid.clear_cells) EXPECT_EQ(c, 0);
  expect_inside(idx, a, *r, b);
}

TEST(TravelRoute, Refusals) {
  {
    // A detour far longer than four times the straight distance.
    const std::vector<std::vector<Vec2>> rings = {u_ring(2, 20, 0.5f)};
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    TravelGrid grid;
    EXPECT_FALSE(travel_route(idx, grid, rings, {2, 19.5f}, {8, 19.5f}));
    // The start and end legs then fall back to the outline.
    const TravelContext ctx{&idx, &grid, &rings};
    const auto way = travel_in_shape(ctx, {2, 19.5f}, {8, 19.5f});
    EXPECT_FALSE(way.empty());
  }
  {
    // Both points map to the same nearest open cell but the line between them
    // leaves the shape.
    const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 10, 10)};
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    TravelGrid grid;
    EXPECT_FALSE(travel_route(idx, grid, rings, {-1, 0.1f}, {-1, 0.55f}));
    // Far from every open cell: nothing.
    EXPECT_FALSE(travel_route(idx, grid, rings, {-5, 5}, {15, 5}));
  }
  {
    // All ring points on one line: no grid.
    const std::vector<std::vector<Vec2>> rings = {{{0, 0}, {10, 0}}};
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    TravelGrid grid;
    EXPECT_FALSE(travel_route(idx, grid, rings, {1, 0}, {9, 0}));
    EXPECT_EQ(grid.state, TravelGrid::State::Absent);
  }
  {
    // NaN and huge coordinates finish.
    const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 10, 10)};
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    TravelGrid grid;
    (void)travel_route(idx, grid, rings, {NAN, 1}, {5, 5});
    (void)travel_route(idx, grid, rings, {-3e38f, 1}, {3e38f, 5});
    const std::vector<std::vector<Vec2>> nan_rings = {{{0, 0}, {NAN, 0}, {10, 10}}};
    const EdgeIndex nan_idx = EdgeIndex::from_rings(nan_rings, FillRule::NonZero);
    TravelGrid nan_grid;
    (void)travel_route(nan_idx, nan_grid, nan_rings, {1, 1}, {9, 9});
  }
}

// The grid's cells are those the inside and clearance tests give at each
// cell centre, and two cells share a part exactly when a search can step
// from one to the other: on a comb of narrow teeth, a ring and a plate of
// holes.
TEST(TravelGridTest, CellsAndPartsMatchTheTestsAtTheCentres) {
  std::vector<Vec2> comb = {{0, 0}, {40, 0}, {40, 10}};
  for (int t = 0; t < 8; ++t) {
    const float x = 40.0f - 5.0f * static_cast<float>(t);
    comb.insert(comb.end(), {{x, 20}, {x - 1.2f, 20}, {x - 1.2f, 10}, {x - 5.0f, 10}});
  }
  std::vector<std::vector<Vec2>> plate = {rect_ring(0, 0, 30, 30)};
  for (int i = 0; i < 9; ++i) {
    const float x = 5.0f + 10.0f * static_cast<float>(i % 3), y = 5.0f + 10.0f * static_cast<float>(i / 3);
    plate.push_back(rect_ring(x - 2.5f, y - 2.5f, x + 2.5f, y + 2.5f));
  }
  // Slanting edges: a diamond round a many-sided hole, and a sliver whose
  // long edges are nearly level (the cells near them lie in rows their
  // stretch barely enters).
  std::vector<Vec2> hole;
  for (int k = 0; k < 24; ++k) {
    const float t = 6.2831853f * static_cast<float>(k) / 24.0f;
    hole.push_back({15.0f + 6.0f * std::cos(t), 15.0f + 6.0f * std::sin(t)});
  }
  const std::vector<Vec2> diamond = {{0, 15}, {15, 0}, {30, 15}, {15, 30}};
  const std::vector<Vec2> sliver = {{0, 0}, {40, 1.3f}, {40, 2.9f}, {0, 1.1f}};
  const std::vector<std::vector<Vec2>> shapes[] = {
      {comb}, {rect_ring(0, 0, 20, 20), rect_ring(1, 1, 19, 19)}, plate, {diamond, hole}, {sliver}};
  for (const auto& rings : shapes) {
    const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
    TravelGrid grid;
    ensure_grid(grid, idx, rings);
    ASSERT_EQ(grid.state, TravelGrid::State::Built);
    for (std::size_t c = 0; c < grid.inside_cells.size(); ++c) {
      const Vec2 p = grid.centre(c);
      const bool inside = idx.contains(p);
      EXPECT_EQ(grid.inside_cells[c] != 0, inside) << p.x << "," << p.y;
      EXPECT_EQ(grid.clear_cells[c] != 0, inside && idx.is_clear(p, grid.clearance)) << p.x << "," << p.y;
    }
    // Parts by a flood over side steps from every cell.
    for (const auto* cells : {&grid.inside_cells, &grid.clear_cells}) {
      const auto& parts = cells == &grid.inside_cells ? grid.inside_parts : grid.clear_parts;
      std::vector<int> flood(cells->size(), -1);
      int label = 0;
      for (std::size_t c = 0; c < cells->size(); ++c) {
        if (!(*cells)[c] || flood[c] >= 0) continue;
        std::vector<std::size_t> stack{c};
        flood[c] = label;
        while (!stack.empty()) {
          const std::size_t at = stack.back();
          stack.pop_back();
          const std::size_t i = at % grid.columns, j = at / grid.columns;
          const std::size_t next[4] = {i + 1 < grid.columns ? at + 1 : at, i > 0 ? at - 1 : at,
                                       j + 1 < grid.rows ? at + grid.columns : at, j > 0 ? at - grid.columns : at};
          for (std::size_t n : next) {
            if ((*cells)[n] && flood[n] < 0) {
              flood[n] = label;
              stack.push_back(n);
            }
          }
        }
        ++label;
      }
      for (std::size_t c = 0; c + 1 < cells->size(); c += 7) {
        for (std::size_t d = c + 1; d < cells->size(); d += 131) {
          if (!(*cells)[c] || !(*cells)[d]) continue;
          EXPECT_EQ(parts[c] == parts[d], flood[c] == flood[d]) << c << " " << d;
        }
      }
    }
  }
}

TEST(TravelGridTest, NearestOpenCell) {
  const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 12, 12)};
  const EdgeIndex idx = EdgeIndex::from_rings(rings, FillRule::EvenOdd);
  TravelGrid grid;
  ensure_grid(grid, idx, rings);
  ASSERT_EQ(grid.state, TravelGrid::State::Built);
  EXPECT_EQ(grid.columns, 21u);  // ceil(12 / 0.6) + 1
  EXPECT_EQ(grid.rows, 21u);
  struct Case { Vec2 p; CellMap map; std::optional<std::size_t> cell; };
  const std::vector<Case> cases = {
      {{0.1f, 0.1f}, CellMap::Inside, 0},
      {{0.1f, 0.1f}, CellMap::Clear, 21 + 1},  // the first cell 0.5 mm from both sides
      {{-1.0f, 0.3f}, CellMap::Inside, 0},     // two cells outside the grid
      {{-2.5f, 0.3f}, CellMap::Inside, std::nullopt},  // five cells out: nothing
      {{12.0f, 6.3f}, CellMap::Inside, 10 * 21 + 19},  // the top column is outside the shape
      {{NAN, NAN}, CellMap::Inside, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearest_open_cell(grid, c.p, c.map), c.cell) << c.p.x << "," << c.p.y;
  }
}

stitches::Run make_run(RunKind kind, std::vector<Vec2> pts, std::optional<std::uint64_t> slot = {}) {
  stitches::Run r;
  r.kind = kind;
  r.points = std::move(pts);
  r.color_slot = slot;
  return r;
}

TEST(ConnectUnderlay, LinksUnderlayRunsOnly) {
  const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 10, 10)};
  std::vector<stitches::Run> runs = {
      make_run(RunKind::ContourUnderlay, {{1, 1}, {2, 1}}, 3),
      make_run(RunKind::TatamiUnderlay, {{6, 1}, {6, 6}}),
      make_run(RunKind::Fill, {{6, 9}, {1, 9}}),
      make_run(RunKind::Running, {{1, 8}}),
      make_run(RunKind::Fill, {{2, 8}}),
  };
  connect_underlay_runs(runs, rings, FillRule::EvenOdd);
  ASSERT_EQ(runs.size(), 7u);
  const std::vector<RunKind> kinds = {RunKind::ContourUnderlay, RunKind::Travel,
                                      RunKind::TatamiUnderlay,  RunKind::Travel,
                                      RunKind::Fill,            RunKind::Running,
                                      RunKind::Fill};
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(runs[i].kind, kinds[i]) << i;
  EXPECT_TRUE(runs[0].connected);
  EXPECT_TRUE(runs[1].connected);
  EXPECT_FALSE(runs[1].stop_after);
  EXPECT_EQ(runs[1].color_slot, std::optional<std::uint64_t>(3));
  const std::vector<Vec2> leg = {{4, 1}, {6, 1}};
  ASSERT_EQ(runs[1].points.size(), leg.size());
  for (std::size_t i = 0; i < leg.size(); ++i) EXPECT_NEAR(runs[1].points[i].x, leg[i].x, 1e-5f);
  EXPECT_TRUE(runs[2].connected);
  EXPECT_EQ(runs[3].points.back(), Vec2(6, 9));
  EXPECT_FALSE(runs[4].connected);  // fill rows are not linked here
  EXPECT_FALSE(runs[5].connected);
}

TEST(ConnectUnderlay, EmptyRunsAndMissingRingsBlockLinks) {
  std::vector<stitches::Run> runs = {
      make_run(RunKind::ContourUnderlay, {{1, 1}}),
      make_run(RunKind::ContourUnderlay, {}),
      make_run(RunKind::Fill, {{2, 2}}),
  };
  std::vector<stitches::Run> before = runs;
  connect_underlay_runs(runs, {rect_ring(0, 0, 10, 10)}, FillRule::EvenOdd);
  EXPECT_EQ(runs, before);
  std::vector<stitches::Run> two = {make_run(RunKind::ContourUnderlay, {{1, 1}}),
                          make_run(RunKind::Fill, {{2, 2}})};
  before = two;
  connect_underlay_runs(two, {}, FillRule::EvenOdd);
  EXPECT_EQ(two, before);
  // No route (the gap leaves the shape): the runs stay apart.
  std::vector<stitches::Run> apart = {make_run(RunKind::ContourUnderlay, {{2, 19.5f}}),
                            make_run(RunKind::Fill, {{8, 19.5f}})};
  before = apart;
  connect_underlay_runs(apart, {u_ring(2, 20, 0.5f)}, FillRule::EvenOdd);
  EXPECT_EQ(apart, before);
}

// A ring run round the rectangle, closed on its first point.
std::vector<Vec2> ring_run(float x0, float y0, float x1, float y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

TEST(ConnectUnderlay, JumpsOnlyBetweenSeparatePieces) {
  // Two 10 mm squares 2 mm apart (A at the left), each with a 4 mm hole.
  const auto a = rect_ring(0, 0, 10, 10), b = rect_ring(12, 0, 22, 10);
  const auto a_hole = rect_ring(3, 3, 7, 7), b_hole = rect_ring(15, 3, 19, 7);
  const std::vector<Vec2> a_outer = ring_run(1, 1, 9, 9), b_outer = ring_run(13, 1, 21, 9);
  const std::vector<Vec2> a_inner = ring_run(2, 2, 8, 8), b_inner = ring_run(14, 2, 20, 8);
  struct Case {
    const char* what;
    std::vector<std::vector<Vec2>> rings;
    std::vector<stitches::Run> runs;
    std::size_t jumps;               // between the first run and the first fill run
    std::vector<Vec2> first_points;  // of the underlay runs, in sewing order
  };
  const std::vector<Case> cases = {
      {"across a U whose way round is far longer than the gap",
       {u_ring(2, 20, 0.5f)},
       {make_run(RunKind::ContourUnderlay, {{3.5f, 10}, {3.5f, 19.5f}}),
        make_run(RunKind::Fill, {{6.5f, 19.5f}, {6.5f, 10}})},
       0,
       {{3.5f, 10}}},
      {"between two squares",
       {a, b},
       {make_run(RunKind::ContourUnderlay, a_outer), make_run(RunKind::Fill, {{13, 5}, {21, 5}})},
       1,
       {a_outer[0]}},
      {"rings of two pieces interleaved: each piece's rings together, the first run first, ending where the "
       "rows begin",
       {a, b, a_hole, b_hole},
       {make_run(RunKind::ContourUnderlay, a_outer), make_run(RunKind::ContourUnderlay, b_outer),
        make_run(RunKind::ContourUnderlay, a_inner), make_run(RunKind::ContourUnderlay, b_inner),
        make_run(RunKind::Fill, {{13, 5}, {14, 5}})},
       1,
       {a_outer[0], a_inner[0], b_outer[0], b_inner[0]}},
      {"the tatami underlay begins in the piece the contour underlay ended in",
       {a, b},
       {make_run(RunKind::ContourUnderlay, a_outer), make_run(RunKind::ContourUnderlay, b_outer),
        make_run(RunKind::TatamiUnderlay, {{2, 2}, {2, 8}}), make_run(RunKind::TatamiUnderlay, {{14, 2}, {14, 8}}),
        make_run(RunKind::Fill, {{5, 5}, {6, 5}})},
       2,
       {a_outer[0], b_outer[0], {14, 2}, {2, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<stitches::Run> runs = c.runs;
    connect_underlay_runs(runs, c.rings, FillRule::EvenOdd);
    const EdgeIndex idx = EdgeIndex::from_rings(c.rings, FillRule::EvenOdd);
    std::size_t jumps = 0;
    std::vector<Vec2> firsts;
    for (std::size_t i = 0; i < runs.size() && runs[i].kind != RunKind::Fill; ++i) {
      if (runs[i].kind == RunKind::Travel) {
        expect_inside(idx, runs[i - 1].points.back(), runs[i].points, runs[i].points.back());
      } else {
        firsts.push_back(runs[i].points.front());
        jumps += runs[i].connected ? 0 : 1;
      }
    }
    EXPECT_EQ(jumps, c.jumps) << c.what;
    EXPECT_EQ(firsts, c.first_points) << c.what;
  }
}

// A regular polygon of n corners round c, counter-clockwise, or clockwise
// for a hole.
std::vector<Vec2> polygon(Vec2 c, float r, int n, bool hole) {
  std::vector<Vec2> ring;
  for (int i = 0; i < n; ++i) {
    const float a = 6.2831853f * static_cast<float>(hole ? n - i : i) / static_cast<float>(n);
    ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return ring;
}

// On shapes of 80 mm, where the links are first looked for on coarse cells,
// an underlay's link to the rows round a hole or through a neck narrower
// than those cells is made inside the shape, no longer than it needs.
TEST(ConnectUnderlay, LinksRoundHolesAndThroughNecksOfLargeShapes) {
  struct Case {
    const char* what;
    std::vector<std::vector<Vec2>> rings;
    Vec2 from, to;
    float longest;  // the travel's length at most
  };
  // Two 38 mm squares joined by a neck 0.8 mm wide and 4 mm long, which no
  // centre of a coarse cell (80 / 48 mm) lies in.
  const std::vector<Vec2> necked = {{0, 0},     {38, 0},    {38, 18.0f}, {42, 18.0f}, {42, 0},  {80, 0},
                                    {80, 38},   {42, 38},   {42, 18.8f}, {38, 18.8f}, {38, 38}, {0, 38}};
  const std::vector<Case> cases = {
      {"round a hole", {rect_ring(0, 0, 80, 80), polygon({40, 40}, 18, 64, true)}, {60, 40}, {40, 2}, 48.0f},
      {"through a narrow neck", {necked}, {20, 30}, {60, 7}, 48.0f},
  };
  for (const Case& c : cases) {
    std::vector<stitches::Run> runs = {make_run(RunKind::TatamiUnderlay, {{c.from.x - 1, c.from.y}, c.from}),
                                       make_run(RunKind::Fill, {c.to, {c.to.x + 1, c.to.y}})};
    connect_underlay_runs(runs, c.rings, FillRule::EvenOdd);
    ASSERT_EQ(runs.size(), 3u) << c.what;
    ASSERT_EQ(runs[1].kind, RunKind::Travel) << c.what;
    EXPECT_TRUE(runs[0].connected) << c.what;
    const EdgeIndex idx = EdgeIndex::from_rings(c.rings, FillRule::EvenOdd);
    expect_inside(idx, c.from, runs[1].points, c.to);
    EXPECT_LE(polyline_length(c.from, runs[1].points, c.to), c.longest) << c.what;
  }
}

TEST(TravelInShape, WithoutAnIndexFollowsTheBoundary) {
  const std::vector<std::vector<Vec2>> rings = {rect_ring(0, 0, 10, 10)};
  TravelGrid grid;
  const TravelContext ctx{nullptr, &grid, &rings};
  const auto way = travel_in_shape(ctx, {1, 0}, {9, 0});
  const std::vector<Vec2> expect = {{3, 0}, {5, 0}, {7, 0}};
  EXPECT_EQ(way, expect);
  const TravelContext none{nullptr, &grid, nullptr};
  EXPECT_TRUE(travel_in_shape(none, {1, 0}, {9, 0}).empty());
}

}  // namespace

#include "algo/simulate/fabric.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace simulate {
namespace {

float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// A back-and-forth satin-like band: n stitches across a 4 mm wide column
// climbing 0.4 mm per stitch, starting at (x0, 0).
std::vector<Vec2> zigzag(std::size_t n, float x0 = 0.0f) {
  std::vector<Vec2> p;
  for (std::size_t i = 0; i < n; ++i) p.push_back({x0 + (i % 2 ? 4.0f : 0.0f), 0.4f * static_cast<float>(i)});
  return p;
}

std::vector<std::uint8_t> all_sewn(std::size_t n) {
  std::vector<std::uint8_t> s(n, 1);
  if (n) s[0] = 0;
  return s;
}

Box box_of(const std::vector<Vec2>& p) {
  Box b{p[0].x, p[0].y, p[0].x, p[0].y};
  for (Vec2 q : p) {
    b.min_x = std::min(b.min_x, q.x);
    b.min_y = std::min(b.min_y, q.y);
    b.max_x = std::max(b.max_x, q.x);
    b.max_y = std::max(b.max_y, q.y);
  }
  return b;
}

TEST(FabricLattice, SizeFollowsBoxMarginAndCell) {
  struct Case {
    Box box;
    float margin;
    float cell;
    std::size_t nx, ny;
    Vec2 origin;
    float cell_mm;
  } cases[] = {
      // 140 mm across at 1.7 mm: ceil(82.35) + 1 = 84 nodes a side.
      {{0, 0, 100, 100}, 20.0f, 1.7f, 84, 84, {-20, -20}, 1.7f},
      // One spot: 2 × margin wide.
      {{5, 5, 5, 5}, 20.0f, 1.7f, 25, 25, {-15, -15}, 1.7f},
      // One spot without margin: 1 mm wide, the cell already larger.
      {{5, 5, 5, 5}, 0.0f, 1.7f, 2, 2, {5, 5}, 1.7f},
      // A negative margin counts as none; a tiny cell is held at 0.25 mm.
      {{0, 0, 10, 5}, -3.0f, 0.01f, 41, 21, {0, 0}, 0.25f},
  };
  for (const Case& c : cases) {
    simulate_modal::SimSettings s;
    s.hoop_margin_mm = c.margin;
    s.lattice_cell_mm = c.cell;
    const FabricSim sim = simulate_fabric(c.box, {}, {}, s, false);
    EXPECT_EQ(sim.nx, c.nx);
    EXPECT_EQ(sim.ny, c.ny);
    EXPECT_EQ(sim.origin, c.origin);
    EXPECT_FLOAT_EQ(sim.cell_mm, c.cell_mm);
    EXPECT_EQ(sim.rest.size(), c.nx * c.ny);
  }
}

TEST(FabricLattice, LargeBoxGrowsTheCellUntilUnderTheNodeCap) {
  const FabricSim sim = simulate_fabric({0, 0, 1000, 1000}, {}, {}, {}, false);
  EXPECT_LE(sim.nx * sim.ny, 60000u);
  // One growth step fewer would have been over the cap.
  const float smaller = sim.cell_mm / 1.25f;
  const double cols = std::ceil(1040.0f / smaller) + 1.0;
  EXPECT_GT(cols * cols, 60000.0);
  EXPECT_GT(sim.cell_mm, 1.7f);
}

TEST(FabricLattice, BorderNodesArePinnedAndNeverMove) {
  const auto pts = zigzag(300);
  const FabricSim sim = simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, false);
  bool moved_inside = false;
  for (std::size_t j = 0; j < sim.ny; ++j) {
    for (std::size_t i = 0; i < sim.nx; ++i) {
      const std::size_t n = j * sim.nx + i;
      const bool border = i == 0 || j == 0 || i + 1 == sim.nx || j + 1 == sim.ny;
      EXPECT_EQ(sim.pinned[n] != 0, border);
      if (border) {
        EXPECT_EQ(sim.current[n], sim.rest[n]);
      }
      if (!border && sim.current[n] != sim.rest[n]) moved_inside = true;
    }
  }
  EXPECT_TRUE(moved_inside);
}

TEST(FabricSimulation, PointsAreBoundWhereTheyLie) {
  // On an undeformed lattice every binding gives back its point.
  const std::vector<Vec2> pts{{0, 0}, {10, 3.3f}, {-2.5f, 7.1f}, {0.85f, 0.85f}};
  const std::vector<std::uint8_t> jumps(pts.size(), 0);
  const FabricSim sim = simulate_fabric(box_of(pts), pts, jumps, {}, false);
  ASSERT_EQ(sim.bindings.size(), pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    float sum = 0.0f;
    for (float w : sim.bindings[i].weights) sum += w;
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_NEAR(dist(simulated_position(sim, i), pts[i]), 0.0f, 1e-4f);
  }
}

TEST(FabricSimulation, WithoutSewnPointsNothingPulls) {
  const auto pts = zigzag(50);
  const std::vector<std::uint8_t> jumps(pts.size(), 0);
  const FabricSim sim = simulate_fabric(box_of(pts), pts, jumps, {}, false);
  EXPECT_EQ(sim.current, sim.rest);
  for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(dist(simulated_position(sim, i), pts[i]), 0.0f, 1e-4f);
}

TEST(FabricSimulation, SingleSewnLineShrinks) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= 20; ++i) pts.push_back({static_cast<float>(i), 0.0f});
  const FabricSim sim = simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, false);
  const float sewn_length = dist(simulated_position(sim, 0), simulated_position(sim, 20));
  EXPECT_LT(sewn_length, 20.0f - 0.1f);
  EXPECT_GT(sewn_length, 10.0f);
}

// A band sewn over itself again and again, long enough that the needle
// leaves each layer's threads far behind: the band stays narrowed where the
// first layer and where the last layer sewed it, whatever the number of
// layers (old threads keep pulling; the fabric never springs back).
TEST(FabricSimulation, BandSewnOverItselfStaysNarrowedUnderEveryLayer) {
  for (const std::size_t layers : {1u, 3u, 9u}) {
    std::vector<Vec2> pts;
    for (std::size_t l = 0; l < layers; ++l)
      for (const Vec2 p : zigzag(100)) pts.push_back(p);
    const FabricSim sim = simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, false);
    const std::size_t last = pts.size() - 100;
    EXPECT_LT(dist(simulated_position(sim, 50), simulated_position(sim, 51)), 3.95f) << layers;
    EXPECT_LT(dist(simulated_position(sim, last + 50), simulated_position(sim, last + 51)), 3.95f) << layers;
  }
}

TEST(FabricSimulation, BatchesAndFramesFollowThePointCount) {
  struct Case {
    std::size_t points;
    std::size_t frames;
    std::size_t first_sewn;
  } cases[] = {
      {1000, 100, 10},  // B = 5, 200 passes, a frame every 2nd
      {150, 150, 1},    // a pass and a frame per point
      {1, 1, 1},
  };
  for (const Case& c : cases) {
    const auto pts = zigzag(c.points);
    Progress progress;
    const FabricSim sim = simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, true, &progress);
    ASSERT_EQ(sim.frames.size(), c.frames) << c.points;
    EXPECT_EQ(sim.frames.front().points_sewn, c.first_sewn);
    EXPECT_EQ(sim.frames.back().points_sewn, c.points);
    EXPECT_EQ(sim.frames.back().positions, sim.current);
    EXPECT_EQ(progress.passes_done.load(), progress.passes_total.load());
  }
  const auto pts = zigzag(1000);
  EXPECT_TRUE(simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, false).frames.empty());
}

TEST(FabricSimulation, SettingsBeyondTheirRangeActAsTheLimit) {
  const auto pts = zigzag(120);
  const auto sewn = all_sewn(pts.size());
  auto run = [&](float stability, float pull) {
    simulate_modal::SimSettings s;
    s.stability = stability;
    s.pull_strength = pull;
    return simulate_fabric(box_of(pts), pts, sewn, s, false).current;
  };
  EXPECT_EQ(run(0.01f, 0.06f), run(0.05f, 0.06f));
  EXPECT_EQ(run(2.0f, 0.06f), run(1.0f, 0.06f));
  // 0.5 / 0.5 and 0.9 / 0.5 are both held at a pull fraction of 0.85.
  EXPECT_EQ(run(0.5f, 0.5f), run(0.5f, 0.9f));
  EXPECT_NE(run(0.5f, 0.3f), run(0.5f, 0.5f));
}

TEST(FabricSimulation, SameInputSameResult) {
  const auto pts = zigzag(250, 3.0f);
  const auto sewn = all_sewn(pts.size());
  const FabricSim a = simulate_fabric(box_of(pts), pts, sewn, {}, true);
  const FabricSim b = simulate_fabric(box_of(pts), pts, sewn, {}, true);
  EXPECT_EQ(a.current, b.current);
  EXPECT_EQ(a.bindings, b.bindings);
}

TEST(FabricSimulation, CancelStopsAtTheNextPass) {
  const auto pts = zigzag(1000);
  Progress progress;
  progress.cancel = true;
  const FabricSim sim = simulate_fabric(box_of(pts), pts, all_sewn(pts.size()), {}, true, &progress);
  EXPECT_EQ(progress.passes_done.load(), 0u);
  EXPECT_TRUE(sim.frames.empty());
}

TEST(PullCompensation, StepMovesAgainstTheErrorAndHoldsFifteenMillimetres) {
  struct Case {
    Vec2 k, w, sim, expected;
  } cases[] = {
      // Simulated 1 mm inward of the design point: 0.7 mm outward.
      {{10, 0}, {10, 0}, {9, 0}, {10.7f, 0}},
      {{0, 5}, {0, 5}, {0, 5}, {0, 5}},
      // Earlier rounds add up.
      {{10.7f, 0}, {10, 0}, {9.5f, 0}, {11.05f, 0}},
      // A correction past 15 mm is held at 15 mm in its direction.
      {{0, 0}, {0, 0}, {-30, 0}, {15, 0}},
      {{0, 0}, {0, 0}, {-30, -40}, {9, 12}},
  };
  for (const Case& c : cases) {
    const Vec2 got = compensation_step(c.k, c.w, c.sim);
    EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
  }
}

TEST(PullCompensation, SewnLineIsLengthenedAgainstTheShrink) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= 20; ++i) pts.push_back({static_cast<float>(i), 0.0f});
  const auto sewn = all_sewn(pts.size());
  const auto k = pull_compensate(pts, sewn, {});
  ASSERT_EQ(k.size(), pts.size());
  EXPECT_LT(k.front().x, 0.0f);
  EXPECT_GT(k.back().x, 20.0f);
  // Sewing the compensated points lands closer to the design than sewing the design.
  auto error = [&](const std::vector<Vec2>& input) {
    const FabricSim sim = simulate_fabric(box_of(pts), input, sewn, {}, false);
    return dist(simulated_position(sim, 0), pts[0]) + dist(simulated_position(sim, 20), pts[20]);
  };
  EXPECT_LT(error(k), error(pts));
}

TEST(PullCompensation, NothingToCorrectLeavesPointsAlone) {
  EXPECT_TRUE(pull_compensate({}, {}, {}).empty());
  const auto pts = zigzag(40);
  const std::vector<std::uint8_t> jumps(pts.size(), 0);
  const auto k = pull_compensate(pts, jumps, {});
  for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_NEAR(dist(k[i], pts[i]), 0.0f, 1e-3f);
}

// The progress callback sees a rising fraction that ends at 1 and changes
// nothing; a stop at any call ends the work with an empty result and no
// further call.
TEST(PullCompensation, ProgressRisesToOneAndAStopGivesNothing) {
  const auto pts = zigzag(600);
  const auto sewn = all_sewn(pts.size());
  const auto plain = pull_compensate(pts, sewn, {});
  std::vector<float> seen;
  const auto watched = pull_compensate(pts, sewn, {}, [&](float f) {
    seen.push_back(f);
    return true;
  });
  EXPECT_EQ(watched, plain);
  ASSERT_GE(seen.size(), 4u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 1.0f);
  for (const std::size_t stop_at : {std::size_t{0}, seen.size() / 2, seen.size() - 1}) {
    std::size_t calls = 0;
    const auto k = pull_compensate(pts, sewn, {}, [&](float) { return calls++ < stop_at; });
    EXPECT_TRUE(k.empty()) << stop_at;
    EXPECT_EQ(calls, stop_at + 1) << stop_at;
  }
}

// Stitches in one corner of a large hoop: fabric far from them is never
// pulled, and the sewn line still shrinks.
TEST(FabricSimulation, FarFabricStaysAtRest) {
  const auto pts = zigzag(400);
  const Box box{0, 0, 300, 300};
  const FabricSim sim = simulate_fabric(box, pts, all_sewn(pts.size()), {}, false);
  std::size_t far_moved = 0;
  for (std::size_t n = 0; n < sim.rest.size(); ++n)
    if (sim.rest[n].x > 150 && sim.rest[n].y > 150 && dist(sim.current[n], sim.rest[n]) > 1e-3f) ++far_moved;
  EXPECT_EQ(far_moved, 0u);
  EXPECT_LT(dist(simulated_position(sim, 0), simulated_position(sim, 1)), 4.0f);
}

TEST(PullCompensation, PointThatNeedsTheFullCorrectionKeepsItsDesignPosition) {
  // A long stitch on very loose fabric with the strongest pull: the ends
  // would need more than 15 mm and go back to where the design has them.
  const std::vector<Vec2> pts{{0, 0}, {200, 0}};
  simulate_modal::SimSettings s;
  s.stability = 0.05f;
  s.pull_strength = 0.5f;
  s.lattice_cell_mm = 4.0f;
  const std::vector<std::uint8_t> sewn{0, 1};
  const auto k = pull_compensate(pts, sewn, s);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const float moved = dist(k[i], pts[i]);
    EXPECT_TRUE(moved == 0.0f || moved < 14.999f) << moved;
  }
  EXPECT_EQ(k[0], pts[0]);
}

}  // namespace
}  // namespace simulate

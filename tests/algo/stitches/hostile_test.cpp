// Hostile coordinates and sizes through the stitch driver: whatever the
// object, every stored stitch is finite, no sewn stitch is longer than the
// style allows, and a stitch cap stops the object cleanly and is reported.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "support/stitch_helpers.h"
#include "model/objects/object.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/parallel.h"
#include "algo/stitches/run_guard.h"

namespace {

// An object never holds more than its largest generator's cap (the parallel
// fill's) and what ties and links add to it.
constexpr std::size_t kMostStitches = stitches::fill::parallel::kMaxStitches + 2 * 1000000u;

using objects::DesignObject;
using objects::FillAlgorithm;
using objects::StitchStyle;
using objects::Vec2;
using stitches_test::polyline_path;

DesignObject with(StitchStyle style, std::vector<objects::Subpath> subpaths) {
  DesignObject o;
  o.id = 3;
  o.stitch_style = std::move(style);
  o.subpaths = std::move(subpaths);
  return o;
}

StitchStyle hostile_running(float spacing, float fraction) {
  StitchStyle::Running r;
  r.spacing_mm = spacing;
  r.random_fraction = fraction;
  return r;
}

StitchStyle parallel_fill(float stitch, float max, float fraction, bool tatami) {
  StitchStyle::Fill f;
  FillAlgorithm::Parallel p;
  p.spacing_mm = 0.4f;
  p.stitch_mm = stitch;
  p.max_stitch_mm = max;
  p.random_fraction = fraction;
  f.algorithm = p;
  f.underlay.tatami = tatami;
  return f;
}

StitchStyle satin_style(float max) {
  StitchStyle::SatinColumn s;
  s.max_stitch_mm = max;
  return s;
}

struct Case {
  std::string what;
  std::function<DesignObject()> object;
  float longest;  // the style's maximum sewn stitch
  bool capped;    // a stitch cap must stop it
};

TEST(Hostile, EveryStitchIsFiniteAndWithinTheStylesMaximum) {
  const float nan = std::nanf("");
  StitchStyle::Bean bean;
  bean.spacing_mm = 2.5f;
  bean.repeat_count = 255;
  const Case cases[] = {
      {"running with a NaN node",
       [&] { return with(hostile_running(2.5f, 0.0f), {polyline_path({{0, 0}, {10, 0}, {nan, 5}, {20, 0}, {30, 0}}, false)}); },
       2.5f, false},
      {"satin column with a NaN node",
       [&] {
         return with(satin_style(5.0f), {polyline_path({{0, 0}, {10, 0}, {20, nan}, {30, 0}}, false),
                                   polyline_path({{0, 3}, {10, 3}, {20, 3}, {30, 3}}, false)});
       },
       5.0f, false},
      {"fill with a vertex at 1e9 mm",
       [&] { return with(parallel_fill(3.0f, 3.0f, 0.0f, true), {polyline_path({{0, 0}, {10, 0}, {1e9f, 5}, {0, 10}}, true)}); },
       3.0f, false},
      {"fill of a 100 m square",
       [&] { return with(parallel_fill(3.0f, 3.0f, 0.0f, false), {stitches_test::square_path(0, 0, 100000.0f)}); },
       3.0f, true},
      {"fill with random variation over the maximum",
       [&] { return with(parallel_fill(3.0f, 3.0f, 0.5f, false), {stitches_test::square_path(0, 0, 30.0f)}); },
       3.0f, false},
      {"running at spacing 0 with random variation",
       [&] { return with(hostile_running(0.0f, 0.5f), {polyline_path({{0, 0}, {300, 0}}, false)}); },
       0.15f, false},
      {"bean line of 100 m repeated 255 times",
       [&] { return with(bean, {polyline_path({{0, 0}, {100000, 0}}, false)}); },
       2.51f, true},  // 100 m from the start, floats place needles to 0.01 mm
  };
  for (const Case& c : cases) {
    DesignObject o = c.object();
    stitches::ArcTableCache cache;
    const stitches::GenerationReport report = stitches::generate_object_stitches(o, cache, {});
    EXPECT_EQ(report.capped, c.capped) << c.what;
    EXPECT_LE(o.stitches.size(), kMostStitches) << c.what;
    std::size_t over = 0;
    float longest = 0.0f;
    for (std::size_t i = 0; i < o.stitches.size(); ++i) {
      const stitches::Stitch& s = o.stitches[i];
      ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << c.what << " stitch " << i;
      if (i == 0 || s.jump) continue;
      const float d = std::hypot(s.x - o.stitches[i - 1].x, s.y - o.stitches[i - 1].y);
      longest = std::fmax(longest, d);
      over += d > c.longest * 1.001f ? 1 : 0;
    }
    EXPECT_EQ(over, 0u) << c.what << ": longest " << longest;
    // The runs hold exactly the stored stitches.
    std::size_t points = 0;
    for (const auto& r : o.runs) points += r.points.size();
    EXPECT_EQ(points, o.stitches.size()) << c.what;
  }
}

// The guard on its own: NaN points go, long stitches are split, and a
// stitch too long to split becomes a jump; an empty run hands on its stop.
TEST(Hostile, RunGuardSplitsDropsAndCuts) {
  using stitches::Run;
  using stitches::RunKind;
  const float nan = std::nanf("");
  std::vector<Run> runs(3);
  runs[0].kind = RunKind::Fill;
  runs[0].points = {{0, 0}, {nan, 1}, {10, 0}};
  runs[0].connected = true;
  runs[1].kind = RunKind::Travel;
  runs[1].points = {{nan, nan}};
  runs[1].stop_after = true;
  runs[1].connected = true;
  runs[2].kind = RunKind::Fill;
  runs[2].points = {{12, 0}, {1e7f, 0}};
  EXPECT_TRUE(stitches::guard_runs(runs, 2.5f));
  ASSERT_EQ(runs.size(), 3u);
  // 0 -> 10 in four pieces; the empty travel run is gone, its stop kept.
  EXPECT_EQ(runs[0].points, (std::vector<Vec2>{{0, 0}, {2.5f, 0}, {5, 0}, {7.5f, 0}, {10, 0}}));
  EXPECT_TRUE(runs[0].stop_after);
  EXPECT_TRUE(runs[0].connected);
  // 10 -> 12 is sewn; 12 -> 1e7 is too long to split: a jump.
  EXPECT_EQ(runs[1].points, (std::vector<Vec2>{{12, 0}}));
  EXPECT_FALSE(runs[1].connected);
  EXPECT_EQ(runs[2].points, (std::vector<Vec2>{{1e7f, 0}}));
  // Without a maximum only the NaN points go.
  std::vector<Run> plain(1);
  plain[0].points = {{0, 0}, {100, 0}};
  EXPECT_FALSE(stitches::guard_runs(plain, std::nullopt));
  EXPECT_EQ(plain[0].points.size(), 2u);
}

// A stitch is split only past the maximum and its slack, whether the run
// it ends is sewn whole or split elsewhere, and whatever its direction or
// its distance from the origin; a run that needs no split keeps its points.
TEST(Hostile, RunGuardSplitsOnlyPastTheSlack) {
  using stitches::Run;
  struct Case {
    float length;  // of the stitch tested, at a 2.5 mm maximum
    Vec2 origin;
    Vec2 along;
    bool long_neighbour;  // the run also holds a stitch that must be split
    std::size_t pieces;
  };
  const std::vector<Case> cases = {
      {2.5f, {0, 0}, {1, 0}, false, 1},          {2.5f * 1.0009f, {0, 0}, {1, 0}, false, 1},
      {2.5f * 1.0012f, {0, 0}, {1, 0}, false, 2}, {2.5f * 1.0009f, {0, 0}, {0.6f, 0.8f}, false, 1},
      {2.5f * 1.0012f, {0, 0}, {0.6f, 0.8f}, false, 2}, {2.5f * 1.0009f, {1000, -700}, {0, 1}, false, 1},
      {2.5f * 1.0012f, {1000, -700}, {0, 1}, true, 2}, {2.5f, {0, 0}, {1, 0}, true, 1},
      {7.4f, {0, 0}, {1, 0}, false, 3},
  };
  for (const Case& c : cases) {
    std::vector<Run> runs(1);
    const Vec2 end{c.origin.x + c.along.x * c.length, c.origin.y + c.along.y * c.length};
    runs[0].points = {c.origin, end};
    if (c.long_neighbour) runs[0].points.push_back({end.x, end.y + 6.0f});
    const std::vector<Vec2> before = runs[0].points;
    const bool changed = stitches::guard_runs(runs, 2.5f);
    EXPECT_FALSE(changed) << c.length;
    ASSERT_EQ(runs.size(), 1u);
    const std::size_t extra = c.long_neighbour ? 2u : 0u;  // the 6 mm stitch in three pieces
    EXPECT_EQ(runs[0].points.size(), before.size() + c.pieces - 1 + extra) << c.length << " at " << c.origin.x;
    if (c.pieces == 1 && !c.long_neighbour) {
      EXPECT_EQ(runs[0].points, before) << c.length;
    }
  }
}

// Splitting stops at the object's stitch cap: the object ends there, in one
// run, rather than going on as a jump for every long stitch after it.
TEST(Hostile, RunGuardEndsTheObjectAtItsStitchCap) {
  using stitches::Run;
  std::vector<Run> runs(2);
  // 2,000 stitches of 4 m at a 1 mm maximum would need 8 million pieces.
  for (int i = 0; i < 2001; ++i) runs[0].points.push_back({static_cast<float>(i % 2) * 4000.0f, 0.0f});
  runs[0].connected = true;
  runs[1].points = {{0, 5}, {1, 5}};
  EXPECT_TRUE(stitches::guard_runs(runs, 1.0f));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_LE(runs[0].points.size(), stitches::kMaxObjectStitches);
  EXPECT_GT(runs[0].points.size(), stitches::kMaxObjectStitches - 4001);
  EXPECT_FALSE(runs[0].connected);
  float longest = 0.0f;
  for (std::size_t i = 1; i < runs[0].points.size(); ++i)
    longest = std::fmax(longest, std::hypot(runs[0].points[i].x - runs[0].points[i - 1].x,
                                            runs[0].points[i].y - runs[0].points[i - 1].y));
  EXPECT_LE(longest, 1.001f);
}

}  // namespace

namespace {

// The fills that follow a guide, sew satin passes, meander or repeat a tile
// over a 100 m square: each ends in bounded work with finite stitches.
TEST(Hostile, EveryFillAlgorithmOverAHundredMetreSquare) {
  objects::FillAlgorithm::Meander pantograph;
  pantograph.pattern = objects::MeanderPattern{"wave", {objects::PatternNode{{0, 0}}, objects::PatternNode{{4, 1.5f}},
                                                        objects::PatternNode{{8, 0}}},
                                               2.0f, 0.0f, false};
  objects::FillAlgorithm::Satin satin_fill;
  satin_fill.max_stitch_mm = 7.0f;
  const std::pair<const char*, FillAlgorithm> cases[] = {
      {"guided", FillAlgorithm::Parallel{}},
      {"satin", satin_fill},
      {"meander", FillAlgorithm::Meander{}},
      {"pantograph", pantograph},
  };
  stitches::GuidePolylines guides;
  guides[9] = {{0, 0}, {50000, 30000}, {100000, 100000}};
  for (const auto& [what, algorithm] : cases) {
    StitchStyle::Fill f;
    f.algorithm = algorithm;
    f.underlay.tatami = false;
    f.guide_id = 9;
    DesignObject o = with(f, {stitches_test::square_path(0, 0, 100000.0f)});
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, guides);
    EXPECT_LE(o.stitches.size(), kMostStitches) << what;
    for (const auto& s : o.stitches) {
      ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y)) << what;
    }
  }
}

}  // namespace

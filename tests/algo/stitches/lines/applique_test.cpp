/*
 * Tests the applique generator twice over: as the list of runs it returns for some paths, and as
 * the stitches the driver stores for a whole object. The direct calls compare runs by kind and
 * stop flag, then by their points where spacing or width matters. The driver test follows the stop
 * flag of a run to the stitch that begins the next one. Expected lists are written with the
 * constants P, T and B, in sewing order.
 */
#include "algo/stitches/applique.h"

#include <gtest/gtest.h>

#include "line_helpers.h"
#include "algo/stitches/driver.h"

using namespace stitches;
using namespace lines_test;
using Applique = objects::StitchStyle::Applique;

namespace {

struct RunShape {
  RunKind kind;
  bool stop_after;
  bool operator==(const RunShape&) const = default;
};

// Reduces runs to what the order test compares, and on the way expects that no run is connected to
// its neighbour or has a colour slot set.
std::vector<RunShape> shapes(const std::vector<stitches::Run>& runs) {
  std::vector<RunShape> out;
  for (const stitches::Run& r : runs) {
    out.push_back({r.kind, r.stop_after});
    EXPECT_FALSE(r.connected);
    EXPECT_FALSE(r.color_slot);
  }
  return out;
}

constexpr RunKind P = RunKind::AppliquePlacement;
constexpr RunKind T = RunKind::AppliqueTackdown;
constexpr RunKind B = RunKind::AppliqueBorder;

TEST(Applique, PassesInOrderWithAStopAfterEachPassThatAsksForOne) {
  struct Case {
    const char* name;
    std::vector<Subpath> paths;
    bool tackdown;
    std::vector<RunShape> expected;
  };
  // With two outlines only the last run of the placement and tack-down passes has the stop, so the
  // machine halts once per pass and not once per outline. The border has none.
  const std::vector<Case> cases = {
      {"one outline", {ring()}, true, {{P, true}, {T, true}, {B, false}}},
      {"no tack-down", {ring()}, false, {{P, true}, {B, false}}},
      {"two outlines: every path placed before any is tacked down",
       {ring(), ring(40, 0, 5)},
       true,
       {{P, false}, {P, true}, {T, false}, {T, true}, {B, false}, {B, false}}},
      {"empty subpaths are skipped", {Subpath{}, ring(), Subpath{}}, true, {{P, true}, {T, true}, {B, false}}},
      {"no path with a segment", {Subpath{}}, true, {}},
  };
  for (const Case& c : cases) {
    Applique a;
    a.tackdown = c.tackdown;
    EXPECT_EQ(shapes(applique_stitches(c.paths, a)), c.expected) << c.name;
  }
}

TEST(Applique, SpacingsHaveTheirMinimums) {
  // Each setting at or below its minimum sews exactly as the minimum.
  struct Case {
    const char* name;
    Applique low, floor;
    RunKind kind;
  };
  Applique base;
  // Works on a copy of base, so the two styles of a pair differ in one setting only.
  auto with = [&](auto set) {
    Applique a = base;
    set(a);
    return a;
  };
  const std::vector<Case> cases = {
      {"placement 0 sews at the running minimum 0.1", with([](Applique& a) { a.placement_spacing_mm = 0.0f; }),
       with([](Applique& a) { a.placement_spacing_mm = 0.1f; }), P},
      {"tack-down 0.1 sews at 0.2", with([](Applique& a) { a.tackdown_spacing_mm = 0.1f; }),
       with([](Applique& a) { a.tackdown_spacing_mm = 0.2f; }), T},
      {"border 0 sews at 0.1", with([](Applique& a) { a.border_spacing_mm = 0.0f; }),
       with([](Applique& a) { a.border_spacing_mm = 0.1f; }), B},
  };
  const std::vector<Subpath> paths = {polyline({{0, 0}, {10, 0}})};
  for (const Case& c : cases) {
    const auto low = applique_stitches(paths, c.low);
    const auto floor = applique_stitches(paths, c.floor);
    ASSERT_EQ(low.size(), floor.size()) << c.name;
    for (std::size_t i = 0; i < low.size(); ++i) {
      if (low[i].kind == c.kind) {
        EXPECT_EQ(low[i].points, floor[i].points) << c.name;
      }
    }
  }
}

TEST(Applique, BorderFollowsWidthOverridesTheTackDownIgnoresThem) {
  Subpath sp = polyline({{0, 0}, {10, 0}, {20, 0}});
  // One entry per node; only the middle one overrides the width. The path lies on the x axis, so
  // |y| is the half width: 6 / 2 = 3 for the border, 2 / 2 = 1 for the tack-down.
  sp.anchor_props = {{}, {6.0f, std::nullopt, objects::NodeInterp::Linear}, {}};
  Applique a;
  a.border_width_mm = 2.0f;
  a.border_pull_comp_mm = 0.0f;
  a.tackdown_width_mm = 2.0f;
  float border = 0.0f, tack = 0.0f;
  for (const stitches::Run& r : applique_stitches({sp}, a)) {
    for (const Vec2 p : r.points) {
      if (r.kind == B) border = std::max(border, std::fabs(p.y));
      if (r.kind == T) tack = std::max(tack, std::fabs(p.y));
    }
  }
  EXPECT_NEAR(border, 3.0f, 0.01f);
  EXPECT_NEAR(tack, 1.0f, 1e-4f);
}

TEST(Applique, DriverStitchesCarryTheMachineStops) {
  objects::DesignObject o;
  o.id = 4;
  o.subpaths = {ring()};
  o.stitch_style = Applique{};
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  ASSERT_EQ(o.runs.size(), 3u);
  // The stop lands on the first stitch after each flagged pass: exactly two.
  std::vector<std::size_t> stops;
  for (std::size_t i = 0; i < o.stitches.size(); ++i) {
    if (o.stitches[i].stop) stops.push_back(i);
  }
  // The stored stitches follow the runs in order, so index p begins the tack-down and p + t the
  // border.
  const std::size_t p = o.runs[0].points.size();
  const std::size_t t = o.runs[1].points.size();
  EXPECT_EQ(stops, (std::vector<std::size_t>{p, p + t}));
  EXPECT_TRUE(o.stitches[p].jump);
}

}  // namespace

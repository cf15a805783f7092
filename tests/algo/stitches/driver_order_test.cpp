// Which start/end ordering the driver applies to each style, and the color
// blocks' source comparison.

#include <gtest/gtest.h>

#include "support/stitch_helpers.h"
#include "model/objects/object.h"
#include "algo/stitches/driver.h"

using namespace stitches;
using objects::DesignObject;
using objects::StitchStyle;
using RunList = std::vector<stitches::Run>;

namespace {

stitches::Run mk(RunKind kind, std::vector<Vec2> pts, std::optional<std::uint64_t> slot = {}) {
  stitches::Run r;
  r.kind = kind;
  r.points = std::move(pts);
  r.color_slot = slot;
  return r;
}

// Each run as its first and last x (all points lie on y = 0 or the given y).
std::vector<std::pair<float, float>> ends_x(const RunList& runs) {
  std::vector<std::pair<float, float>> out;
  for (const auto& r : runs) out.emplace_back(r.points.front().x, r.points.back().x);
  return out;
}

using Ends = std::vector<std::pair<float, float>>;

// An underlay run ending away from the top stitching, then two top runs: the
// second top run is the one nearest to the underlay's end.
RunList fixture(RunKind top) {
  return {mk(RunKind::CenterWalkUnderlay, {{10, 0}, {0, 0}}), mk(top, {{30, 0}, {40, 0}}),
          mk(top, {{-5, 0}, {-10, 0}})};
}

const Ends kUntouched = {{10, 0}, {30, 40}, {-5, -10}};
// orient_underlay_runs without a pinned start: the underlay turns round.
const Ends kOriented = {{0, 10}, {30, 40}, {-5, -10}};
// apply_start_end_points with the start only: the nearest top run follows.
const Ends kStartOnly = {{10, 0}, {-5, -10}, {30, 40}};
// apply_start_end_points with an end point at x = 30: that run goes last,
// turned round to end there.
const Ends kWithEnd = {{10, 0}, {-5, -10}, {40, 30}};

StitchStyle running_style() { return StitchStyle::Running{}; }

TEST(DriverOrdering, StyleDispatch) {
  const Vec2 s{11, 0}, e{30, 0};
  StitchStyle::Running redwork;
  redwork.redwork.enabled = true;
  StitchStyle::SatinColumn satin_motif;
  satin_motif.motif = objects::SatinMotif{};
  struct Case {
    const char* name;
    StitchStyle style;
    RunKind top;
    std::optional<Vec2> start, end;
    bool ordered;  // the generator placed start and end itself
    Ends expect;
  };
  const RunKind R = RunKind::Running;
  const std::vector<Case> cases = {
      {"motif: nothing", StitchStyle::Motif{}, RunKind::Zigzag, s, e, true, kUntouched},
      {"satin with a motif: nothing", satin_motif, RunKind::SatinColumn, s, e, true, kUntouched},
      {"applique: orient, points ignored", StitchStyle::Applique{}, RunKind::AppliqueTackdown, s, e,
       false, kOriented},
      {"satin column with points: nothing", StitchStyle::SatinColumn{}, RunKind::SatinColumn, s, e,
       false, kUntouched},
      {"satin column with the end only: nothing", StitchStyle::SatinColumn{}, RunKind::SatinColumn,
       std::nullopt, e, false, kUntouched},
      {"satin column without points: orient", StitchStyle::SatinColumn{}, RunKind::SatinColumn,
       std::nullopt, std::nullopt, false, kOriented},
      {"running placed by its pieces: nothing", running_style(), R, s, e, true, kUntouched},
      {"running, not placed, start only", running_style(), R, s, std::nullopt, false, kStartOnly},
      {"running, not placed, start and end", running_style(), R, s, e, false, kWithEnd},
      {"running without points: orient", running_style(), R, std::nullopt, std::nullopt, false, kOriented},
      {"wide run placed: nothing", StitchStyle::WideRun{}, RunKind::WideRun, s, e, true, kUntouched},
      {"zigzag, end only", StitchStyle::Zigzag{}, RunKind::Zigzag, std::nullopt, e, false, kWithEnd},
      {"redwork: start only, its end is not used", redwork, RunKind::Redwork, s, e, false,
       kStartOnly},
      {"decorative: start only, its end is not used", StitchStyle::Decorative{},
       RunKind::Decorative, s, e, false, kStartOnly},
      {"decorative with the end only: orient", StitchStyle::Decorative{}, RunKind::Decorative,
       std::nullopt, e, false, kOriented},
  };
  for (const Case& c : cases) {
    DesignObject o;
    o.stitch_style = c.style;
    o.start_point = c.start;
    o.end_point = c.end;
    driver::StyleOutput out;
    out.runs = fixture(c.top);
    out.ordered = c.ordered;
    driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
    EXPECT_EQ(ends_x(out.runs), c.expect) << c.name;
  }
}

TEST(DriverOrdering, FillWithoutPlacedPoints) {
  // Algorithms other than Parallel and Satin get no start and end from the
  // driver: the object's start point goes to the general ordering, except for
  // a gradient fill, whose underlay is only oriented.
  StitchStyle::Fill circular;
  circular.algorithm = objects::FillAlgorithm::Circular{};
  StitchStyle::Fill gradient = circular;
  objects::FillGradient g;
  g.stops = {{0, {255, 0, 0}, std::nullopt}, {1, {0, 0, 255}, std::nullopt}};
  gradient.gradient = g;
  StitchStyle::Fill one_stop = gradient;
  one_stop.gradient->stops.resize(1);
  const Vec2 s{11, 0}, e{30, 0};
  struct Case {
    const char* name;
    StitchStyle::Fill style;
    std::optional<Vec2> start, end;
    Ends expect;
  };
  const std::vector<Case> cases = {
      {"start point: general ordering", circular, s, std::nullopt, kStartOnly},
      {"start and end: the end is not used", circular, s, e, kStartOnly},
      {"end only: orient", circular, std::nullopt, e, kOriented},
      {"gradient with a start point: orient only", gradient, s, e, kOriented},
      {"a gradient of one stop is no gradient", one_stop, s, std::nullopt, kStartOnly},
  };
  for (const Case& c : cases) {
    DesignObject o;
    o.stitch_style = c.style;
    o.start_point = c.start;
    o.end_point = c.end;
    driver::StyleOutput out;
    out.runs = fixture(RunKind::Fill);
    driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
    EXPECT_EQ(ends_x(out.runs), c.expect) << c.name;
  }
}

TEST(DriverOrdering, ParallelFillPinsTheUnderlayOnlyForAStart) {
  // The contour run would be turned round to end nearer the first row, unless
  // the start point pins it; an end point alone does not.
  StitchStyle::Fill fill;
  struct Case {
    const char* name;
    std::optional<Vec2> start, end;
    Ends expect;
  };
  const std::vector<Case> cases = {
      {"end only: oriented", std::nullopt, Vec2{1, 5}, {{1, 9}, {9, 1}}},
      {"start at the underlay: pinned", Vec2{9, 1}, Vec2{1, 5}, {{9, 1}, {9, 1}}},
  };
  for (const Case& c : cases) {
    DesignObject o;
    o.id = 3;
    o.stitch_style = fill;
    o.subpaths = {stitches_test::square_path(0, 0, 10)};
    o.start_point = c.start;
    o.end_point = c.end;
    driver::StyleOutput out;
    out.rings = flatten_subpaths(o.subpaths);
    out.runs = {mk(RunKind::ContourUnderlay, {{9, 1}, {1, 1}}), mk(RunKind::Fill, {{9, 5}, {1, 5}})};
    driver::order_for_endpoints(o, driver::generator_endpoints(o), out);
    // Both points lie within 0.5 mm of where sewing begins and ends: no legs.
    ASSERT_EQ(out.runs.size(), 2u) << c.name;
    EXPECT_EQ(ends_x(out.runs), c.expect) << c.name;
  }
}

TEST(DriverOrdering, ColorBlocksCompareTheSource) {
  // Four stops of one color: blocks split where the source changes and
  // merge where it is equal in all fields.
  const objects::ColorSource a{1, "Red", "P"}, b{1, "Red", "Q"};
  const objects::Rgb red{200, 0, 0};
  StitchStyle::Fill fill;
  objects::FillGradient g;
  g.stops = {{0, red, a}, {0.3f, red, b}, {0.6f, red, a}, {1, red, a}, {1, red, std::nullopt}};
  fill.gradient = g;
  DesignObject o;
  o.stitch_style = fill;
  driver::StyleOutput out;
  out.runs = {mk(RunKind::Fill, {{0, 0}}, 0), mk(RunKind::Fill, {{0, 0}, {1, 0}}, 1),
              mk(RunKind::Fill, {{0, 0}}, 2), mk(RunKind::Fill, {{0, 0}, {1, 0}, {2, 0}}, 3),
              mk(RunKind::Fill, {{0, 0}}, 4)};
  const auto blocks = driver::build_color_blocks(o, out);
  const std::vector<ColorBlock> expect = {
      {a, 0, 1, red}, {b, 1, 2, red}, {a, 3, 4, red}, {std::nullopt, 7, 1, red}};
  EXPECT_EQ(blocks, expect);
}

}  // namespace

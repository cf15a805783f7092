// Guided fills on outlines drawn with many curved segments, flattened as the
// stitch driver flattens them (traced pictures and imported art): every one
// is sewn whole, with no needle in a hole or off the shape and no row
// crossing a row; a region that encloses nothing sews nothing; and rows
// past their work limit are sewn as far as they reach, the object marked
// capped.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/region.h"
#include "model/objects/object.h"
#include "support/fill_shapes.h"
#include "support/guided_measure.h"
#include "support/stitch_helpers.h"

namespace guided_outline {

using namespace fill_test;
using objects::CubicSegment;
using objects::FillRule;
using objects::Subpath;
using Rings = std::vector<std::vector<Vec2>>;

// A closed subpath of n cubic segments round c at radius r(angle): each
// segment's handles a third of the way along the tangents of the curve,
// pushed out by `bow` mm beyond it.
template <class Radius>
Subpath curved_ring(Vec2 c, int n, Radius r, float bow = 0.0f) {
  auto at = [&](float a) { return Vec2{c.x + r(a) * std::cos(a), c.y + r(a) * std::sin(a)}; };
  Subpath sp;
  const float step = 6.2831853f / static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = a0 + step;
    const Vec2 p0 = at(a0), p3 = at(a1);
    // The tangents by central differences, scaled to a third of the span.
    const float h = 0.001f * step;
    const Vec2 t0 = (at(a0 + h) - at(a0 - h)) * (step / (6.0f * h));
    const Vec2 t1 = (at(a1 + h) - at(a1 - h)) * (step / (6.0f * h));
    const Vec2 out0{std::cos(a0) * bow, std::sin(a0) * bow}, out1{std::cos(a1) * bow, std::sin(a1) * bow};
    sp.segments.push_back({p0, p0 + t0 + out0, p3 - t1 + out1, p3});
  }
  sp.closed = true;
  sp.node_modes.assign(sp.segments.size(), objects::NodeMode::Free);
  sp.anchor_props.assign(sp.segments.size(), objects::NodeProps{});
  return sp;
}

auto constant(float r) {
  return [r](float) { return r; };
}

struct Case {
  std::string what;
  std::vector<Subpath> outline;
};

// The disc of 400 arcs sewed nothing under the budget that dropped an
// outline of many points; so did the ring of 200 arcs with its hole, the
// ring of 2,000 bowed segments and the wavy disc past 600 segments.
std::vector<Case> cases() {
  const Vec2 c{50, 50};
  return {
      {"disc r 50 of 400 arcs", {curved_ring(c, 400, constant(50))}},
      {"ring r 50 round an r 15 hole, 200 arcs each", {curved_ring(c, 200, constant(50)), curved_ring(c, 200, constant(15))}},
      {"ring of 2,000 bowed segments round a hole",
       {curved_ring(c, 2000, constant(50), 0.2f), curved_ring(c, 200, constant(15))}},
      {"60 mm wavy disc of 640 segments",
       {curved_ring({30, 30}, 640, [](float a) { return 30.0f + 1.5f * std::sin(10.0f * a); })}},
  };
}

TEST(GuidedOutline, OutlinesOfManyCurvedSegmentsAreSewnWhole) {
  for (const Case& c : cases()) {
    const Rings rings = stitches::flatten_subpaths(c.outline);
    const std::vector<Vec2> guide = wave_guide(rings);
    const auto st = stitches::fill::fill_region(rings, fine_parallel(), std::nullopt, std::nullopt, &guide, 7,
                                                FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty()) << c.what;
    const Measured m = measure_fill(rings, FillRule::EvenOdd, st, 0.25f);
    EXPECT_EQ(m.crossings, 0u) << c.what;
    EXPECT_EQ(m.outside, 0u) << c.what;
    EXPECT_GE(m.covered, 0.97f) << c.what;
  }
}

// Rings that cancel under the even-odd rule, and a ring inside a copy of
// itself twice over, enclose nothing: no rows, however wiggly the guide.
TEST(GuidedOutline, ARegionThatEnclosesNothingSewsNothing) {
  std::vector<Vec2> zigzag;
  for (int i = 0; i < 1671; ++i) zigzag.push_back({-5.0f + 0.066f * static_cast<float>(i), i % 2 ? 31.5f : 28.5f});
  const Rings rect{rect_ring(0, 0, 100, 60)};
  const struct {
    const char* what;
    Rings rings;
    FillRule rule;
    bool sewn;
  } regions[] = {
      {"a rectangle twice", {rect[0], rect[0]}, FillRule::EvenOdd, false},
      {"a rectangle twice round a hole twice",
       {rect[0], rect[0], rect_ring(40, 20, 60, 40), rect_ring(40, 20, 60, 40)}, FillRule::EvenOdd, false},
      {"a rectangle twice, non-zero", {rect[0], rect[0]}, FillRule::NonZero, true},
  };
  for (const auto& r : regions) {
    stitches::fill::guided::GuidedSettings s;
    s.fill_rule = r.rule;
    if (r.sewn) {
      const auto rows = stitches::fill::guided::guided_rows(r.rings, evenly_sampled(zigzag), s);
      EXPECT_FALSE(rows.empty()) << r.what;
    } else {
      EXPECT_TRUE(stitches::fill::guided::guided_fill(r.rings, zigzag, s).empty()) << r.what;
    }
  }
}

// A fill of a 100 m square under a guide: its rows stop at their work
// limit, those reached are sewn, and the driver reports the object capped
// as it does a parallel fill that reached its stitch cap.
TEST(GuidedOutline, RowsPastTheirWorkLimitAreSewnAndTheObjectMarkedCapped) {
  objects::StitchStyle::Fill f;
  objects::FillAlgorithm::Parallel p;
  p.spacing_mm = 2.4f;
  p.stitch_mm = 6.7f;
  f.algorithm = p;
  f.underlay.tatami = false;
  f.underlay.contour = false;
  f.guide_id = 9;
  objects::DesignObject o;
  o.id = 3;
  o.stitch_style = f;
  o.subpaths = {stitches_test::square_path(0, 0, 100000.0f)};
  stitches::GuidePolylines guides;
  guides[9] = evenly_sampled({{40000, 50000}, {50000, 52000}, {60000, 50000}});
  stitches::ArcTableCache cache;
  const stitches::GenerationReport report = stitches::generate_object_stitches(o, cache, guides);
  EXPECT_TRUE(report.capped);
  ASSERT_FALSE(o.stitches.empty());
  for (const auto& s : o.stitches) ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
}

}  // namespace guided_outline

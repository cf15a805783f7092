// Guided fills on outlines drawn with many curved segments, flattened as the
// stitch driver flattens them (traced pictures and imported art): every one
// is sewn whole, with no needle in a hole or off the shape and no row
// crossing a row; a region that encloses nothing sews nothing; and a fill
// far larger than a hoop sews the rows nearest its guide, the object marked
// capped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/fill/guided.h"
#include "algo/stitches/fill/region.h"
#include "model/objects/object.h"
#include "support/band_measure.h"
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

// Guided fills of shapes far larger than a hoop stop at the bound of their
// rows: those nearest the guide are sewn whole, linked without jumps, and
// the driver reports the object capped as it does a parallel fill that
// reached its stitch cap. A 300 x 200 mm shape at 0.4 mm rows is sewn
// whole, not capped.
TEST(GuidedOutline, FillsFarLargerThanAHoopSewTheRowsNearestTheGuideAndAreMarkedCapped) {
  struct Case {
    const char* what;
    float width, height;  // the rectangle, from (0, 0)
    std::vector<Vec2> guide;
    float spacing, stitch;
    bool capped;
  };
  const Case cases[] = {
      {"100 m square, rows past their work limit", 100000, 100000, {{40000, 50000}, {50000, 52000}, {60000, 50000}},
       2.4f, 6.7f, true},
      // 269,000 needles of rows round a small closed guide (not lengthened:
      // the rows lie at their distance from the loop as drawn).
      {"1585 x 1138 mm rectangle", 1585, 1138, {{640, 940}, {660, 940}, {660, 960}, {640, 960}, {640, 940}}, 1.0f,
       6.7f, true},
      // 112,000 needles: sewn whole.
      {"1585 x 1138 mm rectangle at 2.4 mm", 1585, 1138, {{640, 940}, {660, 940}, {660, 960}, {640, 960}, {640, 940}},
       2.4f, 6.7f, false},
      {"300 x 200 mm rectangle at 0.4 mm", 300, 200, {{-5, 100}, {80, 130}, {230, 70}, {305, 100}}, 0.4f, 3.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    objects::StitchStyle::Fill f;
    objects::FillAlgorithm::Parallel p;
    p.spacing_mm = c.spacing;
    p.stitch_mm = c.stitch;
    f.algorithm = p;
    f.underlay.tatami = false;
    f.underlay.contour = false;
    f.guide_id = 9;
    objects::DesignObject o;
    o.id = 3;
    o.stitch_style = f;
    o.subpaths = {stitches_test::polyline_path({{0, 0}, {c.width, 0}, {c.width, c.height}, {0, c.height}}, true)};
    stitches::GuidePolylines guides;
    guides[9] = evenly_sampled(c.guide);
    stitches::ArcTableCache cache;
    const stitches::GenerationReport report = stitches::generate_object_stitches(o, cache, guides);
    EXPECT_EQ(report.capped, c.capped);
    ASSERT_GT(o.stitches.size(), 100u);
    for (const auto& st : o.stitches) ASSERT_TRUE(std::isfinite(st.x) && std::isfinite(st.y));
    if (c.width > 10000) continue;  // the square's rows stop at the work of their level lines
    std::size_t jumps = 0;
    float farthest = 0.0f;  // of a needle from the guide
    for (std::size_t i = 0; i < o.stitches.size(); ++i) {
      const stitches::Stitch& st = o.stitches[i];
      jumps += i > 0 && st.jump ? 1 : 0;
      if (!st.travel && !st.jump) farthest = std::max(farthest, band_test::distance_to_lines({c.guide}, {st.x, st.y}, false));
    }
    EXPECT_EQ(jumps, 0u);
    // Capped, the rows sewn are the nearest the guide: the needles reach
    // no farther from it than the shape's far corners lie, and every point
    // of the shape nearer the guide than the farthest needle (a little
    // within it) has a needle beside it.
    float corner = 0.0f;
    for (Vec2 q : {Vec2{0, 0}, Vec2{c.width, 0}, Vec2{c.width, c.height}, Vec2{0, c.height}})
      corner = std::max(corner, band_test::distance_to_lines({c.guide}, q, false));
    if (c.capped) {
      EXPECT_LT(farthest, 0.9f * corner);
    }
    const float cell = 10.0f;
    const auto columns = static_cast<std::size_t>(c.width / cell) + 1, lines = static_cast<std::size_t>(c.height / cell) + 1;
    std::vector<char> needled(columns * lines, 0);
    for (const auto& st : o.stitches) {
      if (st.travel || st.jump) continue;
      needled[std::min(lines - 1, static_cast<std::size_t>(std::max(0.0f, st.y) / cell)) * columns +
              std::min(columns - 1, static_cast<std::size_t>(std::max(0.0f, st.x) / cell))] = 1;
    }
    std::size_t bare = 0;
    for (std::size_t y = 0; y < lines; ++y)
      for (std::size_t x = 0; x < columns; ++x) {
        const Vec2 centre{(static_cast<float>(x) + 0.5f) * cell, (static_cast<float>(y) + 0.5f) * cell};
        if (centre.x < c.width && centre.y < c.height && band_test::distance_to_lines({c.guide}, centre, false) < farthest - cell &&
            !needled[y * columns + x])
          ++bare;
      }
    EXPECT_EQ(bare, 0u);
  }
}

}  // namespace guided_outline

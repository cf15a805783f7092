// Paths and outlines as outside art draws them, generated from a fixed seed:
// hairpins, stretches drawn twice, zero-length segments, cusps, lone points
// and zero-area slivers, at random placements and scales. Every stroke's
// needle drop stays within the band its style allows round the path, and
// every fill's needle inside its outline (grown by 0.1 mm); the pieces that
// enclose nothing never stop the rest from being sewn.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "algo/stitches/driver.h"
#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "support/band_measure.h"
#include "support/stitch_helpers.h"

namespace {

using objects::CubicSegment;
using objects::DesignObject;
using objects::StitchStyle;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;

// A small deterministic generator (the tests' own: the engine's sequence
// is not what is under test).
struct Random {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(next() % 1000001u) / 1000000.0f; }
  bool chance(int percent) { return static_cast<int>(next() % 100u) < percent; }
};

// A cubic from a to b with a cusp in the middle: its handles cross, so the
// curve stops and turns back on itself.
CubicSegment cusp(Vec2 a, Vec2 b, Vec2 bulge) {
  return {a, b + bulge, a + bulge, b};
}

// A path of 3 to 10 moves in a 20 mm box, each an ordinary leg or one of the
// faults outside art holds.
Subpath awkward_path(Random& rng, bool& closed_out) {
  Subpath sp;
  std::vector<Vec2> trail;
  Vec2 at{rng.uniform(0, 20), rng.uniform(0, 20)};
  trail.push_back(at);
  const int moves = 3 + static_cast<int>(rng.next() % 8u);
  for (int m = 0; m < moves; ++m) {
    const int kind = static_cast<int>(rng.next() % 6u);
    if (kind == 0) {  // a zero-length segment
      sp.segments.push_back({at, at, at, at});
    } else if (kind == 1 && trail.size() >= 2) {  // a hairpin: straight back
      const Vec2 back = trail[trail.size() - 2];
      sp.segments.push_back(line(at, back));
      at = back;
      trail.push_back(at);
    } else if (kind == 2 && trail.size() >= 3) {  // a stretch drawn again, both ways
      const Vec2 a = trail[trail.size() - 3];
      const Vec2 b = trail[trail.size() - 2];
      sp.segments.push_back(line(at, b));
      sp.segments.push_back(line(b, a));
      sp.segments.push_back(line(a, b));
      sp.segments.push_back(line(b, at));
    } else if (kind == 3) {  // a cusp
      const Vec2 to{rng.uniform(0, 20), rng.uniform(0, 20)};
      sp.segments.push_back(cusp(at, to, {rng.uniform(-4, 4), rng.uniform(-4, 4)}));
      at = to;
      trail.push_back(at);
    } else {
      const Vec2 to{rng.uniform(0, 20), rng.uniform(0, 20)};
      sp.segments.push_back(line(at, to));
      at = to;
      trail.push_back(at);
    }
  }
  closed_out = rng.chance(30);
  if (closed_out) {
    if (rng.chance(50)) sp.segments.push_back({at, at, at, at});  // a seam of zero length
    sp.segments.push_back(line(at, sp.segments.front().p0));
  }
  sp.closed = closed_out;
  return sp;
}

void place(Subpath& sp, float scale, Vec2 offset) {
  auto map = [&](Vec2 p) { return Vec2{p.x * scale + offset.x, p.y * scale + offset.y}; };
  for (CubicSegment& s : sp.segments) s = {map(s.p0), map(s.p1), map(s.p2), map(s.p3)};
}

TEST(DegeneratePaths, ZigzagDropsStayInTheirBand) {
  Random rng{0x5EED1234u};
  int failures = 0;
  std::string first;
  for (int n = 0; n < 400; ++n) {
    bool closed = false;
    Subpath sp = awkward_path(rng, closed);
    const float scale = rng.uniform(0.1f, 10.0f);
    place(sp, scale, {rng.uniform(-400, 400), rng.uniform(-400, 400)});
    StitchStyle::Zigzag z;
    z.width_mm = rng.uniform(0.5f, 6.0f);
    z.spacing_mm = rng.uniform(0.2f, 1.0f);
    z.pull_comp_mm = rng.chance(30) ? rng.uniform(0.0f, 0.5f) : 0.0f;
    z.align = rng.chance(30) ? rng.uniform(-1.0f, 1.0f) : 0.0f;
    DesignObject o = objects::new_object(1, "stroke");
    o.stitch_style = z;
    o.subpaths = {sp};
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    const float reach = z.width_mm * 0.5f * (1.0f + std::fabs(z.align)) + z.pull_comp_mm;
    const band_test::Worst w = band_test::farthest_from_path(o, o.stitches);
    if (!(w.distance <= reach + 0.01f) && failures++ == 0) {
      first = "path " + std::to_string(n) + ": drop " + std::to_string(w.index) + " of " +
              std::to_string(o.stitches.size()) + " lies " + std::to_string(w.distance) + " mm from the path, band " +
              std::to_string(reach);
    }
  }
  EXPECT_EQ(failures, 0) << first;
}

TEST(DegeneratePaths, LineStylesStayOnTheirPath) {
  // Running and bean stitches lie on the path itself; the wide run within
  // its rows either side.
  Random rng{0xB0B5EEDu};
  struct Style {
    const char* name;
    StitchStyle style;
    float reach;
  };
  StitchStyle::Bean bean;
  bean.repeat_count = 3;
  StitchStyle::WideRun wide;
  const float wide_reach = 0.5f * static_cast<float>(wide.rows - 1) * wide.row_spacing_mm;
  const std::vector<Style> styles = {
      {"running", StitchStyle::Running{}, 0.0f}, {"bean", bean, 0.0f}, {"wide run", wide, wide_reach}};
  for (const Style& s : styles) {
    int failures = 0;
    std::string first;
    for (int n = 0; n < 60; ++n) {
      bool closed = false;
      Subpath sp = awkward_path(rng, closed);
      place(sp, rng.uniform(0.1f, 10.0f), {rng.uniform(-400, 400), rng.uniform(-400, 400)});
      DesignObject o = objects::new_object(1, "line");
      o.stitch_style = s.style;
      o.subpaths = {sp};
      stitches::ArcTableCache cache;
      stitches::generate_object_stitches(o, cache, {});
      const band_test::Worst w = band_test::farthest_from_path(o, o.stitches);
      if (!(w.distance <= s.reach + 0.01f) && failures++ == 0)
        first = "path " + std::to_string(n) + ": " + std::to_string(w.distance) + " mm";
    }
    EXPECT_EQ(failures, 0) << s.name << ", first " << first;
  }
}

// A concave outline in a 20 mm box (a star of 5 to 12 points).
std::vector<Vec2> star(Random& rng) {
  const int n = 5 + static_cast<int>(rng.next() % 8u);
  const Vec2 c{rng.uniform(8, 12), rng.uniform(8, 12)};
  std::vector<Vec2> ring;
  for (int i = 0; i < 2 * n; ++i) {
    const float a = 3.14159265f * static_cast<float>(i) / static_cast<float>(n);
    const float r = i % 2 == 0 ? rng.uniform(6, 9) : rng.uniform(2, 5);
    ring.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return ring;
}

// A piece that encloses nothing: a lone point, a point drawn twice, a line
// out and back, or a sliver (under 0.003 mm² once scaled).
std::vector<Vec2> nothing(Random& rng, float scale) {
  const Vec2 a{rng.uniform(-10, 30), rng.uniform(-10, 30)};
  const Vec2 b{a.x + rng.uniform(-15, 15), a.y + rng.uniform(-15, 15)};
  switch (rng.next() % 4u) {
    case 0: return {a};
    case 1: return {a, a, a};
    case 2: return {a, b, a};
    default: {
      const float h = 0.0002f / (scale * scale);
      return {a, b, {a.x + (b.x - a.x) * 0.5f + h, a.y + (b.y - a.y) * 0.5f}};
    }
  }
}

TEST(DegeneratePaths, FillsSewTheShapeAndNothingOutsideIt) {
  Random rng{0xF111u};
  int outside = 0, unsewn = 0;
  std::string first;
  for (int n = 0; n < 120; ++n) {
    const float scale = rng.uniform(0.3f, 4.0f);
    const Vec2 offset{rng.uniform(-300, 300), rng.uniform(-300, 300)};
    std::vector<Vec2> shape = star(rng);
    for (Vec2& p : shape) p = {p.x * scale + offset.x, p.y * scale + offset.y};
    std::vector<std::vector<Vec2>> rings;
    const int extra = 1 + static_cast<int>(rng.next() % 3u);
    for (int e = 0; e < extra; ++e) {
      std::vector<Vec2> r = nothing(rng, scale);
      for (Vec2& p : r) p = {p.x * scale + offset.x, p.y * scale + offset.y};
      rings.push_back(std::move(r));
    }
    // The real outline goes first, last or between the pieces of nothing.
    rings.insert(rings.begin() + static_cast<std::ptrdiff_t>(rng.next() % (rings.size() + 1)), shape);

    DesignObject o = objects::new_object(1, "fill");
    StitchStyle::Fill fill;
    fill.underlay.tatami = rng.chance(50);
    fill.underlay.contour = rng.chance(50);
    o.stitch_style = fill;
    for (const auto& r : rings) {
      if (r.size() == 1) {
        o.subpaths.push_back({{{r[0], r[0], r[0], r[0]}}, {}, {}, {}, true});
      } else {
        o.subpaths.push_back(stitches_test::polyline_path(r, true));
      }
    }
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    if (o.stitches.size() < 50) ++unsewn;
    const band_test::Worst w = band_test::farthest_outside({shape}, objects::FillRule::EvenOdd, o.stitches);
    if (!(w.distance <= 0.1f) && outside++ == 0)
      first = "shape " + std::to_string(n) + ": drop " + std::to_string(w.index) + " lies " +
              std::to_string(w.distance) + " mm outside";
  }
  EXPECT_EQ(unsewn, 0);
  EXPECT_EQ(outside, 0) << first;
}

}  // namespace

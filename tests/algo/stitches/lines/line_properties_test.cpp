// Every line style on an open S-curve and on a closed ring: no stitch over
// the style's maximum, every needle within the style's width of the path,
// zigzag drops alternating sides, and stitch density matching the spacing.
// Hostile settings neither hang nor crash and never give a stitch that is
// not a number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "line_helpers.h"
#include "algo/stitches/driver.h"

using namespace stitches;
using namespace lines_test;
using objects::StitchStyle;

namespace {

struct Shape {
  const char* name;
  Subpath path;
};

// The S bends to both sides and has two free ends; the ring has none, but brings the seam where
// its last segment meets the first.
std::vector<Shape> line_shapes() { return {{"S-curve", s_curve()}, {"ring", ring()}}; }

// Goes through the driver rather than a single generator, so the limits tested below hold for the
// stitches an object really stores. Each call starts with an empty cache and no guides.
objects::DesignObject sewn(const Subpath& sp, StitchStyle style) {
  objects::DesignObject o;
  o.id = 11;
  o.subpaths = {sp};
  o.stitch_style = std::move(style);
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  return o;
}

float path_length(const Subpath& sp) { return Piece(sp).total(); }

// +1 when p lies left of the path where it passes nearest, else -1.
int side_of(const Subpath& sp, Vec2 p) {
  // Each segment is walked as 400 short chords, and the cross product at the nearest one gives the
  // side. A point exactly on the path counts as left. A path without segments gives 0, which
  // matches neither side.
  float best = std::numeric_limits<float>::infinity();
  int side = 0;
  for (const CubicSegment& s : sp.segments) {
    Vec2 prev = s.p0;
    for (int i = 1; i <= 400; ++i) {
      const Vec2 q = cubic_point(s, static_cast<float>(i) / 400.0f);
      const float d = segment_distance(p, prev, q);
      if (d < best) {
        best = d;
        side = objects::cross(q - prev, p - prev) >= 0.0f ? 1 : -1;
      }
      prev = q;
    }
  }
  return side;
}

TEST(LineProperties, Zigzag) {
  for (const Shape& shape : line_shapes()) {
    StitchStyle::Zigzag z;
    z.spacing_mm = 0.4f;
    z.width_mm = 3.0f;
    z.pull_comp_mm = 0.2f;
    const auto plain = sewn(shape.path, z).stitches;
    ASSERT_FALSE(plain.empty()) << shape.name;
    // Half the width, 3 / 2 = 1.5, plus the pull compensation on each side and a small tolerance
    // for the sampled path.
    EXPECT_LE(max_distance_to_path(shape.path, plain), 1.5f + 0.2f + 0.01f) << shape.name;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Drops begin on the left and alternate. This is checked only without a maximum, since the
      // points that split a pass lie between the two sides.
      EXPECT_EQ(side_of(shape.path, at(plain, i)), i % 2 == 0 ? 1 : -1) << shape.name << " drop " << i;
    }
    // Spacing is measured between drops on the same side, so a needle falls every 0.4 / 2 = 0.2 mm
    // of path: about 315 drops on 63 mm.
    const float expected = path_length(shape.path) / (z.spacing_mm * 0.5f);
    EXPECT_NEAR(static_cast<float>(plain.size()), expected, expected * 0.05f) << shape.name;

    // A full pass is about 3.4 mm across, so this maximum cuts it into at least three pieces.
    z.max_stitch_mm = 1.5f;
    const auto split = sewn(shape.path, z).stitches;
    EXPECT_LE(longest_stitch(split), 1.5f + 1e-4f) << shape.name;
    EXPECT_LE(max_distance_to_path(shape.path, split), 1.5f + 0.2f + 0.01f) << shape.name;
  }
}

TEST(LineProperties, WideRun) {
  for (const Shape& shape : line_shapes()) {
    StitchStyle::WideRun w;
    w.rows = 5;
    w.row_spacing_mm = 0.4f;
    w.stitch_mm = 2.5f;
    const auto plain = sewn(shape.path, w).stitches;
    // Five rows centred on the path put the outermost two rows away from the middle: 2 * 0.4 = 0.8
    // mm.
    EXPECT_LE(max_distance_to_path(shape.path, plain), 0.8f + 0.01f) << shape.name;
    EXPECT_LE(longest_stitch(plain), 2.5f * 1.2f) << shape.name;  // bends stretch the outer rows a little
    // Every row has one stitch per 2.5 mm and its starting needle, hence the + 1 inside the
    // brackets.
    const float expected = 5.0f * (path_length(shape.path) / w.stitch_mm + 1.0f);
    EXPECT_NEAR(static_cast<float>(plain.size()), expected, expected * 0.05f) << shape.name;

    w.max_stitch_mm = 1.0f;
    const auto split = sewn(shape.path, w).stitches;
    EXPECT_LE(longest_stitch(split), 1.0f + 1e-4f) << shape.name;
    EXPECT_LE(max_distance_to_path(shape.path, split), 0.8f + 0.01f) << shape.name;
  }
}

TEST(LineProperties, Applique) {
  for (const Shape& shape : line_shapes()) {
    StitchStyle::Applique a;
    a.placement_spacing_mm = 2.0f;
    a.tackdown_spacing_mm = 3.0f;
    a.tackdown_width_mm = 1.5f;
    a.border_spacing_mm = 0.3f;
    a.border_width_mm = 3.0f;
    a.border_pull_comp_mm = 0.2f;
    const auto o = sewn(shape.path, a);
    ASSERT_EQ(o.runs.size(), 3u) << shape.name;
    const stitches::Run& placement = o.runs[0];
    const stitches::Run& tack = o.runs[1];
    const stitches::Run& border = o.runs[2];
    // The measuring helpers take stitches while a run holds bare points, so each pass is converted
    // and measured alone, without the moves between passes.
    auto as_stitches = [](const stitches::Run& r) {
      std::vector<Stitch> st;
      for (const Vec2 p : r.points) st.push_back({p.x, p.y});
      return st;
    };
    EXPECT_LE(max_distance_to_path(shape.path, as_stitches(placement)), 0.01f) << shape.name;
    EXPECT_LE(longest_stitch(as_stitches(placement)), 2.0f + 1e-3f) << shape.name;
    EXPECT_LE(max_distance_to_path(shape.path, as_stitches(tack)), 0.75f + 0.01f) << shape.name;
    EXPECT_LE(max_distance_to_path(shape.path, as_stitches(border)), 1.5f + 0.2f + 0.01f) << shape.name;
    // Placement is a plain running line: one needle per 2 mm and the first one. The border is a
    // zigzag with two drops per 0.3 mm of spacing, hence 0.15.
    const float len = path_length(shape.path);
    EXPECT_NEAR(static_cast<float>(placement.points.size()), len / 2.0f + 1.0f, (len / 2.0f) * 0.05f);
    EXPECT_NEAR(static_cast<float>(border.points.size()), len / 0.15f, (len / 0.15f) * 0.05f);
    EXPECT_TRUE(placement.stop_after && tack.stop_after && !border.stop_after) << shape.name;
  }
}

TEST(LineProperties, Decorative) {
  for (const Shape& shape : line_shapes()) {
    StitchStyle::Decorative d;
    // A bump half a chord high: (0,0) up to (1,1) and down to (2,0).
    d.pattern = {{{0, 0}}, {{1, 1}}, {{2, 0}}};
    d.size_mm = 5.0f;
    d.gap_mm = 1.0f;
    d.width_mult = 1.0f;
    d.interpolate = true;
    const auto st = sewn(shape.path, d).stitches;
    // A size of 5 on a chord of 2 scales by 2.5, which is also the height of the tip.
    EXPECT_LE(max_distance_to_path(shape.path, st), 2.5f + 0.01f) << shape.name;
    // Per copy: the tip, the copy's end and one 1 mm gap stitch.
    const float copies = std::ceil(path_length(shape.path) / 6.0f);
    // A copy and its gap take 5 + 1 = 6 mm. The ring is about 94.2 mm long, so 15.7 rounds up to
    // 16 copies and about 16 * 3 + 1 = 49 stitches, the last 1 being the starting point.
    EXPECT_NEAR(static_cast<float>(st.size()), copies * 3.0f + 1.0f, copies * 3.0f * 0.05f) << shape.name;
    // From the base to the tip is 2.5 along and 2.5 up, about 3.54 mm; the factor leaves room for
    // copies stretched on the outside of a bend.
    EXPECT_LE(longest_stitch(st), std::sqrt(2.5f * 2.5f + 2.5f * 2.5f) * 1.2f) << shape.name;
  }
}

TEST(LineProperties, HostileSettingsNeitherHangNorCrash) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<std::pair<const char*, StitchStyle>> styles;
  // NaN compares false with everything, so it passes a plain test for being below a minimum. 1e-9
  // is above zero, yet taken as a spacing it would ask for 3e11 stitches on the 300 mm path.
  for (const float v : {0.0f, -3.0f, nan, inf, 1e-9f}) {
    StitchStyle::Zigzag z;
    z.width_mm = v;
    z.spacing_mm = v;
    z.pull_comp_mm = v;
    z.align = v;
    z.max_stitch_mm = v;
    z.pattern = objects::SatinPattern{"p", {v, 0.5f, -v}, 4000000000u};
    styles.emplace_back("zigzag", z);
    StitchStyle::WideRun w;
    // Near the top of a 32-bit unsigned integer (4,294,967,295): looping over that many rows would
    // not end in useful time, and doubling the count would wrap.
    w.rows = 4000000000u;
    w.row_spacing_mm = v;
    w.stitch_mm = v;
    w.stagger_fraction = v;
    w.stagger_repeats = 4000000000u;
    w.max_stitch_mm = v;
    styles.emplace_back("wide run", w);
    // The second inner list is empty, so an index taken modulo its length would divide by zero.
    w.pattern = objects::TatamiPattern{"t", {{v, 0.5f}, {}}, v};
    w.pattern_scale = v;
    w.pattern_row_repeat = 4000000000u;
    styles.emplace_back("wide run with pattern", w);
    StitchStyle::Applique a;
    a.placement_spacing_mm = v;
    a.tackdown_spacing_mm = v;
    a.tackdown_width_mm = v;
    a.border_spacing_mm = v;
    a.border_width_mm = v;
    a.border_pull_comp_mm = v;
    styles.emplace_back("applique", a);
    StitchStyle::Decorative d;
    d.pattern = {{{0, 0}, Vec2{v, v}}, {{1, v}}, {{2, 0}, Vec2{1, v}}};
    d.size_mm = v;
    d.width_mult = v;
    d.curve_step_mm = v;
    d.gap_mm = v;
    d.min_stitch_mm = v;
    styles.emplace_back("decorative", d);
    d.size_mm = 4.0f;  // a valid size, hostile everything else
    styles.emplace_back("decorative sized", d);
  }
  // The point has two equal nodes, so it has no length and no direction to offset from. The NaN
  // node sits between good ones and spoils both segments next to it.
  const std::vector<Shape> paths = {
      {"S-curve", s_curve()},
      {"ring", ring()},
      {"not a number", polyline({{0, 0}, {nan, 5}, {10, 0}})},
      {"a point", polyline({{3, 3}, {3, 3}})},
      {"a long path", polyline({{0, 0}, {300, 0}})},
  };
  for (const auto& [name, style] : styles) {
    for (const Shape& shape : paths) {
      const auto o = sewn(shape.path, style);
      EXPECT_TRUE(all_finite(o.stitches)) << name << " on " << shape.name;
      // Catches a count that runs away but still finishes. The five values give 30 styles, so with
      // five paths this is checked 150 times.
      EXPECT_LT(o.stitches.size(), 20000000u) << name << " on " << shape.name;
    }
  }
}

TEST(LineProperties, CountsAreClamped) {
  // Repeat and stagger counts read from files are at most 64 rows.
  StitchStyle::WideRun w;
  w.rows = 100000;
  w.row_spacing_mm = 0.1f;
  w.stitch_mm = 2.0f;
  w.stagger_fraction = 0.01f;
  w.stagger_repeats = 100000;
  const auto st = sewn(polyline({{0, 0}, {10, 0}}), w).stitches;
  // On a straight path along x each row keeps one exact y and is sewn in one go, so a change of y
  // from one stitch to the next marks a new row.
  std::vector<float> ys;
  for (const Stitch& s : st) {
    if (ys.empty() || ys.back() != s.y) ys.push_back(s.y);
  }
  EXPECT_EQ(ys.size(), 64u);
}

}  // namespace

// The Motif style and satin columns with a motif through the stitch driver.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "model/objects/object.h"
#include "model/objects/object_list.h"
#include "algo/stitches/arc_table.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/motif.h"
#include "algo/stitches/zigzag.h"
#include "support/stitch_helpers.h"

using namespace stitches;
using objects::Rgb;
using objects::Subpath;
using objects::Vec2;
using stitches_test::line;
using stitches_test::polyline_path;

namespace {

// Three distinct colors, so a color block can be traced to the motif part or to the object that
// carries the motif.
constexpr Rgb kPartRed{200, 0, 0};
constexpr Rgb kPartBlue{0, 0, 200};
constexpr Rgb kOwnColor{10, 10, 10};

// Four cubic quarter arcs starting at (r, 0); 0.5522847 times the radius is the usual handle
// length for approximating a quarter circle. The last point repeats the first, so closing adds no
// extra piece.
Subpath circle(float r) {
  const float k = 0.5522847f * r;
  Subpath sp;
  sp.segments = {{{r, 0}, {r, k}, {k, r}, {0, r}},
                 {{0, r}, {-k, r}, {-r, k}, {-r, 0}},
                 {{-r, 0}, {-r, -k}, {-k, -r}, {0, -r}},
                 {{0, -r}, {k, -r}, {r, -k}, {r, 0}}};
  sp.closed = true;
  return sp;
}

// The points are in the motif's own rectangle, with x running along its length and y across its
// width.
objects::DesignObject running_part(std::uint32_t id, const std::vector<Vec2>& pts, Rgb color, float spacing) {
  objects::DesignObject o = objects::new_object(id, "part");
  o.subpaths = {polyline_path(pts, false)};
  objects::StitchStyle::Running r;
  r.spacing_mm = spacing;
  o.stitch_style = r;
  o.thread_color = color;
  return o;
}

// The parts are moved into a shared, constant list, so they must be complete before this call;
// scale and base flags on the returned motif can still be set.
objects::SatinMotif motif_of(std::vector<objects::DesignObject> objs, float length = 10, float width = 5) {
  objects::SatinMotif m;
  m.length_mm = length;
  m.width_mm = width;
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(objs));
  return m;
}

// Passing nullopt leaves the style without a motif. The own color differs from both part colors,
// which lets a test see whose color was used.
objects::DesignObject motif_object(std::vector<Subpath> paths, float width, std::optional<objects::SatinMotif> motif) {
  objects::DesignObject o = objects::new_object(1, "motif");
  o.subpaths = std::move(paths);
  objects::StitchStyle::Motif m;
  m.width_mm = width;
  m.motif = std::move(motif);
  o.stitch_style = m;
  o.thread_color = kOwnColor;
  return o;
}

// Projects p onto each piece and clamps the foot to its ends, so beyond an end the distance is
// measured to the end point. Consecutive points must differ, because the squared piece length is a
// divisor.
float distance_to_polyline(Vec2 p, const std::vector<Vec2>& pts) {
  float best = 1e30f;
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 d = pts[i + 1] - pts[i];
    const float t = std::clamp(::geom::dot(p - pts[i], d) / ::geom::dot(d, d), 0.0f, 1.0f);
    best = std::min(best, ::geom::distance(p, pts[i] + d * t));
  }
  return best;
}

// A stitch flagged as a jump is skipped as the end of its move, so gaps between copies do not
// count. The next stitch is still measured from where the jump landed.
float longest_sewn(const std::vector<Stitch>& st) {
  float longest = 0.0f;
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    longest = std::max(longest, ::geom::distance({st[i - 1].x, st[i - 1].y}, {st[i].x, st[i].y}));
  }
  return longest;
}

// A zigzag line through the motif's rectangle, sewn at 1 mm.
objects::SatinMotif zigzag_motif() {
  return motif_of({running_part(7, {{0, 0.5f}, {5, 4.5f}, {10, 0.5f}}, kPartRed, 1.0f)});
}

TEST(MotifDriver, CopiesAlongACircleAreEvenAndStayInTheBand) {
  objects::DesignObject o = motif_object({circle(20)}, 4, zigzag_motif());
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  // The circle is about 125.7 mm round, room for some twelve motifs at their own 10 mm length.
  // Stopping here on too few runs also protects the access to angles[1] below.
  ASSERT_GE(o.runs.size(), 10u);
  // Every copy begins on the band's edge; the copies' starts are equally
  // far apart round the circle.
  std::vector<float> angles;
  for (const stitches::Run& r : o.runs) angles.push_back(std::atan2(r.points.front().y, r.points.front().x));
  // std::remainder brings the difference into the range from minus to plus pi, so crossing the cut
  // of atan2 does not look like a full turn. The sign stays, which also checks that the copies
  // keep going the same way round.
  const float step = std::remainder(angles[1] - angles[0], 6.2831855f);
  for (std::size_t k = 1; k < angles.size(); ++k) {
    EXPECT_NEAR(std::remainder(angles[k] - angles[k - 1], 6.2831855f), step, 0.01f) << k;
  }
  // Step times count must make a full turn, so the gap from the last copy back to the first is one
  // step as well.
  EXPECT_NEAR(std::fabs(step) * static_cast<float>(angles.size()), 6.2831855f, 0.02f);
  for (const Stitch& s : o.stitches) {
    const float r = std::sqrt(s.x * s.x + s.y * s.y);
    // A band 4 mm wide centred on radius 20 reaches from 18 to 22.
    EXPECT_GE(r, 18.0f - 0.05f);
    EXPECT_LE(r, 22.0f + 0.05f);
  }
  EXPECT_LE(longest_sewn(o.stitches), 1.0f + 1e-3f);
  // One color: the motif's, as one block.
  ASSERT_EQ(o.color_blocks.size(), 1u);
  EXPECT_EQ(o.color_blocks[0].color, kPartRed);
  EXPECT_EQ(o.color_blocks[0].stitch_count, o.stitches.size());
}

TEST(MotifDriver, CopiesRoundASharpCornerStayInTheBand) {
  const std::vector<Vec2> corner = {{0, 0}, {30, 0}, {30, 30}};
  for (const float align : {0.0f, 1.0f, -1.0f}) {
    objects::DesignObject o = motif_object({polyline_path(corner, false)}, 4, zigzag_motif());
    // The pointer is valid because motif_object has just stored a Motif style.
    o.stitch_style.get_if<objects::StitchStyle::Motif>()->align = align;
    ArcTableCache cache;
    generate_object_stitches(o, cache, {});
    ASSERT_GE(o.runs.size(), 6u) << align;
    for (const Stitch& s : o.stitches) {
      const float d = distance_to_polyline({s.x, s.y}, corner);
      // Centred, the band reaches 2 mm to either side; fully aligned, its whole 4 mm lies on one
      // side. A mitred outer corner would be 2.83 mm from the path when centred, so this limit
      // requires the outside to stay rounded.
      EXPECT_LE(d, align == 0.0f ? 2.0f + 0.05f : 4.0f + 0.05f) << align << " at " << s.x << "," << s.y;
    }
    EXPECT_LE(longest_sewn(o.stitches), 1.0f + 1e-3f) << align;
  }
}

TEST(MotifDriver, WithoutAMotifTheStyleSewsAPlainBand) {
  // Width 0 covers the lower limit: the expected band is built with 0.1 mm instead.
  for (const float width : {3.0f, 0.0f}) {
    objects::DesignObject o = motif_object({polyline_path({{0, 0}, {20, 0}}, false)}, width, std::nullopt);
    ArcTableCache cache;
    generate_object_stitches(o, cache, {});
    const ArcData arc = compute_arc_data(o.subpaths[0].segments);
    const ZigzagPath path{*arc.table, o.subpaths[0].segments, *arc.starts, {}, {}, false};
    const std::vector<Stitch> band = zigzag_entry(path, {0.35f, std::max(width, 0.1f), 0.0f, std::nullopt, nullptr, 0.0f});
    // The bits must match, so the fallback has to produce the very stitches of zigzag_entry at
    // spacing 0.35, without a tolerance.
    EXPECT_TRUE(stitches_test::same_bits(o.stitches, band)) << width;
    ASSERT_FALSE(o.runs.empty());
    EXPECT_EQ(o.runs[0].kind, RunKind::Zigzag);
    EXPECT_TRUE(o.color_blocks.empty());
  }
}

TEST(MotifDriver, SatinColumnWithAMotifSewsItsBaseFirstInItsOwnColor) {
  objects::DesignObject o = objects::new_object(3, "column");
  // The two rails are 5 mm apart and 40 mm long, which fits the 10 by 5 motif four times along and
  // once across.
  o.subpaths = {polyline_path({{0, 0}, {40, 0}}, false), polyline_path({{0, 5}, {40, 5}}, false)};
  o.thread_color = kOwnColor;
  objects::StitchStyle::SatinColumn satin;
  objects::SatinMotif m = motif_of({running_part(7, {{0, 1}, {10, 1}}, kPartRed, 1.0f), running_part(8, {{0, 4}, {10, 4}}, kPartBlue, 1.0f)});
  m.base_satin = true;
  satin.motif = m;
  o.stitch_style = satin;
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  // The base comes first so the motif lies on top of it. After that the stitches are grouped by
  // color, with the copies of the red part before those of the blue one.
  ASSERT_EQ(o.color_blocks.size(), 3u);
  EXPECT_EQ(o.color_blocks[0].color, kOwnColor);
  EXPECT_EQ(o.color_blocks[1].color, kPartRed);
  EXPECT_EQ(o.color_blocks[2].color, kPartBlue);
  EXPECT_EQ(o.runs.front().kind, RunKind::SatinColumn);
  // The last block must end at the last stitch, leaving none without a color.
  EXPECT_EQ(o.color_blocks[2].first_stitch + o.color_blocks[2].stitch_count, o.stitches.size());
  // Four copies per color, each after a jump.
  std::size_t red_runs = 0;
  for (const stitches::Run& r : o.runs) red_runs += r.color_slot == 1u ? 1 : 0;
  EXPECT_EQ(red_runs, 4u);
}

// A chain of motifs, each level's one object carrying the next level's
// motif over a base band, `levels` deep, ending in a running line.
objects::SatinMotif nested_motif(int levels, float length_mm, float length_scale) {
  objects::SatinMotif m = motif_of({running_part(9, {{0, 2.5f}, {10, 2.5f}}, kPartRed, 1.0f)}, length_mm, 5);
  m.length_scale = length_scale;
  // Builds from the inside out: each pass wraps the motif so far in a holder object and makes that
  // holder the content of a new motif.
  for (int i = 0; i < levels; ++i) {
    objects::DesignObject holder = motif_object({polyline_path({{0, 2.5f}, {length_mm, 2.5f}}, false)}, 4, m);
    // The flag is set on the holder's own copy before the holder goes into the constant list. It
    // makes the holder sew a band under its motif, which the nesting test counts.
    holder.stitch_style.get_if<objects::StitchStyle::Motif>()->motif->base_satin = true;
    m = motif_of({holder}, length_mm, 5);
    m.length_scale = length_scale;
  }
  // The outermost motif has no holder inside this function, so its base flag is set here.
  m.base_satin = true;
  return m;
}

TEST(MotifDriver, MotifsNestAtMostThreeLevels) {
  // One copy per level (a long length scale): the top band and the bands
  // of three nested levels; the fourth level and the line are never sewn.
  for (const int levels : {2, 3, 10}) {
    // A 10 mm motif scaled by 10 is longer than the 20 mm path, so one copy fits at each level.
    objects::DesignObject o = motif_object({polyline_path({{0, 0}, {20, 0}}, false)}, 4, nested_motif(levels, 10, 10));
    ArcTableCache cache;
    generate_object_stitches(o, cache, {});
    std::size_t bands = 0, lines = 0;
    // Picks the counter by kind, so a run that is not a zigzag band counts as a line.
    for (const stitches::Run& r : o.runs) (r.kind == RunKind::Zigzag ? bands : lines) += 1;
    // Two levels give the top band plus two nested ones, and the line is still sewn as the third
    // level. Three levels give four bands, and the line falls beyond the limit.
    EXPECT_EQ(bands, static_cast<std::size_t>(std::min(levels, 3) + 1)) << levels;
    EXPECT_EQ(lines, levels < 3 ? 1u : 0u) << levels;
  }
}

TEST(MotifDriver, HostileMotifEndsWithinItsBudget) {
  // Ten levels deep and a motif so short that a million copies are asked
  // along a metre.
  objects::DesignObject o = motif_object({polyline_path({{0, 0}, {1000, 0}}, false)}, 4, nested_motif(10, 0.004f, 1));
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  // Running out of budget must keep what has been sewn instead of emptying the result.
  EXPECT_FALSE(o.stitches.empty());
  // The budget is not an exact cut; up to 100,000 stitches beyond it are accepted.
  EXPECT_LE(o.stitches.size(), kMotifStitchBudget + 100000u);
  for (const Stitch& s : o.stitches) {
    // An assertion rather than an expectation, so the first bad stitch ends the test instead of
    // filling the log.
    ASSERT_TRUE(std::isfinite(s.x) && std::isfinite(s.y));
  }
}

}  // namespace

// Satin column: rung layout, needle points (pull compensation, short
// stitches, patterns, splitting), underlay passes and start/end ordering.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/fill_helpers.h"
#include "algo/stitches/satincolumn.h"

namespace {

using namespace fill_test;
using namespace stitches::satincolumn;
using stitches::RunKind;

// Consecutive points become one segment each, so n points give n - 1 segments. Rungs are laid
// between segments of equal index, which makes the number of points on each rail matter.
Rail rail(const std::vector<Vec2>& pts) { return polyline_segments(pts); }

TEST(SatinRungs, ParallelRailsTenMillimetresLong) {
  const Rail a = rail({{0, 0}, {10, 0}}), b = rail({{0, 3}, {10, 3}});
  // The interval count is rounded up: 10 / 0.41 is 24.4, which becomes 25 intervals of 0.4 mm.
  // Both spacings therefore give the same 26 rungs, and the gap never exceeds the one asked for
  // here.
  for (float spacing : {0.4f, 0.41f}) {
    const auto rungs = satin_between_rails(a, b, spacing);
    ASSERT_EQ(rungs.size(), 26u) << spacing;
    for (std::size_t k = 0; k < rungs.size(); ++k) {
      EXPECT_NEAR(rungs[k].a.x, 0.4f * static_cast<float>(k), 2e-3f);
      EXPECT_NEAR(rungs[k].a.y, 0.0f, 1e-4f);
      EXPECT_NEAR(rungs[k].b.x, rungs[k].a.x, 2e-3f);
      EXPECT_NEAR(rungs[k].b.y, 3.0f, 1e-4f);
    }
  }
  // Spacing 0 (and worse) behaves as 0.05.
  for (float spacing : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    // 10 / 0.05 is 200 intervals, hence 201 rungs.
    EXPECT_EQ(satin_between_rails(a, b, spacing).size(), 201u);
  }
}

TEST(SatinRungs, SharpCornerGetsARungExactlyAcross) {
  // The corner lies 10.13 mm along this rail, which is no multiple of 0.4, and only 7.13 mm along
  // the other. A layout that ignored nodes would step past it.
  const Rail a = rail({{0, 0}, {10.13f, 0}, {10.13f, 10}});
  const Rail b = rail({{0, 3}, {7.13f, 3}, {7.13f, 10}});
  const auto rungs = satin_between_rails(a, b, 0.4f);
  bool across = false;
  for (const Rung& r : rungs) {
    // Both ends must match on the same rung. Two rungs that each touch one corner would not do.
    across = across || (dist(r.a, {10.13f, 0}) < 1e-3f && dist(r.b, {7.13f, 3}) < 1e-3f);
  }
  EXPECT_TRUE(across);
  EXPECT_FLOAT_EQ(node_turn_angle(a, 1), 1.5707964f);
  // An end node has only one segment beside it, so there is no turn to measure.
  EXPECT_FLOAT_EQ(node_turn_angle(a, 0), 0.0f);
}

TEST(SatinRungs, OnlyPairedSegmentsAreUsedAndEmptyRailsGiveNothing) {
  const Rail a = rail({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  const Rail b = rail({{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}});
  const auto rungs = satin_between_rails(a, b, 0.5f);
  ASSERT_FALSE(rungs.empty());
  // Rail A has three segments and rail B five. The last two of B have no partner, so the rungs
  // stop at x = 3 and not at x = 5.
  EXPECT_NEAR(rungs.back().b.x, 3.0f, 1e-3f);
  EXPECT_TRUE(satin_between_rails(a, {}, 0.5f).empty());
  EXPECT_TRUE(satin_between_rails({}, b, 0.5f).empty());
  // Rails of no length: one rung at the start.
  const auto one = satin_between_rails(rail({{1, 1}, {1, 1}}), rail({{1, 4}, {1, 4}}), 0.4f);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].a, (Vec2{1, 1}));
}

TEST(SatinRungs, HostileRailsAreBounded) {
  const Rail a = rail({{0, 0}, {1e30f, 0}}), b = rail({{0, 3}, {1e30f, 3}});
  // At 0.4 mm this length would need about 2.5e30 rungs, so the size can only come from the cap.
  EXPECT_LE(satin_between_rails(a, b, 0.4f).size(), kMaxRungs + 1);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  (void)satin_between_rails(rail({{0, 0}, {nan, 0}}), rail({{0, 3}, {10, nan}}), 0.4f);
}

TEST(SatinNeedles, PullCompensationLengthensEveryRung) {
  const std::vector<Rung> rungs{{{0, 0}, {0, 3}}, {{1, 0}, {1, 3}}};
  const auto pts = satin_stitches_from_rungs(rungs, 0.25f, 0.0f, false, nullptr);
  ASSERT_EQ(pts.size(), 4u);
  // Needle points alternate between the rails: index 2k is the A end of rung k and 2k + 1 its B
  // end. Compensation extends each end outward along the rung, so a 3 mm rung becomes 3.5 mm. The
  // tests below rely on this indexing while splitting is off.
  EXPECT_EQ(pts[0], (Vec2{0, -0.25f}));
  EXPECT_EQ(pts[1], (Vec2{0, 3.25f}));
  EXPECT_EQ(pts[2], (Vec2{1, -0.25f}));
  EXPECT_EQ(pts[3], (Vec2{1, 3.25f}));
  // A single rung has two ends but is not sewn as a column; the list is empty.
  EXPECT_TRUE(satin_stitches_from_rungs({rungs[0]}, 0.25f, 0.0f, false, nullptr).empty());
}

TEST(SatinNeedles, LongStitchesAreSplitStaggeredByThirds) {
  const Rung r{{0, 0}, {0, 7}};
  const auto pts = satin_stitches_from_rungs({r, r, r}, 0.0f, 3.0f, false, nullptr);
  // A 7 mm stitch with a maximum of 3 uses pieces of 7/3. Stitch 0 is split evenly. Stitch 1 runs
  // back from 7 and makes its first cut after 14/9, two thirds of a piece; stitch 2 makes it after
  // 7/9, one third. The shift adds one more cut, so these stitches have three inner points where
  // stitch 0 has two.
  const std::vector<float> ys{0,          7.0f / 3,      14.0f / 3,    7,              // stitch 0
                              7 - 14.0f / 9, 7 - 35.0f / 9, 7 - 56.0f / 9, 0,         // stitch 1
                              7.0f / 9,   28.0f / 9,     49.0f / 9,    7};            // stitch 2
  // The list covers only the first three of the five stitches between six rung ends, so more
  // points may follow.
  ASSERT_GE(pts.size(), ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(pts[i].y, ys[i], 1e-4f) << i;
  // No splitting with a max of 0.
  EXPECT_EQ(satin_stitches_from_rungs({r, r, r}, 0.0f, 0.0f, false, nullptr).size(), 6u);
}

// Rungs on a tight arc: rail A on radius `inner`, rail B on radius `outer`.
std::vector<Rung> arc_rungs(float inner, float outer, int count, float step) {
  std::vector<Rung> r;
  for (int i = 0; i < count; ++i) {
    const float t = step * static_cast<float>(i);
    // Both ends share the angle t, so every rung is radial and outer - inner long. With a step of
    // 0.3, neighbours stand about 0.3 mm apart on a radius of 1 and 1.2 mm apart on a radius of 4,
    // which crowds the inner ends.
    r.push_back({{inner * std::cos(t), inner * std::sin(t)}, {outer * std::cos(t), outer * std::sin(t)}});
  }
  return r;
}

TEST(SatinNeedles, ShortStitchesShortenEveryOtherInnerEnd) {
  const auto rungs = arc_rungs(1.0f, 4.0f, 5, 0.3f);
  const auto pts = satin_stitches_from_rungs(rungs, 0.0f, 0.0f, true, nullptr);
  ASSERT_EQ(pts.size(), 10u);
  EXPECT_NEAR(dist(pts[2], rungs[1].a), 0.8f, 1e-4f);  // first of the series
  EXPECT_NEAR(dist(pts[4], rungs[2].a), 0.0f, 1e-6f);  // second: kept
  EXPECT_NEAR(dist(pts[6], rungs[3].a), 0.8f, 1e-4f);  // third
  // The outer ends stay where they are; shortening acts on the crowded side alone.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(dist(pts[2 * j + 1], rungs[j].b), 0.0f, 1e-6f);
  // The same rungs without the flag are not shortened.
  const auto plain = satin_stitches_from_rungs(rungs, 0.0f, 0.0f, false, nullptr);
  EXPECT_NEAR(dist(plain[2], rungs[1].a), 0.0f, 1e-6f);
  // Rail B on the inside: B is pulled in.
  std::vector<Rung> flipped;
  // Swapping the ends keeps the geometry but puts the crowded side on rail B, so the shortened end
  // of rung 1 moves from index 2 to index 3. The inner side must be found from the rungs, not
  // assumed to be rail A.
  for (const Rung& r : rungs) flipped.push_back({r.b, r.a});
  const auto fp = satin_stitches_from_rungs(flipped, 0.0f, 0.0f, true, nullptr);
  EXPECT_NEAR(dist(fp[3], flipped[1].b), 0.8f, 1e-4f);
  // An 8 mm rung is never shortened.
  const auto wide = arc_rungs(1.0f, 9.0f, 5, 0.3f);
  const auto wp = satin_stitches_from_rungs(wide, 0.0f, 0.0f, true, nullptr);
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(dist(wp[2 * j], wide[j].a), 0.0f, 1e-6f);
}

TEST(SatinNeedles, PatternMovesDropsAlongTheColumnAndKeepsThemOnTheRails) {
  std::vector<Rung> rungs;
  // Rungs 1 mm apart make one spacing equal to 1 mm, so an offset of 0.5 reads directly as 0.5 mm
  // along x.
  for (int k = 0; k <= 10; ++k) rungs.push_back({{static_cast<float>(k), 0}, {static_cast<float>(k), 3}});
  objects::SatinPattern p;
  p.offsets = {0.5f, -0.5f};
  p.repeat = 1;
  const auto pts = satin_stitches_from_rungs(rungs, 0.1f, 0.0f, false, &p);
  ASSERT_EQ(pts.size(), 22u);
  EXPECT_NEAR(pts[0].x, 0.0f, 1e-5f);    // faded in
  EXPECT_NEAR(pts[10].x, 5.5f, 1e-5f);   // rung 5, side A: half a spacing forward
  EXPECT_NEAR(pts[11].x, 4.5f, 1e-5f);   // side B: half a spacing back
  EXPECT_NEAR(pts[21].x, 10.0f, 1e-5f);  // faded out
  for (std::size_t j = 0; j < pts.size(); ++j) {
    // Moved drops still land on the rails with the 0.1 mm compensation added: -0.1 on side A and
    // 3.1 on side B.
    EXPECT_NEAR(pts[j].y, j % 2 == 0 ? -0.1f : 3.1f, 1e-5f) << j;
  }
  // A pattern that moves nothing sews as plain satin.
  objects::SatinPattern flat;
  // Equal offsets centre to zero, so the pattern counts as absent and the points must match
  // exactly, not just closely.
  flat.offsets = {1.0f, 1.0f};
  EXPECT_EQ(satin_stitches_from_rungs(rungs, 0.1f, 0.0f, false, &flat),
            satin_stitches_from_rungs(rungs, 0.1f, 0.0f, false, nullptr));
}

// Switches all passes off but keeps usable insets and spacings, so a test can turn on one pass at
// a time without depending on the defaults.
UnderlaySettings no_underlay() {
  UnderlaySettings u;
  u.center_walk = u.edge_run = u.zigzag = u.double_zigzag = false;
  u.inset_mm = 0.5f;
  u.run_spacing_mm = 2.5f;
  u.zigzag_spacing_mm = 2.5f;
  return u;
}

// The flag passed in and the flag returned both tell which end of the column the needle is at:
// false for the start, true for the far end. Each one-way pass flips it, and passes that go there
// and back leave it as it was. Callers need the returned value to know where the next run begins.
TEST(SatinUnderlay, PassesDirectionsAndInsets) {
  const Rail a = rail({{0, 0}, {10, 0}}), b = rail({{0, 3}, {10, 3}});
  UnderlaySettings u = no_underlay();
  EXPECT_TRUE(satin_underlay(a, b, u, false).first.empty());
  // With no passes the needle has not moved, so the flag comes back unchanged.
  EXPECT_TRUE(satin_underlay(a, b, u, true).second);

  u.center_walk = true;
  auto [cw, d1] = satin_underlay(a, b, u, false);
  ASSERT_EQ(cw.size(), 1u);
  EXPECT_EQ(cw[0].kind, RunKind::CenterWalkUnderlay);
  EXPECT_TRUE(d1);
  EXPECT_NEAR(cw[0].points.front().x, 0.0f, 1e-4f);
  // Half-way between the rails at y = 0 and y = 3.
  EXPECT_NEAR(cw[0].points.front().y, 1.5f, 1e-4f);
  EXPECT_NEAR(cw[0].points.back().x, 10.0f, 1e-4f);

  u.center_walk = false;
  u.edge_run = true;
  auto [er, d2] = satin_underlay(a, b, u, false);
  ASSERT_EQ(er.size(), 2u);
  // Two runs, out along A and back along B, end where they began.
  EXPECT_FALSE(d2);
  EXPECT_NEAR(er[0].points.front().y, 0.5f, 1e-5f);  // inset from rail A
  EXPECT_NEAR(er[0].points.front().x, 0.0f, 1e-4f);
  EXPECT_NEAR(er[1].points.front().y, 2.5f, 1e-5f);  // back along rail B
  EXPECT_NEAR(er[1].points.front().x, 10.0f, 1e-4f);

  u.edge_run = false;
  u.zigzag = true;
  auto [zz, d3] = satin_underlay(a, b, u, true);
  ASSERT_EQ(zz.size(), 1u);
  EXPECT_EQ(zz[0].kind, RunKind::ZigzagUnderlay);
  // A single pass that began at the far end finishes at the start.
  EXPECT_FALSE(d3);
  EXPECT_NEAR(zz[0].points.front().x, 10.0f, 1e-4f);  // started at the end
  EXPECT_NEAR(zz[0].points.front().y, 2.5f, 1e-5f);

  u.zigzag = false;
  u.double_zigzag = true;
  auto [dz, d4] = satin_underlay(a, b, u, false);
  ASSERT_EQ(dz.size(), 2u);
  EXPECT_FALSE(d4);
  EXPECT_NEAR(dz[0].points.front().x, 0.0f, 1e-4f);
  // The 2.5 mm spacing is halved to 1.25, giving rungs 0 to 8. The first pass takes the even ones
  // out to x = 10; the second returns over the odd ones, beginning at rung 7, 7 * 1.25 = 8.75.
  EXPECT_NEAR(dz[1].points.front().x, 8.75f, 1e-3f);  // the odd rungs (1.25 mm apart) come back
}

SatinSettings satin(float spacing) {
  SatinSettings s;
  s.spacing_mm = spacing;
  return s;
}

// Reduces the runs to their kinds, so that order and number can be compared in one assertion
// before a test indexes into them.
std::vector<RunKind> kinds(const std::vector<stitches::Run>& runs) {
  std::vector<RunKind> k;
  for (const auto& r : runs) k.push_back(r.kind);
  return k;
}

// The satin should begin at rung 0, but a single centre walk ends at the opposite end from where
// it starts. The needle therefore travels to the far end first, and the walk brings it back.
TEST(SatinColumn, CentreWalkFromAStartAtRungZero) {
  const Rail a = rail({{0, 0}, {10, 0}}), b = rail({{0, 3}, {10, 3}});
  UnderlaySettings u = no_underlay();
  u.center_walk = true;
  const auto runs = satin_column_stitches(a, b, satin(0.4f), u, Vec2{0, 1.5f}, std::nullopt);
  ASSERT_EQ(kinds(runs), (std::vector<RunKind>{RunKind::Travel, RunKind::CenterWalkUnderlay, RunKind::SatinColumn}));
  EXPECT_TRUE(runs[0].connected);
  EXPECT_FALSE(runs[1].connected);
  EXPECT_FALSE(runs[2].connected);
  EXPECT_NEAR(runs[0].points.back().x, 10.0f, 1e-3f);  // travel to the far end
  EXPECT_NEAR(runs[1].points.back().x, 0.0f, 1e-3f);   // walk back
  EXPECT_NEAR(runs[2].points.front().x, 0.0f, 1e-3f);  // satin from rung 0
  EXPECT_NEAR(runs[2].points.back().x, 10.0f, 1e-3f);
}

TEST(SatinColumn, EndPointSplitsTheColumn) {
  // 21 rungs 0.5 mm apart; the end point at rung 10.
  const Rail a = rail({{0, 0}, {10, 0}}), b = rail({{0, 3}, {10, 3}});
  // Rungs 20 down to 11 are sewn first, then the needle travels to rung 0 and sews 0 up to 10.
  // That is 10 + 11 = 21 rungs, each sewn once, with the last stitch at the requested end.
  const auto runs = satin_column_stitches(a, b, satin(0.5f), no_underlay(), std::nullopt, Vec2{5, 1.5f});
  ASSERT_EQ(kinds(runs), (std::vector<RunKind>{RunKind::SatinColumn, RunKind::Travel, RunKind::SatinColumn}));
  EXPECT_NEAR(runs[0].points.front().x, 10.0f, 1e-3f);  // rung 20
  EXPECT_NEAR(runs[0].points.back().x, 5.5f, 1e-3f);    // down to rung 11
  EXPECT_NEAR(runs[1].points.back().x, 0.0f, 1e-3f);    // travel to rung 0
  EXPECT_NEAR(runs[2].points.front().x, 0.0f, 1e-3f);
  EXPECT_NEAR(runs[2].points.back().x, 5.0f, 1e-3f);    // ends on rung 10
  EXPECT_TRUE(runs[0].connected);
  EXPECT_TRUE(runs[1].connected);
  EXPECT_FALSE(runs[2].connected);
}

TEST(SatinColumn, UnderlayComesBeforeTopStitchingAndRungsEndOnTheRails) {
  // A curved column: rails on two concentric quarter circles.
  std::vector<Vec2> inner, outer;
  for (int i = 0; i <= 8; ++i) {
    // Eight steps over a quarter circle, the same angles on both rails, so segments with equal
    // index face each other.
    const float t = 1.5707964f * static_cast<float>(i) / 8.0f;
    inner.push_back({10 * std::cos(t), 10 * std::sin(t)});
    outer.push_back({14 * std::cos(t), 14 * std::sin(t)});
  }
  const Rail a = rail(inner), b = rail(outer);
  UnderlaySettings u = no_underlay();
  u.center_walk = u.edge_run = u.zigzag = u.double_zigzag = true;
  SatinSettings s = satin(0.4f);
  s.pull_comp_mm = 0.2f;
  // No ends, a start at the far end of the column, and a start part-way along with an end at the
  // first rung: the order rules must hold for each.
  for (const auto& ends : std::vector<std::pair<std::optional<Vec2>, std::optional<Vec2>>>{
           {std::nullopt, std::nullopt}, {Vec2{0, 12}, std::nullopt}, {Vec2{6, 8}, Vec2{12, 0}}}) {
    const auto runs = satin_column_stitches(a, b, s, u, ends.first, ends.second);
    bool top_seen = false;
    for (const auto& r : runs) {
      if (r.kind == RunKind::SatinColumn) top_seen = true;
      if (stitches::is_underlay(r.kind)) {
        // Underlay must lie beneath the satin, so none may follow once a satin run has appeared,
        // even when an end point splits the top stitching in two.
        EXPECT_FALSE(top_seen);
      }
      // Underlay and travel run inside the column and would fail the radius check.
      if (r.kind != RunKind::SatinColumn) continue;
      for (Vec2 p : r.points) {
        const float radius = std::hypot(p.x, p.y);
        // Within pull compensation of a rail (the chords of the polygon
        // rails lie slightly inside the circles).
        const bool on_rail = (radius > 9.7f && radius < 10.0f + 1e-3f) || (radius > 13.9f && radius < 14.2f + 1e-3f);
        EXPECT_TRUE(on_rail) << p.x << "," << p.y;
      }
    }
    // Without this, an empty result would pass every check in the loop.
    EXPECT_TRUE(top_seen);
  }
}

TEST(SatinColumn, HostileInputNeitherHangsNorCrashes) {
  const Rail a = rail({{0, 0}, {10, 0}}), b = rail({{0, 3}, {10, 3}});
  UnderlaySettings u = no_underlay();
  u.center_walk = u.edge_run = u.zigzag = u.double_zigzag = true;
  u.run_spacing_mm = 0.0f;
  u.zigzag_spacing_mm = -3.0f;
  u.inset_mm = std::numeric_limits<float>::quiet_NaN();
  SatinSettings s = satin(0.0f);
  // Taken literally, this would cut each 3 mm stitch into three million pieces.
  s.max_stitch_mm = 1e-6f;
  s.pull_comp_mm = std::numeric_limits<float>::infinity();
  (void)satin_column_stitches(a, b, s, u, Vec2{5, 1}, Vec2{5, 1});
  EXPECT_TRUE(satin_column_stitches(a, {}, satin(0.4f), u, std::nullopt, std::nullopt).empty());
  const Rail dot = rail({{2, 2}, {2, 2}});
  // Rails that collapse to a point sew nothing away from it.
  for (const auto& r : satin_column_stitches(dot, dot, satin(0.4f), no_underlay(), Vec2{0, 0}, std::nullopt)) {
    // The start hint at the origin is about 2.8 mm away, so a run that reached out to it would
    // fail here.
    for (Vec2 p : r.points) EXPECT_LT(dist(p, {2, 2}), 1e-3f);
  }
  objects::SatinPattern p;
  p.offsets = {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN()};
  p.repeat = 4000000000u;
  // The settings hold a pointer to the pattern, so p has to stay alive until the call below
  // returns.
  s.pattern = &p;
  (void)satin_column_stitches(a, b, s, u, std::nullopt, std::nullopt);
}

TEST(CentreTravel, WalksTheCentrePointsBetweenTheEnds) {
  const std::vector<Vec2> t{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
  // The given ends replace the centre points nearest to them: the path begins at 0.1 and ends at
  // 3.9, and only the centre points 1, 2 and 3 between them are kept.
  EXPECT_EQ(*centre_travel(t, {0.1f, 0}, {3.9f, 0}),
            (std::vector<Vec2>{{0.1f, 0}, {1, 0}, {2, 0}, {3, 0}, {3.9f, 0}}));
  EXPECT_EQ(*centre_travel(t, {3.9f, 0}, {0.1f, 0}),
            (std::vector<Vec2>{{3.9f, 0}, {3, 0}, {2, 0}, {1, 0}, {0.1f, 0}}));
  // Both ends are nearest to the same centre point, so nothing lies between them and the travel is
  // one straight stitch.
  EXPECT_EQ(*centre_travel(t, {2, 1}, {2, -1}), (std::vector<Vec2>{{2, 1}, {2, -1}}));
  // The ends are 0.0005 mm apart, too close to need a travel.
  EXPECT_FALSE(centre_travel(t, {1, 1}, {1, 1.0005f}).has_value());
  // One centre point makes no line to follow, so there is no travel even though the ends are 7 mm
  // apart.
  EXPECT_FALSE(centre_travel({{0, 0}}, {0, 0}, {5, 5}).has_value());
}

TEST(RungRange, ClampsAndReverses) {
  std::vector<Rung> r;
  for (int i = 0; i < 5; ++i) r.push_back({{static_cast<float>(i), 0}, {static_cast<float>(i), 1}});
  // Both bounds are included: 1 to 3 is three rungs.
  EXPECT_EQ(rung_range(r, 1, 3, false).size(), 3u);
  EXPECT_EQ(rung_range(r, 1, 3, true).front().a.x, 3.0f);
  // 99 is clamped to the last index, 4, leaving rungs 2, 3 and 4.
  EXPECT_EQ(rung_range(r, 2, 99, false).size(), 3u);
  // A first index above the last gives an empty range, not a reversed one; direction comes from
  // the flag alone.
  EXPECT_TRUE(rung_range(r, 4, 2, false).empty());
  EXPECT_TRUE(rung_range({}, 0, 0, false).empty());
}

}  // namespace

#include "model/objects/object.h"
#include "algo/stitches/driver.h"

namespace {

// The two subpaths are the rails, in that order. The optional start point lies in the middle of
// the far end, x = 20, so the column has to be sewn backwards.
objects::DesignObject satin_object(bool with_start) {
  objects::DesignObject o;
  o.id = 3;
  objects::Subpath ra, rb;
  ra.segments = rail({{0, 0}, {20, 0}});
  rb.segments = rail({{0, 4}, {20, 4}});
  o.subpaths = {ra, rb};
  objects::StitchStyle::SatinColumn s;
  s.spacing_mm = 0.4f;
  s.underlay.center_walk = true;
  s.underlay.edge_run = false;
  s.underlay.zigzag = true;
  o.stitch_style = s;
  if (with_start) o.start_point = Vec2{20, 2};
  return o;
}

TEST(SatinColumnObject, TheDriverSewsUnderlayThenSatin) {
  for (bool with_start : {false, true}) {
    objects::DesignObject o = satin_object(with_start);
    stitches::ArcTableCache cache;
    stitches::generate_object_stitches(o, cache, {});
    ASSERT_FALSE(o.runs.empty());
    EXPECT_EQ(o.runs.back().kind, RunKind::SatinColumn);
    bool top = false;
    for (const auto& r : o.runs) {
      if (r.kind == RunKind::SatinColumn) top = true;
      if (stitches::is_underlay(r.kind)) {
        EXPECT_FALSE(top);
      }
    }
    if (with_start) {
      // The centre walk goes from 20 to 0 and the zigzag returns to 20. The satin then runs from
      // 20 to 0, which is where the last stitch lies.
      EXPECT_NEAR(o.stitches.front().x, 20.0f, 0.5f);
      EXPECT_NEAR(o.stitches.back().x, 0.0f, 0.5f);
    }
    // Without jumps: underlay and satin are joined inside the column.
    std::size_t jumps = 0;
    for (const auto& st : o.stitches) jumps += st.jump ? 1 : 0;
    EXPECT_EQ(jumps, 0u);
    objects::DesignObject again = satin_object(with_start);
    // The second object goes through the same cache as the first, so bit-equal stitches show that
    // reusing it does not alter the result.
    stitches::generate_object_stitches(again, cache, {});
    EXPECT_TRUE(same_bits(o.stitches, again.stitches));
  }
}

}  // namespace

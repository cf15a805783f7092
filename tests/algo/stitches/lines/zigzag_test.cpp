#include "algo/stitches/zigzag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "line_helpers.h"
#include "algo/stitches/driver.h"
#include "algo/stitches/stitch_guard.h"

using namespace stitches;
using namespace lines_test;

namespace {

std::vector<Stitch> sew_zigzag(const Piece& piece, ZigzagSettings s) { return zigzag_entry(piece.view(), s); }

ZigzagSettings band(float spacing, float width) {
  ZigzagSettings s;
  s.spacing_mm = spacing;
  s.width_mm = width;
  return s;
}

// The layout of a piece with a plain profile of the given width.
std::optional<zigzag::ZigzagLayout> layout_of(const Piece& piece, float spacing, float width) {
  static zigzag::ZigzagProfile profile;
  profile = {};
  profile.default_width = width;
  const auto view = piece.view();
  const zigzag::Frame frame{view, profile, piece.total()};
  return zigzag::zigzag_stitches(frame, spacing * 0.5f);
}

TEST(Zigzag, StraightPathDropsEveryHalfSpacingAlternatingFromThePositiveSide) {
  const Piece piece(polyline({{0, 0}, {10, 0}}));
  const auto st = sew_zigzag(piece, band(0.6f, 2.0f));
  ASSERT_EQ(st.size(), 34u);  // 0, 0.3, ..., 9.9; no drop at 10.0
  for (std::size_t j = 0; j < st.size(); ++j) {
    EXPECT_NEAR(st[j].x, 0.3f * static_cast<float>(j), 1e-3f) << j;
    EXPECT_FLOAT_EQ(st[j].y, j % 2 == 0 ? 1.0f : -1.0f) << j;
    EXPECT_FALSE(st[j].jump || st[j].travel || st[j].stop);
  }
  EXPECT_LT(st.back().x, 9.95f);
}

TEST(Zigzag, NothingToSew) {
  struct Case {
    const char* name;
    Subpath path;
  };
  const std::vector<Case> cases = {
      {"length 0.0000005 mm", polyline({{0, 0}, {0.0000005f, 0}})},
      {"no segments", Subpath{}},
  };
  for (const Case& c : cases) {
    const Piece piece(c.path);
    EXPECT_TRUE(sew_zigzag(piece, band(0.4f, 3.0f)).empty()) << c.name;
  }
}

TEST(Zigzag, AlignAndPullCompensationSetTheExtentOfEachSide) {
  struct Case {
    float align, pull;
    float positive_y, negative_y;  // where drops on each side land
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 1.0f, -1.0f},
      {1.0f, 0.0f, 2.0f, 0.0f},   // the negative side lies on the path
      {-1.0f, 0.0f, 0.0f, -2.0f},
      {0.0f, 0.25f, 1.25f, -1.25f},
      {1.0f, 0.25f, 2.25f, -0.25f},  // only the pull compensation on the negative side
      {5.0f, 0.0f, 2.0f, 0.0f},      // align is clamped to [-1, 1]
  };
  const Piece piece(polyline({{0, 0}, {10, 0}}));
  for (const Case& c : cases) {
    ZigzagSettings s = band(0.6f, 2.0f);
    s.align = c.align;
    s.pull_comp_mm = c.pull;
    const auto st = sew_zigzag(piece, s);
    ASSERT_FALSE(st.empty());
    for (std::size_t j = 0; j < st.size(); ++j) {
      EXPECT_NEAR(st[j].y, j % 2 == 0 ? c.positive_y : c.negative_y, 1e-5f) << c.align << " " << c.pull;
    }
  }
}

TEST(Zigzag, RightAngleCornerFansOutsideAndPivotsInside) {
  // Along +x, then a left turn up +y at the node (10, 0): the inside of the
  // turn is the positive side, whose edges (y = 1 and x = 9) cross at (9, 1).
  const Piece piece(polyline({{0, 0}, {10, 0}, {10, 10}}));
  const auto layout = layout_of(piece, 0.4f, 2.0f);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->corners.size(), 1u);
  const zigzag::ZigzagCorner& c = layout->corners[0];
  EXPECT_NEAR(c.position, 10.0f, 1e-4f);  // the corner sits at the node
  EXPECT_FLOAT_EQ(c.side, 1.0f);
  EXPECT_TRUE(c.crossing_found);
  EXPECT_NEAR(c.zone_before, 1.0f, 0.01f);  // tan(45 degrees) x the inner extent
  EXPECT_NEAR(c.zone_after, 1.0f, 0.01f);
  EXPECT_NEAR(zigzag::inner_pivot(c).x, 9.0f, 0.01f);
  EXPECT_NEAR(zigzag::inner_pivot(c).y, 1.0f, 0.01f);

  const auto st = sew_zigzag(piece, band(0.4f, 2.0f));
  int at_pivot = 0;
  for (std::size_t j = 0; j < st.size(); ++j) {
    const Vec2 p = at(st, j);
    if (objects::distance(p, {9, 1}) < 0.02f) ++at_pivot;
    // No regular drop on the inner edges within the zone (path positions 9
    // to 11): those go to the pivot, or between it and the fan.
    const bool inner_zone = (std::fabs(p.y - 1.0f) < 0.01f && p.x > 9.02f && p.x < 10.01f) ||
                            (std::fabs(p.x - 9.0f) < 0.01f && p.y > -0.01f && p.y < 0.98f);
    EXPECT_FALSE(inner_zone) << j << ": " << p.x << "," << p.y;
  }
  EXPECT_GE(at_pivot, 2);
  // The outside is covered about one spacing per fan point: no stitch
  // longer than the band's diagonal.
  EXPECT_LT(longest_stitch(st), 2.5f);
  EXPECT_LE(max_distance_to_path(piece.path, st), 1.0f + 1e-3f);
}

TEST(Zigzag, CloseCornersShareTheGapBetweenThem) {
  // Two right angles 1 mm apart with a 4 mm band: zones of 2 mm would
  // overlap, so each keeps its own share of the gap.
  const Piece piece(polyline({{0, 0}, {10, 0}, {10, 1}, {20, 1}}));
  const auto layout = layout_of(piece, 0.4f, 4.0f);
  ASSERT_TRUE(layout);
  ASSERT_EQ(layout->corners.size(), 2u);
  const auto& a = layout->corners[0];
  const auto& b = layout->corners[1];
  EXPECT_LE(a.position + a.zone_after, b.position - b.zone_before + 1e-4f);
  const auto st = sew_zigzag(piece, band(0.4f, 4.0f));
  EXPECT_TRUE(all_finite(st));
  EXPECT_LE(max_distance_to_path(piece.path, st), 2.0f + 1e-3f);
}

TEST(Zigzag, SeamCornerOnlyWhereAClosedPathTurns) {
  struct Case {
    const char* name;
    Subpath path;
    bool seam;
  };
  const std::vector<Case> cases = {
      {"circle", ring(), false},
      {"square drawn from a corner", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true), true},
      {"open square", polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}, false), false},
  };
  for (const Case& c : cases) {
    const Piece piece(c.path);
    const auto layout = layout_of(piece, 0.4f, 2.0f);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->seam_corner.has_value(), c.seam) << c.name;
    if (c.seam) {
      EXPECT_FLOAT_EQ(layout->seam_corner->position, piece.total());
      const auto st = sew_zigzag(piece, band(0.4f, 2.0f));
      // No drop of the regular rows lies within the seam's zone on the
      // inside; all stay in the band.
      EXPECT_LE(max_distance_to_path(piece.path, st), 1.0f + 1e-3f) << c.name;
    }
  }
}

TEST(Zigzag, HairpinTurnsStayInsideTheBand) {
  for (const Vec2 back : {Vec2{0, 1}, Vec2{0, -1}, Vec2{0, 0.2f}}) {
    const Piece piece(polyline({{0, 0}, {10, 0}, back}));
    const auto st = sew_zigzag(piece, band(0.4f, 3.0f));
    ASSERT_FALSE(st.empty());
    EXPECT_TRUE(all_finite(st));
    EXPECT_LE(max_distance_to_path(piece.path, st), 1.5f + 1e-3f) << back.y;
  }
}

TEST(Zigzag, SharpTurnsSewToTheirPointWithoutFloats) {
  // A 3 mm band along +x that turns back by more than the pivot's reach
  // allows (the inner edges would cross 4 to 570 mm back): the pivot comes
  // forward between the legs, so no stitch crosses the band more than
  // twice and every drop stays in the band, whichever way the path turns.
  struct Case {
    float turn_deg;
    float side;  // +1 turns left, -1 right
  };
  const std::vector<Case> cases = {{145, 1}, {145, -1}, {160, 1}, {170, -1}, {179, 1}, {179.9f, -1}};
  for (const Case& c : cases) {
    const float a = c.turn_deg * 3.14159265f / 180.0f;
    const Piece piece(polyline({{0, 0}, {20, 0}, {20 + 15 * std::cos(a), c.side * 15 * std::sin(a)}}));
    const auto st = sew_zigzag(piece, band(0.4f, 3.0f));
    ASSERT_FALSE(st.empty());
    EXPECT_LE(longest_stitch(st), 6.0f) << c.turn_deg << " " << c.side;
    EXPECT_LE(max_distance_to_path(piece.path, st), 1.5f + 1e-3f) << c.turn_deg << " " << c.side;
  }
}

TEST(Zigzag, LongStitchesAreSplitStaggered) {
  // Entries: (0,0), (0,5) at k = 1 (odd: 1/6, 1/2, 5/6), (0.3,0) at k = 2
  // (even: 1/3, 2/3).
  const std::vector<Stitch> in = {{0, 0}, {0, 5}, {0.3f, 0}};
  const auto out = split_long_stitches(in, 2.0f, true, 1000);
  const std::vector<float> ys = {0, 5.0f / 6.0f, 2.5f, 25.0f / 6.0f, 5, 5.0f * 2.0f / 3.0f, 5.0f / 3.0f, 0};
  ASSERT_EQ(out.size(), ys.size());
  for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_NEAR(out[i].y, ys[i], 1e-4f) << i;
  EXPECT_LE(longest_stitch(out), 2.0f);
}

TEST(Zigzag, SplitLeavesJumpsAndKeepsTravelFlags) {
  const std::vector<Stitch> in = {{0, 0}, {0, 10, true}, {0, 20, false, true}};
  const auto out = split_long_stitches(in, 3.0f, false, 1000);
  // The jump stays one move; the travel stitch is split into 4 pieces.
  ASSERT_EQ(out.size(), 2u + 4u);
  EXPECT_TRUE(out[1].jump);
  for (std::size_t i = 2; i < out.size(); ++i) EXPECT_TRUE(out[i].travel) << i;
}

TEST(Zigzag, MaxStitchSplitsEveryLongStitchOfTheBand) {
  // With 2 mm and a 5 mm band each crossing is split into 3 pieces.
  const Piece piece(polyline({{0, 0}, {10, 0}}));
  ZigzagSettings s = band(0.6f, 5.0f);
  s.max_stitch_mm = 2.0f;
  const auto plain = sew_zigzag(piece, band(0.6f, 5.0f));
  const auto split = sew_zigzag(piece, s);
  EXPECT_LE(longest_stitch(split), 2.0f + 1e-5f);
  // The first crossing (entry 1, odd) gets 3 points, the next (even) 2.
  ASSERT_GE(split.size(), 8u);
  EXPECT_NEAR(split[1].y, 2.5f - 5.0f / 6.0f, 1e-4f);
  EXPECT_NEAR(split[5].y, -2.5f + 5.0f / 3.0f, 1e-4f);
  EXPECT_EQ(split.size(), plain.size() + (plain.size() / 2) * 3 + ((plain.size() - 1) / 2) * 2);
}

TEST(Zigzag, PatternMovesDropsAlongTheBandButNotItsEnds) {
  const Piece piece(polyline({{0, 0}, {10, 0}}));
  const auto plain = sew_zigzag(piece, band(0.6f, 2.0f));
  objects::SatinPattern zeros{"flat", {0.0f, 0.0f, 0.0f, 0.0f}, 1};
  ZigzagSettings s = band(0.6f, 2.0f);
  s.pattern = &zeros;
  const auto flat = sew_zigzag(piece, s);
  ASSERT_EQ(flat.size(), plain.size());
  for (std::size_t i = 0; i < flat.size(); ++i) {
    EXPECT_EQ(flat[i], plain[i]) << "an all-zero pattern sews like none, drop " << i;
  }
  objects::SatinPattern wave{"wave", {0.5f, -0.5f}, 1};
  s.pattern = &wave;
  const auto waved = sew_zigzag(piece, s);
  ASSERT_EQ(waved.size(), plain.size());
  EXPECT_EQ(waved.front(), plain.front());
  EXPECT_NEAR(waved.back().x, plain.back().x, 1e-4f);
  int moved = 0;
  for (std::size_t i = 0; i < waved.size(); ++i) {
    EXPECT_EQ(waved[i].y, plain[i].y) << "sides stay, drop " << i;
    if (std::fabs(waved[i].x - plain[i].x) > 0.1f) ++moved;
    // Positive-side drops move forward, negative-side ones back.
    if (i > 2 && i + 3 < waved.size()) {
      EXPECT_EQ(waved[i].x > plain[i].x, i % 2 == 0) << i;
    }
  }
  EXPECT_GT(moved, static_cast<int>(waved.size()) / 2);
}

// A corner whose zone reaches back to the path's start comes before any
// sample; two corners whose zones meet leave no sample between them. A
// pattern then has an empty row to place, which must sew nothing.
TEST(Zigzag, PatternAcrossCornersWithNoSampleBetween) {
  struct Case {
    const char* what;
    Subpath path;
    float width;
    float align;
    std::size_t corners;
  };
  Subpath looped = polyline({{0, 0}, {10, 0}});
  looped.segments.push_back({{10, 0}, {11, 0}, {9, 10}, {10, 10}});
  looped.segments.push_back(line({10, 10}, {0, 0}));
  looped.closed = true;
  const std::vector<Case> cases = {
      {"a corner before the first sample", polyline({{0, 0}, {0.2f, 0}, {0.2f, 10}}), 3.0f, 0.0f, 1},
      {"a corner straight after another", polyline({{0, 0}, {10, 0}, {10, 0.3f}, {20, 0.3f}}), 4.0f, 0.0f, 2},
      {"a closed path that turns back on itself", looped, 3.0f, 0.5f, 0},
  };
  const objects::SatinPattern zeros{"flat", {0.0f, 0.0f, 0.0f}, 3};
  const objects::SatinPattern wave{"wave", {0.0f, 0.25f, -0.25f}, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Piece piece(c.path);
    const auto layout = layout_of(piece, 0.4f, c.width);
    ASSERT_TRUE(layout);
    if (c.corners > 0) {
      ASSERT_EQ(layout->corners.size(), c.corners);
      const auto& first = layout->corners.front();
      const auto& last = layout->corners.back();
      // The cases reach what they are named for.
      if (c.corners == 1) {
        EXPECT_LE(first.position - first.zone_before, 0.0f);
      } else {
        EXPECT_GE(first.position + first.zone_after, last.position - last.zone_before);
      }
    }
    ZigzagSettings s = band(0.4f, c.width);
    s.align = c.align;
    const auto plain = sew_zigzag(piece, s);
    ASSERT_FALSE(plain.empty());
    s.pattern = &zeros;
    const auto flat = sew_zigzag(piece, s);
    ASSERT_EQ(flat.size(), plain.size());
    for (std::size_t i = 0; i < flat.size(); ++i) {
      EXPECT_NEAR(flat[i].x, plain[i].x, 1e-3f) << "an all-zero pattern sews like none, drop " << i;
      EXPECT_NEAR(flat[i].y, plain[i].y, 1e-3f) << i;
    }
    s.pattern = &wave;
    const auto waved = sew_zigzag(piece, s);
    ASSERT_FALSE(waved.empty());
    EXPECT_TRUE(all_finite(waved));
    EXPECT_LE(max_distance_to_path(piece.path, waved), max_distance_to_path(piece.path, plain) + 1e-3f);
  }
}

TEST(Zigzag, WidthProfileWidensTheBandAtANode) {
  Subpath sp = polyline({{0, 0}, {10, 0}, {20, 0}});
  sp.anchor_props = {{}, {4.0f, std::nullopt, objects::NodeInterp::Linear}, {}};
  const Piece piece(sp);
  const auto st = sew_zigzag(piece, band(0.4f, 2.0f));
  float widest = 0.0f;
  for (const Stitch& s : st) {
    widest = std::max(widest, std::fabs(s.y));
    // Linear from 2 mm at both ends to 4 mm at x = 10.
    const float expected = 1.0f + (1.0f - std::fabs(s.x - 10.0f) / 10.0f);
    EXPECT_NEAR(std::fabs(s.y), s.x <= 0.0f ? 1.0f : expected, 0.01f) << s.x;
  }
  EXPECT_NEAR(widest, 2.0f, 0.01f);
}

TEST(Zigzag, AngleOverrideTurnsTheNeedle) {
  // 45 degrees on every node of a straight path: each drop is offset
  // diagonally, the band stays the same length along the needle.
  Subpath sp = polyline({{0, 0}, {10, 0}});
  sp.anchor_props = {{std::nullopt, 45.0f, objects::NodeInterp::Linear},
                     {std::nullopt, 45.0f, objects::NodeInterp::Linear}};
  const Piece piece(sp);
  const auto st = sew_zigzag(piece, band(0.6f, 2.0f));
  ASSERT_GE(st.size(), 4u);
  const float d = std::sqrt(0.5f);
  EXPECT_NEAR(st[1].x, 0.3f - d, 1e-4f);
  EXPECT_NEAR(st[1].y, -d, 1e-4f);
}

}  // namespace

namespace {

TEST(Zigzag, DriverKeepsAnAlignedBandOnItsDrawnSideWhenSewnBackwards) {
  objects::DesignObject o;
  o.id = 3;
  o.subpaths = {polyline({{0, 0}, {10, 0}})};
  objects::StitchStyle::Zigzag z;
  z.spacing_mm = 0.6f;
  z.width_mm = 2.0f;
  z.align = 1.0f;
  o.stitch_style = z;
  ArcTableCache cache;
  for (const std::optional<Vec2> start : {std::optional<Vec2>{}, std::optional<Vec2>{Vec2{10, 0}}}) {
    o.start_point = start;
    generate_object_stitches(o, cache, {});
    ASSERT_EQ(o.runs.size(), 1u);
    EXPECT_EQ(o.runs[0].kind, RunKind::Zigzag);
    ASSERT_FALSE(o.stitches.empty());
    EXPECT_NEAR(o.stitches.front().x, start ? 10.0f : 0.0f, 1e-3f);
    for (const Stitch& s : o.stitches) EXPECT_GE(s.y, -1e-5f) << (start ? "backwards" : "forwards");
  }
}

}  // namespace

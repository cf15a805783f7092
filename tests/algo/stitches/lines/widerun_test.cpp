#include "algo/stitches/widerun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "line_helpers.h"
#include "algo/stitches/driver.h"

using namespace stitches;
using namespace lines_test;
using WideRun = objects::StitchStyle::WideRun;

namespace {

std::vector<Stitch> rows_of(const Subpath& sp, const WideRun& style) {
  const Piece piece(sp);
  const WideRunPath path{*piece.arc.table, piece.path.segments, *piece.arc.starts, piece.path.meta_nodes,
                         piece.path.anchor_props};
  return wide_run_piece(path, style, wide_run_pattern(style));
}

WideRun brick(std::uint32_t rows, float spacing) {
  WideRun w;
  w.rows = rows;
  w.row_spacing_mm = spacing;
  w.stitch_mm = 3.0f;
  w.stagger_fraction = 0.5f;
  w.stagger_repeats = 2;
  return w;
}

TEST(WideRun, WorkedExampleThreeStaggeredRows) {
  const auto st = rows_of(polyline({{0, 0}, {10, 0}}), brick(3, 1.0f));
  const std::vector<Vec2> expected = {{0, -1},  {3, -1},   {6, -1},   {9, -1}, {10, -1},
                                      {10, 0},  {7.5f, 0}, {4.5f, 0}, {1.5f, 0}, {0, 0},
                                      {0, 1},   {3, 1},    {6, 1},    {9, 1},  {10, 1}};
  ASSERT_EQ(st.size(), expected.size());
  for (std::size_t i = 0; i < st.size(); ++i) {
    EXPECT_NEAR(st[i].x, expected[i].x, 1e-3f) << i;
    EXPECT_NEAR(st[i].y, expected[i].y, 1e-5f) << i;
    EXPECT_FALSE(st[i].jump || st[i].travel || st[i].stop) << i;
  }
}

TEST(WideRun, RowCountsAndLengths) {
  struct Case {
    const char* name;
    Subpath path;
    std::uint32_t rows;
    std::size_t expect_rows;       // distinct lateral offsets
    std::size_t stitches_per_row;  // 0: not checked
  };
  const std::vector<Case> cases = {
      {"rows 0 sews one row on the path", polyline({{0, 0}, {10, 0}}), 0, 1, 5},
      {"rows 100 sews 64", polyline({{0, 0}, {10, 0}}), 100, 64, 0},
      {"0.1 mm piece: one stitch per row", polyline({{0, 0}, {0.1f, 0}}), 3, 3, 1},
  };
  for (const Case& c : cases) {
    const auto st = rows_of(c.path, brick(c.rows, 0.5f));
    std::set<float> ys;
    for (const Stitch& s : st) ys.insert(s.y);
    EXPECT_EQ(ys.size(), c.expect_rows) << c.name;
    if (c.stitches_per_row) {
      EXPECT_EQ(st.size(), c.stitches_per_row * c.expect_rows) << c.name;
    }
  }
  // Rows 0: the one row lies on the path itself.
  for (const Stitch& s : rows_of(polyline({{0, 0}, {10, 0}}), brick(0, 0.5f))) EXPECT_EQ(s.y, 0.0f);
  // The 0.1 mm piece: every stitch at the start of the path, offset sideways.
  for (const Stitch& s : rows_of(polyline({{0, 0}, {0.1f, 0}}), brick(3, 0.5f))) EXPECT_NEAR(s.x, 0.0f, 1e-6f);
  EXPECT_TRUE(rows_of(polyline({{0, 0}, {0.0000005f, 0}}), brick(3, 0.5f)).empty());
}

TEST(WideRun, RowEndsExactlyAtThePathEndWhenThePatternCrowdsIt) {
  // Stitch length 3 on a 9.1 mm path: the offset at 9 lies within 0.2 of
  // the end, so 9.1 is dropped and 9 moves to 9.1.
  WideRun w = brick(1, 0.5f);
  w.stagger_repeats = 1;
  const auto st = rows_of(polyline({{0, 0}, {9.1f, 0}}), w);
  ASSERT_EQ(st.size(), 4u);
  EXPECT_NEAR(st[2].x, 6.0f, 1e-3f);
  EXPECT_NEAR(st[3].x, 9.1f, 1e-3f);
}

TEST(WideRun, MaxStitchSplitsGapsEvenly) {
  struct Case {
    std::optional<float> max;
    std::size_t stitches;
  };
  // One row, stitch 5 on a 10 mm path: positions 0, 5, 10.
  for (const Case c : {Case{std::nullopt, 3}, Case{0.05f, 3}, Case{2.0f, 7}}) {
    WideRun w = brick(1, 0.5f);
    w.stitch_mm = 5.0f;
    w.stagger_repeats = 1;
    w.max_stitch_mm = c.max;
    const auto st = rows_of(polyline({{0, 0}, {10, 0}}), w);
    ASSERT_EQ(st.size(), c.stitches);
    if (c.stitches == 7) {
      for (std::size_t i = 1; i < st.size(); ++i) EXPECT_NEAR(st[i].x - st[i - 1].x, 5.0f / 3.0f, 1e-4f);
    }
  }
}

TEST(WideRun, MaxStitchAlsoBoundsSidewaysStepsAndCurvedRows) {
  WideRun w = brick(4, 3.0f);  // rows 3 mm apart, wider than the maximum
  w.max_stitch_mm = 1.0f;
  const auto st = rows_of(ring(), w);
  EXPECT_LE(longest_stitch(st), 1.0f + 1e-4f);
}

TEST(WideRun, StoredPatternReplacesTheStagger) {
  WideRun w = brick(2, 1.0f);
  w.pattern = objects::TatamiPattern{"p", {{1.0f}, {2.0f}}, 4.0f};
  const auto st = rows_of(polyline({{0, 0}, {10, 0}}), w);
  // Row 0: 0, 1, 5, 9, 10; row 1 (reversed): 10, 6, 2, 0.
  const std::vector<float> xs = {0, 1, 5, 9, 10, 10, 6, 2, 0};
  ASSERT_EQ(st.size(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(st[i].x, xs[i], 1e-3f) << i;
  // Scaled by 2: the offsets double.
  w.pattern_scale = 2.0f;
  const auto scaled = rows_of(polyline({{0, 0}, {10, 0}}), w);
  ASSERT_GE(scaled.size(), 3u);
  EXPECT_NEAR(scaled[1].x, 2.0f, 1e-3f);
}

TEST(WideRun, AngleProfileTurnsOnlyTheCoveredStretch) {
  // A single 0-degree key (needle along the path) at the middle node of a
  // straight path: the key is framed by the path's own direction at the
  // neighbouring nodes, so only positions near the middle turn.
  Subpath sp = polyline({{0, 0}, {10, 0}, {20, 0}});
  sp.anchor_props = {{}, {std::nullopt, 0.0f, objects::NodeInterp::Linear}, {}};
  WideRun w = brick(3, 1.0f);
  w.stagger_repeats = 1;
  w.stitch_mm = 10.0f;
  const auto st = rows_of(sp, w);
  // Row 0 at positions 0, 10, 20: at 10 the needle direction is 0 rad
  // (along +x), so the offset -1 moves the stitch back along the path.
  ASSERT_GE(st.size(), 3u);
  EXPECT_NEAR(st[0].y, -1.0f, 1e-4f);
  EXPECT_NEAR(st[1].x, 9.0f, 1e-3f);
  EXPECT_NEAR(st[1].y, 0.0f, 1e-3f);
  EXPECT_NEAR(st[2].y, -1.0f, 1e-4f);
}

TEST(WideRun, DriverSewsRowsInOneRunAndReversedPiecesMirrorTheRows) {
  objects::DesignObject o;
  o.id = 9;
  o.subpaths = {polyline({{0, 0}, {10, 0}})};
  o.stitch_style = brick(2, 1.0f);
  ArcTableCache cache;
  generate_object_stitches(o, cache, {});
  ASSERT_EQ(o.runs.size(), 1u);
  EXPECT_EQ(o.runs[0].kind, RunKind::WideRun);
  // Even rows: the last (odd) row ends at the path start.
  EXPECT_NEAR(o.stitches.back().x, 0.0f, 1e-4f);
  EXPECT_NEAR(o.stitches.front().y, -0.5f, 1e-5f);
  // Started from the far end, the piece runs backwards: row 0 lies on the
  // other side of the drawn path.
  o.start_point = Vec2{10, 0};
  generate_object_stitches(o, cache, {});
  ASSERT_FALSE(o.stitches.empty());
  EXPECT_NEAR(o.stitches.front().x, 10.0f, 1e-3f);
  EXPECT_NEAR(o.stitches.front().y, 0.5f, 1e-5f);
}

}  // namespace

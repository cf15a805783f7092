/*
 * Pins each step of outline tracing on hand-made inputs, then runs the whole chain through
 * trace_outlines. Masks drawn as text go through bits_of to clustering, outline walking and full
 * tracing, while closed_of feeds ready outlines to the corner, smoothing and spline steps without
 * an image. x runs to the right and y downwards, and outlines follow pixel borders, so the pixel
 * (0, 0) spans (0, 0) to (1, 1). A closed outline repeats its first point at the end. The last
 * tests cover cubic fitting and the printing of path data.
 */
#include "algo/convert_image/tracer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "algo/convert_image/types.h"

namespace convert_image::tracer {
namespace {

// Rows of '#' (set) and '.' (unset).
BitImage bits_of(const std::vector<std::string>& rows) {
  // The first row sets the width for the whole image, so there must be at least one row and the
  // others should be as long.
  BitImage im(static_cast<std::int32_t>(rows.front().size()), static_cast<std::int32_t>(rows.size()));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      if (rows[y][x] == '#') im.set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
    }
  }
  return im;
}

double radians(double deg) { return deg * std::numbers::pi / 180.0; }

TEST(PixelLabel, EmptyLabelsEqualWhateverTheirIndex) {
  EXPECT_EQ((PixelLabel{0, 3}), (PixelLabel{0, 9}));
  EXPECT_NE(PixelLabel::of(0), PixelLabel::empty());
  EXPECT_NE(PixelLabel::of(1), PixelLabel::of(2));
  EXPECT_EQ(role_label(kRoleChoices[0]), "Tatami fill");
  EXPECT_EQ(role_label(kRoleChoices[3]), "Skip");
}

struct LabelCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<std::vector<IPoint>> clusters;  // points in joining order
};

TEST(LabelClusters, Table) {
  const LabelCase cases[] = {
      {"squares touching at a corner are two clusters",
       {"#.", ".#"},
       {{{0, 0}}, {{1, 1}}}},
      // The upper-right arm has fewer points than the left part when the
      // bottom row joins them, so it is appended to the left part.
      {"the smaller cluster is merged into the larger",
       {"#.#", "###"},
       {{{0, 0}, {0, 1}, {1, 1}, {2, 0}, {2, 1}}}},
      {"on equal counts the left cluster joins the upper one",
       {".#", "##"},
       {{{1, 0}, {0, 1}, {1, 1}}}},
      {"clusters come in the order of their first pixel",
       {"..#", "#..", "##."},
       {{{2, 0}}, {{0, 1}, {0, 2}, {1, 2}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ClusterList list = label_clusters(bits_of(c.rows));
    ASSERT_EQ(list.clusters.size(), c.clusters.size());
    for (std::size_t k = 0; k < c.clusters.size(); ++k) {
      // A cluster holds no points itself: it is a begin and a count into the one shared
      // list.points, so its range is copied out for the comparison.
      const ClusterSpan& s = list.clusters[k];
      const std::vector<IPoint> got(list.points.begin() + std::ptrdiff_t(s.begin),
                                    list.points.begin() + std::ptrdiff_t(s.begin + s.count));
      EXPECT_EQ(got, c.clusters[k]) << "cluster " << k;
    }
  }
}

TEST(LabelClusters, MoreThanSixteenBitsOfLabels) {
  // Every other pixel of every other row of a 600 x 600 image: 90,000
  // clusters, more than 16-bit labels can tell apart.
  BitImage im(600, 600);
  // Steps of 2 leave an unset pixel between neighbours, so nothing joins: 300 x 300 = 90,000
  // clusters against the 65,536 values of 16 bits.
  for (int y = 0; y < 600; y += 2) {
    for (int x = 0; x < 600; x += 2) im.set(x, y);
  }
  const ClusterList list = label_clusters(im);
  ASSERT_EQ(list.clusters.size(), 90000u);
  EXPECT_EQ(list.points[list.clusters.back().begin], (IPoint{598, 598}));
  EXPECT_EQ(list.bounds, (Rect{0, 0, 599, 599}));
}

// One mask with its outline at two stages: walked is the raw list of border corners, reduced is
// what is left after remove_staircase and then reduce_penalties. With hole set, the '#' pixels are
// the area of the hole itself.
struct OutlineCase {
  const char* name;
  std::vector<std::string> rows;
  bool hole;
  std::vector<IPoint> walked;
  std::vector<IPoint> reduced;
};

TEST(OutlineWalk, WalkAndReduction) {
  const OutlineCase cases[] = {
      {"a single pixel vanishes", {"#"}, false,
       {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, {{0, 0}, {0, 0}}},
      {"a 2 x 2 square keeps its corners", {"##", "##"}, false,
       {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
      {"a vertical 1 x 3 strip shrinks to nothing", {"#", "#", "#"}, false,
       {{0, 0}, {1, 0}, {1, 3}, {0, 3}, {0, 0}}, {{0, 0}, {0, 0}}},
      {"a horizontal 3 x 1 strip keeps two points", {"###"}, false,
       {{0, 0}, {3, 0}, {3, 1}, {0, 1}, {0, 0}}, {{0, 0}, {3, 1}, {0, 0}}},
      {"a vertical 1 x 5 strip keeps its four corners", {"#", "#", "#", "#", "#"}, false,
       {{0, 0}, {1, 0}, {1, 5}, {0, 5}, {0, 0}}, {{0, 0}, {1, 0}, {1, 5}, {0, 5}, {0, 0}}},
      {"a hole is walked downwards first", {"###", "###"}, true,
       {{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}}, {{0, 0}, {0, 2}, {3, 2}, {3, 0}, {0, 0}}},
      // (2, 0) is within penalty 1 of the chord from (0, 0) to (6, 1).
      {"a shallow step is reduced away", {"##....", "######", "######"}, false,
       {{0, 0}, {2, 0}, {2, 1}, {6, 1}, {6, 3}, {0, 3}, {0, 0}},
       {{0, 0}, {6, 1}, {6, 3}, {0, 3}, {0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BitImage im = bits_of(c.rows);
    const std::vector<IPoint> walked = walk_outline(im, c.hole);
    EXPECT_EQ(walked, c.walked);
    // The reduction takes the staircase output, not the raw walk. In the shallow step case (2, 1)
    // goes first, leaving (0, 0), (2, 0), (6, 1), and only then does the reduction drop (2, 0).
    EXPECT_EQ(reduce_penalties(remove_staircase(walked, c.hole)), c.reduced);
  }
}

TEST(OutlineWalk, StaircaseRemovalCutsStepsAgainstTheWalk) {
  // Outer boundary: the concave unit step at (2, 1) goes, the convex corner
  // (2, 0) beside it stays. Along a hole the same turn is the convex one.
  const std::vector<IPoint> walked{{0, 0}, {2, 0}, {2, 1}, {6, 1}, {6, 3}, {0, 3}, {0, 0}};
  EXPECT_EQ(remove_staircase(walked, false),
            (std::vector<IPoint>{{0, 0}, {2, 0}, {6, 1}, {6, 3}, {0, 3}, {0, 0}}));
  EXPECT_EQ(remove_staircase(walked, true),
            (std::vector<IPoint>{{0, 0}, {2, 1}, {6, 1}, {6, 3}, {0, 3}, {0, 0}}));
}

TEST(OutlineWalk, StaircaseRemovalKeepsBothEnds) {
  // An outline whose first and last points are unit steps from their
  // neighbours and would be dropped as middle points.
  const std::vector<IPoint> line{{0, 0}, {0, 1}, {1, 1}, {1, 2}, {0, 0}};
  const std::vector<IPoint> out = remove_staircase(line, false);
  EXPECT_EQ(out.front(), line.front());
  EXPECT_EQ(out.back(), line.back());
}

std::vector<DPoint> closed_of(const std::vector<IPoint>& pts) {
  std::vector<DPoint> out;
  for (const IPoint p : pts) out.push_back({double(p.x), double(p.y)});
  return out;
}

TEST(Corners, EverySquareCornerUpToNinetyDegrees) {
  const auto square = closed_of({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  // Five points give four flags because the closing repeat has none of its own. The corners turn
  // by exactly 90 degrees, so a threshold of 90 still counts them and 91 does not.
  EXPECT_EQ(find_corners(square, radians(90)), std::vector<bool>(4, true));
  EXPECT_EQ(find_corners(square, radians(91)), std::vector<bool>(4, false));
}

TEST(Smoothing, CornersStayAndRunsBulgeOutwards) {
  const auto square = closed_of({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  const SmoothedOutline kept = smooth_outline(square, find_corners(square, radians(48)), 1.0, 10);
  EXPECT_EQ(kept.points, square) << "edges between two corners are left alone";
  // Without corners each edge gets a midpoint pushed out by an eighth of
  // its distance from the neighbours' chord: (5, 0) moves to (5, -1.25).
  const SmoothedOutline round = smooth_outline(square, std::vector<bool>(4, false), 1.0, 1);
  ASSERT_EQ(round.points.size(), 9u);
  EXPECT_EQ(round.points[1], (DPoint{5.0, -1.25}));
  EXPECT_EQ(round.points[3], (DPoint{11.25, 5.0}));
  EXPECT_EQ(round.corners, std::vector<bool>(8, false));
}

TEST(Splines, SquareSplineAtTheOrigin) {
  const auto square = closed_of({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}});
  // One start point and three points for each of four cubics make 13. The controls sit at 0.33 and
  // 0.66 of an edge in the direction of travel: 0.66 and 1.32 on the way out, 2 - 0.66 = 1.34 and
  // 2 - 1.32 = 0.68 on the way back.
  const Spline expected{{0, 0},    {0.66, 0}, {1.32, 0}, {2, 0},    {2, 0.66}, {2, 1.32}, {2, 2},
                        {1.34, 2}, {0.68, 2}, {0, 2},    {0, 1.34}, {0, 0.68}, {0, 0}};
  const Spline got = outline_spline(square, radians(40));
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-12) << i;
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-12) << i;
  }
}

TEST(Splines, TwoPointsMakeOneDegenerateCubic) {
  const Spline got = outline_spline(closed_of({{0, 0}, {3, 1}, {0, 0}}), radians(40));
  // With only two distinct points both controls collapse onto the end (3, 1), and the spline does
  // not return to its start.
  EXPECT_EQ(got, (Spline{{0, 0}, {3, 1}, {3, 1}, {3, 1}}));
}

std::vector<std::string> disc(int radius) {
  std::vector<std::string> rows;
  for (int y = -radius; y <= radius; ++y) {
    std::string row;
    for (int x = -radius; x <= radius; ++x) row += (x * x + y * y <= radius * radius) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

TEST(Splines, ACircleGetsACubicPerFortyDegrees) {
  const std::vector<Spline> splines = trace_outlines(bits_of(disc(30)), radians(48), 1.0, 10, radians(40));
  ASSERT_EQ(splines.size(), 1u);
  // A spline holds its start and then three points a cubic, so 3n + 1 points mean n cubics. A full
  // turn of 360 degrees cut every 40 gives 9; 8 is accepted too.
  const std::size_t cubics = (splines[0].size() - 1) / 3;
  EXPECT_GE(cubics, 8u);
  EXPECT_LE(cubics, 9u);
}

TEST(Splines, RingTracesOuterClockwiseAndHoleCounterClockwise) {
  const std::vector<Spline> splines = trace_outlines(
      bits_of({"######", "######", "##..##", "##..##", "######", "######"}), radians(48), 1.0, 10, radians(40));
  ASSERT_EQ(splines.size(), 2u);
  // Outer: from the top-left corner to the right.
  EXPECT_EQ(splines[0][0], (DPoint{0, 0}));
  EXPECT_EQ(splines[0][3], (DPoint{6, 0}));
  // Hole: from its own top-left corner downwards.
  EXPECT_EQ(splines[1][0], (DPoint{2, 2}));
  EXPECT_EQ(splines[1][3], (DPoint{2, 4}));
}

TEST(Splines, HolesComeInTheOrderOfTheirFirstPixel) {
  // The right hole starts a row above the left one; the left one is an L
  // whose rows join only through a shared column.
  const auto splines = trace_outlines(bits_of({"########", "#####..#", "#..##..#", "#..#####", "#....###",
                                               "########"}),
                                      radians(48), 1.0, 10, radians(40));
  // The outer outline comes first, so the holes are at 1 and 2. Row order decides between them:
  // (5, 1) is met before (1, 2), although the latter lies further left.
  ASSERT_EQ(splines.size(), 3u);
  EXPECT_EQ(splines[1][0], (DPoint{5, 1}));
  EXPECT_EQ(splines[2][0], (DPoint{1, 2}));
}

TEST(Splines, APocketOpenToTheBorderIsNoHole) {
  const auto splines = trace_outlines(bits_of({"####", "#...", "####"}), radians(48), 1.0, 10, radians(40));
  // The unset pixels (1, 1) to (3, 1) reach the right edge of the image, so they belong to the
  // outside and the one outline covers them.
  EXPECT_EQ(splines.size(), 1u);
}

TEST(CubicFit, TwoPointsUseFixedFractions) {
  const auto cubics = fit_cubics({{0, 0}, {100, 50}}, {0, 0}, {0, 0});
  ASSERT_EQ(cubics.size(), 1u);
  // The controls lie 0.33 and 0.66 of the way along the line, and the zero tangents passed in play
  // no part.
  EXPECT_EQ(cubics[0].c1, (DPoint{33, 16.5}));
  EXPECT_EQ(cubics[0].c2, (DPoint{66, 33}));
}

TEST(CubicFit, OnlyTheFirstHundredPointsOfASectionCount) {
  std::vector<DPoint> section;
  for (int i = 0; i < 250; ++i) section.push_back({double(i), 20.0 * std::sin(i / 40.0)});
  std::vector<DPoint> changed = section;
  // Moves points 100 to 248 and leaves 249 in place, so the two sections share their end point as
  // well as their first hundred.
  for (std::size_t i = 100; i + 1 < changed.size(); ++i) changed[i].y += 500.0;
  EXPECT_EQ(section_cubic(section), section_cubic(changed));
  // Point 99 is the hundredth, the last one that still counts, so moving it has to change the
  // cubic.
  changed[99].y += 50.0;
  EXPECT_NE(section_cubic(section), section_cubic(changed));
}

TEST(CubicFit, FarPointsSplitTheFit) {
  // A hairpin: no single cubic comes within 10 pixels of every point.
  std::vector<DPoint> pts;
  for (int i = 0; i <= 40; ++i) pts.push_back({double(i) * 5.0, 0.0});
  for (int i = 40; i >= 0; --i) pts.push_back({double(i) * 5.0, 60.0});
  // The end tangent points back into the curve: the last leg runs to the left, so from its end the
  // curve lies to the right.
  const auto cubics = fit_cubics(pts, {1, 0}, {1, 0});
  ASSERT_GE(cubics.size(), 2u);
  EXPECT_EQ(cubics.front().p0, pts.front());
  EXPECT_EQ(cubics.back().p3, pts.back());
  for (std::size_t i = 1; i < cubics.size(); ++i) EXPECT_EQ(cubics[i].p0, cubics[i - 1].p3);
}

struct NumberCase {
  double value;
  std::optional<int> precision;
  const char* expected;
};

TEST(FormatCoordinate, Table) {
  // Rounding to a given precision sends ties to the even digit (2.5 gives 2, 3.5 gives 4), cuts
  // trailing zeros and keeps the sign of a value that rounds to zero. Without a precision the
  // value gets the digits it needs and no exponent. NaN comes out as 0.
  const NumberCase cases[] = {
      {12.5, 2, "12.5"},  {3.0, 2, "3"},     {0.004, 2, "0"},   {-0.004, 2, "-0"},    {0.666, 2, "0.67"},
      {-1.25, 2, "-1.25"}, {2.5, 0, "2"},    {3.5, 0, "4"},     {12.0, {}, "12"},     {12.5, {}, "12.5"},
      {0.1, {}, "0.1"},   {1e21, {}, "1000000000000000000000"}, {NAN, 2, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(format_coordinate(c.value, c.precision), c.expected);
  }
}

TEST(SplinePathData, RelativeToAnOffset) {
  const Spline s{{1, 1}, {1.666, 1}, {2.32, 1}, {3, 1}};
  // The offset is added before rounding: 1.666 - 1 = 0.666 prints as 0.67. The flag appends the
  // closing Z, and the text ends in a space either way.
  EXPECT_EQ(spline_path_data(s, true, {-1, -1}, 2), "M0 0 C0.67 0 1.32 0 2 0 Z ");
  EXPECT_EQ(spline_path_data(s, false, {0, 0}, 2), "M1 1 C1.67 1 2.32 1 3 1 ");
  // One point holds no cubic, so nothing is written, not even a lone move or Z.
  EXPECT_EQ(spline_path_data({{0, 0}}, true, {0, 0}, 2), "");
}

}  // namespace
}  // namespace convert_image::tracer

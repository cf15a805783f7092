// Parallel fill: worked needle sequences, stagger, patterns, row order,
// blocks around holes, hints and hostile settings.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "support/fill_helpers.h"
#include "algo/stitches/fill/parallel.h"

namespace {

using namespace fill_test;
using stitches::fill::parallel::parallel_fill;
using stitches::fill::parallel::ParallelSettings;
using stitches::fill::parallel::row_order;
using Rings = std::vector<std::vector<Vec2>>;

// Baseline for the tests below: angle, inset and stagger are zero, so rows are horizontal and
// needle positions can be worked out by hand. In a shape starting at y = 0 with 1 mm spacing, the
// rows lie at 0.5, 1.5, 2.5 and so on. Tests change fields on their own copy.
ParallelSettings plain_settings(float spacing, float stitch) {
  ParallelSettings s;
  s.spacing_mm = spacing;
  s.angle_deg = 0.0f;
  s.inset = 0.0f;
  s.stitch_mm = stitch;
  s.stagger_fraction = 0.0f;
  s.stagger_repeats = 0;
  // Neighbouring rows are 1 mm apart in most tests, so the step to the next row stays below this
  // limit and is expected as a sewn stitch, not a jump.
  s.max_link_mm = 2.0f;
  return s;
}

// Travel and stop marks are not part of the comparison; a test that cares about them checks them
// itself.
struct Expected {
  float x, y;
  bool jump;
};

// Stitches after the wanted ones are ignored, so a test that needs the exact length checks the
// size as well. The size assertion keeps the loop from reading past the end, but it returns only
// from this helper: the calling test goes on.
void expect_prefix(const std::vector<Stitch>& got, const std::vector<Expected>& want) {
  ASSERT_GE(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-4f) << "stitch " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-4f) << "stitch " << i;
    EXPECT_EQ(got[i].jump, want[i].jump) << "stitch " << i;
  }
}

TEST(ParallelFill, TenMillimetreSquareNeedleSequence) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const auto st = parallel_fill(sq, plain_settings(1.0f, 3.0f));
  ASSERT_EQ(st.size(), 50u);  // ten rows of entry, three needles and exit
  // Without stagger, needles are counted from the end where the row is entered: 3, 6, 9 going
  // forward, then 10 - 3 = 7, 4, 1 coming back.
  expect_prefix(st, {{0, 0.5f, true},  {3, 0.5f, false}, {6, 0.5f, false}, {9, 0.5f, false},
                     {10, 0.5f, false}, {10, 1.5f, false}, {7, 1.5f, false}, {4, 1.5f, false},
                     {1, 1.5f, false},  {0, 1.5f, false}, {0, 2.5f, false}});
  // Directions alternate, so the tenth row runs backward and finishes at x = 0.
  EXPECT_NEAR(st.back().y, 9.5f, 1e-4f);
  EXPECT_NEAR(st.back().x, 0.0f, 1e-4f);
  EXPECT_EQ(jump_count(st), 1u);
  for (const Stitch& s : st) {
    EXPECT_FALSE(s.travel);
    EXPECT_FALSE(s.stop);
  }
}

TEST(ParallelFill, StaggerShiftsAlternateRows) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  // Half of a 3 mm stitch is 1.5 mm, so the second row's needles lie at 1.5, 4.5 and 7.5 and its
  // first stitch from x = 10 is only 2.5 mm long. With two repeats the third row is back at 3.
  s.stagger_fraction = 0.5f;
  s.stagger_repeats = 2;
  const auto st = parallel_fill(sq, s);
  expect_prefix(st, {{0, 0.5f, true}, {3, 0.5f, false}, {6, 0.5f, false}, {9, 0.5f, false},
                     {10, 0.5f, false}, {10, 1.5f, false}, {7.5f, 1.5f, false}, {4.5f, 1.5f, false},
                     {1.5f, 1.5f, false}, {0, 1.5f, false}, {0, 2.5f, false}, {3, 2.5f, false}});
}

TEST(ParallelFill, ShortLastStitchIsMergedIntoTheRowEnd) {
  const Rings r{rect_ring(0, 0, 9.5f, 1)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.min_stitch_mm = 1.0f;
  const auto st = parallel_fill(r, s);
  // The needle at 9 would leave a stitch of 0.5 mm, under the 1 mm minimum, so it is dropped and
  // the last stitch runs from 6 to 9.5.
  expect_prefix(st, {{0, 0.5f, true}, {3, 0.5f, false}, {6, 0.5f, false}, {9.5f, 0.5f, false}});
  EXPECT_EQ(st.size(), 4u);
  // Without a minimum the 0.5 mm stitch is sewn.
  EXPECT_EQ(parallel_fill(r, plain_settings(1.0f, 3.0f)).size(), 5u);
  // Merging would make a 3.5 mm stitch where 3 mm is the maximum: the short
  // stitch is sewn instead.
  s.max_stitch_mm = 3.0f;
  const auto capped = parallel_fill(r, s);
  expect_prefix(capped, {{0, 0.5f, true}, {3, 0.5f, false}, {6, 0.5f, false}, {9, 0.5f, false},
                         {9.5f, 0.5f, false}});
  // No tolerance is needed, because 3, 6, 9 and 9.5 are exact in a float.
  EXPECT_LE(longest_sewn(capped), 3.0f);
}

TEST(ParallelFill, AngleRotatesRowsAndRowsStayInside) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.angle_deg = 90.0f;
  // Five stitches make up the first row (entry, three needles, exit), which is why indices 0 to 4
  // are expected to share one x.
  const auto st = parallel_fill(sq, s);
  ASSERT_FALSE(st.empty());
  // Rows run along y: the first row is at x = -(v) with v measured across.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_NEAR(st[i].x, st[0].x, 1e-4f);
  // Rotating by 90 degrees in floats leaves small errors, so the bounds allow a thousandth of a
  // millimetre outside the square.
  for (const Stitch& p : st) {
    EXPECT_GE(p.x, -1e-3f);
    EXPECT_LE(p.x, 10.001f);
    EXPECT_GE(p.y, -1e-3f);
    EXPECT_LE(p.y, 10.001f);
  }
}

TEST(ParallelFill, MaxStitchCapsTheStitchLength) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.max_stitch_mm = 2.0f;
  const auto st = parallel_fill(sq, s);
  EXPECT_LE(longest_sewn(st), 2.0f + 1e-4f);
  // A needle at 2 shows that the stitch length itself is capped; splitting 3 mm gaps in half would
  // put it at 1.5.
  EXPECT_NEAR(st[1].x, 2.0f, 1e-4f);
}

TEST(ParallelFill, RandomVariationIsSeededAndBounded) {
  const Rings sq{rect_ring(0, 0, 20, 6)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.random_fraction = 0.2f;
  s.seed = 7;
  const auto a = parallel_fill(sq, s);
  const auto b = parallel_fill(sq, s);
  // The comparison is bit for bit: one seed must reproduce the same fill, while the next seed must
  // change it.
  EXPECT_TRUE(same_bits(a, b));
  s.seed = 8;
  EXPECT_FALSE(same_bits(a, parallel_fill(sq, s)));
  // Needle steps along a row stay within 20 % of the stitch length (the
  // row's last stitch may be shorter).
  bool varied = false;
  for (std::size_t i = 2; i + 1 < a.size(); ++i) {
    // Only steps inside one row count. The step onto a row's last stitch is skipped too, since it
    // takes whatever length remains.
    if (a[i].y != a[i - 1].y || a[i + 1].y != a[i].y) continue;
    const float d = dist(pos(a[i - 1]), pos(a[i]));
    // Steps leaving a row end, at x = 0 or x = 20, are left out, so only steps between two needles
    // are measured.
    if (std::fabs(a[i - 1].x) < 1e-4f || std::fabs(a[i - 1].x - 20.0f) < 1e-4f) continue;
    // The bounds are 3 * (1 - 0.2) = 2.4 and 3 * (1 + 0.2) = 3.6.
    EXPECT_GE(d, 2.4f - 1e-3f);
    EXPECT_LE(d, 3.6f + 1e-3f);
    varied = varied || std::fabs(d - 3.0f) > 0.01f;
  }
  // Guards against an empty pass: the bounds above would also hold if the variation did nothing or
  // the loop skipped all steps.
  EXPECT_TRUE(varied);
}

TEST(ParallelFill, PatternRowsWithoutOffsetsSewEntryAndExitOnly) {
  const Rings sq{rect_ring(0, 0, 10, 2)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  objects::TatamiPattern p;
  p.width = 4.0f;
  p.rows = {{}};
  s.pattern = p;
  const auto st = parallel_fill(sq, s);
  // Once a pattern is set, the 3 mm stitch length adds no needles: two rows of entry and exit give
  // four stitches.
  ASSERT_EQ(st.size(), 4u);
  expect_prefix(st, {{0, 0.5f, true}, {10, 0.5f, false}, {10, 1.5f, false}, {0, 1.5f, false}});
  s.max_stitch_mm = 3.0f;
  const auto split = parallel_fill(sq, s);
  // Ten millimetres at no more than 3 need four parts, so the gap is split evenly into 2.5 mm
  // stitches instead of 3, 3, 3 and 1.
  expect_prefix(split, {{0, 0.5f, true}, {2.5f, 0.5f, false}, {5, 0.5f, false}, {7.5f, 0.5f, false},
                        {10, 0.5f, false}});
}

TEST(ParallelFill, PatternOffsetsPlaceTheNeedles) {
  const Rings sq{rect_ring(0, 0, 10, 2)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  objects::TatamiPattern p;
  p.width = 4.0f;
  // Offsets repeat every 4 mm from the left edge whichever way the row is sewn. Row 1 therefore
  // has needles at 3 and 7 (11 is past the end) and meets 7 first.
  p.rows = {{1.0f}, {3.0f}};
  s.pattern = p;
  const auto st = parallel_fill(sq, s);
  // Row 0 forward on 1, 5, 9; row 1 backward on 7, 3.
  expect_prefix(st, {{0, 0.5f, true}, {1, 0.5f, false}, {5, 0.5f, false}, {9, 0.5f, false},
                     {10, 0.5f, false}, {10, 1.5f, false}, {7, 1.5f, false}, {3, 1.5f, false},
                     {0, 1.5f, false}});
  EXPECT_EQ(st.size(), 9u);
}

TEST(ParallelFill, DegenerateInputGivesNothingOfItsOwn) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  EXPECT_TRUE(parallel_fill({}, plain_settings(1.0f, 3.0f)).empty());
  // A ring too small to sew does not stop the rings behind it.
  EXPECT_EQ(parallel_fill({{{0, 0}, {1, 1}}, rect_ring(0, 0, 5, 5)}, plain_settings(1.0f, 3.0f)),
            parallel_fill({rect_ring(0, 0, 5, 5)}, plain_settings(1.0f, 3.0f)));
  EXPECT_TRUE(parallel_fill({{{0, 0}, {5, 0}, {10, 0}}}, plain_settings(1.0f, 3.0f)).empty());  // flat
  // The first row lies half a spacing inside the edge, at 12.5 mm here, which is beyond the 10 mm
  // square.
  EXPECT_TRUE(parallel_fill(sq, plain_settings(25.0f, 3.0f)).empty());  // no row fits
  ParallelSettings thick = plain_settings(1.0f, 3.0f);
  // An inset of 6 mm from both sides uses up the whole 10 mm width.
  thick.inset = 6.0f;
  EXPECT_TRUE(parallel_fill(sq, thick).empty());
}

TEST(ParallelFill, HostileSettingsNeitherHangNorCrash) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A spacing that is zero, negative or not finite must give an empty fill.
  for (float spacing : {0.0f, -1.0f, nan, inf}) {
    EXPECT_TRUE(parallel_fill(sq, plain_settings(spacing, 3.0f)).empty()) << spacing;
  }
  // Tiny spacing: bounded row count.
  EXPECT_LE(parallel_fill(sq, plain_settings(1e-7f, 3.0f)).size(), stitches::fill::parallel::kMaxStitches + 20000);
  // The results of these calls are discarded: the test only asks that they return. The repeat
  // count is above the largest signed 32-bit value, so it would turn negative in such an integer.
  for (float stitch : {0.0f, -5.0f, nan, inf}) {
    ParallelSettings s = plain_settings(1.0f, stitch);
    s.stagger_fraction = nan;
    s.stagger_repeats = 4000000000u;
    s.random_fraction = inf;
    s.min_stitch_mm = nan;
    s.max_stitch_mm = -1.0f;
    s.max_link_mm = nan;
    s.angle_deg = nan;
    (void)parallel_fill(sq, s);
  }
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.stagger_fraction = 1e30f;
  s.stagger_repeats = 4000000000u;
  EXPECT_FALSE(parallel_fill(sq, s).empty());
  // Coordinates so large that adding a stitch length no longer moves a float.
  const Rings far{rect_ring(1e9f, 0, 1e9f + 4096.0f, 2)};
  // Near 1e9 neighbouring floats are 64 apart, so x + 3 rounds back to x and a loop advancing that
  // way would never reach the row end.
  EXPECT_FALSE(parallel_fill(far, plain_settings(1.0f, 3.0f)).empty());
  const Rings nan_ring{{{0, 0}, {nan, 5}, {10, 10}, {0, 10}}};
  (void)parallel_fill(nan_ring, plain_settings(1.0f, 3.0f));
  // A pattern with a degenerate width and huge scale values.
  objects::TatamiPattern p;
  // A pattern repeated every 0 mm never moves along the row. The settings still carry the huge
  // stagger values from above.
  p.width = 0.0f;
  p.rows = {{0.0f, 1e-9f}};
  s.pattern = p;
  s.pattern_scale = 1.0f;
  s.pattern_row_repeat = 4000000000u;
  (void)parallel_fill(sq, s);
}

TEST(RowOrder, Table) {
  using O = std::optional<std::size_t>;
  struct Case {
    std::size_t n;
    O start, end;
    std::vector<std::size_t> want;
  };
  // With only a start, the nearer end is swept first, downwards on a tie, then the other side.
  // With an end as well, the rows beyond it are sewn from the far side back: 1 to 3 of five gives
  // 1, 0, 2, 4, 3. With only an end, sewing begins at the side farther from it. With no rows there
  // is no last row to clamp to, so the result is empty whatever the hints.
  const Case cases[] = {
      {5, {}, {}, {0, 1, 2, 3, 4}},
      {0, 2, 1, {}},
      {5, 3, {}, {3, 4, 2, 1, 0}},
      {5, 1, {}, {1, 0, 2, 3, 4}},
      {5, 1, 3, {1, 0, 2, 4, 3}},
      {5, {}, 1, {4, 3, 2, 0, 1}},
      {5, 0, {}, {0, 1, 2, 3, 4}},
      {5, 4, {}, {4, 3, 2, 1, 0}},
      {5, 9, {}, {4, 3, 2, 1, 0}},      // start clamped to the last row
      {5, 2, 2, {2, 1, 0, 3, 4}},       // start and end on one row: as start only
      {4, 2, {}, {2, 3, 1, 0}},         // 2 > 3 - 2: up first
      {5, 3, 1, {3, 4, 2, 0, 1}},       // start above the end
      {5, 0, 4, {0, 1, 2, 3, 4}},
      {5, {}, 0, {4, 3, 2, 1, 0}},
      {5, {}, 4, {0, 1, 2, 3, 4}},
      {5, {}, 7, {0, 1, 2, 3, 4}},
      {5, {}, 3, {0, 1, 2, 4, 3}},
      {1, 0, 0, {0}},
  };
  for (const Case& c : cases) {
    // In a failure message 99 stands for a hint that is not set.
    EXPECT_EQ(row_order(c.n, c.start, c.end), c.want)
        << "n " << c.n << " start " << c.start.value_or(99) << " end " << c.end.value_or(99);
  }
}

// Rows of a stitch list grouped by their y (fill at angle 0).
std::map<float, std::vector<float>> rows_by_y(const std::vector<Stitch>& st) {
  std::map<float, std::vector<float>> rows;
  for (const Stitch& s : st) {
    // Rounding to a thousandth puts stitches of one row under one key despite float noise. Travel
    // is left out because its points need not lie on a row.
    if (!s.travel) rows[std::round(s.y * 1000.0f) / 1000.0f].push_back(s.x);
  }
  return rows;
}

TEST(ParallelFill, SquareWithHoleIsSewnInFourBlocksFromTheLowerPart) {
  const Rings shape{rect_ring(0, 0, 10, 10), rect_ring(4, 4, 6, 6)};
  const auto st = parallel_fill(shape, plain_settings(1.0f, 3.0f));
  ASSERT_FALSE(st.empty());
  EXPECT_NEAR(st[0].y, 0.5f, 1e-4f);
  // The lower four rows come first, in order.
  std::vector<float> first_rows;
  for (const Stitch& s : st) {
    // Travel is not filtered here, so a travel point at another height among the lower rows would
    // fail the test as well.
    if (first_rows.empty() || first_rows.back() != s.y) first_rows.push_back(s.y);
    if (first_rows.size() == 4) break;
  }
  EXPECT_EQ(first_rows, (std::vector<float>{0.5f, 1.5f, 2.5f, 3.5f}));
  // No needle inside the hole, every row reaches both outer sides.
  for (const Stitch& s : st) {
    if (s.jump) continue;
    // Rows beside the hole end exactly on its edge at x = 4 and x = 6, so the forbidden area is a
    // thousandth smaller all round.
    EXPECT_FALSE(s.x > 4.001f && s.x < 5.999f && s.y > 4.001f && s.y < 5.999f) << s.x << "," << s.y;
  }
  const auto rows = rows_by_y(st);
  for (const auto& [y, xs] : rows) {
    if (y < 0 || y > 10 || std::fmod(y, 1.0f) == 0.0f) continue;
    // Beside the hole a row consists of a left and a right piece from different blocks. Grouping
    // by y joins them, so reaching both 0 and 10 shows that both pieces were sewn.
    EXPECT_NEAR(*std::min_element(xs.begin(), xs.end()), 0.0f, 1e-4f) << y;
    EXPECT_NEAR(*std::max_element(xs.begin(), xs.end()), 10.0f, 1e-4f) << y;
  }
}

TEST(ParallelFill, StartAndEndHintsPlaceTheFirstAndLastRows) {
  const Rings sq{rect_ring(0, 0, 10, 10)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  // The nearest row is the top one at 9.5, so the remaining rows are sewn downwards and the fill
  // ends at 0.5.
  s.hints.start = Vec2{9.8f, 9.8f};
  const auto st = parallel_fill(sq, s);
  ASSERT_FALSE(st.empty());
  EXPECT_TRUE(st[0].jump);
  EXPECT_NEAR(st[0].x, 10.0f, 1e-4f);  // entered at the end nearer the start
  EXPECT_NEAR(st[0].y, 9.5f, 1e-4f);
  EXPECT_NEAR(st.back().y, 0.5f, 1e-4f);

  // A start inside the stack: row 4 comes first and row 9 last. In the order row_order gives for
  // these hints, the rows below the start are sewn before those above: 4 down to 0, then 5 up to
  // 9.
  s.hints.start = Vec2{0.2f, 4.6f};
  s.hints.end = Vec2{9.9f, 9.9f};
  const auto both = parallel_fill(sq, s);
  EXPECT_NEAR(both[0].y, 4.5f, 1e-4f);
  EXPECT_NEAR(both[0].x, 0.0f, 1e-4f);
  EXPECT_NEAR(both.back().y, 9.5f, 1e-4f);
  // Each row is sewn once.
  EXPECT_EQ(rows_by_y(both).size(), 10u);
}

TEST(ParallelFill, EndHintInAnotherBlockIsSewnLast) {
  const Rings shape{rect_ring(0, 0, 10, 10), rect_ring(4, 4, 6, 6)};
  ParallelSettings s = plain_settings(1.0f, 3.0f);
  s.hints.end = Vec2{1.0f, 5.0f};  // in the left block beside the hole
  const auto st = parallel_fill(shape, s);
  ASSERT_FALSE(st.empty());
  // The three bounds describe the left block, x from 0 to 4 and y from 4 to 6, without fixing
  // which of its two rows comes last.
  EXPECT_LT(st.back().x, 4.0f);
  EXPECT_GT(st.back().y, 4.0f);
  EXPECT_LT(st.back().y, 6.0f);
}

TEST(ParallelFill, IdenticalInputGivesIdenticalBits) {
  const Rings shape{rect_ring(0, 0, 30, 20), rect_ring(10, 5, 20, 15)};
  // Rotation, stagger, random variation, a hole and a start hint are combined, so state carried
  // over from one call to the next in any of them would show as a difference in bits.
  ParallelSettings s = plain_settings(0.4f, 3.0f);
  s.angle_deg = 37.0f;
  s.stagger_fraction = 0.33f;
  s.stagger_repeats = 3;
  s.random_fraction = 0.1f;
  s.hints.start = Vec2{29, 1};
  EXPECT_TRUE(same_bits(parallel_fill(shape, s), parallel_fill(shape, s)));
}

}  // namespace

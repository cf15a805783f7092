/*
 * Checks two passes over finished stitches: filter_short_stitches drops stitches that lie too
 * close together, and apply_ties adds small locking stitches where the thread is cut. Both split
 * the sequence into pieces at jumps, and apply_ties does so only when the jump is longer than a
 * threshold. tie_stitches makes the pattern for one tie from an origin, a direction and the room
 * available. The inputs lie mostly on the x axis, so x values and list sizes show which stitches
 * were kept or added.
 */
#include "algo/stitches/ties.h"

#include <gtest/gtest.h>

#include <cmath>

using stitches::Stitch;
using stitches::ties::filter_short_stitches;

namespace {

std::vector<Stitch> along_x(std::initializer_list<float> xs) {
  std::vector<Stitch> out;
  for (float x : xs) out.push_back({x, 0});
  return out;
}

std::vector<float> tie_xs(const std::vector<Stitch>& st) {
  std::vector<float> out;
  for (const Stitch& s : st) out.push_back(s.x);
  return out;
}

TEST(FilterShortStitches, Table) {
  struct Case {
    const char* name;
    std::vector<Stitch> in;
    float min;
    std::vector<float> out;
  };
  // Stop flags are set by index after building, and each list puts the stop where dropping or
  // replacing a stitch could lose it: in the middle, just before the end, or on the end itself.
  std::vector<Stitch> stop_mid = along_x({0, 0.01f, 0.02f, 1.0f});
  stop_mid[1].stop = true;
  std::vector<Stitch> stop_before_last = along_x({0, 1.0f, 1.1f});
  stop_before_last[1].stop = true;
  std::vector<Stitch> stop_last = along_x({0, 1.0f, 1.1f});
  stop_last[2].stop = true;
  std::vector<Stitch> stop_last_long = along_x({0, 0.1f, 1.0f, 1.1f, 1.2f});
  stop_last_long[4].stop = true;
  std::vector<Stitch> two_pieces = along_x({0, 0.1f, 0.5f, 5.0f, 5.1f, 5.2f, 6.0f});
  two_pieces[3].jump = true;
  std::vector<Stitch> jump_first = along_x({0, 0.1f, 0.2f});
  jump_first[0].jump = true;
  // A stitch is measured against the last one kept, not its neighbour: of 0.1, 0.2 and 0.3 only
  // the last is 0.25 or more from 0. A piece's final stitch must survive, so if it is too close it
  // replaces the last kept one, as 1.1 replaces 1.0, unless that one is a stop or the piece's
  // start. A final stitch that is itself a stop replaces nothing, so 1.0 stays before 1.1.
  const std::vector<Case> cases = {
      {"short stitches merge", along_x({0, 0.1f, 0.2f, 0.3f, 1.0f}), 0.25f, {0, 0.3f, 1.0f}},
      {"short last replaces the last kept", along_x({0, 1.0f, 1.1f}), 0.25f, {0, 1.1f}},
      {"two stitches stay", along_x({0, 0.01f}), 0.25f, {0, 0.01f}},
      {"stop stitch stays", stop_mid, 0.25f, {0, 0.01f, 1.0f}},
      {"stop is not replaced by the end", stop_before_last, 0.25f, {0, 1.0f, 1.1f}},
      {"a stop at the end keeps the stitch before it", stop_last, 0.25f, {0, 1.0f, 1.1f}},
      {"a stop at the end after dropped stitches", stop_last_long, 0.25f, {0, 1.0f, 1.2f}},
      {"the piece start is not replaced", along_x({0, 0.1f, 0.2f}), 0.25f, {0, 0.2f}},
      {"pieces at jumps", two_pieces, 0.25f, {0, 0.5f, 5.0f, 6.0f}},
      {"leading jump does not split", jump_first, 0.25f, {0, 0.2f}},
      {"minimum 0 copies", along_x({0, 0.01f, 0.02f}), 0.0f, {0, 0.01f, 0.02f}},
      {"NaN minimum copies", along_x({0, 0.01f, 0.02f}), NAN, {0, 0.01f, 0.02f}},
      {"one stitch", along_x({3}), 1.0f, {3}},
      {"empty", {}, 1.0f, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tie_xs(filter_short_stitches(c.in, c.min)), c.out) << c.name;
}

TEST(FilterShortStitches, FlagsAreKept) {
  std::vector<Stitch> in = along_x({0, 1, 2, 2.1f, 3});
  in[2].travel = true;
  // The 0.1 mm gap from 2 to 2.1 is under the minimum, yet both stitches stay: the jump starts a
  // new piece, making one the end of its piece and the other a start. Comparing whole stitches
  // then checks the flags too.
  in[3].jump = true;
  const auto out = filter_short_stitches(in, 0.5f);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out, in);
}

}  // namespace

namespace {

using project_settings::TiePattern;
using project_settings::TieSettings;
using stitches::ties::apply_ties;
using stitches::ties::tie_stitches;

// Both ties are on by default, so a case has to switch off the one it does not want.
TieSettings tie(TiePattern p, float scale, std::uint64_t repeats, bool in = true, bool off = true) {
  TieSettings t;
  t.pattern = p;
  t.scale_mm = scale;
  t.repeats = repeats;
  t.tie_in = in;
  t.tie_off = off;
  return t;
}

std::vector<std::pair<float, float>> points(const std::vector<Stitch>& st) {
  std::vector<std::pair<float, float>> out;
  for (const Stitch& s : st) out.emplace_back(s.x, s.y);
  return out;
}

TEST(TieStitches, SizeDirectionAndRepeats) {
  struct Case {
    const char* name;
    TieSettings ties;
    objects::Vec2 origin, dir;
    float room;
    std::vector<std::pair<float, float>> expected;
  };
  // Each back-and-forth repeat gives two points, one step along dir and a return to the origin, so
  // the needle finishes where it began. The size is the smaller of the scale and three quarters of
  // the room: with 0.4 mm of room it is 0.3. Zero repeats or zero room give no stitches at all.
  const std::vector<Case> cases = {
      {"back and forth, room to spare", tie(TiePattern::BackAndForth, 0.4f, 2), {0, 0}, {1, 0}, 10.0f,
       {{0.4f, 0}, {0, 0}, {0.4f, 0}, {0, 0}}},
      {"room limits the size to three quarters", tie(TiePattern::BackAndForth, 0.4f, 2), {0, 0}, {1, 0}, 0.4f,
       {{0.3f, 0}, {0, 0}, {0.3f, 0}, {0, 0}}},
      {"turned by the direction", tie(TiePattern::BackAndForth, 0.4f, 1), {5, 5}, {0, 1}, 10.0f,
       {{5, 5.4f}, {5, 5}}},
      {"no repeats", tie(TiePattern::Star, 0.4f, 0), {0, 0}, {1, 0}, 10.0f, {}},
      {"no room", tie(TiePattern::Star, 0.4f, 2), {0, 0}, {1, 0}, 0.0f, {}},
  };
  for (const Case& c : cases) {
    const auto got = points(tie_stitches(c.origin, c.dir, c.room, c.ties));
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.expected[i].first, 1e-5f) << c.name << " #" << i;
      EXPECT_NEAR(got[i].second, c.expected[i].second, 1e-5f) << c.name << " #" << i;
    }
  }
}

TEST(TieStitches, ZigzagExtentAndTurnedAcrossPoint) {
  // Zigzag: s = 0.75 * 2 / 1.5 = 1, its farthest point 1.5 mm ahead.
  const auto z = tie_stitches({0, 0}, {1, 0}, 2.0f, tie(TiePattern::Zigzag, 2.0f, 1));
  ASSERT_EQ(z.size(), 6u);
  EXPECT_NEAR(z[2].x, 1.5f, 1e-5f);
  // The across axis turns with the direction: (0.5, 0.5) along +y lands at (-0.5, 0.5).
  const auto t = tie_stitches({0, 0}, {0, 1}, 10.0f, tie(TiePattern::Zigzag, 1.0f, 1));
  EXPECT_NEAR(t[0].x, -0.5f, 1e-5f);
  EXPECT_NEAR(t[0].y, 0.5f, 1e-5f);
}

std::vector<Stitch> line_x(float from, float to, float step) {
  std::vector<Stitch> out;
  // The small slack keeps the end point when the summed steps land just past it.
  for (float x = from; x <= to + 1e-4f; x += step) out.push_back({x, 0});
  return out;
}

TEST(ApplyTies, CutsDecideWhereTiesGo) {
  const TieSettings both = tie(TiePattern::BackAndForth, 0.4f, 2);
  const auto run = line_x(0, 10, 2);  // 6 stitches
  struct Case {
    const char* name;
    TieSettings ties;
    bool before, after;
    std::size_t expected_size;
    bool tie_in_expected, tie_off_expected;
  };
  // Two repeats of two points make four stitches per tie, hence 6 + 8 with both and 6 + 4 with
  // one. The run contains no jump, so the threshold of 0 plays no part and only the two cut flags
  // decide.
  const std::vector<Case> cases = {
      {"cut on both sides", both, true, true, 6 + 8, true, true},
      {"tie-off only", tie(TiePattern::BackAndForth, 0.4f, 2, false, true), true, true, 6 + 4, false, true},
      {"no cuts", both, false, false, 6, false, false},
      {"cut before only", both, true, false, 6 + 4, true, false},
  };
  for (const Case& c : cases) {
    const auto out = apply_ties(run, c.ties, c.before, c.after, 0.0f);
    ASSERT_EQ(out.size(), c.expected_size) << c.name;
    // The tie-in goes after the first stitch and the tie-off after the last; as each returns to
    // its origin, the run's own first and last positions stay in place.
    EXPECT_EQ(out.front().x, 0.0f) << c.name;
    if (c.tie_in_expected) {
      EXPECT_NEAR(out[1].x, 0.4f, 1e-5f) << c.name;  // forward into the line
    }
    if (c.tie_off_expected) {
      EXPECT_NEAR(out[out.size() - 2].x, 9.6f, 1e-5f) << c.name;  // back into it
    }
    EXPECT_EQ(out.back().x, 10.0f) << c.name;  // ends where the line ends
  }
}

TEST(ApplyTies, JumpInsideRunIsACutOnlyAboveTheThreshold) {
  auto run = line_x(0, 4, 2);             // 0, 2, 4
  auto second = line_x(12, 16, 2);        // 12, 14, 16: a jump of 8 mm
  // Only the first stitch after the gap carries the flag, so the distance to compare is the one
  // leading to it, from 4 to 12.
  second.front().jump = true;
  run.insert(run.end(), second.begin(), second.end());
  const TieSettings t = tie(TiePattern::BackAndForth, 0.4f, 1);
  // jump_mm 6: the piece before the jump gets a tie-off, the piece after a tie-in.
  EXPECT_EQ(apply_ties(run, t, false, false, 6.0f).size(), 6u + 4u);
  // 8 mm is below this threshold, so the thread counts as uncut and neither side of the jump is
  // tied.
  EXPECT_EQ(apply_ties(run, t, false, false, 10.0f).size(), 6u);
}

TEST(ApplyTies, OneStitchAndTravelPiecesStayAsTheyAre) {
  const TieSettings t = tie(TiePattern::BackAndForth, 0.4f, 2);
  // A single stitch has no neighbour to give the tie a direction, so nothing is added despite both
  // cuts.
  EXPECT_EQ(apply_ties({{1, 1}}, t, true, true, 0).size(), 1u);
  auto travel = line_x(0, 6, 2);
  // Travel stitches get no ties even with a cut on both sides, and the full comparison shows that
  // their flags are untouched.
  for (Stitch& s : travel) s.travel = true;
  EXPECT_EQ(apply_ties(travel, t, true, true, 0), travel);
}

TEST(ApplyTies, EndPointSewnTwiceStillGetsItsTieOff) {
  // A fill's end leg can sew its end point twice; the tie-off must not
  // vanish because the last two stitches coincide.
  auto run = line_x(0, 6, 2);
  // The list is now 0, 2, 4, 6, 6, and its last step has zero length. The direction has to come
  // from the stitch at 4, which puts the tie-off at 6 - 0.4 = 5.6 and then back at 6.
  run.push_back(run.back());
  const auto out = apply_ties(run, tie(TiePattern::BackAndForth, 0.4f, 1, false, true), true, true, 0);
  ASSERT_EQ(out.size(), run.size() + 2);
  EXPECT_NEAR(out[out.size() - 2].x, 5.6f, 1e-5f);
  EXPECT_EQ(out.back().x, 6.0f);
}

}  // namespace

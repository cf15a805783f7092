// Links between the pieces of a fill whose shape falls into many separate
// parts, as lettering does: travel inside each part, a jump from one part
// to the next and nowhere else; and the travel search asked directly.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/fill/rings.h"
#include "algo/stitches/fill/route.h"
#include "support/fill_helpers.h"
#include "support/fill_quality.h"
#include "support/fill_shapes.h"

namespace inside_travel {

using namespace fill_test;
using objects::FillAlgorithm;
using objects::FillRule;
using stitches::fill::route::InsideTravel;
using Rings = std::vector<std::vector<Vec2>>;

// A line of block letters E and C, 18 x 26 mm, side by side with 4 mm
// between them: one fill over all of them, as a text box's lettering is.
Rings letter_line(int letters) {
  Rings rings;
  for (int i = 0; i < letters; ++i) {
    const float dx = 22.0f * static_cast<float>(i);
    std::vector<Vec2> ring;
    for (Vec2 p : i % 2 == 0 ? letter_e_ring() : letter_c_ring()) ring.push_back({p.x + dx, p.y});
    rings.push_back(ring);
  }
  return rings;
}

// Each letter after the first is entered by one jump; the arms of each
// letter are linked inside it, and no needle leaves the letters.
TEST(InsideTravel, LetteringJumpsOnceALetter) {
  const Rings line = letter_line(8);
  const std::vector<std::pair<const char*, FillAlgorithm>> kinds{
      {"parallel", fine_parallel()}, {"circular", fine_circular()}, {"spiral", fine_spiral()}};
  for (const auto& [kind, algorithm] : kinds) {
    const auto st =
        stitches::fill::fill_region(line, algorithm, std::nullopt, std::nullopt, nullptr, 7, FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty()) << kind;
    // Circular and spiral rings jump where no way under rings still to come
    // exists: at least once a letter.
    if (std::string(kind) == "parallel") {
      EXPECT_EQ(jump_count(st) - (st.front().jump ? 1 : 0), line.size() - 1) << kind;
    } else {
      EXPECT_GE(jump_count(st) - (st.front().jump ? 1 : 0), line.size() - 1) << kind;
    }
    EXPECT_EQ(points_outside(line, FillRule::EvenOdd, st, 0.1f), 0u) << kind;
  }
}

// The rings of a circular or spiral fill broken by a star's points are
// linked inside the star under rings still to come: a point the needle
// cannot reach that way (behind the rings of the centre) begins with a
// jump, at most one for each point after the first.
TEST(InsideTravel, RadialRowsOnAStarJumpAtMostOnceAPoint) {
  const Rings star{star_ring({15, 15}, 14, 6)};
  for (const auto& [kind, algorithm] :
       std::vector<std::pair<const char*, FillAlgorithm>>{{"circular", fine_circular()}, {"spiral", fine_spiral()}}) {
    const auto st = stitches::fill::fill_region(star, algorithm, std::nullopt, std::nullopt, nullptr, 7, FillRule::EvenOdd, {});
    ASSERT_FALSE(st.empty()) << kind;
    const FillFaults f = fill_faults(star, FillRule::EvenOdd, st);
    EXPECT_LE(f.later_jumps, 4u) << kind;
    EXPECT_EQ(f.outside, 0u) << kind;
  }
}

// A way between two separate squares does not exist; one between the two
// sides of a wall inside a U goes round the wall's end, inside the U, its
// stitches no longer than the step.
TEST(InsideTravel, WaysStayInOnePartOfTheShape) {
  const Rings squares{rect_ring(0, 0, 10, 10), rect_ring(20, 0, 30, 10)};
  InsideTravel apart(squares, FillRule::EvenOdd);
  const std::vector<Stitch> none{{2, 5, true, false, false}};
  EXPECT_FALSE(apart.find(none, {2, 5}, {28, 5}, 2.0f, true));
  ASSERT_TRUE(apart.find(none, {2, 5}, {8, 5}, 2.0f, true));

  const Rings u{{{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 5}, {10, 5}, {10, 20}, {0, 20}}};
  InsideTravel round(u, FillRule::EvenOdd);
  const Vec2 from{5, 18}, to{25, 18};
  const std::vector<Stitch> sewn{{from.x, from.y, true, false, false}};
  const auto way = round.find(sewn, from, to, 2.0f, true);
  ASSERT_TRUE(way);
  ASSERT_FALSE(way->points.empty());
  EXPECT_EQ(way->points.back().x, to.x);
  EXPECT_EQ(way->points.back().y, to.y);
  const auto index = stitches::edges::EdgeIndex::from_rings(u, FillRule::EvenOdd);
  Vec2 prev = from;
  for (Vec2 p : way->points) {
    EXPECT_LE(::geom::distance(prev, p), 2.0f + 1e-4f);
    EXPECT_TRUE(index.contains(p) || !index.is_clear(p, 0.01f)) << p.x << ", " << p.y;
    prev = p;
  }
}

// A square ring of sewn stitches from (lo, lo) to (hi, hi), per_side
// stitches a side, the first reached by a jump, back where it began.
std::vector<Stitch> sewn_square(float lo, float hi, int per_side) {
  std::vector<Stitch> sewn;
  const Vec2 corners[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
  for (int side = 0; side < 4; ++side)
    for (int k = 0; k < per_side; ++k) {
      const float f = static_cast<float>(k) / static_cast<float>(per_side);
      const Vec2 p = ::geom::lerp(corners[side], corners[side + 1], f);
      sewn.push_back({p.x, p.y, sewn.empty(), false, false});
    }
  sewn.push_back({lo, lo, false, false, false});
  return sewn;
}

// A row end shut in by sewn stitches (a ring sewn round it) has no hidden
// way to it from outside the ring, however much of the shape lies open
// round the start, while a way over the sewn ring is still found and a row
// end outside the ring is reached hidden; each case asked of a fresh search
// and of one that has answered the others first.
TEST(InsideTravel, NoHiddenWayReachesARowEndShutInBySewnStitches) {
  const Rings square{rect_ring(0, 0, 60, 60)};
  std::vector<Stitch> sewn = sewn_square(42, 48, 6);
  const Vec2 from{5, 15};
  sewn.push_back({from.x, from.y, true, false, false});
  struct Case {
    Vec2 to;
    InsideTravel::Over over;
    bool found;
  };
  const Case cases[] = {
      {{45, 45}, InsideTravel::Over::Hidden, false},
      {{45, 45}, InsideTravel::Over::Anywhere, true},
      {{45, 20}, InsideTravel::Over::Hidden, true},
      {{20, 45}, InsideTravel::Over::Hidden, true},
  };
  InsideTravel shared(square, FillRule::EvenOdd);
  for (const Case& c : cases) {
    InsideTravel fresh(square, FillRule::EvenOdd);
    const auto way = fresh.find(sewn, from, c.to, 2.0f, c.over);
    EXPECT_EQ(way.has_value(), c.found) << c.to.x << ", " << c.to.y;
    if (way && c.over == InsideTravel::Over::Hidden) {
      EXPECT_TRUE(way->hidden);
    }
    EXPECT_EQ(shared.find(sewn, from, c.to, 2.0f, c.over).has_value(), c.found) << c.to.x << ", " << c.to.y;
  }
}

// A needle shut in by a ring of sewn stitches has no hidden way out, while
// ways within the ring (round a wall sewn into it) and ways between points
// outside it (round the ring) are still found; one search asked in turn,
// the needle moving by a jump between asks (a search that remembers the
// cells it walked inside the ring answers as a fresh one does).
TEST(InsideTravel, AShutInNeedleReachesOnlyWhatLiesWithItsRing) {
  const Rings square{rect_ring(0, 0, 60, 60)};
  std::vector<Stitch> sewn = sewn_square(40, 50, 10);
  for (int k = 0; k <= 12; ++k) sewn.push_back({45, 40 + 0.5f * static_cast<float>(k), false, false, false});
  struct Ask {
    Vec2 from, to;
    bool found;
  };
  const Ask asks[] = {
      {{43, 43}, {5, 15}, false},   // out of the ring
      {{43, 43.2f}, {47, 43.2f}, true},  // within it, round the wall
      {{42, 48}, {20, 45}, false},  // out again, from elsewhere inside
      {{35, 45}, {47, 42}, false},  // into the ring from outside
      {{35, 45}, {55, 45}, true},   // outside, round the ring
      {{45, 35}, {45, 55}, true},
      {{47, 44.3f}, {43, 42.3f}, true},
  };
  InsideTravel shared(square, FillRule::EvenOdd);
  for (const Ask& a : asks) {
    sewn.push_back({a.from.x, a.from.y, true, false, false});
    InsideTravel fresh(square, FillRule::EvenOdd);
    const auto way = fresh.find(sewn, a.from, a.to, 2.0f, InsideTravel::Over::Hidden);
    EXPECT_EQ(way.has_value(), a.found) << a.from.x << ", " << a.from.y << " to " << a.to.x << ", " << a.to.y;
    EXPECT_EQ(shared.find(sewn, a.from, a.to, 2.0f, InsideTravel::Over::Hidden).has_value(), a.found)
        << a.from.x << ", " << a.from.y << " to " << a.to.x << ", " << a.to.y;
  }
}

// Ways are found between two points of one part of the shape however far
// apart they lie (round a hole, along a band winding across the shape, from
// tooth to tooth of a comb), and never between two parts, even where one
// lies in the hole of the other: asked in turn of one search, as a fill
// asks, along the outline and anywhere.
TEST(InsideTravel, WaysLinkThePointsOfOnePartOnly) {
  struct Ask {
    Vec2 from, to;
    bool way;
  };
  struct Case {
    const char* name;
    Rings rings;
    std::vector<Ask> asks;
  };
  const Vec2 c{20, 20};
  const std::vector<Vec2> s_line = s_centre_line({45, 20}, 9, 150);
  const std::vector<Case> cases{
      {"donut", {circle(c, 15, 120, false), circle(c, 6, 60, true)}, {{{20, 7}, {20, 33}, true}, {{7, 20}, {33, 20}, true}}},
      {"ring round an island",
       {circle(c, 18, 120, false), circle(c, 12, 90, true), rect_ring(16, 16, 24, 24)},
       {{{20, 4}, {20, 20}, false}, {{20, 4}, {20, 36}, true}, {{17, 17}, {23, 23}, true}, {{36, 20}, {18, 22}, false}}},
      {"S band", {s_band({45, 20}, 9, 4)}, {{s_line[3], s_line[s_line.size() - 4], true}}},
      {"comb", {comb_ring()}, {{{1, 18}, {39, 18}, true}, {{39, 18}, {8, 18}, true}}},
  };
  for (const auto over : {InsideTravel::Over::Outline, InsideTravel::Over::Anywhere}) {
    for (const Case& k : cases) {
      InsideTravel travel(k.rings, FillRule::EvenOdd);
      const auto index = stitches::edges::EdgeIndex::from_rings(k.rings, FillRule::EvenOdd);
      std::vector<Stitch> sewn;
      for (const Ask& ask : k.asks) {
        const std::string what = std::string(k.name) + " from " + std::to_string(ask.from.x) + ", " +
                                 std::to_string(ask.from.y) + (over == InsideTravel::Over::Outline ? " along the outline" : "");
        sewn.push_back({ask.from.x, ask.from.y, true, false, false});
        const auto way = travel.find(sewn, ask.from, ask.to, 1.5f, over);
        ASSERT_EQ(way.has_value(), ask.way) << what;
        if (!way) continue;
        ASSERT_FALSE(way->points.empty()) << what;
        EXPECT_EQ(way->points.back().x, ask.to.x) << what;
        EXPECT_EQ(way->points.back().y, ask.to.y) << what;
        Vec2 prev = ask.from;
        for (Vec2 p : way->points) {
          EXPECT_LE(::geom::distance(prev, p), 1.5f + 1e-4f) << what;
          EXPECT_TRUE(index.contains(p) || !index.is_clear(p, 0.01f)) << what << ": " << p.x << ", " << p.y;
          prev = p;
        }
      }
    }
  }
}

// A way along the outline no longer than two travel stitches is the
// straight line where that stays inside and crosses no sewn stitch (a turn
// between neighbouring rows); where the line would cross a sewn stitch or
// leave the shape, the way is searched for (and may cross the stitch only
// by the outline, where the row ends hide it) and keeps to the shape.
TEST(InsideTravel, ShortWaysAlongTheOutlineAreStraightWhereNothingBars) {
  const Rings square{rect_ring(0, 0, 20, 20)};
  // An L: the square without its top right quarter.
  const Rings ell{{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}};
  struct Case {
    const char* name;
    const Rings& rings;
    std::vector<Stitch> sewn;  // the last one at `from`
    Vec2 from, to;
    bool straight;
  };
  const std::vector<Case> cases{
      {"turn beside the row just sewn", square, {{1, 5, true, false, false}, {19, 5, false, false, false}},
       {19, 5}, {19, 7.5f}, true},
      {"across a sewn stitch",
       square,
       {{17, 6, true, false, false}, {19.6f, 6, false, false, false}, {1, 5, true, false, false},
        {19, 5, false, false, false}},
       {19, 5}, {19, 7.5f}, false},
      {"past an inward corner", ell, {{1, 9.5f, true, false, false}, {11.5f, 9.5f, false, false, false}},
       {11.5f, 9.5f}, {9.5f, 11.5f}, false},
  };
  for (const Case& k : cases) {
    const auto index = stitches::edges::EdgeIndex::from_rings(k.rings, FillRule::EvenOdd);
    // Sewn stitches cover the cells within half a spacing of 1.5 mm, as a
    // parallel fill's do.
    InsideTravel travel(k.rings, FillRule::EvenOdd, &index, 0.75f);
    const auto way = travel.find(k.sewn, k.from, k.to, 1.5f, InsideTravel::Over::Outline);
    // Where the straight line will not do, no way at all is as good.
    ASSERT_TRUE(way.has_value() || !k.straight) << k.name;
    if (!way) continue;
    ASSERT_FALSE(way->points.empty()) << k.name;
    EXPECT_EQ(way->points.back().x, k.to.x) << k.name;
    EXPECT_EQ(way->points.back().y, k.to.y) << k.name;
    // The farthest point of the way from the straight line.
    const Vec2 d = k.to - k.from;
    const float len = ::geom::distance(k.from, k.to);
    float off = 0.0f;
    Vec2 prev = k.from;
    for (Vec2 p : way->points) {
      off = std::fmax(off, std::fabs((p.x - k.from.x) * d.y - (p.y - k.from.y) * d.x) / len);
      EXPECT_LE(::geom::distance(prev, p), 1.5f + 1e-4f) << k.name;
      EXPECT_TRUE(index.contains(p) || !index.is_clear(p, 0.01f)) << k.name << ": " << p.x << ", " << p.y;
      prev = p;
    }
    if (k.straight) {
      EXPECT_LT(off, 1e-4f) << k.name;
    } else {
      EXPECT_GT(off, 0.1f) << k.name;
    }
  }
}

// A way along the outline round a block of sewn rows in the middle of a
// 40 x 20 mm rectangle (rows from x = 15 to 25, y = 2 to 18, 0.5 mm apart)
// goes round an end of the block, close to the shortest way (about 29.6 mm
// round the block's corners), and crosses no sewn row.
TEST(InsideTravel, AWayRoundSewnRowsIsNearTheShortest) {
  const Rings rect{rect_ring(0, 0, 40, 20)};
  const auto index = stitches::edges::EdgeIndex::from_rings(rect, FillRule::EvenOdd);
  std::vector<Stitch> sewn;
  for (int i = 0; i <= 32; ++i) {
    const float y = 2.0f + 0.5f * static_cast<float>(i);
    const bool right = i % 2 == 0;
    sewn.push_back({right ? 15.0f : 25.0f, y, i == 0, false, false});
    sewn.push_back({right ? 25.0f : 15.0f, y, false, false, false});
  }
  const Vec2 from{10, 10}, to{30, 10};
  sewn.push_back({from.x, from.y, true, false, false});
  InsideTravel travel(rect, FillRule::EvenOdd, &index);
  const auto way = travel.find(sewn, from, to, 1.5f, InsideTravel::Over::Outline);
  ASSERT_TRUE(way.has_value());
  float length = 0.0f;
  Vec2 prev = from;
  for (Vec2 p : way->points) {
    length += ::geom::distance(prev, p);
    EXPECT_TRUE(index.contains(p)) << p.x << ", " << p.y;
    for (std::size_t i = 1; i + 1 < sewn.size(); ++i) {
      if (sewn[i].jump) continue;
      EXPECT_FALSE(stitches::fill::route::segments_cross(prev, p, {sewn[i - 1].x, sewn[i - 1].y}, {sewn[i].x, sewn[i].y}))
          << "crosses sewn stitch " << i << " at " << p.x << ", " << p.y;
    }
    prev = p;
  }
  EXPECT_LE(length, 1.15f * 29.6f);
}

// The travel search keeps its memory for the next fill on the same thread:
// a fill's stitches do not depend on what was filled there before it, a
// larger shape, a smaller one, the same one or one of many parts.
TEST(InsideTravel, FillsDoNotDependOnTheFillBeforeThem) {
  const Rings letters = letter_line(2);
  auto fill = [](const Rings& rings, const FillAlgorithm& algorithm) {
    return stitches::fill::fill_region(rings, algorithm, std::nullopt, std::nullopt, nullptr, 7, FillRule::EvenOdd, {});
  };
  // Runs work on a thread of its own, so that nothing is left from before.
  auto on_fresh_thread = [](const std::function<void()>& work) {
    std::thread t(work);
    t.join();
  };
  const std::vector<std::pair<const char*, Rings>> before{{"nothing", {}},
                                                          {"a larger shape", {star_ring({40, 40}, 38, 6)}},
                                                          {"a smaller shape", {letter_e_ring()}},
                                                          {"the same shape", letters},
                                                          {"more letters", letter_line(4)}};
  for (const auto& [kind, algorithm] :
       std::vector<std::pair<const char*, FillAlgorithm>>{{"parallel", fine_parallel()}, {"circular", fine_circular()}}) {
    std::vector<Stitch> alone;
    on_fresh_thread([&] { alone = fill(letters, algorithm); });
    ASSERT_FALSE(alone.empty()) << kind;
    for (const auto& [what, first] : before) {
      std::vector<Stitch> after;
      on_fresh_thread([&] {
        if (!first.empty()) fill(first, algorithm);
        after = fill(letters, algorithm);
      });
      EXPECT_TRUE(same_bits(alone, after)) << kind << " after " << what;
    }
  }
}

// A link's check that it keeps to the shape skips the inside test between
// samples no edge passes between: on an index with cells it must answer as
// the test of every sample does (the index without cells), on links across
// a self-crossing scribble's many pieces, along and just off its edges, and
// through its corners.
TEST(InsideTravel, KeepsNearAnswersAsTestingEverySample) {
  std::vector<Vec2> scribble;
  std::uint32_t seed = 12345u;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return 40.0f * static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int i = 0; i < 40; ++i) scribble.push_back({next(), next()});
  struct Case {
    const char* what;
    Rings rings;
    FillRule rule;
  };
  const Case cases[] = {
      {"scribble resolved, even-odd", stitches::fill::region_rings({scribble}, FillRule::EvenOdd), FillRule::EvenOdd},
      {"scribble as drawn, non-zero", {scribble}, FillRule::NonZero},
      {"letters E and C", letter_line(2), FillRule::NonZero},
  };
  for (const Case& c : cases) {
    const auto cells = stitches::edges::EdgeIndex::from_rings(c.rings, c.rule);
    const auto bands = stitches::edges::EdgeIndex::from_rings(c.rings, c.rule, false);
    ASSERT_TRUE(cells.cells.built);
    std::vector<std::pair<Vec2, Vec2>> links;
    for (int i = 0; i < 400; ++i) {
      const Vec2 a{next(), next()};
      const Vec2 b{a.x + 0.15f * (next() - 20.0f), a.y + 0.15f * (next() - 20.0f)};
      links.push_back({a, b});
    }
    for (const auto& ring : c.rings)
      for (std::size_t i = 0; i + 1 < ring.size() && i < 60; ++i) {
        const Vec2 a = ring[i], b = ring[i + 1];
        links.push_back({a, b});                                        // along an edge
        links.push_back({a + Vec2{0.04f, -0.03f}, b + Vec2{0.04f, -0.03f}});  // just off it
        if (i + 2 < ring.size()) links.push_back({a, ring[i + 2]});     // across a corner
      }
    int kept = 0;
    for (const auto& [a, b] : links)
      for (float tolerance : {0.05f, 0.25f}) {
        const bool want = stitches::fill::route::link_keeps_near(bands, a, b, tolerance);
        ASSERT_EQ(stitches::fill::route::link_keeps_near(cells, a, b, tolerance), want)
            << c.what << ": " << a.x << "," << a.y << " to " << b.x << "," << b.y << " within " << tolerance;
        kept += want ? 1 : 0;
      }
    // Both answers occur, so the comparison means something.
    EXPECT_GT(kept, 0) << c.what;
    EXPECT_LT(kept, static_cast<int>(2 * links.size())) << c.what;
  }
}

}  // namespace inside_travel

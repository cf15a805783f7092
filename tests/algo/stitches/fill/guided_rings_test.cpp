// The nests of closed rows a guided fill sews from the innermost ring out:
// the level lines round a point farthest from a guide that closes round it
// from both sides come as pieces of rows on either side of the guide, and
// where the guide runs back (round a loop's bottom) as pieces meeting end
// to end. Each way the rings come, they make one nest. Pieces of rows
// across a sliver of the shape, shorter than the gap a ring closes across,
// make none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace guided_rings {

using stitches::fill::guided::GuidedRow;
using stitches::fill::guided::Rings;
using objects::Vec2;
using namespace stitches::fill::guided::detail;

constexpr float kSpacing = 0.4f;
constexpr Vec2 kCentre{50.0f, 30.0f};

GuidedRow piece(std::int32_t k, std::vector<Vec2> points) {
  GuidedRow r;
  r.row = k;
  r.positions.assign(points.size(), 0.0f);
  r.points = std::move(points);
  return r;
}

// The square level line `level` spacings out from the innermost, its top
// half from left to right and its bottom half from right to left.
std::vector<Vec2> top_half(int level) {
  const float h = kSpacing * static_cast<float>(level + 1);
  return {{kCentre.x - h, kCentre.y}, {kCentre.x - h, kCentre.y + h}, {kCentre.x + h, kCentre.y + h},
          {kCentre.x + h, kCentre.y}};
}
std::vector<Vec2> bottom_half(int level) {
  const float h = kSpacing * static_cast<float>(level + 1);
  return {{kCentre.x + h, kCentre.y}, {kCentre.x + h, kCentre.y - h}, {kCentre.x - h, kCentre.y - h},
          {kCentre.x - h, kCentre.y}};
}
std::vector<Vec2> whole(int level) {
  std::vector<Vec2> p = top_half(level);
  const std::vector<Vec2> b = bottom_half(level);
  p.insert(p.end(), b.begin() + 1, b.end());
  return p;
}
std::vector<Vec2> reversed(std::vector<Vec2> p) { return {p.rbegin(), p.rend()}; }

// Rows sorted by number, as the fill gives them.
std::vector<GuidedRow> sorted(std::vector<GuidedRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const GuidedRow& a, const GuidedRow& b) { return a.row < b.row; });
  return rows;
}

TEST(GuidedRings, LevelLinesRoundAFarthestPointMakeOneNestHoweverTheirPiecesCome) {
  constexpr int kRings = 4;  // levels 21 (innermost) to 18
  struct Case {
    std::string what;
    // The pieces of ring i (level 21 - i), and for each piece whether the
    // ring runs through it from its end.
    std::vector<GuidedRow> (*ring)(int i);
    bool some_backwards;
  };
  const std::vector<Case> cases = {
      {"each ring one piece of a row on the guide's left",
       [](int i) { return std::vector<GuidedRow>{piece(21 - i, whole(i))}; }, false},
      {"rings sewn through the ridge, numbered by either side's row",
       [](int i) { return std::vector<GuidedRow>{piece(i == 0 ? 21 : -(21 - i), whole(i))}; }, false},
      {"each ring two pieces, of rows k and -k, meeting end to start",
       [](int i) { return std::vector<GuidedRow>{piece(21 - i, top_half(i)), piece(-(21 - i), bottom_half(i))}; },
       false},
      {"each ring two pieces of one row meeting end to end",
       [](int i) {
         return std::vector<GuidedRow>{piece(-(21 - i), top_half(i)), piece(-(21 - i), reversed(bottom_half(i)))};
       },
       true},
  };
  const Rings region{{{0, 0}, {100, 0}, {100, 60}, {0, 60}}};
  for (const Case& c : cases) {
    std::vector<GuidedRow> rows;
    for (int i = 0; i < kRings; ++i)
      for (GuidedRow& r : c.ring(i)) rows.push_back(std::move(r));
    rows = sorted(std::move(rows));
    std::vector<char> backwards;
    const std::vector<Nest> nests = ring_nests(rows, region, kSpacing, &backwards);
    ASSERT_EQ(nests.size(), 1u) << c.what;
    EXPECT_EQ(nests[0].size(), static_cast<std::size_t>(kRings)) << c.what;
    // Every piece is in the nest, and a ring through pieces that meet end
    // to end runs backwards through one of them.
    std::size_t in_nest = 0, backwards_count = 0;
    for (const auto& ring : nests[0])
      for (std::size_t p : ring) {
        ++in_nest;
        backwards_count += p < backwards.size() && backwards[p] ? 1 : 0;
      }
    EXPECT_EQ(in_nest, rows.size()) << c.what;
    EXPECT_EQ(backwards_count, c.some_backwards ? static_cast<std::size_t>(kRings) : 0u) << c.what;
  }
}

// A spike of the outline narrower than half a spacing, crossed by four
// rows: each row's piece runs from one side to the other, its end as near
// its start as a ring's closing gap. Taken for rings, such pieces made a
// nest of every few rows in every spike of a spiky outline, each reached
// by travel round the spikes between them.
TEST(GuidedRings, PiecesAcrossASliverMakeNoNest) {
  const float half_base = 0.1f, tip = kCentre.y + 10.0f;
  const Rings region{{{kCentre.x - half_base, kCentre.y}, {kCentre.x + half_base, kCentre.y}, {kCentre.x, tip}}};
  std::vector<GuidedRow> rows;
  for (int i = 0; i < 4; ++i) {
    const float y = kCentre.y + 1.0f + kSpacing * static_cast<float>(i);
    const float half = half_base * (tip - y) / (tip - kCentre.y);
    rows.push_back(piece(18 + i, {{kCentre.x - half, y}, {kCentre.x + half, y}}));
  }
  EXPECT_TRUE(ring_nests(rows, region, kSpacing).empty());
}

}  // namespace guided_rings

// Rows joined through ridges of the distance to the guide.
// - Where a level line crosses to the guide's other side and back within a
//   few millimetres (under a guide scribbled over itself), the line is
//   parted at each crossing and, just past one, a short piece is parted
//   again where its position along the guide starts anew. The join reaching
//   across that short piece's gap takes the piece in: left apart, it was
//   sewn by a link out to it and back, across the row sewn through it later.
// - Where the row met at a ridge is only a stub (its level line turning just
//   past the ridge), the piece of that row going on from the stub is sewn
//   into the ridge with it when the joined line then runs from the outline
//   to the outline; left apart, that piece ended at the ridge among the rows
//   sewn round it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace guided_ridges {

using stitches::fill::guided::GuidedRow;
using stitches::fill::guided::Rings;
using namespace stitches::fill::guided::detail;
using ::geom::Vec2;

GuidedRow piece(std::int32_t k, std::vector<Vec2> points, float position) {
  GuidedRow r;
  r.row = k;
  r.points = std::move(points);
  for (std::size_t i = 0; i < r.points.size(); ++i) r.positions.push_back(position + static_cast<float>(i));
  return r;
}

float length(const GuidedRow& r) {
  float len = 0.0f;
  for (std::size_t i = 1; i < r.points.size(); ++i) len += ::geom::distance(r.points[i - 1], r.points[i]);
  return len;
}

struct Case {
  std::string what;
  std::vector<GuidedRow> rows;  // sorted by row, then by first position
};

TEST(GuidedRidges, AShortPieceInAJoinsGapIsSewnInTheJoin) {
  // Row -3 crosses to the left (row 3) at one ridge and back at another;
  // the short piece of row -3 beside one of them begins (or ends) where
  // the position along the guide starts again.
  const std::vector<Case> cases = {
      {"gap before the head",
       {piece(-3, {{34.5f, 52.5f}, {35.5f, 53.5f}}, 50.0f), piece(-3, {{10.0f, 50.0f}, {30.0f, 50.0f}}, 100.0f),
        piece(-3, {{34.0f, 52.0f}, {34.5f, 52.5f}}, 204.0f), piece(3, {{35.5f, 53.5f}, {60.0f, 70.0f}}, 51.0f),
        piece(3, {{30.0f, 50.0f}, {32.0f, 51.0f}, {34.0f, 52.0f}}, 200.0f)}},
      {"gap after the head",
       {piece(-3, {{20.0f, 40.0f}, {30.0f, 50.0f}}, 10.0f), piece(-3, {{30.0f, 50.0f}, {30.5f, 50.5f}}, 300.0f),
        piece(3, {{5.0f, 30.0f}, {20.0f, 40.0f}}, 5.0f), piece(3, {{30.5f, 50.5f}, {60.0f, 70.0f}}, 400.0f)}},
  };
  const Rings region = {{{0.0f, 0.0f}, {100.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 100.0f}}};
  for (const Case& c : cases) {
    std::vector<GuidedRow> rows = c.rows;
    float before = 0.0f;
    for (const GuidedRow& r : rows) before += length(r);
    ASSERT_TRUE(join_at_ridges(rows, 1.2f, region, objects::FillRule::NonZero, 1.0f, false, true)) << c.what;
    // Each stretch of the line is in one piece once: no piece runs along
    // another, and no join's chord doubles a piece.
    float after = 0.0f;
    for (const GuidedRow& r : rows) after += length(r);
    EXPECT_NEAR(after, before, 1e-3f) << c.what;
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t j = 0; j < rows.size(); ++j) {
        if (i == j) continue;
        for (std::size_t q = 1; q < rows[j].points.size(); ++q)
          EXPECT_FALSE(::geom::distance(rows[i].points.front(), rows[j].points[q - 1]) < 1e-4f &&
                       ::geom::distance(rows[i].points.back(), rows[j].points[q]) < 1e-4f)
              << c.what << ": piece " << i << " lies along piece " << j;
      }
  }
}

GuidedRow line(std::int32_t k, std::vector<Vec2> points) {
  GuidedRow r;
  r.row = k;
  for (std::size_t i = 0; i < points.size(); ++i) r.positions.push_back(static_cast<float>(i));
  r.points = std::move(points);
  return r;
}

TEST(GuidedRidges, AStubMetAtARidgeBringsThePieceGoingOnFromIt) {
  // A 20 mm square; row 1 comes from the left side to a ridge at (10, 10),
  // where row -1 goes on: a stub to (10 + stub, 10), then, past a leap of
  // its position, a piece to x = end.
  const Rings square = {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}};
  constexpr float kJoin = 0.5f;  // half a spacing of 1 mm
  struct Case {
    std::string what;
    float stub;  // the stub's length
    float end;   // where the piece going on from it ends
    std::size_t pieces;
  };
  const std::vector<Case> cases = {
      {"a stub brings the piece running on to the outline", 0.6f, 20.0f, 1},
      {"a piece a spacing long is a row, not a stub", 1.2f, 20.0f, 2},
      {"a piece ending inside the shape stays apart", 0.6f, 15.0f, 2},
  };
  for (const Case& c : cases) {
    const Vec2 ridge{10, 10}, turn{10 + c.stub, 10};
    std::vector<GuidedRow> rows = {line(-1, {turn, {c.end, 10}}), line(-1, {ridge, turn}),
                                   line(1, {ridge, {5, 10}, {0, 10}})};
    join_at_ridges(rows, kJoin, square, objects::FillRule::EvenOdd, 0.05f, false, true);
    ASSERT_EQ(rows.size(), c.pieces) << c.what;
    // Row 1 is always sewn through the ridge onto the stub.
    const GuidedRow& joined = rows.back();
    EXPECT_EQ(joined.row, 1) << c.what;
    EXPECT_EQ(joined.other_row, -1) << c.what;
    EXPECT_EQ(joined.points.back(), (Vec2{0, 10})) << c.what;
    const Vec2 start = c.pieces == 1 ? Vec2{c.end, 10} : turn;
    EXPECT_EQ(joined.points.front(), start) << c.what;
    EXPECT_EQ(joined.points.size() - joined.head_from, 3u) << c.what;
  }
}

}  // namespace guided_ridges

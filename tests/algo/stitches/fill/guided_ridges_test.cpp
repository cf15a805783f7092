// Rows joined through ridges: where a level line crosses to the guide's
// other side and back within a few millimetres (under a guide scribbled
// over itself), the line is parted at each crossing and, just past one, a
// short piece is parted again where its position along the guide starts
// anew. The join reaching across that short piece's gap takes the piece
// in: left apart, it was sewn by a link out to it and back, across the row
// sewn through it later.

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

}  // namespace guided_ridges

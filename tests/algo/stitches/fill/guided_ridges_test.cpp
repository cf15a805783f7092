// Rows joined through a ridge of the distance to the guide: where the row
// met there is only a stub (its level line turning just past the ridge),
// the piece of that row going on from the stub is sewn into the ridge with
// it when the joined line then runs from the outline to the outline; left
// apart, that piece ended at the ridge among the rows sewn round it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "algo/stitches/fill/guided_parts.h"

namespace guided_ridges {

using ::geom::Vec2;
using stitches::fill::guided::GuidedRow;
using stitches::fill::guided::Rings;
using namespace stitches::fill::guided::detail;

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

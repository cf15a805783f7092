#include "algo/cross_stitch/nearest.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace cross_stitch {
namespace {

// The order a plain scan gives: each time the point nearest the needle among
// the pieces left (the earliest point on a tie); the needle then moves to
// the last point of the chosen piece.
std::vector<std::size_t> scanned_order(const std::vector<StartPoint>& points, std::int64_t x, std::int64_t y) {
  std::vector<char> taken(points.size(), 0);
  std::vector<std::size_t> order;
  for (;;) {
    std::optional<std::size_t> best;
    unsigned __int128 best_d = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (taken[i]) continue;
      const __int128 dx = points[i].point.x - x, dy = points[i].point.y - y;
      const auto d = static_cast<unsigned __int128>(dx * dx + dy * dy);
      if (!best || d < best_d) {
        best = i;
        best_d = d;
      }
    }
    if (!best) return order;
    order.push_back(*best);
    std::size_t last = *best;
    for (std::size_t i = 0; i < points.size(); ++i) {
      if (points[i].piece != points[*best].piece) continue;
      taken[i] = 1;
      last = i;
    }
    x = points[last].point.x;
    y = points[last].point.y;
  }
}

std::vector<std::size_t> indexed_order(const std::vector<StartPoint>& points, std::int64_t x, std::int64_t y) {
  NearestStarts index(points);
  std::vector<std::size_t> order;
  while (const auto pick = index.nearest(x, y)) {
    order.push_back(*pick);
    index.take_piece(index[*pick].piece);
    std::size_t last = *pick;
    for (std::size_t i = 0; i < points.size(); ++i)
      if (points[i].piece == points[*pick].piece) last = i;
    x = points[last].point.x;
    y = points[last].point.y;
  }
  return order;
}

struct RandomCase {
  const char* name;
  int span;          // points lie in [0, span) on both axes
  int pieces;
  int points_per_piece;
  std::int64_t cursor_x, cursor_y;
};

// Random start points, grouped into pieces as the tracer's pieces are (a
// small lattice gives many equal distances, so the ties are exercised):
// the index picks the same pieces in the same order as the plain scan.
TEST(NearestStarts, PicksInTheOrderOfAPlainScan) {
  const RandomCase cases[] = {
      {"many ties on a small lattice", 6, 40, 3, 2, 2},
      {"one point per piece", 200, 300, 1, 0, 0},
      {"several points per piece", 1000, 150, 5, 500, -20},
      {"needle far outside", 50, 80, 2, -1000000, 3000000},
      {"needle at the lattice's extremes", 1 << 30, 60, 2, std::numeric_limits<std::int32_t>::min(),
       std::numeric_limits<std::int32_t>::max()},
  };
  for (const RandomCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
      std::mt19937 rng(seed);
      std::uniform_int_distribution<std::int32_t> coord(0, c.span - 1);
      std::vector<StartPoint> points;
      for (int p = 0; p < c.pieces; ++p)
        for (int k = 0; k < c.points_per_piece; ++k)
          points.push_back({{coord(rng), coord(rng)}, static_cast<std::uint32_t>(p)});
      EXPECT_EQ(indexed_order(points, c.cursor_x, c.cursor_y), scanned_order(points, c.cursor_x, c.cursor_y))
          << "seed " << seed;
    }
  }
}

TEST(NearestStarts, NothingLeftOnceEveryPieceIsTaken) {
  NearestStarts none({});
  EXPECT_FALSE(none.nearest(0, 0));
  NearestStarts two({{{1, 1}, 0}, {{5, 5}, 1}, {{2, 2}, 0}});
  two.take_piece(0);
  EXPECT_EQ(two.nearest(0, 0), std::optional<std::size_t>(1));
  two.take_piece(1);
  EXPECT_FALSE(two.nearest(0, 0));
}

}  // namespace
}  // namespace cross_stitch

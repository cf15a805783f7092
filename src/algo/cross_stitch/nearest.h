#pragma once
// The start points of the pieces still to be sewn, searched for the one
// nearest the needle without looking at every piece: a two-dimensional tree
// over the points that keeps, per subtree, how many points are left.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "algo/cross_stitch/paths.h"

namespace cross_stitch {

struct StartPoint {
  LatticePoint point;
  std::uint32_t piece = 0;
};

class NearestStarts {
 public:
  // The points in their order of preference on equal distances: the earlier
  // point wins a tie.
  explicit NearestStarts(std::vector<StartPoint> points);

  // The index of the point nearest (x, y) by squared distance among the
  // pieces not yet taken, the earliest on a tie; none when every piece is
  // taken.
  std::optional<std::size_t> nearest(std::int64_t x, std::int64_t y) const;

  // Takes every point of the piece out of the search.
  void take_piece(std::uint32_t piece);

  const StartPoint& operator[](std::size_t i) const { return points_[i]; }

 private:
  struct Box {
    std::int32_t x0, y0, x1, y1;
  };
  void build(std::size_t lo, std::size_t hi, bool by_x);
  void search(std::size_t lo, std::size_t hi, bool by_x, std::int64_t x, std::int64_t y,
              std::optional<std::size_t>& best, unsigned __int128& best_d) const;
  void remove(std::size_t position);

  std::vector<StartPoint> points_;
  // The tree, implicit in `order`: the range [lo, hi) has its splitting
  // point at mid = lo + (hi - lo) / 2, the lower half before it and the
  // upper half after it; box_ and left_ are kept at mid for the range.
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> position_;  // of each point in order_
  std::vector<Box> box_;
  std::vector<std::uint32_t> left_;     // points of the range not taken
  std::vector<std::uint8_t> taken_;     // per point
  std::vector<std::uint32_t> by_piece_;  // point indices ordered by piece
};

}  // namespace cross_stitch

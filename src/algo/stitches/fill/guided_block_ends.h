#pragma once
// The ends of a guided fill's blocks on a grid, for the sewing to find the
// few nearest the needle. Not for use outside the guided fill.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "geom/vec2.h"

namespace stitches::fill::guided::detail {

// The ends of the blocks (four each: its first or last unit, from that
// unit's front or back) on a grid of about one end per cell, so that the
// few nearest the needle are found without measuring every block's ends.
// Ends of blocks sewn are dropped from their cells as the cells are met.
class BlockEnds {
 public:
  struct Near {
    float d;
    std::size_t end;  // block * 4 + (last unit ? 2 : 0) + (from its back ? 1 : 0)
  };

  explicit BlockEnds(std::vector<::geom::Vec2> ends) : ends_(std::move(ends)) {
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (::geom::Vec2 p : ends_) {
      x0 = std::fmin(x0, p.x);
      y0 = std::fmin(y0, p.y);
      x1 = std::fmax(x1, p.x);
      y1 = std::fmax(y1, p.y);
    }
    if (ends_.empty()) return;
    const auto side = static_cast<float>(std::ceil(std::sqrt(static_cast<double>(ends_.size()))));
    cell_ = std::fmax(std::fmax(x1 - x0, y1 - y0) / side, 1e-3f);
    x0_ = x0;
    y0_ = y0;
    columns_ = static_cast<std::size_t>(std::clamp((x1 - x0) / cell_, 0.0f, side)) + 1;
    rows_ = static_cast<std::size_t>(std::clamp((y1 - y0) / cell_, 0.0f, side)) + 1;
    cells_.resize(columns_ * rows_);
    for (std::size_t e = 0; e < ends_.size(); ++e) cells_[cell_of(ends_[e])].push_back(static_cast<std::uint32_t>(e));
    live_.resize(ends_.size());
    for (std::size_t e = 0; e < ends_.size(); ++e) live_[e] = static_cast<std::uint32_t>(e);
  }

  // The k nearest ends of blocks not `done` to p, nearest first (ties by
  // end number).
  void nearest(::geom::Vec2 p, std::size_t k, const std::vector<char>& done, std::vector<Near>& found) {
    found.clear();
    // At most this many ends are left (those of blocks sewn since the last
    // count included).
    const std::size_t live = live_.size();
    const auto [cx, cy] = cell_xy(p);
    std::size_t visited = 0;
    bool complete = false;
    const std::size_t most = std::max(columns_, rows_);
    for (std::size_t r = 0; r <= most && visited <= live && live > 2 * k; ++r) {
      for_ring(cx, cy, r, [&](std::size_t c) {
        ++visited;
        std::erase_if(cells_[c], [&](std::uint32_t e) { return done[e / 4] != 0; });
        for (std::uint32_t e : cells_[c]) found.push_back({::geom::distance(p, ends_[e]), e});
      });
      if (found.size() >= k) {
        std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(k - 1), found.end(), closer);
        if (found[k - 1].d <= static_cast<float>(r) * cell_) {
          complete = true;
          break;
        }
      }
    }
    if (!complete) {
      // Few ends left, or far from the needle: measured one by one.
      found.clear();
      std::erase_if(live_, [&](std::uint32_t e) { return done[e / 4] != 0; });
      for (std::uint32_t e : live_) found.push_back({::geom::distance(p, ends_[e]), e});
    }
    const std::size_t n = std::min(k, found.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n), found.end(), closer);
    found.resize(n);
  }

 private:
  static bool closer(const Near& a, const Near& b) { return a.d < b.d || (a.d == b.d && a.end < b.end); }
  std::pair<std::size_t, std::size_t> cell_xy(::geom::Vec2 p) const {
    const float fx = std::clamp((p.x - x0_) / cell_, 0.0f, static_cast<float>(columns_ - 1));
    const float fy = std::clamp((p.y - y0_) / cell_, 0.0f, static_cast<float>(rows_ - 1));
    // NaN clamps to NaN: such a point counts as in the first cell.
    return {fx >= 0.0f ? static_cast<std::size_t>(fx) : 0, fy >= 0.0f ? static_cast<std::size_t>(fy) : 0};
  }
  std::size_t cell_of(::geom::Vec2 p) const {
    const auto [x, y] = cell_xy(p);
    return y * columns_ + x;
  }
  // Calls f with each cell r cells away from (cx, cy) along x or y.
  template <class F>
  void for_ring(std::size_t cx, std::size_t cy, std::size_t r, F&& f) const {
    const auto x0 = static_cast<std::int64_t>(cx) - static_cast<std::int64_t>(r);
    const auto x1 = static_cast<std::int64_t>(cx) + static_cast<std::int64_t>(r);
    const auto y0 = static_cast<std::int64_t>(cy) - static_cast<std::int64_t>(r);
    const auto y1 = static_cast<std::int64_t>(cy) + static_cast<std::int64_t>(r);
    const auto w = static_cast<std::int64_t>(columns_), h = static_cast<std::int64_t>(rows_);
    for (std::int64_t y = std::max<std::int64_t>(y0, 0); y <= std::min(y1, h - 1); ++y) {
      const bool edge_row = y == y0 || y == y1;
      for (std::int64_t x = std::max<std::int64_t>(x0, 0); x <= std::min(x1, w - 1); ++x) {
        if (!edge_row && x != x0 && x != x1) {
          x = x1 - 1;  // past the ring's inside
          continue;
        }
        f(static_cast<std::size_t>(y * w + x));
      }
    }
  }

  std::vector<::geom::Vec2> ends_;
  std::vector<std::vector<std::uint32_t>> cells_;
  std::vector<std::uint32_t> live_;
  float x0_ = 0.0f, y0_ = 0.0f, cell_ = 1.0f;
  std::size_t columns_ = 1, rows_ = 1;
};

}  // namespace stitches::fill::guided::detail

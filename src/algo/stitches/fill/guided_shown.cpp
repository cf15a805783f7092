/*
 * Walks the finished stitches once, in sewing order, and measures travel against the rows sewn
 * before it. Cells of 1 mm that the travel's boxes cover are entered in a table first; sewn
 * stitches are then added to those cells as the walk reaches them, and a travel stitch looks up
 * what its cells hold so far. Rows sewn later therefore never count against it, so the walk must
 * keep the stitches' order. Jumps are left out on both sides.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/guided_parts.h"
#include "algo/stitches/fill/route.h"

// What of a guided fill's stitches would show when it is done: the travel
// lying on sewn rows and the travel crossing them.

namespace stitches::fill::guided::detail {

using ::geom::cross;
using ::geom::distance;

namespace {

// The step at which travel is sampled where it is looked at for sewn rows
// under it, mm.
constexpr float kExposedSample = 0.05f;
// The largest box, in cells, whose cells the travel passes are mapped.
constexpr std::int64_t kMarkedCells = std::int64_t{1} << 22;

}  // namespace

// True where a-b and c-d cross farther than margin from a and b, and from c or d where c_ends or
// d_ends asks for it, so that stitches meeting at a shared needle hole do not count.
bool crosses_away_from_ends(Vec2 a, Vec2 b, Vec2 c, Vec2 d, float margin, bool c_ends, bool d_ends) {
  if (!route::segments_cross(a, b, c, d)) return false;
  const float den = cross(b - a, d - c);
  // Segments as good as parallel have no single crossing point, and the division below would blow
  // up.
  if (std::fabs(den) < 1e-12f) return false;
  // With a (0,0), b (4,0), c (1,-1) and d (1,3), den is 16 and the other product 4, so q lies a
  // quarter along a-b, at (1,0).
  const Vec2 q = a + (b - a) * (cross(c - a, d - c) / den);
  return distance(q, a) > margin && distance(q, b) > margin && (!c_ends || distance(q, c) > margin) &&
         (!d_ends || distance(q, d) > margin);
}

Shown shown_faults(const std::vector<Stitch>& st, const edges::EdgeIndex& shape, float spacing, float hides,
                  float cross_margin) {
  const float near = 0.5f * spacing;
  auto cell = [](float v) { return static_cast<std::int64_t>(std::floor(std::clamp(v, -1e6f, 1e6f))); };
  // The clamp above keeps y within a million either way, a span below the factor, so no two cells
  // share a key.
  auto key = [](std::int64_t x, std::int64_t y) { return x * 4000003 + y; };
  // A stitch joins two points, so the one from the last travel point to the first sewn one is
  // travel too; i must be at least 1.
  auto is_travel = [&](std::size_t i) { return st[i].travel || st[i - 1].travel; };
  auto for_cells = [&](Vec2 a, Vec2 b, float grow, auto&& f) {
    for (std::int64_t y = cell(std::fmin(a.y, b.y) - grow); y <= cell(std::fmax(a.y, b.y) + grow); ++y)
      for (std::int64_t x = cell(std::fmin(a.x, b.x) - grow); x <= cell(std::fmax(a.x, b.x) + grow); ++x) f(key(x, y));
  };
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> cells;
  for (std::size_t i = 1; i < st.size(); ++i)
    if (!st[i].jump && is_travel(i))
      for_cells(Vec2{st[i - 1].x, st[i - 1].y}, Vec2{st[i].x, st[i].y}, 0.0f, [&](std::int64_t k) { cells[k]; });
  Shown shown;
  if (cells.empty()) return shown;
  // The cells the travel passes, also marked on a map of the box round
  // them (where that is small enough), which most top stitches miss: the
  // map answers for them before the table is looked in.
  std::int64_t cx0 = std::numeric_limits<std::int64_t>::max(), cy0 = cx0, cx1 = std::numeric_limits<std::int64_t>::min(), cy1 = cx1;
  for (std::size_t i = 1; i < st.size(); ++i)
    if (!st[i].jump && is_travel(i)) {
      cx0 = std::min({cx0, cell(st[i - 1].x), cell(st[i].x)});
      cx1 = std::max({cx1, cell(st[i - 1].x), cell(st[i].x)});
      cy0 = std::min({cy0, cell(st[i - 1].y), cell(st[i].y)});
      cy1 = std::max({cy1, cell(st[i - 1].y), cell(st[i].y)});
    }
  const std::int64_t mw = cx1 - cx0 + 1, mh = cy1 - cy0 + 1;
  std::vector<char> marked;
  // Dividing rather than multiplying bounds the product without forming it.
  if (mw > 0 && mh > 0 && mw <= kMarkedCells / mh) {
    marked.assign(static_cast<std::size_t>(mw * mh), 0);
    for (std::size_t i = 1; i < st.size(); ++i)
      if (!st[i].jump && is_travel(i))
        for (std::int64_t y = cell(std::fmin(st[i - 1].y, st[i].y)); y <= cell(std::fmax(st[i - 1].y, st[i].y)); ++y)
          for (std::int64_t x = cell(std::fmin(st[i - 1].x, st[i].x)); x <= cell(std::fmax(st[i - 1].x, st[i].x)); ++x)
            marked[static_cast<std::size_t>((y - cy0) * mw + (x - cx0))] = 1;
  }
  // Holds the last travel stitch that tested each sewn one, as a long stitch lies in several
  // cells; 0 is free because i starts at 1.
  std::vector<std::uint32_t> stamp(st.size(), 0);
  for (std::size_t i = 1; i < st.size(); ++i) {
    if (st[i].jump) continue;
    const Vec2 a{st[i - 1].x, st[i - 1].y}, b{st[i].x, st[i].y};
    if (!is_travel(i)) {
      if (!marked.empty()) {
        // Grown by near, so that a sample need look only in its own cell: at spacing 0.4, a stitch
        // from x 1.1 to 1.9 is entered in cells 0 to 2.
        const std::int64_t x0 = std::max(cell(std::fmin(a.x, b.x) - near), cx0), x1 = std::min(cell(std::fmax(a.x, b.x) + near), cx1);
        const std::int64_t y0 = std::max(cell(std::fmin(a.y, b.y) - near), cy0), y1 = std::min(cell(std::fmax(a.y, b.y) + near), cy1);
        for (std::int64_t y = y0; y <= y1; ++y)
          for (std::int64_t x = x0; x <= x1; ++x)
            if (marked[static_cast<std::size_t>((y - cy0) * mw + (x - cx0))]) cells[key(x, y)].push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      for_cells(a, b, near, [&](std::int64_t k) {
        if (const auto it = cells.find(k); it != cells.end()) it->second.push_back(static_cast<std::uint32_t>(i));
      });
      continue;
    }
    bool crosses = false;
    for_cells(a, b, 0.0f, [&](std::int64_t k) {
      const auto it = cells.find(k);
      if (crosses || it == cells.end()) return;
      for (std::uint32_t j : it->second) {
        if (stamp[j] == i) continue;
        stamp[j] = static_cast<std::uint32_t>(i);
        if (crosses_away_from_ends(a, b, Vec2{st[j - 1].x, st[j - 1].y}, Vec2{st[j].x, st[j].y}, cross_margin)) {
          crosses = true;
          return;
        }
      }
    });
    // A travel stitch counts once, however many rows it crosses.
    shown.crossings += crosses ? 1 : 0;
    const float len = distance(a, b);
    // A stitch of 0.12 mm gives 3 parts of 0.04 mm, sampled at their middles; one of no length
    // gives a single part that adds nothing.
    const std::uint64_t n = std::max<std::uint64_t>(ceil_capped(len / kExposedSample, 1u << 20), 1);
    const float piece = len / static_cast<float>(n);
    std::int64_t at = 0;
    const std::vector<std::uint32_t>* here = nullptr;  // the stitches of cell `at`
    for (std::uint64_t k = 0; k < n; ++k) {
      const Vec2 p = ::geom::lerp(a, b, (static_cast<float>(k) + 0.5f) / static_cast<float>(n));
      const std::int64_t c = key(cell(p.x), cell(p.y));
      // The first sample must look its cell up whatever the key, since 0 is itself the key of a
      // real cell.
      if (k == 0 || c != at) {
        at = c;
        const auto it = cells.find(c);
        here = it == cells.end() ? nullptr : &it->second;
      }
      if (!here) continue;
      bool on = false;
      for (std::uint32_t j : *here) {
        const Vec2 c{st[j - 1].x, st[j - 1].y}, d{st[j].x, st[j].y};
        if (distance(closest_on_segment(p, c, d), p) <= near) {
          on = true;
          break;
        }
      }
      // Travel on a sewn row but within hides of the outline is not counted as exposed.
      if (on && shape.is_clear(p, hides)) shown.exposed_mm += piece;
    }
  }
  return shown;
}

}  // namespace stitches::fill::guided::detail

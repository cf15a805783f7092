#pragma once
// Travel between pieces of an object: routes that stay inside the shape (a
// straight line when it stays inside, else a detour found on a coarse grid),
// the short travel stitches sewn along a route, and the linking of underlay
// runs to what follows them.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::edges {
struct EdgeIndex;
}

namespace stitches::travel {

using objects::Vec2;
using Rings = std::vector<std::vector<Vec2>>;

// The routing grid of one shape, built on first use and shared by every
// route of that shape.
struct TravelGrid {
  enum class State : std::uint8_t { Unbuilt, Absent, Built };
  State state = State::Unbuilt;
  std::vector<std::uint8_t> inside_cells;  // 1: the cell centre is inside
  std::vector<std::uint8_t> clear_cells;   // 1: inside and 0.5 mm clear of every edge
  Vec2 origin;
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;
  float cell_size = 0.0f;
  float clearance = 0.5f;
  // How many cells the grid's longer side is cut into (the cells are never
  // smaller than 0.6 mm): a coarse grid costs fewer cells to build and
  // search, a fine one finds the ways through narrower necks.
  float cells_across = 192.0f;
  // The connected part of each open cell of either map (kNoPart for a
  // closed cell), joined as the search steps: no way leads from a part to
  // another, so such a search is not made.
  static constexpr std::uint32_t kNoPart = 0xffffffffu;
  std::vector<std::uint32_t> inside_parts;
  std::vector<std::uint32_t> clear_parts;
  // Cells lying wholly inside the shape (kDeepInside) or wholly clear of its
  // outline by the clearance (kDeepClear), found out when a search's line
  // first samples them (kDeepUnknown before): samples there need no test.
  static constexpr std::uint8_t kDeepInside = 1, kDeepClear = 2, kDeepUnknown = 4;
  std::vector<std::uint8_t> deep_cells;
  // The search's working costs, kept between searches so that each costs
  // the cells it reaches rather than the grid.
  std::vector<std::uint32_t> cost;
  std::vector<std::uint32_t> prev;
  std::vector<std::uint32_t> reached;
  // The stretches of the edges measured for clearance, while the grid is
  // built.
  struct Stretch {
    std::uint32_t edge;
    std::int64_t row, first, last;
  };
  std::vector<Stretch> stretches;

  Vec2 centre(std::size_t cell) const;
};

// Builds the grid when it is still Unbuilt (a shape without a usable bounding
// box leaves it Absent).
void ensure_grid(TravelGrid& grid, const edges::EdgeIndex& index, const Rings& rings);

// Every interior sample every 0.4 mm from p to q is inside the shape; with
// e > 0, the samples at least e from both ends are also clear of the
// outline by e; lines longer than 0.4 mm also cross no edge where it
// bounds the shape (edges inside it, where rings overlap under the non-zero
// rule, may be crossed).
// Lines of hundreds of metres are refused unsampled.
bool segment_valid(const edges::EdgeIndex& index, Vec2 p, Vec2 q, float e);

// Waypoints from a to b that stay inside the shape, both ends excluded; an
// empty list means the straight line is fine; none when no route exists.
std::optional<std::vector<Vec2>> travel_route(const edges::EdgeIndex& index, TravelGrid& grid,
                                              const Rings& rings, Vec2 a, Vec2 b);

// The travel stitches along a, waypoints..., b: legs cut into pieces of at
// most 2 mm; a itself is not included, b always is.
std::vector<Vec2> travel_points(Vec2 a, const std::vector<Vec2>& waypoints, Vec2 b);

// Links each underlay run to the run after it by a travel run when a route
// inside the shape exists: between their ends, or, where an end lies on the
// outline in a narrow point that no route reaches, from a few stitches back
// along the underlay or to a few stitches into the next run and back along
// them (stitches sewn over again). A fill's contour and tatami underlay runs
// are first grouped by the connected piece of the shape they lie in, so the
// needle moves into each piece once, and within one piece a fill's
// underlay is linked however far round the way goes; between separate
// pieces a jump stays. Nothing happens without rings.
void connect_underlay_runs(std::vector<Run>& runs, const Rings& rings, objects::FillRule rule);

struct TravelContext {
  const edges::EdgeIndex* index = nullptr;  // absent when the object has no rings
  TravelGrid* grid = nullptr;
  const Rings* rings = nullptr;
};

// The route for a start or end leg: inside the shape when possible, else
// along its boundary; an empty list means a straight travel.
std::vector<Vec2> travel_in_shape(const TravelContext& ctx, Vec2 a, Vec2 b);

// A way over cells (`path`, from its first point to its last) straightened:
// from each corner kept, a far point that a straight
// piece reaches, found by steps doubling ahead and then halving back
// (each piece kept is checked, so the way stays good where the points a
// straight piece reaches do not form one run). None when the work runs out;
// an empty list when a step between neighbouring cells would leave the shape
// (in a narrow point), which ends the search for this kind of way.
template <class Straight, class OutOfWork>
std::optional<std::vector<Vec2>> straighten(const std::vector<Vec2>& path, Straight&& straight,
                                            OutOfWork&& out_of_work) {
  std::vector<Vec2> kept{path.front()};
  std::size_t at = 0;
  bool broken = false;
  while (at + 1 < path.size() && !broken) {
    std::size_t next = at + 1;
    const std::size_t last = path.size() - 1;
    std::size_t good = at + 1, bad = last + 1;
    for (std::size_t reach = 2; at + reach <= last; reach *= 2) {
      if (!straight(path[at], path[at + reach])) {
        bad = at + reach;
        break;
      }
      good = at + reach;
    }
    if (bad == last + 1 && good < last) {
      if (straight(path[at], path[last]))
        good = last;
      else
        bad = last;
    }
    while (bad - good > 1) {
      const std::size_t mid = good + (bad - good) / 2;
      if (straight(path[at], path[mid]))
        good = mid;
      else
        bad = mid;
    }
    if (good > at + 1) next = good;
    if (out_of_work()) return std::nullopt;
    // A step between neighbouring cells that would leave the shape (in a
    // narrow point) ends the search for this kind of way.
    if (next == at + 1 && !straight(path[at], path[next])) broken = true;
    kept.push_back(path[next]);
    at = next;
  }
  if (broken) return std::vector<Vec2>{};
  return kept;
}

enum class CellMap : std::uint8_t { Inside, Clear };

// The open cell nearest to p within three rings of cells around p's cell.
std::optional<std::size_t> nearest_open_cell(const TravelGrid& grid, Vec2 p, CellMap map);

}  // namespace stitches::travel

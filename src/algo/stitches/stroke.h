#pragma once
// Line stitching along an object's paths: the stroke pieces (the subpaths cut
// and ordered for the object's start and end points), running stitches laid
// along a piece at a spacing measured on the curve, and bean stitches.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches {

namespace stroke {

// One piece of stroke path in sewing order.
struct StrokePiece {
  // The object's subpath this piece is, unchanged and in its drawn
  // direction; absent for cut, rotated or reversed pieces and for every piece
  // made for the start or end point.
  std::optional<std::uint64_t> source_subpath;
  objects::Subpath path;
  // Runs against the drawn direction: side-dependent parameters are negated.
  bool reversed = false;
  bool operator==(const StrokePiece&) const = default;
};

struct StrokePieces {
  std::vector<StrokePiece> pieces;
  // The pieces were cut and ordered for a start or end point.
  bool endpoints_applied = false;
};

// The object's non-empty subpaths as pieces: unchanged without start and end
// points; otherwise the subpath nearest the start point is cut there and sewn
// first, the one nearest the end point is cut there and sewn last, and the
// others are chained nearest-first in between.
StrokePieces stroke_pieces(const objects::DesignObject& object, ArcTableCache& cache,
                           std::optional<Vec2> start, std::optional<Vec2> end);

}  // namespace stroke

// The arc-length data of a piece: from the cache when the piece is an
// unchanged subpath of the object, freshly computed otherwise.
ArcData stroke_arc_table(const stroke::StrokePiece& piece, std::uint32_t object_id,
                         ArcTableCache& cache);

// Stitches of one piece at most, before and after the bean repeat; a longer
// run stops there, without a stitch across the rest of the path, so that
// hostile lengths cannot exhaust memory or time.
inline constexpr std::size_t kMaxRunningStitches = 1000000;

// Stitches every `spacing` mm along the path (at least 0.1 mm), the last on
// the path's end; random_fraction > 0.000001 varies each step by up to that
// fraction with xorshift32 seeded from `seed` (0 counts as 1).
std::vector<Stitch> resample_running(const ArcTable& table,
                                     const std::vector<objects::CubicSegment>& segments,
                                     float spacing, float random_fraction, std::uint32_t seed);

// Each stitch sewn forward `repeat_count` times and back one time fewer
// (repeat counts above 64 sew as 64). The output stays below
// kMaxRunningStitches: it ends with the last whole pair that fits, and
// `capped` (when given) is set when that left stitches out.
std::vector<Stitch> bean_repeat(const std::vector<Stitch>& stitches, std::uint8_t repeat_count,
                                bool* capped = nullptr);

// The xorshift32 step of the engine's seeded variation.
inline std::uint32_t xorshift32(std::uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

}  // namespace stitches

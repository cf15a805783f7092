#pragma once
// The parallel (tatami) fill: straight parallel rows at an angle and spacing,
// sewn back and forth in blocks of overlapping rows, with the needle grid
// staggered from row to row, taken from a row pattern or jittered at random.
// Blocks are sewn in tours planned ahead (see block_tour.h), so that travel
// between them lies under rows still to come (nearest first where the fill
// must end at a given point, or where an outline jagged all along breaks the
// rows into crumbs), joined by short running links or by travel through the
// shape; a jump only where no way inside the shape links them.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill {

// Where a fill should begin and end (the object's start and end points).
struct Hints {
  std::optional<Vec2> start;
  std::optional<Vec2> end;
};

namespace parallel {

using Rings = std::vector<std::vector<Vec2>>;

// The settings of one parallel fill. inset is the clearance kept between row
// ends and the outline (0 when the fill has none).
struct ParallelSettings {
  float spacing_mm = 0.4f;
  float angle_deg = 0.0f;
  float inset = 0.0f;
  float stitch_mm = 3.0f;
  std::optional<float> min_stitch_mm;
  std::optional<float> max_stitch_mm;
  float stagger_fraction = 0.0f;
  std::uint32_t stagger_repeats = 0;
  float random_fraction = 0.0f;
  std::uint32_t seed = 0;
  objects::FillRule fill_rule = objects::FillRule::EvenOdd;
  std::optional<objects::TatamiPattern> pattern;
  float pattern_scale = 1.0f;
  std::uint32_t pattern_row_repeat = 1;
  float max_link_mm = 2.0f;
  Hints hints;
};

// Rows never exceed this count and a fill never exceeds this many stitches:
// absurd spacings or coordinates end the fill early instead of exhausting
// time or memory.
inline constexpr std::uint64_t kMaxRows = 200000;
inline constexpr std::size_t kMaxStitches = 4000000;

// One inside piece of one row, in the rotated frame (rows along u).
struct RowSpan {
  std::uint64_t row = 0;
  float v = 0.0f;
  float u0 = 0.0f;
  float u1 = 0.0f;
};

using Block = std::vector<std::size_t>;  // span indices, one per consecutive row

struct SpanPos {
  std::size_t block = 0;
  std::size_t position = 0;
};

// The fill's stitches in sewing order; empty when nothing can be sewn.
std::vector<Stitch> parallel_fill(const Rings& rings, const ParallelSettings& settings);

// The span nearest to (u, v), blocks in order and spans in block order, the
// first of equally near spans winning; none without spans.
std::optional<SpanPos> nearest_span(const std::vector<Block>& blocks,
                                    const std::vector<RowSpan>& spans, Vec2 uv);

// The order in which the n rows of a block are sewn: from the start row
// towards the nearer end of the block first, finishing on the end row.
std::vector<std::size_t> row_order(std::size_t n, std::optional<std::size_t> start,
                                   std::optional<std::size_t> end);

// Appends the stitches of row v from u `from` (exclusive) to u `to`
// (inclusive), splitting the stretch evenly when it is longer than the max
// stitch length; (c, s) is the cosine and sine of the row angle.
void push_row_segment(std::optional<float> max_stitch_mm, float c, float s,
                      std::vector<Stitch>& out, float from, float to, float v);

}  // namespace parallel
}  // namespace stitches::fill

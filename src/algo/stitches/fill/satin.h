#pragma once
// The satin fill: a region covered with satin passes across it, sewn back
// and forth. The region is cut into horizontal spans in a frame rotated by
// the pass angle; spans of consecutive scanlines that overlap one to one form
// columns, and columns that touch meet at their ends. A sewing pass visits
// every column once: side branches at a fork are reached by a walk up their
// centre and sewn back toward the fork, and the column that leads on is sewn
// last. Passes from several starts are compared by their jumps and by the
// length travelled over finished satin.

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "algo/stitches/edge_index.h"
#include "algo/stitches/fill/parallel.h"
#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches::fill::satin {

using Rings = std::vector<std::vector<Vec2>>;

struct SatinSettings {
  float spacing_mm = 0.35f;
  float angle_deg = 0.0f;
  float pull_comp_mm = 0.0f;
  float max_stitch_mm = 0.0f;  // 0 or less: no limit
  float inset = 0.0f;
  objects::FillRule fill_rule = objects::FillRule::EvenOdd;
  Hints hints;
};

// One inside piece of one scanline, in the rotated frame.
struct SatinSpan {
  std::uint64_t line = 0;
  float y = 0.0f;
  float x0 = 0.0f;
  float x1 = 0.0f;
};

inline constexpr std::uint64_t kUnreached = std::numeric_limits<std::uint64_t>::max();

// The decomposition of a region into columns. Column c has two end nodes:
// 2c (its first span) and 2c + 1 (its last span).
struct SatinPlan {
  std::optional<std::size_t> end_column;
  std::optional<std::size_t> end_index;
  edges::EdgeIndex index;                           // of the rotated rings
  std::vector<SatinSpan> spans;
  std::vector<std::vector<std::size_t>> lines;      // spans of each scanline
  std::vector<std::vector<std::size_t>> columns;    // span ids, first line first
  std::vector<std::size_t> component;               // representative per end node
  std::vector<std::vector<std::size_t>> groups;     // nodes per representative, ascending
  std::vector<std::uint64_t> distance;              // column steps from the end column
  bool has_end_point = false;
  Vec2 end_point;
  float first_line_y = 0.0f;
  float spacing = 0.0f;
  float max_stitch = 0.0f;
  float sin = 0.0f, cos = 1.0f;
  bool start_at_right = false;
  // Where sewing begins when a start hint is given: column and position.
  std::optional<std::size_t> start_column;
  std::optional<std::size_t> start_index;
};

// Where a pass begins: a span (column and position in it) or a column end.
struct SatinStart {
  bool at_span = false;
  std::size_t column = 0;
  std::size_t position = 0;
  std::size_t node = 0;
};

// The outcome of one sewing pass: stitches in design coordinates, the jumps
// after the first stitch and the length travelled over finished satin.
struct SatinPass {
  std::vector<Stitch> stitches;
  std::uint64_t jumps = 0;
  float oversewn = 0.0f;
  float cost() const { return 1000.0f * static_cast<float>(jumps) + oversewn; }
};

// The region's plan; none when it has no height across the passes, no span
// survives the inset, or the spacing is not a positive number.
std::optional<SatinPlan> build_plan(const Rings& rings, const SatinSettings& settings);

// One complete pass over the plan. The pass keeps its own stack of pending
// work on the heap, so its depth does not grow with the number of columns.
SatinPass sew_all(const SatinPlan& plan, const SatinStart& start);

// The satin fill's stitches in sewing order (empty when there is no plan).
std::vector<Stitch> satin_fill(const Rings& rings, const SatinSettings& settings);

// The first span nearest to p in the rotated frame; none without spans.
std::optional<std::size_t> nearest_span(const std::vector<SatinSpan>& spans, Vec2 p);

// Among the free ends of reached columns other than the excluded one, the
// farthest from the end column (the larger node on ties).
std::optional<std::size_t> farthest_free_end(const SatinPlan& plan, std::size_t excluded_column);

// The free end nodes other than the first start, ascending.
std::vector<std::size_t> free_end_candidates(const SatinPlan& plan, std::size_t first_start);

}  // namespace stitches::fill::satin

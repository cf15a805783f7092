#pragma once
// Wide run: a band of parallel running rows along a path, evenly spaced and
// centred on it, walked back and forth in one serpentine. The needle
// positions along each row come from a row pattern (a stored pattern or the
// brick-like stagger pattern).

#include <optional>
#include <span>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches {

// Rows of a wide run at most.
inline constexpr std::uint32_t kMaxWideRunRows = 64;
// Needle drops of one wide-run piece at most, splits included.
inline constexpr std::size_t kMaxWideRunStitches = 2000000;

// One path piece with what the rows need of it.
struct WideRunPath {
  const ArcTable& table;
  const std::vector<objects::CubicSegment>& segments;
  std::span<const float> starts;
  std::span<const objects::MetaNode> meta_nodes;
  std::span<const objects::NodeProps> anchor_props;
};

// The row pattern a wide run style sews with: its stored pattern scaled and
// with repeated rows, or else its stagger pattern.
objects::TatamiPattern wide_run_pattern(const objects::style::WideRun& style);

// The rows of one piece, row after row in one list (no jumps).
std::vector<Stitch> wide_run_piece(const WideRunPath& path, const objects::style::WideRun& style,
                                   const objects::TatamiPattern& pattern);

struct WideRunResult {
  std::vector<Run> runs;
  bool endpoints_applied = false;  // the pieces were cut and ordered for start and end
};

// The object's runs of kind WideRun, one piece after the other.
WideRunResult wide_run_stitches(const objects::DesignObject& object,
                                const objects::style::WideRun& style, ArcTableCache& cache,
                                std::optional<Vec2> start, std::optional<Vec2> end);

}  // namespace stitches

#pragma once
// Cut guides: lines that split the fill stitches crossing them, so that a
// needle falls exactly on each line and the guides cut seams into the fill
// without changing its rows.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/fill/region.h"
#include "algo/stitches/edge_index.h"
#include "model/stitches/records.h"

namespace stitches::fill::cut {

using Segment = edges::Edge;

// Cut-guide segments banded by y like the edge index (open segments, no
// fill rule).
struct CutIndex {
  std::vector<Segment> segments;
  std::vector<std::vector<std::uint32_t>> buckets;
  float y_min = 0.0f;
  float y_scale = 1.0f;

  std::size_t band(float y) const;
};

// The segments of every polyline longer than 1e-6 mm; none without any.
std::optional<CutIndex> cut_line_index(const std::vector<std::vector<Vec2>>& polylines);

// Fills the region once and splits the stitches on the cut lines: a crossing
// more than 0.5 mm from both ends of a stitch adds a needle on the line, one
// nearer an end moves that end's needle onto the line; crossings closer than
// 0.5 mm along a stitch count once. Returns the runs, kind Fill;
// `capped` as for fill_region.
std::vector<Run> fill_with_cuts(const Rings& rings, const objects::FillAlgorithm& algorithm,
                                std::optional<float> inset, std::optional<Vec2> centre,
                                const std::vector<Vec2>* guide, std::uint32_t seed,
                                objects::FillRule rule, const std::optional<CutIndex>& cuts,
                                const Hints& hints, bool* capped = nullptr);

// The stitch list split on the cut lines (the step after the region fill).
std::vector<Stitch> apply_cuts(const std::vector<Stitch>& stitches, const CutIndex& cuts);

}  // namespace stitches::fill::cut

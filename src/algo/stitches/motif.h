#pragma once
// Motif placement: a small design (the motif's objects, drawn in its own
// rectangle) repeated end to end along a band, each copy warped into its
// stretch and stitched by the driver itself. Runs are tagged with color
// slots so that a multi-colored motif sews each color for all copies
// before the thread changes; an optional base satin sews first.
//
// Motifs may carry motifs. Two limits keep a hostile design or library
// file from making regeneration hang: motifs are placed at most
// kMaxMotifDepth levels deep (a deeper motif sews only its base), and all
// copies stitched for one object together add at most kMotifStitchBudget
// needle points, each stitched copy of an object counting kMotifCopyCost
// more for the work of warping and stitching it; once the budget is spent
// no further copy is stitched.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace stitches {

inline constexpr std::uint32_t kMaxMotifDepth = 3;
inline constexpr std::uint64_t kMotifStitchBudget = 2'000'000;
inline constexpr std::uint64_t kMotifCopyCost = 64;
// Never more copies along one band.
inline constexpr std::uint32_t kMaxMotifCopies = 400;

// The nesting state of one object's stitching, shared by its nested calls.
struct MotifLimits {
  std::uint32_t depth = 0;  // motif levels above the object being stitched
  std::uint64_t budget = kMotifStitchBudget;
};

struct MotifOutput {
  std::vector<Run> runs;
  std::vector<objects::SlotColor> colors;  // indexed by the runs' color slots
};

// The Motif style along every subpath: a plain zigzag band without a motif,
// else copies of the motif between the band's edges.
MotifOutput motif_style_stitches(std::uint32_t object_id, const std::vector<objects::Subpath>& subpaths,
                                 float width_mm, float align,
                                 const std::optional<objects::SatinMotif>& motif,
                                 const objects::SlotColor& own_color, ArcTableCache& cache,
                                 MotifLimits& limits);

// Copies of the motif between two rails, after the base runs (which sew in
// the object's own color).
MotifOutput motif_run(const std::vector<objects::CubicSegment>& rail_a,
                      const std::vector<objects::CubicSegment>& rail_b,
                      const objects::SatinMotif& motif, std::vector<Run> base_runs,
                      const objects::SlotColor& own_color, MotifLimits& limits);

// The thread of the motif's color number i: its override when present, else
// its own color, else black.
objects::SlotColor motif_part_colour(const std::vector<std::optional<objects::SlotColor>>& overrides,
                                     const std::vector<objects::SlotColor>& distinct, std::size_t i);

}  // namespace stitches

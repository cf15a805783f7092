#pragma once
// The stitch driver: the one entry that turns a whole design object into its
// runs, stitches and color blocks. It dispatches on the stitch style, orders
// the result for the object's start and end points, links pieces by travel
// inside the shape and stores the three lists on the object.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "algo/stitches/arc_table.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches {

// Sampled polylines of the visible guide objects, by object id.
using GuidePolylines = std::unordered_map<std::uint32_t, std::vector<Vec2>>;

// What a regeneration had to leave out, for statistics or a notice.
struct GenerationReport {
  // The object is too large: a stitch cap stopped its stitching early.
  bool capped = false;
  // Needle positions that were not numbers were dropped, or stitches too
  // long to split were left to jumps.
  bool guarded = false;
};

// Regenerates the object's runs, stitches and color blocks, replacing each
// list whole. Never fails: missing data gives empty or partial lists, and the
// report says when that happened because of hostile sizes. No stitch with a
// coordinate that is not finite, and no sewn stitch longer than the style's
// maximum, is stored.
GenerationReport generate_object_stitches(objects::DesignObject& object, ArcTableCache& cache,
                                          const GuidePolylines& guides);

struct MotifLimits;
// The same for an object stitched inside a motif: the nesting depth and the
// stitch budget of the outermost object bound the work (motif.h).
GenerationReport generate_object_stitches(objects::DesignObject& object, ArcTableCache& cache,
                                          const GuidePolylines& guides, MotifLimits& limits);

namespace driver {

using Rings = std::vector<std::vector<Vec2>>;

// What a style's generator hands back to the driver.
struct StyleOutput {
  std::vector<Run> runs;
  Rings rings;  // shape outline for travel; empty but for Fill and SatinColumn
  objects::FillRule fill_rule = objects::FillRule::EvenOdd;
  std::optional<std::vector<objects::SlotColor>> colors;
  bool ordered = false;  // the generator already placed start and end
  bool capped = false;   // a stitch cap stopped the generator early
};

// The start and end points the generators and the ordering use: the object's
// own for the styles that place them along their path, else absent.
struct Endpoints {
  std::optional<Vec2> start;
  std::optional<Vec2> end;
};
Endpoints generator_endpoints(const objects::DesignObject& object);

// The outline ring of a satin column: rail A forwards, then rail B backwards.
std::vector<Vec2> satin_column_ring(const std::vector<objects::Subpath>& subpaths);

// Orders the runs for the start and end points as the object's style asks.
void order_for_endpoints(const objects::DesignObject& object, const Endpoints& ends,
                         StyleOutput& out);

// Links underlay runs, and nearby fill rows of one color, by travel runs
// inside the shape.
void link_inside_shape(StyleOutput& out);

// Color blocks of multi-color objects (gradient fills, motifs); empty when
// the object sews in its own thread color.
std::vector<ColorBlock> build_color_blocks(const objects::DesignObject& object,
                                             const StyleOutput& out);

}  // namespace driver

}  // namespace stitches

#pragma once
// The fill entry: a design object with a Fill style becomes contour
// underlay, tatami underlay and the fill rows of its algorithm, with guide
// lines and cut guides looked up by object id.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace objects {
struct DesignObject;
}

namespace stitches::fill {

// Sampled polylines of guide objects by object id (the driver's guide table).
using GuideTable = std::unordered_map<std::uint32_t, std::vector<Vec2>>;

// The runs of a Fill object before the shared ordering and linking steps:
// underlay runs, then the fill rows (kind Fill). `rings` are the object's
// flattened subpaths. `capped` (when given) is set where the fill stopped
// at its work limit and sewed only part of the region.
std::vector<Run> fill_object_runs(const objects::DesignObject& object,
                                  const objects::StitchStyle::Fill& style,
                                  const std::vector<std::vector<Vec2>>& rings,
                                  const GuideTable& guides, bool* capped = nullptr);

}  // namespace stitches::fill

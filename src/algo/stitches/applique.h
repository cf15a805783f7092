#pragma once
// Applique: every path of the object is sewn in up to three passes, one
// pass over all paths before the next begins: a placement running stitch
// (where the fabric goes), an optional tack-down zigzag (holds it) and the
// border zigzag (covers its edge). A machine stop follows the placement
// pass and the tack-down pass, so the embroiderer can lay and trim the
// fabric.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace stitches {

// The placement runs (kind AppliquePlacement), the tack-down runs
// (AppliqueTackdown) and the border runs (AppliqueBorder), in that order;
// empty when no subpath has a segment.
std::vector<Run> applique_stitches(const std::vector<objects::Subpath>& subpaths,
                                   const objects::style::Applique& style);

}  // namespace stitches

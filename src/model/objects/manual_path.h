#pragma once
// Turning an object's manual stitch points into an editable path.

#include <vector>

#include "model/objects/path.h"

namespace objects {

struct DesignObject;

// The object becomes a plain path of these subpaths: the style becomes
// Running at 2 mm, the manual points, fill centre and start and end points
// are cleared and the object is stale. For conversions that freeze what an
// object's style laid out into editable paths.
void become_running_paths(DesignObject& object, std::vector<Subpath> subpaths);

// Splits the manual points into runs (a run starts at the first point and at
// every jump point), drops runs of fewer than two points and builds one open
// subpath of straight segments with sharp nodes per run. When none could be
// built the object stays as it was and false is returned; otherwise the
// subpaths are replaced, the style becomes Running at 2 mm, the manual
// points, fill centre and markers are cleared and the object is stale.
bool manual_points_to_path(DesignObject& object);

}  // namespace objects

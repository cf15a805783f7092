#pragma once
// Decorative figures as Bezier paths: a node list (a figure, or a figure laid
// along a path) traced as open subpaths, one per run of connected nodes.

#include <vector>

#include "model/objects/path.h"
#include "model/objects/style.h"

namespace decorative {

// A run starts at the first node and at every node whose `jump` is set; a run
// of n >= 2 nodes becomes an open subpath of n - 1 segments whose control
// points are the nodes' handles (a missing handle: the point a third of the
// way along the chord), Smooth at nodes with a handle and Sharp elsewhere.
// Shorter runs are dropped.
std::vector<objects::Subpath> expand_pattern(const std::vector<objects::PatternNode>& nodes);

}  // namespace decorative

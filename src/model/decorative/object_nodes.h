#pragma once
// A design object's line as pattern nodes, for starting a meander tile or a
// decorative figure from something already drawn.

#include <vector>

#include "model/objects/object.h"

namespace decorative {

// Manual stitch points become corner nodes (their jump flags kept). Else
// each subpath with segments gives its nodes in order, the first node of
// every subpath after the first being a jump; a handle that sits on its chord
// point (within 0.001 mm) is left out, so straight segments come out as
// corners; a closed path's closing point is not repeated.
std::vector<objects::PatternNode> object_to_pattern_nodes(const objects::DesignObject& object);

}  // namespace decorative

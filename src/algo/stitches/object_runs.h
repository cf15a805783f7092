#pragma once
// The color blocks through which one object is sewn.

#include <vector>

#include "model/objects/object.h"

namespace stitches {

// The object's color blocks as owned copies: its `color_blocks` when it has
// any, else one block over all its stitches in its own thread color, else
// none (an object without stitches).
std::vector<ColorBlock> object_stitch_runs(const objects::DesignObject& object);

}  // namespace stitches

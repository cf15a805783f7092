/*
 * Returns an object's color blocks by value, making one from stitch 0 over the full count when it
 * carries none.
 */
#include "algo/stitches/object_runs.h"

namespace stitches {

std::vector<ColorBlock> object_stitch_runs(const objects::DesignObject& object) {
  if (!object.color_blocks.empty()) return object.color_blocks;
  if (object.stitches.empty()) return {};
  ColorBlock b;
  b.source = object.thread_color_source;
  b.first_stitch = 0;
  b.stitch_count = object.stitches.size();
  b.color = object.thread_color;
  return {b};
}

}  // namespace stitches

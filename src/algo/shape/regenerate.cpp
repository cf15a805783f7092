/*
 * Replaces the first subpath of objects whose shape flag is raised and lowers the flag, so a
 * second run straight after changes nothing.
 */
#include "algo/shape/regenerate.h"

#include <algorithm>

#include "algo/shape/outline.h"
#include "model/objects/object_list.h"

namespace shape {

bool any_shape_dirty(const objects::ObjectList& list) {
  return std::any_of(list.objects.begin(), list.objects.end(),
                     [](const objects::DesignObject& o) { return o.shape_dirty; });
}

void regenerate_dirty_shapes(objects::ObjectList& list) {
  for (objects::DesignObject& o : list.objects) {
    if (!o.shape_dirty) continue;
    o.shape_dirty = false;
    if (!o.shape) continue;
    objects::Subpath outline = shape_outline(*o.shape);
    // Later subpaths keep their content and place; only the front one comes from the shape.
    if (o.subpaths.empty())
      o.subpaths.push_back(std::move(outline));
    else
      o.subpaths.front() = std::move(outline);
    o.stale = true;
  }
}

}  // namespace shape

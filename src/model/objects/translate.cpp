/*
 * Shifts one object in place, cached runs and stitches included, so that they stay aligned with
 * the moved outline.
 */
#include "model/objects/translate.h"

#include "model/objects/object.h"

namespace objects {

void translate(DesignObject& object, float dx, float dy) {
  const Vec2 d{dx, dy};
  for (auto& sp : object.subpaths) {
    for (auto& seg : sp.segments) {
      seg.p0 += d;
      seg.p1 += d;
      seg.p2 += d;
      seg.p3 += d;
    }
  }
  // Each of these may be unset: the first dereference tests for that, the second reaches the point
  // itself.
  for (auto* point : {&object.fill_center, &object.start_point, &object.end_point}) {
    if (*point) **point += d;
  }
  if (object.shape) object.shape->center += d;
  for (auto& m : object.manual_points) {
    m.x += dx;
    m.y += dy;
  }
  for (auto& run : object.runs) {
    for (auto& p : run.points) p += d;
  }
  for (auto& s : object.stitches) {
    s.x += dx;
    s.y += dy;
  }
}

}  // namespace objects

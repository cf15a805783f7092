/*
 * Reflects the selected objects in place about the centre of their common box. The box is taken
 * once, before any point moves, so all objects share the same axes. Points go through mirror_xy
 * and node angles through mirror_angle.
 */
#include "model/objects/mirror.h"

#include <cmath>
#include <vector>

#include "model/objects/bounds.h"
#include "model/objects/object_list.h"

namespace objects {

float mirror_angle(float a, bool flip_x, bool flip_y) {
  if (flip_x) a = -a;
  if (flip_y) a = 180.0f - a;
  // fmod keeps the sign of its dividend, hence the correction below. Flipping 30 on both axes
  // gives -30, then 210; 390 wraps to 30 and the result is -150.
  float r = std::fmod(a + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

void mirror_selected(ObjectList& list, bool flip_x, bool flip_y) {
  const auto box = selection_bounds(list);
  if (!box) return;
  const float mx = (box->min_x + box->max_x) / 2.0f;
  const float my = (box->min_y + box->max_y) / 2.0f;
  auto mirror_xy = [&](float& x, float& y) {
    // With a box from 10 to 30 the centre is 20, so 12 goes to 28 and the box keeps its place.
    if (flip_x) x = 2.0f * mx - x;
    if (flip_y) y = 2.0f * my - y;
  };
  auto mirror = [&](Vec2& p) { mirror_xy(p.x, p.y); };
  auto turn = [&](NodeProps& props) {
    if (props.angle_deg) props.angle_deg = mirror_angle(*props.angle_deg, flip_x, flip_y);
  };

  // An object named twice in the selection is still mirrored once.
  std::vector<bool> done(list.objects.size(), false);
  for (std::size_t i : selected_indices(list)) {
    if (done[i]) continue;
    done[i] = true;
    DesignObject& o = list.objects[i];
    for (Subpath& s : o.subpaths) {
      for (CubicSegment& g : s.segments) {
        mirror(g.p0);
        mirror(g.p1);
        mirror(g.p2);
        mirror(g.p3);
      }
      for (NodeProps& a : s.anchor_props) turn(a);
      for (MetaNode& m : s.meta_nodes) turn(m.props);
    }
    if (o.fill_center) mirror(*o.fill_center);
    if (o.start_point) mirror(*o.start_point);
    if (o.end_point) mirror(*o.end_point);
    for (ManualPoint& m : o.manual_points) mirror_xy(m.x, m.y);
    for (stitches::Run& r : o.runs)
      for (Vec2& p : r.points) mirror(p);
    for (stitches::Stitch& s : o.stitches) mirror_xy(s.x, s.y);
    // The outline no longer matches the shape's parameters.
    o.shape.reset();
    o.shape_dirty = false;
    o.stale = true;
  }
  list.changed = true;
}

}  // namespace objects

#include "model/objects/manual_path.h"

#include "model/decorative/expand.h"
#include "model/objects/object.h"

namespace objects {

bool manual_points_to_path(DesignObject& object) {
  // Manual points are a figure of straight stitches: a jump point starts a
  // new run, as a jump node does.
  std::vector<PatternNode> nodes;
  nodes.reserve(object.manual_points.size());
  for (const ManualPoint& m : object.manual_points) nodes.push_back(PatternNode{Vec2{m.x, m.y}, {}, {}, m.jump});
  std::vector<Subpath> built = decorative::expand_pattern(nodes);
  if (built.empty()) return false;
  become_running_paths(object, std::move(built));
  return true;
}

void become_running_paths(DesignObject& object, std::vector<Subpath> subpaths) {
  object.subpaths = std::move(subpaths);
  StitchStyle::Running running;
  running.spacing_mm = 2.0f;
  object.stitch_style = running;
  object.manual_points.clear();
  object.fill_center.reset();
  object.start_point.reset();
  object.end_point.reset();
  object.stale = true;
}

}  // namespace objects

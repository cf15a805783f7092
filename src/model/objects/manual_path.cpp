#include "model/objects/manual_path.h"

#include "model/objects/object.h"

namespace objects {

bool manual_points_to_path(DesignObject& object) {
  std::vector<std::vector<Vec2>> runs;
  for (std::size_t i = 0; i < object.manual_points.size(); ++i) {
    const ManualPoint& m = object.manual_points[i];
    if (i == 0 || m.jump) runs.emplace_back();
    runs.back().push_back(Vec2{m.x, m.y});
  }
  std::vector<Subpath> built;
  for (const std::vector<Vec2>& run : runs) {
    if (run.size() < 2) continue;
    Subpath s;
    for (std::size_t k = 0; k + 1 < run.size(); ++k) {
      const Vec2 a = run[k], b = run[k + 1];
      s.segments.push_back(CubicSegment{a, a * (2.0f / 3.0f) + b * (1.0f / 3.0f), a * (1.0f / 3.0f) + b * (2.0f / 3.0f), b});
    }
    s.node_modes.assign(run.size(), NodeMode::Sharp);
    s.anchor_props.assign(run.size(), NodeProps{});
    s.closed = false;
    built.push_back(std::move(s));
  }
  if (built.empty()) return false;
  object.subpaths = std::move(built);
  StitchStyle::Running running;
  running.spacing_mm = 2.0f;
  object.stitch_style = running;
  object.manual_points.clear();
  object.fill_center.reset();
  object.start_point.reset();
  object.end_point.reset();
  object.stale = true;
  return true;
}

}  // namespace objects

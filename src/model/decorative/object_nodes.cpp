/*
 * Reads a design object back into a flat node list, taking manual points if there are any and the
 * Bezier subpaths otherwise; each inner node merges the incoming handle of one segment with the
 * outgoing handle of the next.
 */
#include "model/decorative/object_nodes.h"

namespace decorative {

namespace {

using objects::Vec2;

// The handle unless it is the chord point a missing handle stands for.
std::optional<Vec2> own_handle(Vec2 handle, Vec2 chord_point) {
  if (geom::distance(handle, chord_point) > 0.001f) return handle;
  return std::nullopt;
}

std::optional<Vec2> out_handle(const objects::CubicSegment& s) {
  return own_handle(s.p1, s.p0 + (s.p3 - s.p0) / 3.0f);
}

std::optional<Vec2> in_handle(const objects::CubicSegment& s) {
  return own_handle(s.p2, s.p0 + (s.p3 - s.p0) * (2.0f / 3.0f));
}

}  // namespace

std::vector<objects::PatternNode> object_to_pattern_nodes(const objects::DesignObject& object) {
  std::vector<objects::PatternNode> nodes;
  if (!object.manual_points.empty()) {
    for (const auto& m : object.manual_points) nodes.push_back({Vec2{m.x, m.y}, std::nullopt, std::nullopt, m.jump});
    return nodes;
  }
  for (const objects::Subpath& path : object.subpaths) {
    const auto& segs = path.segments;
    if (segs.empty()) continue;
    // The jump flag depends on whether nodes exist already, not on the subpath's index, so empty
    // subpaths before the first real one do not cause a leading jump.
    nodes.push_back({segs.front().p0, std::nullopt, out_handle(segs.front()), !nodes.empty()});
    for (std::size_t k = 0; k < segs.size(); ++k) {
      // Leaving here also drops the in handle of the closing segment, because the start node was
      // stored without one.
      if (k + 1 == segs.size() && geom::distance(segs[k].p3, segs.front().p0) < 0.0001f) break;
      nodes.push_back({segs[k].p3, in_handle(segs[k]), k + 1 < segs.size() ? out_handle(segs[k + 1]) : std::nullopt,
                       false});
    }
  }
  return nodes;
}

}  // namespace decorative

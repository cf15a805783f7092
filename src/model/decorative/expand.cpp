/*
 * Cuts the node list into runs at the nodes flagged as jumps and traces each run as its own
 * subpath, so a jump leaves a gap instead of a line.
 */
#include "model/decorative/expand.h"

namespace decorative {

namespace {

objects::Subpath trace_run(const std::vector<objects::PatternNode>& nodes, std::size_t first, std::size_t end) {
  objects::Subpath s;
  for (std::size_t k = first; k + 1 < end; ++k) {
    const objects::PatternNode& a = nodes[k];
    const objects::PatternNode& b = nodes[k + 1];
    const geom::Vec2 p0 = a.p, p3 = b.p;
    const geom::Vec2 p1 = a.h_out ? *a.h_out : p0 * (2.0f / 3.0f) + p3 * (1.0f / 3.0f);
    const geom::Vec2 p2 = b.h_in ? *b.h_in : p0 * (1.0f / 3.0f) + p3 * (2.0f / 3.0f);
    s.segments.push_back({p0, p1, p2, p3});
  }
  // One mode and one property entry per node, so a run of n nodes has one entry more than it has
  // segments.
  for (std::size_t k = first; k < end; ++k) {
    const bool handle = nodes[k].h_in || nodes[k].h_out;
    s.node_modes.push_back(handle ? objects::NodeMode::Smooth : objects::NodeMode::Sharp);
    s.anchor_props.push_back(objects::NodeProps{});
  }
  return s;
}

}  // namespace

std::vector<objects::Subpath> expand_pattern(const std::vector<objects::PatternNode>& nodes) {
  std::vector<objects::Subpath> out;
  std::size_t start = 0;
  for (std::size_t i = 1; i <= nodes.size(); ++i) {
    // The index goes one past the end to close the last run too: five nodes with a jump at 3 give
    // the runs 0..2 and 3..4.
    if (i < nodes.size() && !nodes[i].jump) continue;
    if (i - start >= 2) out.push_back(trace_run(nodes, start, i));
    start = i;
  }
  return out;
}

}  // namespace decorative

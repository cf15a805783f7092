/*
 * Formats the labels of the selected item and finds the path normal at a node. Both angle
 * functions turn their node into an arc length along the subpath and pass it to one shared helper;
 * each call builds the arc tables anew.
 */
#include "algo/meta/panel_text.h"

#include <cmath>
#include <cstdio>

#include "algo/meta/geometry.h"
#include "algo/stitches/arc_table.h"

namespace meta {

std::string meta_node_header(const objects::MetaNode& node) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "Seg %llu  %.1f%%", static_cast<unsigned long long>(node.seg_idx) + 1,
                double(node.seg_arc_t) * 100.0);
  return buf;
}

std::string anchor_header(std::uint64_t node_index, std::size_t node_count) {
  return "Anchor " + std::to_string(node_index + 1) + " / " + std::to_string(node_count);
}

namespace {

float normal_at(const objects::Subpath& subpath, float position) {
  const auto pd = stitches::point_at_length(stitches::arc_length_table(subpath.segments), subpath.segments, position);
  if (!pd) return 90.0f;
  // The vector (-dir.y, dir.x) is the tangent turned a quarter turn: a tangent of (1, 0) gives
  // atan2(1, 0), which is 90 degrees, the same as the fallback.
  return std::atan2(pd->dir.x, -pd->dir.y) * 57.29578f;
}

std::vector<float> starts_of(const objects::Subpath& subpath) {
  return stitches::segment_start_lengths(stitches::arc_length_table(subpath.segments), subpath.segments.size());
}

}  // namespace

float node_normal_angle(const objects::Subpath& subpath, std::uint64_t node_index) {
  if (subpath.segments.empty()) return 90.0f;
  const auto starts = starts_of(subpath);
  // An index past the table reads the normal at the path's start.
  const float x = node_index < starts.size() ? starts[node_index] : 0.0f;
  return normal_at(subpath, x);
}

float meta_node_normal_angle(const objects::Subpath& subpath, const objects::MetaNode& node) {
  if (subpath.segments.empty()) return 90.0f;
  return normal_at(subpath, arc_position(starts_of(subpath), node.seg_idx, node.seg_arc_t));
}

}  // namespace meta

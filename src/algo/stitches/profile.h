#pragma once
// Width and angle profiles: the width and needle-direction overrides set on
// the nodes and meta nodes of a path, as keys sorted by arc length, and their
// evaluation at any position along the path.

#include <cstddef>
#include <span>
#include <vector>

#include "model/objects/path.h"
#include "algo/stitches/arc_table.h"

namespace stitches {

struct ProfileKey {
  float position = 0.0f;  // arc length from the path's start, mm
  float value = 0.0f;     // width in mm, or needle direction in radians
  objects::NodeInterp interp = objects::NodeInterp::Linear;
  bool operator==(const ProfileKey&) const = default;
};

using Profile = std::vector<ProfileKey>;

// One key per node (its width override or the default width), then one per
// meta node with a width override; stably sorted by position.
Profile width_profile_keys(std::span<const objects::NodeProps> anchors,
                           std::span<const objects::MetaNode> metas, std::span<const float> starts,
                           float default_width);

// Keys of the angle overrides (radians), framed by the path's own needle
// direction at the neighbouring node or meta node before the first and after
// the last override, and unwrapped so that neighbours differ by less than pi.
// Empty when nothing overrides the angle.
Profile angle_profile_keys(std::span<const objects::NodeProps> anchors,
                           std::span<const objects::MetaNode> metas, std::span<const float> starts,
                           const ArcTable& table, const std::vector<objects::CubicSegment>& segments);

// The profile's value at arc length x (cubic Hermite between the keys that
// hold x). Needs at least two keys; with fewer it gives the only key's value,
// or 0 for an empty profile.
float profile_value_at(const Profile& keys, float x);

// The slope used at key n for the interval from key i to key i + 1.
float profile_tangent(const Profile& keys, std::size_t n, std::size_t i);

}  // namespace stitches

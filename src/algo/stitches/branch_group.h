#pragma once
// A branch group's combined stitch list: its members' own stitches in member
// order, each sewn from the end nearer to the needle, joined by travel along
// the paths of running-type members or by one jump.

#include <cstdint>
#include <vector>

#include "model/objects/path.h"
#include "model/stitches/records.h"

namespace objects {
struct BranchGroup;
struct ObjectList;
}  // namespace objects

namespace stitches {

// Travel stitches along a path between two arc lengths (mm, clamped to the
// path): every 1.5 mm from `from` towards `to`, then `to` itself unless it
// lies within 0.01 mm of the last one. Empty for a path without segments or
// ends closer than 0.1 mm. Every stitch carries the travel flag.
std::vector<Stitch> travel_along_path(const std::vector<objects::CubicSegment>& segments, float from, float to);

// A member's stitches sewn backwards: the order is reversed and each jump or
// travel flag moves to the stitch that now ends the same move; a stop stays
// with its needle position.
std::vector<Stitch> reversed_member_stitches(const std::vector<Stitch>& stitches);

// Rebuilds the group's combined stitches from the members' current stitches
// and clears its stale flag.
void rebuild_branch_group_stitches(const objects::ObjectList& list, objects::BranchGroup& group);

}  // namespace stitches

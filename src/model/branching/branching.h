#pragma once
// Branch groups: objects of one thread color sewn as one thread, member
// after member in a nearest-neighbour order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace objects {
struct ObjectList;
}

namespace branching {

// Why the selected objects cannot be branched, tested in this order:
// "Select at least 2 objects to branch", "All objects must share the same
// thread color to branch", "A gradient fill sews several threads and cannot
// be branched". Nothing when they can.
std::optional<std::string_view> branch_blocker(const objects::ObjectList& list);

// Makes the objects with these ids one new group "Branch N" (N = groups
// before it + 1), its members in sewing order; an object already in another
// group leaves that group first. The first member becomes the selection.
void branch_selected(objects::ObjectList& list, const std::vector<std::uint32_t>& ids);

// The index of the first group that holds the primary object.
std::optional<std::size_t> find_selected_branch_group(const objects::ObjectList& list);

// Dissolves group `index` (nothing past the end); its members are stitched
// again and the first one becomes the selection.
void unbranch_group(objects::ObjectList& list, std::size_t index);

}  // namespace branching

#pragma once
// Color groups: every run of consecutive objects sharing one thread color,
// as the machine sews them in one thread. Computed on demand, never stored.
// Guide and Stop objects belong to no group and break a run.

#include <cstdint>
#include <optional>
#include <vector>

#include "model/objects/path.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace color_groups {

struct ColorGroup {
  std::vector<std::uint32_t> ids;  // in list order
  objects::Rgb color;
  bool operator==(const ColorGroup&) const = default;
};

// The groups in list order (the first holds the objects nearest index 0).
std::vector<ColorGroup> build_color_groups(const std::vector<objects::DesignObject>& objects);

// Index of the first group holding the id.
std::optional<std::size_t> find_color_group(const std::vector<ColorGroup>& groups,
                                             std::uint32_t id);

enum class MoveDirection : std::uint8_t {
  Earlier = 0,     // one group towards index 0
  Later = 1,       // one group towards the end
  ToFront = 2,     // first group
  ToBack = 3,      // last group
  ToPosition = 4,  // the target position, limited to the last
};

// Moves the group holding `id` among the groups of its stretch: a Stop is a
// barrier that no group crosses, and stops keep their places. Guides go to
// the end of the list in their former relative order. Returns the ids of the
// moved group after the move (of the merged group when it joined a neighbour
// of its color), or nothing when nothing moved. Sets `changed` on a move.
std::optional<std::vector<std::uint32_t>> move_color_group(objects::ObjectList& list,
                                                            std::uint32_t id, MoveDirection direction,
                                                            std::size_t target = 0);

// The selection widened to whole color groups: each selected id brings its
// whole group (in group order) unless an earlier one brought it already; ids
// in no group stay as they are.
std::vector<std::uint32_t> widen_to_groups(const std::vector<objects::DesignObject>& objects,
                                           const std::vector<std::uint32_t>& selected);

}  // namespace color_groups

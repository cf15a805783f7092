#pragma once
// Combine and break apart: several selected objects become one object with
// all their subpaths, or one object becomes one object per subpath.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace objects {

struct ObjectList;

// The list positions of the selected ids, ascending, each once.
std::vector<std::size_t> sorted_selected_positions(const ObjectList& list);

// Takes the object at `position` out of the list and drops it, then takes
// its id out of every branch group: a group left with fewer than two
// members is removed, every remaining group is marked stale. The selection
// and other objects' references to the id are left alone (the callers
// replace the object with a new one). Nothing for an invalid position.
void remove_replaced_object(ObjectList& list, std::size_t position);

// After an operation replaced the selection with new objects: they become
// the selection; the node and meta selection, the shape-handle and
// gradient-stop indices and the manual-point selection are cleared, the pen
// goes idle and `changed` is set.
void select_new_objects(ObjectList& list, std::vector<std::uint32_t> ids);

// Joins the selected objects (two or more) into one object "Combined" in
// the place of the front-most one, with the primary object's style, color,
// color source and fill centre and every subpath of every selected object,
// front to back. Does nothing with fewer than two distinct selected objects
// or when the primary id names no object.
void combine_selected(ObjectList& list);

// Splits the primary object (two or more subpaths) into one object per
// subpath, named "Name", "Name 2", "Name 3" ..., in its place and selected.
// Fills that used it as a guide now use the pieces. Returns the positions of
// the new objects, or nothing when nothing was done.
std::optional<std::vector<std::uint64_t>> break_apart_selected(ObjectList& list);

}  // namespace objects

#pragma once
// Duplicating the selection: whole objects (copies named "X copy", "X copy 2",
// ... placed just in front of the frontmost source) or runs of consecutive
// selected nodes of the primary object (copied into new open subpaths).

#include <string>
#include <string_view>

namespace objects {

struct ObjectList;

// The next name of the copy sequence: "Star" → "Star copy" → "Star copy 2"
// → "Star copy 3"; a suffix that is not a plain 32-bit number starts over
// with " copy" appended.
std::string next_copy_name(std::string_view name);

// Copies the selected objects with fresh consecutive ids and unused copy
// names, inserts them as one block at the frontmost source's position and
// selects them. Copies drop their text-box and generator links; a fill's
// guide that is copied too is remapped to its copy, and a guide id that
// names no Guide object is cleared. Returns whether copies were made.
bool duplicate_selected_objects(ObjectList& list);

// Copies each run of two or more consecutive selected nodes of one subpath
// of the primary object into a new open subpath of the same object (no
// wrap across the closing node) and selects the new nodes. Returns whether
// a subpath was added.
bool duplicate_selected_nodes(ObjectList& list);

}  // namespace objects

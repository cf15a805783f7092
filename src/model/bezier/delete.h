#pragma once
// Deleting with the Delete key: whole objects with the Select tool, the
// selected nodes, meta node or manual stitch points of the primary object
// with the other tools.

namespace objects {
struct ObjectList;
}

namespace bezier {

// Removes the edited text box with its objects, then every selected object
// (ids that name no object are dropped first); selects the object now at the
// smallest removed index, or the new last one; cleans up branch groups and
// fill references.
void delete_selected_objects(objects::ObjectList& list);

// Removes what is selected inside the primary object: manual stitch points,
// the selected meta node, or the selected path nodes (emptied subpaths go).
void delete_in_primary(objects::ObjectList& list);

}  // namespace bezier

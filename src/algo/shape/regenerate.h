#pragma once
// Keeping shape objects' outlines in step with their parameters.

namespace objects {
struct ObjectList;
}

namespace shape {

// Whether any object asks for its outline to be rebuilt.
bool any_shape_dirty(const objects::ObjectList& list);

// Rebuilds the first subpath of every flagged object with a shape (or adds
// it), marks it stale and clears the flag; a flagged object without a shape
// only loses the flag.
void regenerate_dirty_shapes(objects::ObjectList& list);

}  // namespace shape

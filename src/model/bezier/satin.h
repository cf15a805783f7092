#pragma once
// Satin columns and manual stitches drawn with the pen, as pure operations:
// resuming a satin column at a rail end, and the clicks that place manual
// stitch points (appending, resuming at either end, or starting anew).

#include <optional>
#include <vector>

#include "model/bezier/pen_state.h"
#include "model/objects/object.h"

namespace objects {
struct ObjectList;
}

namespace bezier {

// The satin state continuing the column at `index` from a rail end within
// `tolerance` of p: at the first rail's end as it is; at a start point
// both rails are reversed first (the object marked stale) unless the second
// rail's end is near too. The next rail is the one with fewer segments (the
// first on a tie). None when the object has fewer than two subpaths, both
// rails are empty, or no end is near.
std::optional<pen::SatinRails> resume_satin_column(std::vector<objects::DesignObject>& objects, std::size_t index,
                                                   objects::Vec2 p, float tolerance);

// Whether the pen draws manual stitch points this frame (Pen tool assumed):
// the primary object is Manual, or a manual object is armed. An armed start
// is dropped when another kind of object is primary.
bool manual_mode(objects::ObjectList& list);

// A click at p in manual mode: the armed object is created with p as its
// first point; while appending, p is added to the primary object; else a
// click within `tolerance` (inclusive) of the last point resumes there, of
// the first point reverses the points and resumes there, and elsewhere a new
// manual object in the previous one's thread colour starts at p.
void manual_click(objects::ObjectList& list, objects::Vec2 p, float tolerance);

// A right click in manual mode ends appending when the primary object has
// stitch points.
void manual_right_click(objects::ObjectList& list);

}  // namespace bezier

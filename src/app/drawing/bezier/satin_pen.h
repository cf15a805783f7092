#pragma once
// The pen's satin-column clicks on the object list: on the desktop clicks
// alternate between the two rails; in the touch layout each drag across the
// column places one rung. The rails grow through the live preview's rail
// and rung helpers, so the preview shows exactly what a click would add.

#include "model/bezier/pen.h"
#include "model/objects/path.h"

namespace objects {
struct ObjectList;
}

namespace bezier {

// A click while the rails are drawn: the rail that is next takes a segment
// to p (a rail without an end only takes p as its end), the other rail
// becomes next; the column is marked stale once both rails hold equally
// many segments.
void satin_extend_click(objects::ObjectList& list, objects::Vec2 p);

// A click with the satin tool while the pen is idle: resumes the primary
// satin column at a rail end within `end_tolerance`, or starts new rails
// with p as the first rail's end (in a new column when the primary one
// already has rail segments or is another kind of object).
void satin_start_click(objects::ObjectList& list, objects::Vec2 p, float end_tolerance);

// The release of a touch-layout press that began at `rung_start`: a short
// tap resumes a selected column at a rail end; a longer drag places a rung
// (starting a column first when the pen is idle).
void satin_touch_release(objects::ObjectList& list, objects::Vec2 rung_start, objects::Vec2 r,
                         const PenTolerances& tol);

}  // namespace bezier

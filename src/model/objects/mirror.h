#pragma once
// Mirroring the selected objects about the centre of the selection's box.

namespace objects {

struct ObjectList;

// Turns an angle (degrees) the way a mirror turns a direction: flip_x
// negates it, flip_y then takes it to 180 - a; the result is wrapped into
// [-180, 180).
float mirror_angle(float degrees, bool flip_x, bool flip_y);

// Mirrors every selected object left to right (flip_x) and/or top to bottom
// (flip_y) about the centre of the selection bounds: path points, anchor and
// meta-node angles, fill centre, start and end points, manual stitch points
// and the cached runs and stitches. A parametric shape becomes a plain path
// (its shape record is dropped, so it is not rebuilt unmirrored). Node order
// and modes are kept. Nothing happens when the selection has no bounds.
void mirror_selected(ObjectList& list, bool flip_x, bool flip_y);

}  // namespace objects

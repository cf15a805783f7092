#pragma once
// The stitch style new pen objects take while "Match the last selected
// object's stitch" is on: the style of the last primary object that the pen
// can draw with.

#include <optional>

#include "model/objects/style.h"

namespace objects {
struct ObjectList;
}

namespace bezier {

// Remembers the primary object's style in `remembered` unless it is a guide,
// stop, satin column or manual style (a meander fill is kept without its
// contour and tatami underlay); then sets the list's current style to the
// remembered one when `match_last` is on, else clears it. Returns whether
// the current style changed.
bool remember_pen_style(objects::ObjectList& list, std::optional<objects::StitchStyle>& remembered, bool match_last);

}  // namespace bezier

#pragma once
// The built-in property sections of the side panel and the Modify
// requests they record, carried out after the panel has drawn.

#include <optional>
#include <string>

#include "app/panel/ui_side_panel/panel_model.h"

namespace engine {
class Ctx;
}

namespace ui_side_panel {

// Carries out the Modify section's requests in their order (combine, break
// apart, union, difference, intersect, mirror, branch, unbranch, zigzag
// conversion, the satin conversion window's request, bakes).
void apply_modify_requests(objects::ObjectList& list, const ModifyRequests& m, engine::Ctx& ctx);

// Rebuilds the primary Zigzag object as satin columns, one per subpath that
// yields a band, with a satin style carrying the zigzag's spacing, pull
// compensation, maximum stitch and needle pattern; each resulting object
// gets its own copy of that style and loses its end point. Returns false and
// changes nothing when the primary object is not a Zigzag or no rails could
// be made.
bool convert_zigzag_to_satin(objects::ObjectList& list);

// The hover texts of "Convert fill to satin column", enabled and greyed.
inline constexpr const char* kFillToSatinHover =
    "Rebuild this shape as two-rail satin column(s). Opens an editor where the shape is first chopped into "
    "sections with a knife, then given the rungs its stitches run along.";
inline constexpr const char* kFillToSatinDisabledHover =
    "Select an object with a path. Manual stitches, guides and columns are already past this point.";

// Whether the selected objects may be branched: two or more that exist, one
// thread colour, no fill with a gradient of two or more stops.
bool branch_check(const objects::ObjectList& list);

// Moves and scales every selected object: points p become c + (p - c) * s
// per axis, then the objects move by d; parametric shapes follow where they
// can, else the object keeps its path as a plain path.
void move_and_scale_selection(objects::ObjectList& list, objects::Vec2 c, objects::Vec2 s, objects::Vec2 d);

}  // namespace ui_side_panel

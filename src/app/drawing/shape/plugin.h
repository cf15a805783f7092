#pragma once
// The shape tool on the canvas: placing parametric shapes by dragging, their
// parameter handles with the Edit tool, and rebuilding outlines whose
// parameters changed.

#include "engine/app.h"

namespace lines {
struct Lines2d;
}
namespace objects {
struct Subpath;
struct ObjectList;
}  // namespace objects
namespace shape {
struct ShapePlacement;
}

namespace shape {

// Places a shape with the Shape tool (a system of the path editor's chain).
void handle_shape_placement(engine::Ctx& ctx);
// Draws the outline a release would create.
void draw_shape_placement_preview(engine::Ctx& ctx);
// Rebuilds flagged outlines; runs before the stitches are resampled.
void regenerate_shapes(engine::Ctx& ctx);
// The Edit tool's handle squares on the primary shape.
void draw_shape_handles(engine::Ctx& ctx);
// Picks and drags those handles.
void handle_shape_handle_drag(engine::Ctx& ctx);

// The outline as 16 straight pieces per segment, in canvas units.
void add_outline_preview(lines::Lines2d& buf, const objects::Subpath& outline, float px);
// The primary shape's handles as squares 8 pixels across, the dragged one
// yellow, the others green; nothing without a primary shape.
void add_shape_handles(lines::Lines2d& buf, const objects::ObjectList& list, float px);

class ShapePlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace shape

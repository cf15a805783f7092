#pragma once
// The parameter handles of a parametric shape: where they lie, which one a
// press picks, and what dragging one does to the parameters.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "model/shape/shape_def.h"

namespace shape {

// Pick radius in screen pixels per kind of pointer.
inline constexpr float kHandlePickMousePx = 6.0f;
inline constexpr float kHandlePickTouchPx = 18.0f;
inline constexpr float kHandlePickPenPx = 9.0f;

// Handle positions in design millimetres (two for a rectangle, ellipse or
// star, one for a polygon or heart), turned and moved like the outline.
std::vector<objects::Vec2> shape_handles(const ShapeDef& s);

// The handle within `radius` of `p`: the closest one, the lower index on a
// tie; none when no handle is that close.
std::optional<std::size_t> pick_shape_handle(std::span<const objects::Vec2> handles, objects::Vec2 p, float radius);

// Rewrites the parameters as handle `j` is dragged to `p` (design mm). The
// centre and rotation stay; sizes keep their minimums and a rectangle's
// corner radius stays within half its shorter side. An index the kind lacks
// changes nothing (a polygon's every index drags its radius).
void drag_shape_handle(ShapeDef& s, std::size_t j, objects::Vec2 p);

}  // namespace shape

namespace objects {
struct ObjectList;
}

namespace shape {

// One frame of the Edit tool's shape-handle drag on the primary shape.
struct HandleDragInput {
  objects::Vec2 p;           // pointer, design mm
  bool pressed = false;      // primary button pressed this frame
  bool held = false;         // primary button down
  bool released = false;     // primary button released this frame
  bool gui_wants_pointer = false;
  float pick_radius = 0.0f;  // mm
};

// A press picks a handle (or none), a held button drags the picked one and
// flags the shape for rebuilding, a release drops it. Returns whether the
// list was written. Nothing happens without a primary shape.
bool shape_handle_drag_frame(objects::ObjectList& list, const HandleDragInput& in);

}  // namespace shape

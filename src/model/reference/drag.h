#pragma once
// Moving, resizing and rotating reference images with the select tool: one
// pure step per frame from the pointer's state in design millimetres.

#include <optional>
#include <variant>

#include "model/reference/ops.h"

namespace reference {

struct DragIdle {};
struct DragMoving {
  std::size_t index = 0;
};
struct DragResizing {
  std::size_t index = 0;
  ResizeStart start;
};
struct DragRotating {
  std::size_t index = 0;
  float angle_at_press = 0;  // the pointer's angle about the centre
  geom::Vec2 position;
  float rotation = 0;
  geom::Vec2 centre;
};
using RefDragState = std::variant<DragIdle, DragMoving, DragResizing, DragRotating>;

// The gesture with the values the drag keeps between frames.
struct RefDrag {
  RefDragState state;
  geom::Vec2 last;                     // pointer during a move
  std::optional<geom::Vec2> press_at;  // where the last press was
  bool press_on_selected = false;
};

struct DragInput {
  bool pressed = false, held = false, released = false;
  geom::Vec2 p;
  bool ctrl = false;     // scale about the centre, rotate in 15 degree steps
  bool uniform = false;  // Shift or the "Keep ratio" toggle
  float click_tolerance = 0;
  float hit_radius = 0;
  float rotation_offset = 0;
};

struct DragOutcome {
  bool claimed = false;          // the pointer belongs to a reference image this frame
  bool clear_selection = false;  // a newly picked image empties the design object selection
};

// One frame of the reference drag.
DragOutcome reference_drag_step(ReferenceImageList& list, RefDrag& drag, const DragInput& in);

}  // namespace reference

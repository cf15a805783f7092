#pragma once
// Dragging the point light with the select tool: a press close to the light
// grabs it (and stops its automatic orbit); while the button is held the
// light follows the pointer.

#include <optional>

#include "app/document/pointer/pointer.h"
#include "model/objects/resources.h"

namespace engine {
class Ctx;
}

namespace bezier {

// The grab radius in mm for the pointer kind: 9, 27 (finger) or 13.5 (pen)
// screen points at the camera's zoom (canvas pixels per screen point).
float light_grab_radius_mm(pointer::PointerSource source, float camera_scale);

struct LightDragInput {
  bool select_tool = false;
  bool held = false;           // the primary button is down
  bool just_pressed = false;   // and went down this frame
  bool gui_wants_pointer = false;
  std::optional<objects::Vec2> pointer_mm;
  float grab_radius_mm = 0.0f;
};

// One frame. `dragging` is the drag kept between frames; the result is
// whether the light follows the pointer this frame.
bool step_light_drag(objects::LightingSettings& lighting, bool& dragging, const LightDragInput& in);

// System.
void handle_light_drag(engine::Ctx& ctx);

}  // namespace bezier

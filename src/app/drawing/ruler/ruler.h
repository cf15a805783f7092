#pragma once
// The Ruler tool: drags with the primary button leave measurements (design
// millimetres) drawn over the canvas as a line with end ticks and a label
// with the length in mm or inches. They live while the tool stays active;
// Escape clears them. Not part of the design, never saved or undone.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/math.h"
#include "geom/vec2.h"
#include "model/objects/resources.h"

namespace ruler {

struct RulerState {
  std::vector<std::pair<geom::Vec2, geom::Vec2>> measurements;  // mm, oldest first
  bool measuring = false;
  geom::Vec2 drag_start;
  bool operator==(const RulerState&) const = default;
};

// One frame of the tool's input.
struct RulerInput {
  bool active = false;            // the Ruler tool is the active tool
  bool escape = false;            // Escape went down this frame
  bool gui_wants_pointer = false;
  std::optional<geom::Vec2> world;  // pointer in mm
  bool pressed = false;           // primary button just pressed
  bool released = false;          // primary button just released
  float camera_scale = 1.0f;      // canvas pixels per screen pixel
};

// Applies one frame's input. Returns whether a pending text-box placement
// is to be cancelled (the tool is active).
bool step_ruler(RulerState& state, const RulerInput& in);

// "100.00 mm" or "3.937 in".
std::string label_text(float distance_mm, objects::RulerUnit unit);

// Where a measurement's parts lie on screen, for screen ends o and p.
struct MeasurementLayout {
  engine::Vec2 normal;       // unit normal of the line (or (0, -1) when too short)
  engine::Vec2 label_side;   // the normal turned to point up the screen
  engine::Vec2 label_centre; // for a label of height h: set by layout_measurement
};
MeasurementLayout layout_measurement(engine::Vec2 o, engine::Vec2 p, float label_height);

// Systems.
void handle_ruler_input(engine::Ctx& ctx);
void draw_rulers(engine::Ctx& ctx);

class RulerPlugin final : public engine::Plugin {
 public:
  void build(engine::App& app) override;
};

}  // namespace ruler

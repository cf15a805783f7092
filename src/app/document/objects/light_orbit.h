#pragma once
// The point light's orbit: while it is on, the light moves over the design
// on a Lissajous figure sized to the design's bounds.

namespace engine {
class Ctx;
}

namespace objects {

struct LightingSettings;
struct LightOrbitState;
struct ObjectList;

// One frame of the orbit. `design_changed` says the design was written since
// the last frame; `dt` is the frame time in seconds. Moves the light and
// returns true when a redraw is wanted (the orbit moved).
bool step_point_orbit(LightingSettings& lighting, LightOrbitState& state, const ObjectList& list,
                      bool design_changed, float dt);

// Update system: reads the frame time and the design, moves the light in
// the lighting settings and asks for a redraw while the orbit runs.
void animate_point_orbit(engine::Ctx& ctx);

}  // namespace objects

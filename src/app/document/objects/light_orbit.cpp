/*
 * Moves the point light around the design on a path made of two sine waves. animate_point_orbit
 * fetches the resources and passes them to step_point_orbit, which does the arithmetic and keeps
 * the design's bounds and the running phase in LightOrbitState between frames. The bounds are
 * worked out again when the design changed or after the orbit was inactive.
 */
#include "app/document/objects/light_orbit.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/time.h"
#include "model/objects/bounds.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"

namespace objects {

namespace {

// The orbit's box never shrinks below this half size (mm), so that small
// designs still get a visible light sweep.
constexpr float kMinHalfSize = 20.0f;
// Widens the path past the design's edge: a design 100 mm wide gives a half size of 57.5, while
// one 30 mm wide gives 17.25 and is raised to kMinHalfSize.
constexpr float kMargin = 1.15f;

std::optional<std::pair<Vec2, Vec2>> union_of_bounds(const ObjectList& list) {
  std::optional<std::pair<Vec2, Vec2>> acc;
  for (const DesignObject& o : list.objects) {
    const auto b = design_bounds(o);
    if (!b) continue;
    if (!acc) {
      acc = b;
      continue;
    }
    acc->first = Vec2{std::min(acc->first.x, b->first.x), std::min(acc->first.y, b->first.y)};
    acc->second = Vec2{std::max(acc->second.x, b->second.x), std::max(acc->second.y, b->second.y)};
  }
  return acc;
}

}  // namespace

bool step_point_orbit(LightingSettings& lighting, LightOrbitState& state, const ObjectList& list,
                      bool design_changed, float dt) {
  // Showing the path alone also counts as active: the bounds are kept current, but the light stays
  // where it is.
  const bool active = lighting.lighting_enabled && !lighting.lighting_env_mode &&
                      (lighting.lighting_point_orbit || lighting.lighting_point_orbit_show_path);
  if (!active) {
    state.bounds.reset();
    return false;
  }
  if (!state.bounds || design_changed) {
    state.bounds = union_of_bounds(list);
    // With no bounds to orbit, the state stays empty and the next frame tries again.
    if (!state.bounds) return false;
  }
  if (!lighting.lighting_point_orbit) return false;

  // The phase is accumulated rather than derived from a clock, so a change of speed does not make
  // the light jump, and a paused orbit resumes where it stopped.
  state.phase += lighting.lighting_point_orbit_speed * dt;
  const auto [lo, hi] = *state.bounds;
  const Vec2 centre = (lo + hi) / 2.0f;
  const float half_x = std::max((hi.x - lo.x) / 2.0f * kMargin, kMinHalfSize);
  const float half_y = std::max((hi.y - lo.y) / 2.0f * kMargin, kMinHalfSize);
  lighting.lighting_position_x =
      centre.x + half_x * std::sin(lighting.lighting_point_orbit_freq_x * state.phase + lighting.lighting_point_orbit_phase);
  lighting.lighting_position_y = centre.y + half_y * std::sin(lighting.lighting_point_orbit_freq_y * state.phase);
  return true;
}

void animate_point_orbit(engine::Ctx& ctx) {
  auto lighting = ctx.try_res_mut<LightingSettings>();
  auto state = ctx.try_res_mut<LightOrbitState>();
  const auto* list = ctx.try_res<ObjectList>();
  if (!lighting || !state || !list) return;
  const bool changed = ctx.is_changed<ObjectList>();
  const float dt = ctx.try_res<engine::Time>() ? ctx.res<engine::Time>().delta_secs() : 0.0f;
  // Write access marks a resource only when it is reached for writing, so
  // the frames in which the orbit is off leave the settings unmarked.
  LightingSettings& l = lighting.bypass_change_detection();
  LightOrbitState& s = state.bypass_change_detection();
  // The copies are compared after the step, so each resource is marked on its own and only when
  // its values differ.
  const LightingSettings before_l = l;
  const LightOrbitState before_s = s;
  const bool redraw = step_point_orbit(l, s, *list, changed, dt);
  if (!(l == before_l)) lighting.set_changed();
  if (!(s == before_s)) state.set_changed();
  if (redraw) ctx.write(engine::RequestRedraw{});
}

}  // namespace objects

/*
 * Detects a single finger resting on the canvas long enough and lets that press act once.
 * check_long_touch decides from plain values, canvas_long_touch feeds it ImGui's mouse state and
 * records the press it fired for, and press_taken later recognises that press by its click time.
 */
#include "app/shell/ui_widgets/long_touch.h"

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/ui_widgets/pinch.h"

namespace ui_widgets {

LongTouchCheck check_long_touch(const LongTouch& state, bool one_finger, bool held, double press_time, double now,
                                float travel_sq, float slop) {
  // An empty acted_press equals no time, so the first press passes.
  if (!one_finger || !held || state.acted_press == press_time) return {};
  // Travel arrives squared, so the slop is squared too; reaching it exactly already counts as a
  // drag.
  if (travel_sq >= slop * slop) return {};
  const double elapsed = now - press_time;
  if (elapsed >= kLongTouchSeconds) return {true, std::nullopt};
  return {false, kLongTouchSeconds - elapsed};
}

bool canvas_long_touch(engine::Ctx& ctx, LongTouch& state, bool active) {
  if (!gui::context_ready()) return false;
  const auto* touches = ctx.try_res<TouchGestures>();
  const bool one_finger = touches && touches->touches.size() == 1;
  const ImGuiIO& io = ImGui::GetIO();
  const double press = io.MouseClickedTime[ImGuiMouseButton_Left];
  const LongTouchCheck c = check_long_touch(state, one_finger, active && io.MouseDown[ImGuiMouseButton_Left], press,
                                            ImGui::GetTime(), io.MouseDragMaxDistanceSqr[ImGuiMouseButton_Left],
                                            io.MouseDragThreshold);
  // A resting finger may bring no new input, so a frame is requested for the moment the time is
  // up.
  if (c.wait) gui::request_repaint_after(*c.wait);
  if (c.fire) state.acted_press = press;
  return c.fire;
}

bool press_taken(const LongTouch& state) {
  if (!gui::context_ready() || !state.acted_press) return false;
  const ImGuiIO& io = ImGui::GetIO();
  // Turns false when the finger lifts or a new press brings another click time.
  return io.MouseDown[ImGuiMouseButton_Left] && *state.acted_press == io.MouseClickedTime[ImGuiMouseButton_Left];
}

}  // namespace ui_widgets

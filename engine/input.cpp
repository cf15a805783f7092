#include "engine/input.h"

#include <map>

namespace engine {

bool is_pen(const TouchInput& touch) {
  if (!touch.force) return false;
  if (touch.force->kind == ForceTouch::Kind::Normalized) return true;
  return touch.force->altitude_angle.has_value();
}

void keyboard_input_system(Ctx& ctx) {
  auto keys = ctx.res_mut<ButtonInput<KeyCode>>();
  auto logical = ctx.res_mut<ButtonInput<LogicalKey>>();
  keys.bypass_change_detection().clear();
  logical.bypass_change_detection().clear();
  // The logical key a physical key went down as: its release releases the
  // same logical key even when the layout reports another one by then (for
  // example after Shift was let go).
  auto& down_as = ctx.local<std::map<KeyCode, LogicalKey>>();
  for (const KeyboardInput& ev : ctx.read<KeyboardInput>()) {
    if (ev.state == ButtonState::Pressed) {
      keys->press(ev.key_code);
      if (!ev.repeat || !down_as.count(ev.key_code)) {
        down_as[ev.key_code] = ev.logical_key;
        logical->press(ev.logical_key);
      }
    } else {
      keys->release(ev.key_code);
      auto it = down_as.find(ev.key_code);
      logical->release(it != down_as.end() ? it->second : ev.logical_key);
      if (it != down_as.end()) down_as.erase(it);
    }
  }
  auto lost = ctx.read<KeyboardFocusLost>();
  if (!lost.empty()) {
    lost.clear();
    keys->release_all();
    logical->release_all();
    down_as.clear();
  }
}

void mouse_button_input_system(Ctx& ctx) {
  auto buttons = ctx.res_mut<ButtonInput<MouseButton>>();
  buttons.bypass_change_detection().clear();
  for (const MouseButtonInput& ev : ctx.read<MouseButtonInput>()) {
    if (ev.state == ButtonState::Pressed)
      buttons->press(ev.button);
    else
      buttons->release(ev.button);
  }
}

// The cursor over the window: the last position moved to this frame, none
// once it left (a move after leaving brings it back).
void cursor_position_system(Ctx& ctx) {
  std::optional<std::optional<Vec2>> last;
  for (const CursorMoved& ev : ctx.read<CursorMoved>()) last = ev.position;
  if (!ctx.read<CursorLeft>().empty()) {
    ctx.read<CursorLeft>().clear();
    // Leaving after the frame's moves wins; a later move re-enters.
    last = std::optional<Vec2>{};
  }
  if (last) ctx.res_mut<CursorPosition>()->position = *last;
}

void InputPlugin::build(App& app) {
  app.add_message<KeyboardInput>()
      .add_message<KeyboardFocusLost>()
      .add_message<MouseButtonInput>()
      .add_message<CursorMoved>()
      .add_message<CursorEntered>()
      .add_message<CursorLeft>()
      .add_message<MouseWheel>()
      .add_message<PinchGesture>()
      .add_message<TouchInput>()
      .add_message<FileDragAndDrop>()
      .add_message<WindowResized>()
      .add_message<WindowCloseRequested>()
      .add_message<WindowFocused>()
      .add_message<AppLifecycle>()
      .init_resource<ButtonInput<KeyCode>>()
      .init_resource<ButtonInput<LogicalKey>>()
      .init_resource<ButtonInput<MouseButton>>()
      .init_resource<CursorPosition>();
  app.add_systems(Schedule::PreUpdate,
                  group(system("engine::keyboard_input_system", keyboard_input_system),
                        system("engine::mouse_button_input_system", mouse_button_input_system),
                        system("engine::cursor_position_system", cursor_position_system))
                      .in_set(InputSystems::Update));
}

}  // namespace engine

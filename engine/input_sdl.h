#pragma once
// Mapping of the window shell's (SDL2) events onto the engine's input and
// window messages. The translator is plain code over event records, so it is
// tested without a display.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "engine/input.h"

union SDL_Event;

namespace engine {

// Scale of the window shell's own size changes (beyond the input messages).
struct WindowScaleChanged {
  Entity window;
  float platform_scale = 1.0f;
};

// One message the platform writes.
using PlatformEvent =
    std::variant<KeyboardInput, KeyboardFocusLost, MouseButtonInput, CursorMoved, CursorEntered, CursorLeft,
                 MouseWheel, PinchGesture, TouchInput, FileDragAndDrop, WindowResized, WindowCloseRequested,
                 WindowFocused>;

// Writes the event as its message.
void write_platform_event(World& world, const PlatformEvent& event);

// Whether the event is user input of the kinds that keep frames coming
// (keyboard, mouse buttons, wheel, cursor, touch, file drag-and-drop,
// resize).
bool is_input_activity(const PlatformEvent& event);

namespace sdl_input {

// What the translation needs to know about the window.
struct WindowGeometry {
  Entity window;
  std::uint32_t sdl_window_id = 0;
  // Window coordinates (SDL's) to logical pixels: logical = coords * factor.
  float coords_to_logical = 1.0f;
  // The window's logical size (touch positions come normalised).
  Vec2 logical_size{0, 0};
};

struct KeyMapping {
  KeyCode code = KeyCode::Unidentified;
  LogicalKey logical;
};

// Physical key of an SDL scancode.
KeyCode key_code_from_scancode(int scancode);
// Logical key of an SDL keycode.
LogicalKey logical_key_from_keycode(std::int32_t keycode);
// Engine mouse button of an SDL button number (1 = left ...).
MouseButton mouse_button_from_sdl(std::uint8_t button);

// Translates one SDL event into messages, in the order they happen.
// Mouse events synthesised from touches are left out (touches arrive as
// touch messages). A text-input event fills the text of the key press
// translated just before it, when that one has none. The platform's quit
// event is a close request of source System.
class Translator {
 public:
  explicit Translator(WindowGeometry geometry) : geometry_(geometry) {}
  void set_geometry(const WindowGeometry& g) { geometry_ = g; }
  const WindowGeometry& geometry() const { return geometry_; }

  void translate(const SDL_Event& event, std::vector<PlatformEvent>& out);

 private:
  WindowGeometry geometry_;
};

}  // namespace sdl_input
}  // namespace engine

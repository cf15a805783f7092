#pragma once
// Input records. The platform layer turns OS events into the messages below
// (each registered by InputPlugin); the input systems of InputPlugin run
// first in PreUpdate (set InputSystems) and fold them into the state
// resources ButtonInput<KeyCode>, ButtonInput<LogicalKey>,
// ButtonInput<MouseButton> and CursorPosition (from the cursor's moves and
// its leaving). Positions are logical pixels of the window, y down.

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/entity.h"
#include "engine/math.h"

namespace engine {

// Physical keys, named after the US layout position.
enum class KeyCode : std::uint16_t {
  Unidentified,
  // letters and digits
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  // punctuation
  Backquote, Minus, Equal, BracketLeft, BracketRight, Backslash, Semicolon, Quote,
  Comma, Period, Slash, IntlBackslash,
  // editing and control
  Escape, Enter, Tab, Backspace, Space, Insert, Delete, Home, End, PageUp, PageDown,
  ArrowLeft, ArrowRight, ArrowUp, ArrowDown, CapsLock, ScrollLock, NumLock,
  PrintScreen, Pause, ContextMenu,
  // modifiers
  ShiftLeft, ShiftRight, ControlLeft, ControlRight, AltLeft, AltRight, SuperLeft, SuperRight,
  // function keys
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
  // numeric keypad
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadSubtract, NumpadMultiply, NumpadDivide, NumpadDecimal, NumpadEnter, NumpadEqual,
};

// Keys by meaning rather than position (layout-independent), for keys
// without a printed character.
enum class NamedKey : std::uint16_t {
  Enter, Tab, Space, Backspace, Delete, Insert, Escape, Home, End, PageUp, PageDown,
  ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Shift, Control, Alt, Super, CapsLock,
  NumLock, ScrollLock, PrintScreen, Pause, ContextMenu,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
};

// The key as the layout names it: a printed character (text holds it, the
// lower-case form for letters as the layout prints it), a named key, a dead
// key (text holds its character when known) or an unidentified key.
struct LogicalKey {
  enum class Kind : std::uint8_t { Character, Named, Dead, Unidentified };
  Kind kind = Kind::Unidentified;
  std::string text;
  NamedKey named = NamedKey::Enter;  // meaningful for Kind::Named only

  static LogicalKey character(std::string t) { return LogicalKey{Kind::Character, std::move(t), NamedKey::Enter}; }
  static LogicalKey of(NamedKey n) { return LogicalKey{Kind::Named, {}, n}; }
  static LogicalKey dead(std::string t = {}) { return LogicalKey{Kind::Dead, std::move(t), NamedKey::Enter}; }
  bool is_character(std::string_view t) const { return kind == Kind::Character && text == t; }
  bool is(NamedKey n) const { return kind == Kind::Named && named == n; }

  friend bool operator==(const LogicalKey& a, const LogicalKey& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == Kind::Named) return a.named == b.named;
    return a.text == b.text;
  }
};

// Left, Right, Middle, Back, Forward; further buttons are other(n).
enum class MouseButton : std::uint16_t { Left, Right, Middle, Back, Forward, OtherBase = 16 };
inline MouseButton mouse_button_other(std::uint16_t n) { return MouseButton(std::uint16_t(MouseButton::OtherBase) + n); }

enum class ButtonState : std::uint8_t { Pressed, Released };

// Pressed / just-pressed / just-released state of a set of buttons. A plain
// copyable value. "Just" marks last until clear() (the input systems clear
// them at the start of every frame). Iteration follows press order.
template <class T>
class ButtonInput {
 public:
  void press(const T& b) {
    if (!contains(pressed_, b)) {
      pressed_.push_back(b);
      add(just_pressed_, b);
    }
  }
  // Releasing a button that is not held does nothing.
  void release(const T& b) {
    if (erase(pressed_, b)) add(just_released_, b);
  }
  // Every held button becomes just released.
  void release_all() {
    for (auto& b : pressed_) add(just_released_, b);
    pressed_.clear();
  }
  bool pressed(const T& b) const { return contains(pressed_, b); }
  bool just_pressed(const T& b) const { return contains(just_pressed_, b); }
  bool just_released(const T& b) const { return contains(just_released_, b); }
  template <class It>
  bool any_pressed(It list) const {
    for (const auto& b : list)
      if (pressed(b)) return true;
    return false;
  }
  bool any_pressed(std::initializer_list<T> list) const { return any_pressed<std::initializer_list<T>>(list); }
  bool any_just_pressed(std::initializer_list<T> list) const {
    for (const auto& b : list)
      if (just_pressed(b)) return true;
    return false;
  }
  // Takes one just-pressed mark (the button stays held). Returns whether
  // it was there.
  bool clear_just_pressed(const T& b) { return erase(just_pressed_, b); }
  bool clear_just_released(const T& b) { return erase(just_released_, b); }
  // Drops the just-pressed and just-released marks.
  void clear() {
    just_pressed_.clear();
    just_released_.clear();
  }
  // Forgets everything, held buttons included (nothing becomes released).
  void reset_all() {
    pressed_.clear();
    clear();
  }
  // Drops one button entirely.
  void reset(const T& b) {
    erase(pressed_, b);
    erase(just_pressed_, b);
    erase(just_released_, b);
  }
  const std::vector<T>& get_pressed() const { return pressed_; }
  const std::vector<T>& get_just_pressed() const { return just_pressed_; }
  const std::vector<T>& get_just_released() const { return just_released_; }

  friend bool operator==(const ButtonInput&, const ButtonInput&) = default;

 private:
  static bool contains(const std::vector<T>& v, const T& b) { return std::find(v.begin(), v.end(), b) != v.end(); }
  static void add(std::vector<T>& v, const T& b) {
    if (!contains(v, b)) v.push_back(b);
  }
  static bool erase(std::vector<T>& v, const T& b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  }
  std::vector<T> pressed_, just_pressed_, just_released_;
};

// ----- messages written by the platform -----

// One key going down (repeats included, with repeat set) or up.
struct KeyboardInput {
  KeyCode key_code = KeyCode::Unidentified;
  LogicalKey logical_key;
  ButtonState state = ButtonState::Pressed;
  bool repeat = false;
  std::string text;  // text the key produced, if any
  Entity window;
};
// The window lost keyboard focus: every held key is released.
struct KeyboardFocusLost {};

struct MouseButtonInput {
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Pressed;
  Entity window;
};

struct CursorMoved {
  Entity window;
  Vec2 position;  // logical px, y down
  std::optional<Vec2> delta;
};
struct CursorEntered {
  Entity window;
};
struct CursorLeft {
  Entity window;
};

enum class MouseScrollUnit : std::uint8_t { Line, Pixel };
// +y scrolls away from the user (content moves up).
struct MouseWheel {
  MouseScrollUnit unit = MouseScrollUnit::Line;
  float x = 0, y = 0;
  Entity window{};
};

// Trackpad pinch: positive zooms in. May never arrive.
struct PinchGesture {
  float delta = 0;
};

enum class TouchPhase : std::uint8_t { Started, Moved, Ended, Canceled };
// Pressure of a touch. Normalized: 0..1 from a pen. Calibrated: force and
// its maximum, with the pen's altitude angle when the device reports one.
struct ForceTouch {
  enum class Kind : std::uint8_t { Calibrated, Normalized };
  Kind kind = Kind::Normalized;
  double force = 0;              // the normalised value for Kind::Normalized
  double max_possible_force = 1; // Kind::Calibrated only
  std::optional<double> altitude_angle;
};
struct TouchInput {
  TouchPhase phase = TouchPhase::Started;
  Vec2 position;  // logical px, y down
  Entity window;
  // Present only for real pen contacts: the platform leaves it empty for
  // fingers, so they are never taken for a pen.
  std::optional<ForceTouch> force;
  std::uint64_t id = 0;
};
// A touch is a pen when its force is normalised, or calibrated with an
// altitude angle; otherwise it is a finger.
bool is_pen(const TouchInput& touch);

struct FileDragAndDrop {
  enum class Kind : std::uint8_t { HoveredFile, DroppedFile, HoveredFileCanceled };
  Kind kind = Kind::DroppedFile;
  Entity window;
  std::string path;  // UTF-8; empty for HoveredFileCanceled
};

// ----- window messages -----

struct WindowResized {
  Entity window;
  float width = 0, height = 0;  // logical px
};
// Where a close request came from.
enum class CloseSource : std::uint8_t {
  Window,  // the window's close button or the system's close key
  System,  // the platform asked the application to quit (its Quit command)
  Signal,  // a termination signal (SIGTERM, SIGINT)
};
// Closing was asked for; the window stays open until the program decides
// (it sends AppExit to quit).
struct WindowCloseRequested {
  Entity window;
  CloseSource source = CloseSource::Window;
};
struct WindowFocused {
  Entity window;
  bool focused = true;
};
enum class AppLifecycle : std::uint8_t { Idle, Running, WillSuspend, Suspended, WillResume };

// ----- state resources -----

// The cursor over the primary window, none while outside: the last
// position the cursor moved to, cleared when it leaves (leaving wins within
// one frame).
struct CursorPosition {
  std::optional<Vec2> position;
};

// The set in PreUpdate that folds input messages into the state resources.
// Systems that need this frame's input state order themselves after it.
enum class InputSystems { Update };

// Registers every message above and the state resources, and adds the
// input systems to PreUpdate.
class InputPlugin final : public Plugin {
 public:
  void build(App& app) override;
};

// The input systems, callable directly in tests: clears the just marks and
// applies this frame's messages.
void keyboard_input_system(Ctx& ctx);
void mouse_button_input_system(Ctx& ctx);

}  // namespace engine

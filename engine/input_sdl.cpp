/*
 * Turns SDL events into the engine's input messages and hands them to the world. The Translator
 * appends zero or more PlatformEvent values to the caller's vector for each SDL event, using the
 * window entity, id, size and coordinate factor in its geometry. Table-like helpers map scancodes,
 * keycodes and button numbers to engine enums. A finished event is then written to the World under
 * its own message type, where the systems of InputPlugin read it.
 */
#include "engine/input_sdl.h"

#include <SDL.h>

#include <string>

namespace engine {

// The generic lambda is instantiated for every alternative of the variant, so a type added to
// PlatformEvent must also be one that write_message accepts.
void write_platform_event(World& world, const PlatformEvent& event) {
  std::visit([&](const auto& m) { world.write_message(m); }, event);
}

// Tests only which alternative the event holds, not its contents. A key release or a repeat
// therefore counts as activity, as does a resize, while focus changes, cursor enter and leave,
// pinches and close requests do not.
bool is_input_activity(const PlatformEvent& event) {
  return std::holds_alternative<KeyboardInput>(event) || std::holds_alternative<MouseButtonInput>(event) ||
         std::holds_alternative<MouseWheel>(event) || std::holds_alternative<CursorMoved>(event) ||
         std::holds_alternative<TouchInput>(event) || std::holds_alternative<FileDragAndDrop>(event) ||
         std::holds_alternative<WindowResized>(event);
}

namespace sdl_input {
namespace {

// Encodes one code point as UTF-8: the lead byte carries the length marker and the top bits, and
// each following byte carries six more bits under 0x80. For example, 0xE9 gives 0xC3 (0xC0 | 3)
// and 0xA9 (0x80 | 0x29). A value above 0x10FFFF gives an empty string.
std::string utf8_of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
  return out;
}

}  // namespace

// Maps by physical position, regardless of layout. The range cases add the offset from the first
// scancode to the first KeyCode, so those runs of KeyCode must stay contiguous and in SDL's order:
// SDL_SCANCODE_3 is two past SDL_SCANCODE_1 and becomes Digit1 + 2, which is Digit3.
KeyCode key_code_from_scancode(int sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return KeyCode(int(KeyCode::KeyA) + (sc - SDL_SCANCODE_A));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return KeyCode(int(KeyCode::Digit1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return KeyCode(int(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return KeyCode(int(KeyCode::F13) + (sc - SDL_SCANCODE_F13));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return KeyCode(int(KeyCode::Numpad1) + (sc - SDL_SCANCODE_KP_1));
  switch (sc) {
    // SDL places 0 after 9, while KeyCode has Digit0 before Digit1, so zero cannot join the range
    // above. The keypad's zero is handled singly for the same reason.
    case SDL_SCANCODE_0: return KeyCode::Digit0;
    case SDL_SCANCODE_GRAVE: return KeyCode::Backquote;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equal;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::BracketRight;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    case SDL_SCANCODE_NONUSBACKSLASH: return KeyCode::IntlBackslash;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_RETURN: return KeyCode::Enter;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_INSERT: return KeyCode::Insert;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
    case SDL_SCANCODE_LEFT: return KeyCode::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return KeyCode::ArrowRight;
    case SDL_SCANCODE_UP: return KeyCode::ArrowUp;
    case SDL_SCANCODE_DOWN: return KeyCode::ArrowDown;
    case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
    case SDL_SCANCODE_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDL_SCANCODE_NUMLOCKCLEAR: return KeyCode::NumLock;
    case SDL_SCANCODE_PRINTSCREEN: return KeyCode::PrintScreen;
    case SDL_SCANCODE_PAUSE: return KeyCode::Pause;
    case SDL_SCANCODE_APPLICATION: return KeyCode::ContextMenu;
    case SDL_SCANCODE_LSHIFT: return KeyCode::ShiftLeft;
    case SDL_SCANCODE_RSHIFT: return KeyCode::ShiftRight;
    case SDL_SCANCODE_LCTRL: return KeyCode::ControlLeft;
    case SDL_SCANCODE_RCTRL: return KeyCode::ControlRight;
    case SDL_SCANCODE_LALT: return KeyCode::AltLeft;
    case SDL_SCANCODE_RALT: return KeyCode::AltRight;
    case SDL_SCANCODE_LGUI: return KeyCode::SuperLeft;
    case SDL_SCANCODE_RGUI: return KeyCode::SuperRight;
    case SDL_SCANCODE_KP_0: return KeyCode::Numpad0;
    case SDL_SCANCODE_KP_PLUS: return KeyCode::NumpadAdd;
    case SDL_SCANCODE_KP_MINUS: return KeyCode::NumpadSubtract;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::NumpadMultiply;
    case SDL_SCANCODE_KP_DIVIDE: return KeyCode::NumpadDivide;
    case SDL_SCANCODE_KP_PERIOD: return KeyCode::NumpadDecimal;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::NumpadEnter;
    case SDL_SCANCODE_KP_EQUALS: return KeyCode::NumpadEqual;
    default: return KeyCode::Unidentified;
  }
}

// Maps by the meaning the layout gives the key. Left and right modifiers become one NamedKey, and
// so do the two Enter keys; the message's key_code still tells them apart. The switch runs before
// the character test, so Space is a named key although it has a printable code point.
LogicalKey logical_key_from_keycode(std::int32_t k) {
  if (k >= SDLK_F1 && k <= SDLK_F12) return LogicalKey::of(NamedKey(int(NamedKey::F1) + (k - SDLK_F1)));
  if (k >= SDLK_F13 && k <= SDLK_F24) return LogicalKey::of(NamedKey(int(NamedKey::F13) + (k - SDLK_F13)));
  switch (k) {
    case SDLK_RETURN: case SDLK_KP_ENTER: return LogicalKey::of(NamedKey::Enter);
    case SDLK_TAB: return LogicalKey::of(NamedKey::Tab);
    case SDLK_SPACE: return LogicalKey::of(NamedKey::Space);
    case SDLK_BACKSPACE: return LogicalKey::of(NamedKey::Backspace);
    case SDLK_DELETE: return LogicalKey::of(NamedKey::Delete);
    case SDLK_INSERT: return LogicalKey::of(NamedKey::Insert);
    case SDLK_ESCAPE: return LogicalKey::of(NamedKey::Escape);
    case SDLK_HOME: return LogicalKey::of(NamedKey::Home);
    case SDLK_END: return LogicalKey::of(NamedKey::End);
    case SDLK_PAGEUP: return LogicalKey::of(NamedKey::PageUp);
    case SDLK_PAGEDOWN: return LogicalKey::of(NamedKey::PageDown);
    case SDLK_LEFT: return LogicalKey::of(NamedKey::ArrowLeft);
    case SDLK_RIGHT: return LogicalKey::of(NamedKey::ArrowRight);
    case SDLK_UP: return LogicalKey::of(NamedKey::ArrowUp);
    case SDLK_DOWN: return LogicalKey::of(NamedKey::ArrowDown);
    case SDLK_LSHIFT: case SDLK_RSHIFT: return LogicalKey::of(NamedKey::Shift);
    case SDLK_LCTRL: case SDLK_RCTRL: return LogicalKey::of(NamedKey::Control);
    case SDLK_LALT: case SDLK_RALT: return LogicalKey::of(NamedKey::Alt);
    case SDLK_LGUI: case SDLK_RGUI: return LogicalKey::of(NamedKey::Super);
    case SDLK_CAPSLOCK: return LogicalKey::of(NamedKey::CapsLock);
    case SDLK_NUMLOCKCLEAR: return LogicalKey::of(NamedKey::NumLock);
    case SDLK_SCROLLLOCK: return LogicalKey::of(NamedKey::ScrollLock);
    case SDLK_PRINTSCREEN: return LogicalKey::of(NamedKey::PrintScreen);
    case SDLK_PAUSE: return LogicalKey::of(NamedKey::Pause);
    case SDLK_APPLICATION: return LogicalKey::of(NamedKey::ContextMenu);
    default: break;
  }
  // Keys that print a character carry its code point (lower case for
  // letters); scancode-derived keycodes have no character.
  if ((k & SDLK_SCANCODE_MASK) == 0 && k >= 0x20 && k != 0x7F) return LogicalKey::character(utf8_of(std::uint32_t(k)));
  // Keys such as the keypad digits end here, because their keycodes carry the scancode bit. The
  // results have no text and compare equal to one another, so only key_code distinguishes such
  // keys.
  return LogicalKey{};
}

// SDL numbers the middle button before the right one, unlike MouseButton, so the values cannot
// simply be cast.
MouseButton mouse_button_from_sdl(std::uint8_t b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_X1: return MouseButton::Back;
    case SDL_BUTTON_X2: return MouseButton::Forward;
    // The offset keeps further buttons clear of the named ones: SDL button 6 becomes 16 + 6 = 22.
    default: return mouse_button_other(std::uint16_t(b));
  }
}

// Appends to out and never clears it; the text case also edits a message already there. Events
// without a case add nothing.
void Translator::translate(const SDL_Event& ev, std::vector<PlatformEvent>& out) {
  const Entity w = geometry_.window;
  const float f = geometry_.coords_to_logical;
  switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyboardInput k;
      k.key_code = key_code_from_scancode(ev.key.keysym.scancode);
      k.logical_key = logical_key_from_keycode(ev.key.keysym.sym);
      k.state = ev.type == SDL_KEYDOWN ? ButtonState::Pressed : ButtonState::Released;
      k.repeat = ev.key.repeat != 0;
      k.window = w;
      out.emplace_back(std::move(k));
      break;
    }
    // SDL delivers typed text as an event separate from the key press. The backward search stops
    // at the newest key message and attaches the text only if that is a press without text yet;
    // otherwise the text is dropped. The press must therefore still be in out when its text
    // arrives.
    case SDL_TEXTINPUT: {
      for (auto it = out.rbegin(); it != out.rend(); ++it) {
        if (auto* k = std::get_if<KeyboardInput>(&*it)) {
          if (k->state == ButtonState::Pressed && k->text.empty()) k->text = ev.text.text;
          break;
        }
      }
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // SDL can synthesize mouse events from touches. The finger cases already report those
      // contacts, so without this check here and in the motion and wheel cases one tap would count
      // twice.
      if (ev.button.which == SDL_TOUCH_MOUSEID) break;
      MouseButtonInput m;
      m.button = mouse_button_from_sdl(ev.button.button);
      m.state = ev.type == SDL_MOUSEBUTTONDOWN ? ButtonState::Pressed : ButtonState::Released;
      m.window = w;
      out.emplace_back(m);
      break;
    }
    case SDL_MOUSEMOTION: {
      if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
      CursorMoved c;
      c.window = w;
      // Scales SDL's window coordinates to logical pixels: with a factor of 0.5, x = 300 becomes
      // 150.
      c.position = Vec2{float(ev.motion.x) * f, float(ev.motion.y) * f};
      c.delta = Vec2{float(ev.motion.xrel) * f, float(ev.motion.yrel) * f};
      out.emplace_back(c);
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
      MouseWheel m;
      m.unit = MouseScrollUnit::Line;
      // A flipped wheel reports its values with the opposite sign, so they are negated to keep +y
      // meaning away from the user. The precise fields retain fractions of a line: a flipped -0.25
      // becomes 0.25.
      const float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      m.x = ev.wheel.preciseX * flip;
      m.y = ev.wheel.preciseY * flip;
      m.window = w;
      out.emplace_back(m);
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      TouchInput t;
      t.phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Started
                : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                          : TouchPhase::Moved;
      // Finger positions are fractions of the window, so they are multiplied by the logical size
      // rather than by f: 0.5 across a width of 800 gives 400.
      t.position = Vec2{ev.tfinger.x * geometry_.logical_size.x, ev.tfinger.y * geometry_.logical_size.y};
      t.window = w;
      t.id = std::uint64_t(ev.tfinger.fingerId);
      // The shell cannot tell a pen from a finger, and reports a pressure
      // for fingers too: no force is passed on, so no finger draws like a
      // pen.
      out.emplace_back(t);
      break;
    }
    case SDL_DROPBEGIN: {
      // The begin event names no file, so the path stays empty.
      out.emplace_back(FileDragAndDrop{FileDragAndDrop::Kind::HoveredFile, w, {}});
      break;
    }
    case SDL_DROPFILE: {
      // The null check matters because a std::string cannot be built from a null pointer. The path
      // is copied into the message, and SDL's buffer is not freed here.
      if (ev.drop.file) out.emplace_back(FileDragAndDrop{FileDragAndDrop::Kind::DroppedFile, w, ev.drop.file});
      break;
    }
    case SDL_MULTIGESTURE: {
      // dDist is the change in finger distance, positive when the fingers spread. Gestures with
      // more fingers, or with no change in distance, send nothing.
      if (ev.mgesture.numFingers == 2 && ev.mgesture.dDist != 0) out.emplace_back(PinchGesture{ev.mgesture.dDist});
      break;
    }
    case SDL_QUIT: {
      // Marked System to set it apart from the window's own close event below, which keeps the
      // default source, Window.
      out.emplace_back(WindowCloseRequested{w, CloseSource::System});
      break;
    }
    case SDL_WINDOWEVENT: {
      // An id of 0 turns the filter off, so window events of any window are accepted.
      if (geometry_.sdl_window_id && ev.window.windowID != geometry_.sdl_window_id) break;
      switch (ev.window.event) {
        // SDL sends this for resizes made by the user and by the program alike.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out.emplace_back(WindowResized{w, float(ev.window.data1) * f, float(ev.window.data2) * f});
          break;
        case SDL_WINDOWEVENT_CLOSE: out.emplace_back(WindowCloseRequested{w}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.emplace_back(WindowFocused{w, true}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out.emplace_back(WindowFocused{w, false});
          // Makes keyboard_input_system release every held key; a key let go while another window
          // has the focus would otherwise stay pressed.
          out.emplace_back(KeyboardFocusLost{});
          break;
        case SDL_WINDOWEVENT_ENTER: out.emplace_back(CursorEntered{w}); break;
        // cursor_position_system clears the stored position on this message.
        case SDL_WINDOWEVENT_LEAVE: out.emplace_back(CursorLeft{w}); break;
        default: break;
      }
      break;
    }
    default: break;
  }
}

}  // namespace sdl_input
}  // namespace engine

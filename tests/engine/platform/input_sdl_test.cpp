/*
 * Hand-built SDL events go through sdl_input::Translator, and the engine events that come out are
 * checked. The translate helper builds a new Translator for each list, so what one event leaves
 * behind for the next, such as a press waiting for its text, never crosses from one list to
 * another. One SDL event may give no output, one or two, so these tests assert the output count
 * before indexing into it. Key mappings and is_input_activity are called directly, without a
 * Translator.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/input_sdl.h"

using namespace engine;

namespace {

// The expected values below depend on these numbers. Window coordinates are halved, Entity{3, 1}
// is the window that translated events name, and id 7 matches the default in window_event.
sdl_input::WindowGeometry geometry() {
  sdl_input::WindowGeometry g;
  g.window = Entity{3, 1};
  g.sdl_window_id = 7;
  g.coords_to_logical = 0.5f;  // e.g. a 2x window with no override
  g.logical_size = Vec2{640, 360};
  return g;
}

// The whole list goes to one Translator in order, because a text event only has meaning after the
// press it belongs to. Results are appended to out, so their order is the order of arrival.
std::vector<PlatformEvent> translate(const std::vector<SDL_Event>& events) {
  sdl_input::Translator t(geometry());
  std::vector<PlatformEvent> out;
  for (const auto& e : events) t.translate(e, out);
  return out;
}

// No windowID is set here. The window that KeyPressGetsTheTextThatFollowsIt expects is the one
// from geometry().
SDL_Event key(Uint32 type, SDL_Scancode sc, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// SDL keeps the text in a fixed-size array inside the event, so snprintf cuts longer strings to
// fit and still ends them with a zero.
SDL_Event text(const char* t) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::snprintf(e.text.text, sizeof e.text.text, "%s", t);
  return e;
}

// For a size change, a and b are the new width and height. Passing a window other than 7 makes the
// event belong to a window the Translator does not serve.
SDL_Event window_event(SDL_WindowEventID id, int a = 0, int b = 0, Uint32 window = 7) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = id;
  e.window.data1 = a;
  e.window.data2 = b;
  return e;
}

}  // namespace

// The cases sit at the edges of SDL's scancode runs. SDL numbers 1 to 9 before 0, on the main row
// and on the keypad alike, and F13 does not follow directly after F12, so a mapping by plain
// offset would fail here.
TEST(SdlInput, PhysicalKeys) {
  const std::pair<SDL_Scancode, KeyCode> cases[] = {
      {SDL_SCANCODE_A, KeyCode::KeyA},       {SDL_SCANCODE_Z, KeyCode::KeyZ},
      {SDL_SCANCODE_0, KeyCode::Digit0},     {SDL_SCANCODE_1, KeyCode::Digit1},
      {SDL_SCANCODE_9, KeyCode::Digit9},     {SDL_SCANCODE_EQUALS, KeyCode::Equal},
      {SDL_SCANCODE_COMMA, KeyCode::Comma},  {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
      {SDL_SCANCODE_F12, KeyCode::F12},      {SDL_SCANCODE_F13, KeyCode::F13},
      {SDL_SCANCODE_KP_0, KeyCode::Numpad0}, {SDL_SCANCODE_KP_9, KeyCode::Numpad9},
      {SDL_SCANCODE_LCTRL, KeyCode::ControlLeft}, {SDL_SCANCODE_RGUI, KeyCode::SuperRight},
      {SDL_SCANCODE_KP_ENTER, KeyCode::NumpadEnter}, {SDL_SCANCODE_UNKNOWN, KeyCode::Unidentified},
  };
  for (auto [sc, code] : cases) EXPECT_EQ(sdl_input::key_code_from_scancode(sc), code) << sc;
}

// Named keys lose their side: right Control gives the same logical key as left would, while the
// physical code above keeps them apart.
TEST(SdlInput, LogicalKeys) {
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_z), LogicalKey::character("z"));
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_COMMA), LogicalKey::character(","));
  // SDL keycodes for printable keys are Unicode code points, and the engine stores UTF-8: 0xE9
  // becomes the two bytes C3 A9.
  EXPECT_EQ(sdl_input::logical_key_from_keycode(0xE9), LogicalKey::character("\xC3\xA9"));  // é on a French layout
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_ESCAPE), LogicalKey::of(NamedKey::Escape));
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_SPACE), LogicalKey::of(NamedKey::Space));
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_RCTRL), LogicalKey::of(NamedKey::Control));
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_F24), LogicalKey::of(NamedKey::F24));
  EXPECT_EQ(sdl_input::logical_key_from_keycode(SDLK_VOLUMEUP).kind, LogicalKey::Kind::Unidentified);
}

TEST(SdlInput, KeyPressGetsTheTextThatFollowsIt) {
  // Scancode Q with keycode a is what an AZERTY keyboard sends. Four events give three outputs,
  // because the text is folded into the press before it.
  const auto out = translate({key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a), text("a"), key(SDL_KEYUP, SDL_SCANCODE_Q, SDLK_a),
                              key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true)});
  ASSERT_EQ(out.size(), 3u);
  const auto& down = std::get<KeyboardInput>(out[0]);
  EXPECT_EQ(down.key_code, KeyCode::KeyQ);  // physical position
  EXPECT_EQ(down.logical_key, LogicalKey::character("a"));  // what the layout prints
  EXPECT_EQ(down.text, "a");
  EXPECT_EQ(down.state, ButtonState::Pressed);
  EXPECT_EQ(down.window, (Entity{3, 1}));
  const auto& up = std::get<KeyboardInput>(out[1]);
  EXPECT_EQ(up.state, ButtonState::Released);
  EXPECT_EQ(up.text, "");
  // Nothing follows this press, and it must still come out: a press may not be held back until
  // text arrives.
  EXPECT_TRUE(std::get<KeyboardInput>(out[2]).repeat);
}

// SDL also reports touches as mouse events, marked with SDL_TOUCH_MOUSEID. Letting them through
// would report a touch twice, as finger and as mouse.
TEST(SdlInput, MouseInLogicalPixelsAndTouchSynthesisedMouseDropped) {
  SDL_Event down{};
  down.type = SDL_MOUSEBUTTONDOWN;
  down.button.button = SDL_BUTTON_RIGHT;
  SDL_Event synthetic = down;
  synthetic.button.which = SDL_TOUCH_MOUSEID;
  SDL_Event move{};
  move.type = SDL_MOUSEMOTION;
  move.motion.x = 200;
  move.motion.y = 100;
  move.motion.xrel = -4;
  move.motion.yrel = 2;
  SDL_Event extra{};
  extra.type = SDL_MOUSEBUTTONUP;
  extra.button.button = SDL_BUTTON_X2;
  const auto out = translate({down, synthetic, move, extra});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(std::get<MouseButtonInput>(out[0]).button, MouseButton::Right);
  const auto& moved = std::get<CursorMoved>(out[1]);
  // Position and delta are both scaled by 0.5: (200, 100) becomes (100, 50) and (-4, 2) becomes
  // (-2, 1).
  EXPECT_EQ(moved.position, (Vec2{100, 50}));
  EXPECT_EQ(*moved.delta, (Vec2{-2, 1}));
  EXPECT_EQ(std::get<MouseButtonInput>(out[2]).button, MouseButton::Forward);
  EXPECT_EQ(std::get<MouseButtonInput>(out[2]).state, ButtonState::Released);
}

TEST(SdlInput, WheelAwayFromUserIsPositiveEvenWhenFlipped) {
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  // The integer y is left unset, so the expected 1.5 can only come from the precise field.
  wheel.wheel.preciseY = 1.5f;
  wheel.wheel.preciseX = -1;
  SDL_Event flipped = wheel;
  flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  const auto out = translate({wheel, flipped});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<MouseWheel>(out[0]).y, 1.5f);
  EXPECT_EQ(std::get<MouseWheel>(out[0]).x, -1.0f);
  EXPECT_EQ(std::get<MouseWheel>(out[0]).unit, MouseScrollUnit::Line);
  // SDL reports reversed values when the direction is flipped, so the sign is turned back: 1.5
  // becomes -1.5.
  EXPECT_EQ(std::get<MouseWheel>(out[1]).y, -1.5f);
}

TEST(SdlInput, FingersHaveNoForceSoTheyAreNeverPens) {
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.x = 0.5f;
  f.tfinger.y = 0.25f;
  f.tfinger.pressure = 0.8f;
  f.tfinger.fingerId = 42;
  SDL_Event m = f;
  m.type = SDL_FINGERMOTION;
  SDL_Event u = f;
  u.type = SDL_FINGERUP;
  const auto out = translate({f, m, u});
  ASSERT_EQ(out.size(), 3u);
  const auto& t = std::get<TouchInput>(out[0]);
  EXPECT_EQ(t.phase, TouchPhase::Started);
  // SDL gives finger positions as fractions of the window, so they are multiplied by the logical
  // size and not by coords_to_logical: 0.5 * 640 = 320 and 0.25 * 360 = 90.
  EXPECT_EQ(t.position, (Vec2{320, 90}));
  EXPECT_EQ(t.id, 42u);
  // The event carried a pressure of 0.8, yet force must stay empty.
  EXPECT_FALSE(t.force);
  EXPECT_FALSE(is_pen(t));
  EXPECT_EQ(std::get<TouchInput>(out[1]).phase, TouchPhase::Moved);
  EXPECT_EQ(std::get<TouchInput>(out[2]).phase, TouchPhase::Ended);
}

TEST(SdlInput, FileDrops) {
  // The path is a local array, so translation may only read it; handing it to SDL_free would be an
  // error.
  char path[] = "/tmp/picture.png";
  SDL_Event begin{};
  begin.type = SDL_DROPBEGIN;
  SDL_Event drop{};
  drop.type = SDL_DROPFILE;
  drop.drop.file = path;
  const auto out = translate({begin, drop});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<FileDragAndDrop>(out[0]).kind, FileDragAndDrop::Kind::HoveredFile);
  EXPECT_EQ(std::get<FileDragAndDrop>(out[1]).kind, FileDragAndDrop::Kind::DroppedFile);
  EXPECT_EQ(std::get<FileDragAndDrop>(out[1]).path, "/tmp/picture.png");
}

TEST(SdlInput, WindowEvents) {
  const auto out = translate({window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
                              window_event(SDL_WINDOWEVENT_CLOSE), window_event(SDL_WINDOWEVENT_FOCUS_LOST),
                              window_event(SDL_WINDOWEVENT_FOCUS_GAINED), window_event(SDL_WINDOWEVENT_LEAVE),
                              window_event(SDL_WINDOWEVENT_CLOSE, 0, 0, 99)});  // another window
  // Six events go in and six come out, but not one for one: losing focus gives two, and the close
  // for window 99 gives none.
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(std::get<WindowResized>(out[0]).width, 400.0f);
  EXPECT_EQ(std::get<WindowResized>(out[0]).height, 300.0f);
  EXPECT_EQ(std::get<WindowCloseRequested>(out[1]).window, (Entity{3, 1}));
  EXPECT_FALSE(std::get<WindowFocused>(out[2]).focused);
  EXPECT_TRUE(std::holds_alternative<KeyboardFocusLost>(out[3]));
  EXPECT_TRUE(std::get<WindowFocused>(out[4]).focused);
  EXPECT_TRUE(std::holds_alternative<CursorLeft>(out[5]));
}

TEST(SdlInput, ThePlatformsQuitIsACloseRequestToldApartFromTheCloseButton) {
  // SDL_QUIT names no window, so the result takes the window from the geometry, and only source
  // tells it from the close button.
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const auto out = translate({window_event(SDL_WINDOWEVENT_CLOSE), quit});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<WindowCloseRequested>(out[0]).source, CloseSource::Window);
  EXPECT_EQ(std::get<WindowCloseRequested>(out[1]).source, CloseSource::System);
  EXPECT_EQ(std::get<WindowCloseRequested>(out[1]).window, (Entity{3, 1}));
}

TEST(SdlInput, WhatCountsAsInputActivity) {
  EXPECT_TRUE(is_input_activity(KeyboardInput{}));
  EXPECT_TRUE(is_input_activity(MouseWheel{}));
  EXPECT_TRUE(is_input_activity(CursorMoved{}));
  // Even a cancelled hover counts as activity, with no path given.
  EXPECT_TRUE(is_input_activity(FileDragAndDrop{FileDragAndDrop::Kind::HoveredFileCanceled, {}, {}}));
  EXPECT_TRUE(is_input_activity(WindowResized{}));
  EXPECT_FALSE(is_input_activity(WindowFocused{}));
  EXPECT_FALSE(is_input_activity(WindowCloseRequested{}));
  EXPECT_FALSE(is_input_activity(CursorLeft{}));
}

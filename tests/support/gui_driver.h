#pragma once
// Drives the assembled editor without a window: frames on a manual clock,
// pointer moves and clicks at GUI points, typed text and key presses.

#include <chrono>
#include <memory>
#include <string>

#include "app/lib/lib.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform_headless.h"
#include "engine/time.h"
#include "engine/window.h"
#include "model/terms/terms.h"

namespace gui_test {

// How a driven editor meets the terms of use: accepted already (as every
// test but the dialog's own wants), or read from the per-user folder as at a
// real start.
enum class Terms { Accepted, FromFolder };

struct Driver {
  engine::App app;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  std::int64_t ms = 0;

  // `setup` runs after the assembly and before the first frame.
  template <class Setup>
  explicit Driver(Setup setup, Terms terms = Terms::Accepted) {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
    if (terms == Terms::Accepted)
      app.insert_resource(terms::TermsState{terms::TERMS_VERSION, false, true});
    setup(app);
    frame();
    frame();
  }
  Driver() : Driver([](engine::App&) {}) {}

  engine::Entity window() { return *engine::primary_window(app.world()); }
  void frame(std::int64_t step_ms = 16) {
    ms += step_ms;
    clock->set(std::chrono::milliseconds(ms));
    app.update();
  }
  template <class R>
  R& res() {
    return app.world().res_mut<R>().bypass_change_detection();
  }
  template <class M>
  void write(M m) {
    app.world().write_message(std::move(m));
  }
  void move(float x, float y) {
    engine::headless::send(app, engine::CursorMoved{window(), engine::Vec2{x, y}, std::nullopt});
    frame();
  }
  void button(engine::ButtonState s) {
    engine::headless::send(app, engine::MouseButtonInput{engine::MouseButton::Left, s, window()});
    frame();
  }
  // Moves onto the point and clicks over three frames.
  void click(float x, float y) {
    move(x, y);
    button(engine::ButtonState::Pressed);
    button(engine::ButtonState::Released);
  }
  void key(engine::KeyCode code, std::string text = {}) {
    engine::KeyboardInput k;
    k.key_code = code;
    k.text = std::move(text);
    k.window = window();
    engine::headless::send(app, k);
    k.state = engine::ButtonState::Released;
    k.text.clear();
    frame();
    engine::headless::send(app, k);
    frame();
  }
  void type(const std::string& s) {
    for (char c : s) {
      engine::KeyboardInput k;
      k.key_code = engine::KeyCode::Unidentified;
      k.text = std::string(1, c);
      k.window = window();
      engine::headless::send(app, k);
    }
    frame();
  }
  // One change of a key, with the character it stands for where it has one.
  void send_key(engine::KeyCode code, const char* text, engine::ButtonState state) {
    engine::KeyboardInput k;
    k.key_code = code;
    if (text) k.logical_key = engine::LogicalKey::character(text);
    k.text = state == engine::ButtonState::Pressed && text ? text : "";
    k.state = state;
    k.window = window();
    engine::headless::send(app, k);
  }
  // Ctrl+<letter>, Control held across the frames as a hand holds it.
  void ctrl(engine::KeyCode code, const char* text) {
    send_key(engine::KeyCode::ControlLeft, nullptr, engine::ButtonState::Pressed);
    frame();
    send_key(code, text, engine::ButtonState::Pressed);
    frame();
    send_key(code, text, engine::ButtonState::Released);
    frame();
    send_key(engine::KeyCode::ControlLeft, nullptr, engine::ButtonState::Released);
    frame();
  }
};

}  // namespace gui_test

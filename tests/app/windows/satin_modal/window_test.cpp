// The conversion window in the assembled editor (headless): opened from
// its request, a middle drag pans the canvas and cuts nothing, a left drag
// across the bar cuts it, the trace button seeds the columns, and the
// convert button writes them into the design and closes the window; a
// finger held still on a cut or rung takes it back as a right click does;
// the columns' shaded thread is kept between frames and shaded again only
// when what it shows changed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "app/shell/gui/widgets.h"
#include "app/shell/hdri/hdri.h"
#include "app/windows/satin_modal/satin_modal.h"
#include "model/objects/object_list.h"
#include "model/objects/resources.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

struct SatinWindowDriver : gui_test::Driver {
  SatinWindowDriver()
      : gui_test::Driver([](engine::App& app) {
          objects::DesignObject o = model_ops_test::object(
              3, {model_ops_test::poly({{0, 0}, {30, 0}, {30, 4}, {0, 4}}, true)}, "Bar");
          o.stitch_style = objects::StitchStyle::Fill{};
          app.world().insert_resource(model_ops_test::list_of({o}, {o.id}));
        }) {
    write(satin_modal::SatinConvertRequest{});
    for (int i = 0; i < 4; ++i) frame();
  }
  satin_modal::SatinConvertState& state() { return res<satin_modal::SatinConvertState>(); }
  void press(engine::MouseButton b, engine::ButtonState s) {
    engine::headless::send(app, engine::MouseButtonInput{b, s, window()});
    frame();
  }
  // A drag with one button from (x0, y0) to (x1, y1) in a few steps.
  void drag(engine::MouseButton b, float x0, float y0, float x1, float y1) {
    move(x0, y0);
    press(b, engine::ButtonState::Pressed);
    for (int k = 1; k <= 4; ++k) move(x0 + (x1 - x0) * k / 4.0f, y0 + (y1 - y0) * k / 4.0f);
    press(b, engine::ButtonState::Released);
  }
  // Where a design point is on the screen.
  engine::Vec2 on_screen(satin_modal::Vec2 p) {
    const auto canvas = gui::item_rect("satin_modal", "Canvas");
    const float zoom = state().zoom;
    return {canvas->centre_x() + (p.x - state().pan.x) * zoom, canvas->centre_y() - (p.y - state().pan.y) * zoom};
  }
  void touch(engine::TouchPhase phase, engine::Vec2 at) {
    engine::TouchInput t;
    t.phase = phase;
    t.position = at;
    t.window = window();
    t.id = 7;
    engine::headless::send(app, t);
  }
  // Frames drawn after the state was changed behind the window's back.
  void redraw() {
    for (int i = 0; i < 2; ++i) {
      write(engine::RequestRedraw{});
      frame();
    }
  }
  // Frames until the trace running off the frame has landed.
  void until_traced() {
    for (int i = 0; i < 2000 && state().tracing; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      frame();
    }
  }
  bool press_item(const char* label) {
    const auto r = gui::item_rect("satin_modal", label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(SatinWindow, MiddleDragPansLeftDragCutsThenTraceAndConvert) {
  SatinWindowDriver w;
  ASSERT_TRUE(w.state().open);
  const auto canvas = gui::item_rect("satin_modal", "Canvas");
  ASSERT_TRUE(canvas);
  const float cx = canvas->centre_x(), cy = canvas->centre_y();
  ASSERT_GT(w.state().zoom, 0.0f);
  const float zoom = w.state().zoom;
  const satin_modal::Vec2 pan = w.state().pan;

  // A middle drag across the whole bar pans and cuts nothing.
  w.drag(engine::MouseButton::Middle, cx, cy - 60.0f, cx + 40.0f, cy + 60.0f);
  EXPECT_TRUE(w.state().cuts.empty());
  EXPECT_FALSE(w.state().knife_line);
  EXPECT_NEAR(w.state().pan.x, pan.x - 40.0f / zoom, 0.05f);
  EXPECT_NEAR(w.state().pan.y, pan.y + 120.0f / zoom, 0.05f);
  // Back to the middle, then a left drag straight across the bar cuts it.
  w.drag(engine::MouseButton::Middle, cx + 40.0f, cy + 60.0f, cx, cy - 60.0f);
  w.drag(engine::MouseButton::Left, cx, cy - 120.0f, cx, cy + 120.0f);
  ASSERT_EQ(w.state().cuts.size(), 1u);
  w.frame();
  EXPECT_EQ(w.state().sections.size(), 2u);

  ASSERT_TRUE(w.press_item("Trace 2 sections"));
  ASSERT_TRUE(w.state().rung_step);
  w.until_traced();
  ASSERT_FALSE(w.state().tracing);
  ASSERT_EQ(w.state().ordered_rails.size(), 2u);
  ASSERT_TRUE(w.press_item("Convert to 2 columns"));
  EXPECT_FALSE(w.state().open);
  const auto& list = w.res<objects::ObjectList>();
  ASSERT_EQ(list.objects.size(), 2u);
  for (const auto& o : list.objects) EXPECT_TRUE(o.stitch_style.is<objects::StitchStyle::SatinColumn>());
  EXPECT_EQ(list.objects[1].id, 3u);
}

// The window's own keys belong to it: Delete takes back the last cut and
// never reaches the editor behind, whose Delete would remove the object
// being converted; Escape closes the window and nothing else.
TEST(SatinWindow, DeleteAndEscapeStayInTheWindow) {
  SatinWindowDriver w;
  ASSERT_TRUE(w.state().open);
  w.state().cuts.push_back({{15, -1}, {15, 5}});
  w.state().sections_dirty = true;
  w.frame();
  w.key(engine::KeyCode::Delete);
  EXPECT_TRUE(w.state().cuts.empty());
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 1u);
  EXPECT_EQ(w.res<objects::ObjectList>().selected, std::vector<std::uint32_t>{3});
  w.key(engine::KeyCode::Escape);
  EXPECT_FALSE(w.state().open);
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 1u);
  EXPECT_EQ(w.res<objects::ObjectList>().selected, std::vector<std::uint32_t>{3});
}

// A long touch is a finger's right click: held still for half a second on
// a cut (or an inner rung) it takes that back, once, and moving the finger
// afterwards cuts nothing; a mouse button held as long, or a finger that
// lifts sooner, takes nothing, and a finger's drag cuts as the mouse's does.
// The right button takes back at once.
TEST(SatinWindow, LongTouchAndRightClickTakeBackACutOrRung) {
  enum class Input { Mouse, Finger, RightButton };
  struct Case {
    const char* what;
    bool rung_step;     // on the middle rung of the traced bar, else on the cut
    Input input;        // a finger is also the toolkit's primary button
    int held_ms;        // held still this long
    float then_drag;    // points moved down afterwards, before lifting
    std::size_t cuts;   // left after the gesture
    std::size_t rungs;  // in the bar's column after it (rung step)
  };
  const Case cases[] = {
      {"a finger held 0.6 s on the cut", false, Input::Finger, 600, 0.0f, 0, 0},
      {"a finger lifted after 0.3 s", false, Input::Finger, 300, 0.0f, 1, 0},
      {"a mouse button held 0.6 s", false, Input::Mouse, 600, 0.0f, 1, 0},
      {"a finger held, then dragged along: one cut goes, none comes", false, Input::Finger, 600, 80.0f, 0, 0},
      {"a finger dragged at once cuts", false, Input::Finger, 0, 80.0f, 2, 0},
      {"a right click on the cut", false, Input::RightButton, 0, 0.0f, 0, 0},
      {"a finger held 0.6 s on the inner rung", true, Input::Finger, 600, 0.0f, 0, 2},
      {"a mouse button held 0.6 s on the inner rung", true, Input::Mouse, 600, 0.0f, 0, 3},
      {"a right click on the inner rung", true, Input::RightButton, 0, 0.0f, 0, 2},
  };
  for (const Case& c : cases) {
    SatinWindowDriver w;
    ASSERT_TRUE(w.state().open) << c.what;
    satin_modal::Vec2 target{15, 2};
    if (!c.rung_step) {
      w.state().cuts.push_back({{15, -1}, {15, 5}});
      w.state().sections_dirty = true;
      w.frame();
    } else {
      // The whole bar traced, with a rung drawn across it.
      satin_modal::enter_rung_step(w.state());
      satin_modal::begin_rung_gesture(w.state(), {8, -0.5f}, 0.01f);
      satin_modal::move_rung_gesture(w.state(), {8, 4.5f}, false);
      satin_modal::end_rung_gesture(w.state());
      ASSERT_EQ(w.state().columns.size(), 1u) << c.what;
      ASSERT_EQ(w.state().columns[0].rungs.size(), 3u) << c.what;
      target = {8, 2};
      w.frame();
    }
    const bool finger = c.input == Input::Finger;
    const engine::MouseButton button =
        c.input == Input::RightButton ? engine::MouseButton::Right : engine::MouseButton::Left;
    const engine::Vec2 at = w.on_screen(target);
    w.move(at.x, at.y);
    if (finger) w.touch(engine::TouchPhase::Started, at);
    w.press(button, engine::ButtonState::Pressed);
    for (int t = 0; t < c.held_ms; t += 50) w.frame(50);
    for (int k = 1; k <= 4; ++k) {
      if (c.then_drag == 0.0f) break;
      const engine::Vec2 p{at.x, at.y + c.then_drag * static_cast<float>(k) / 4.0f};
      if (finger) w.touch(engine::TouchPhase::Moved, p);
      w.move(p.x, p.y);
    }
    if (finger) w.touch(engine::TouchPhase::Ended, at);
    w.press(button, engine::ButtonState::Released);
    w.frame();
    EXPECT_EQ(w.state().cuts.size(), c.cuts) << c.what;
    if (c.rung_step) {
      ASSERT_EQ(w.state().columns.size(), 1u) << c.what;
      EXPECT_EQ(w.state().columns[0].rungs.size(), c.rungs) << c.what;
    }
  }
}

// The side panel tells when the knife or a column is full: at 256 cuts and
// at 64 rungs in a column, not one before; a further stroke adds nothing.
TEST(SatinWindow, LimitNoticesShowAtTheLimit) {
  const std::string cut_notice = "256 cuts is the limit \u2014 clear one to add another";
  const std::string rung_notice = "64 rungs is the limit for one section \u2014 remove one to add another";
  for (const std::size_t cuts : {std::size_t{255}, std::size_t{256}}) {
    SatinWindowDriver w;
    // Cuts beyond the bar's end leave it whole.
    for (std::size_t i = 0; i < cuts; ++i) w.state().cuts.push_back({{40, 0}, {41, 1}});
    w.state().sections_dirty = true;
    w.redraw();
    EXPECT_EQ(gui::item_rect("satin_modal", cut_notice).has_value(), cuts == 256) << cuts << " cuts";
    const auto canvas = gui::item_rect("satin_modal", "Canvas");
    ASSERT_TRUE(canvas);
    w.drag(engine::MouseButton::Left, canvas->centre_x(), canvas->centre_y() - 120.0f, canvas->centre_x(),
           canvas->centre_y() + 120.0f);
    EXPECT_EQ(w.state().cuts.size(), 256u) << cuts << " cuts and a stroke";
  }
  for (const std::size_t rungs : {std::size_t{63}, std::size_t{64}}) {
    SatinWindowDriver w;
    satin_modal::enter_rung_step(w.state());
    ASSERT_EQ(w.state().columns.size(), 1u);
    for (int i = 0; w.state().columns[0].rungs.size() < rungs && i < 200; ++i) {
      const float x = 1.5f + 0.42f * static_cast<float>(i);
      satin_modal::begin_rung_gesture(w.state(), {x, -0.5f}, 0.01f);
      satin_modal::move_rung_gesture(w.state(), {x, 4.5f}, false);
      satin_modal::end_rung_gesture(w.state());
    }
    ASSERT_EQ(w.state().columns[0].rungs.size(), rungs);
    w.redraw();
    EXPECT_EQ(gui::item_rect("satin_modal", rung_notice).has_value(), rungs == 64) << rungs << " rungs";
  }
}

// A middle drag in the rung step pans the canvas and draws no rung, even
// straight across the column.
TEST(SatinWindow, MiddleDragInTheRungStepPansOnly) {
  SatinWindowDriver w;
  satin_modal::enter_rung_step(w.state());
  w.frame();
  ASSERT_EQ(w.state().columns.size(), 1u);
  const std::vector<satin_modal::Rung> rungs = w.state().columns[0].rungs;
  const satin_modal::Vec2 pan = w.state().pan;
  const float zoom = w.state().zoom;
  const auto canvas = gui::item_rect("satin_modal", "Canvas");
  ASSERT_TRUE(canvas);
  w.drag(engine::MouseButton::Middle, canvas->centre_x(), canvas->centre_y() - 60.0f, canvas->centre_x(),
         canvas->centre_y() + 60.0f);
  EXPECT_EQ(w.state().columns[0].rungs, rungs);
  EXPECT_FALSE(w.state().rung_drag);
  EXPECT_NEAR(w.state().pan.y, pan.y + 120.0f / zoom, 0.05f);
  EXPECT_NEAR(w.state().pan.x, pan.x, 0.05f);
}

// A middle press and release without motion leaves the view where it was,
// however far the pointer moved in the frame of the press; motion while the
// button is held still pans.
TEST(SatinWindow, AMiddlePressWithoutMotionDoesNotPan) {
  SatinWindowDriver w;
  const auto canvas = gui::item_rect("satin_modal", "Canvas");
  ASSERT_TRUE(canvas);
  const float cx = canvas->centre_x(), cy = canvas->centre_y();
  const float zoom = w.state().zoom;
  struct Case {
    const char* what;
    float before;  // pointer motion in the frame of the press
    float held;    // motion while the button is held
  };
  const Case cases[] = {
      {"press where the pointer rests", 0.0f, 0.0f},
      {"press in the frame the pointer arrived 80 points away", 80.0f, 0.0f},
      {"a press after motion, then a drag of 30 points", 80.0f, 30.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.move(cx - c.before, cy);
    const satin_modal::Vec2 pan = w.state().pan;
    engine::headless::send(w.app, engine::CursorMoved{w.window(), engine::Vec2{cx, cy}, std::nullopt});
    w.press(engine::MouseButton::Middle, engine::ButtonState::Pressed);
    w.frame();
    if (c.held != 0.0f) w.move(cx + c.held, cy);
    w.press(engine::MouseButton::Middle, engine::ButtonState::Released);
    EXPECT_NEAR(w.state().pan.x, pan.x - c.held / zoom, 0.05f);
    EXPECT_NEAR(w.state().pan.y, pan.y, 0.05f);
  }
}

// After a trace lands, frames that change nothing (a pan included: the
// mesh is only placed elsewhere) reuse the shaded thread; a change to the
// columns, the thread width or the light shades it once more, and the
// frames after that reuse it again.
TEST(SatinWindow, ThreadMeshIsShadedOnlyWhenWhatItShowsChanged) {
  struct Case {
    const char* what;
    std::function<void(SatinWindowDriver&)> act;
    bool reshaded;
    std::size_t rungs_added = 0;
  };
  const Case cases[] = {
      {"frames with nothing changed", [](SatinWindowDriver& w) { w.redraw(); }, false},
      {"a middle drag pans the view",
       [](SatinWindowDriver& w) {
         const auto canvas = gui::item_rect("satin_modal", "Canvas");
         w.drag(engine::MouseButton::Middle, canvas->centre_x(), canvas->centre_y(), canvas->centre_x() + 50.0f,
                canvas->centre_y() - 20.0f);
       },
       false},
      {"a rung drawn across the column",
       [](SatinWindowDriver& w) {
         const engine::Vec2 a = w.on_screen({15.0f, -3.0f}), b = w.on_screen({15.0f, 7.0f});
         w.drag(engine::MouseButton::Left, a.x, a.y, b.x, b.y);
       },
       true, 1},
      {"the sections coloured otherwise",
       [](SatinWindowDriver& w) {
         w.state().colour_sections = !w.state().colour_sections;
         satin_modal::recolour_previews(w.state());
         w.redraw();
       },
       true},
      {"a thicker thread",
       [](SatinWindowDriver& w) {
         w.res<objects::DisplaySettings>().thread_thickness_mm += 0.2f;
         w.redraw();
       },
       true},
      {"the light moved",
       [](SatinWindowDriver& w) {
         w.res<objects::LightingSettings>().lighting_position_x += 10.0f;
         w.redraw();
       },
       true},
      {"the environment map written",
       [](SatinWindowDriver& w) {
         w.app.world().res_mut<hdri::EnvironmentLighting>().set_changed();
         w.redraw();
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SatinWindowDriver w;
    ASSERT_TRUE(w.press_item("Trace 1 section"));
    w.until_traced();
    ASSERT_EQ(w.state().columns.size(), 1u);
    w.redraw();
    const satin_modal::ThreadMeshCache& cache = w.state().thread_mesh;
    ASSERT_FALSE(cache.mesh.vertices.empty());
    const std::uint64_t before = cache.builds;
    const std::size_t rungs = w.state().columns[0].rungs.size();
    c.act(w);
    if (c.reshaded)
      EXPECT_GT(cache.builds, before);
    else
      EXPECT_EQ(cache.builds, before);
    // Nothing further changes: the mesh shaded last is kept.
    const std::uint64_t after = cache.builds;
    w.redraw();
    EXPECT_EQ(cache.builds, after);
    EXPECT_EQ(w.state().columns[0].rungs.size(), rungs + c.rungs_added);
  }
}

}  // namespace

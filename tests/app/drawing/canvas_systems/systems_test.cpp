// The canvas systems in the assembled application, run headless: the
// pointer in design millimetres, wheel zoom over the canvas and over a GUI
// window, zoom to fit through a request, a middle-button pan and the
// touch layout's right click.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/document/canvas/canvas.h"
#include "app/shell/gui/gui.h"
#include "app/shell/gui/ui_set.h"
#include "app/document/history/requests.h"
#include "app/lib/lib.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/ruler/ruler.h"
#include "engine/app.h"
#include "engine/components.h"
#include "engine/platform_headless.h"
#include "engine/render_camera.h"
#include "engine/time.h"
#include "engine/window.h"
#include "model/hoop/hoops.h"
#include "model/tools/active_tool.h"

using namespace engine;
using std::chrono::milliseconds;

namespace {

struct Canvas : ::testing::Test {
  App app;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  int t = 0;
  bool gui_window = false;  // a floating window at the top-left corner
  int undos = 0, redos = 0;

  void SetUp() override {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
    app.add_systems(Schedule::Update, system("test::window", [this](Ctx&) {
                      if (!gui_window || !gui::context_ready()) return;
                      ImGui::SetNextWindowPos(ImVec2(0, 0));
                      ImGui::SetNextWindowSize(ImVec2(300, 200));
                      ImGui::Begin("test window");
                      ImGui::End();
                    }).in_set(UiSet::Menu));
    app.add_systems(Schedule::Update, system("test::history", [this](Ctx& ctx) {
                      for (auto r = ctx.read<history::UndoRequest>(); r.next();) ++undos;
                      for (auto r = ctx.read<history::RedoRequest>(); r.next();) ++redos;
                    }));
    frame();
    frame();
  }
  void frame() {
    t += 16;
    clock->set(milliseconds(t));
    app.update();
  }
  Entity window() { return *primary_window(app.world()); }
  void send(const PlatformEvent& e) { headless::send(app, e); }
  void move_to(float x, float y) { send(CursorMoved{window(), Vec2{x, y}, std::nullopt}); }
  std::pair<Transform, OrthographicProjection> camera() {
    auto q = app.world().query<const Transform, const OrthographicProjection>().with<canvas::MainCamera>();
    auto one = q.single();
    EXPECT_TRUE(one);
    return {std::get<1>(*one), std::get<2>(*one)};
  }
  const pointer::CanvasPointer& ptr() { return app.world().res<pointer::CanvasPointer>(); }
  void button(MouseButton b, ButtonState st) { send(MouseButtonInput{b, st, window()}); }
  void touch(TouchPhase ph, std::uint64_t id, Vec2 p) {
    TouchInput in;
    in.phase = ph;
    in.id = id;
    in.position = p;
    in.window = window();
    send(in);
  }
  Vec2 translation() {
    const auto t = camera().first.translation;
    return {t.x, t.y};
  }
};

TEST_F(Canvas, PointerInDesignMillimetres) {
  move_to(640, 360);
  frame();
  ASSERT_TRUE(ptr().screen);
  ASSERT_TRUE(ptr().world);
  EXPECT_NEAR(ptr().world->x, 0.0f, 1e-4);
  EXPECT_NEAR(ptr().world->y, 0.0f, 1e-4);
  EXPECT_EQ(ptr().source, pointer::PointerSource::Mouse);
  EXPECT_EQ(ptr().samples, (std::vector<Vec2>{{640, 360}}));
  move_to(640 + 37.795f, 360 - 37.795f);
  frame();
  EXPECT_NEAR(ptr().world->x, 10.0f, 1e-3);
  EXPECT_NEAR(ptr().world->y, 10.0f, 1e-3);
  send(CursorLeft{window()});
  frame();
  EXPECT_FALSE(ptr().screen);
  EXPECT_FALSE(ptr().world);
}

TEST_F(Canvas, WheelZoomsOverTheCanvasOnly) {
  move_to(640, 360);
  frame();
  send(MouseWheel{MouseScrollUnit::Line, 0, 1, window()});
  frame();
  EXPECT_FLOAT_EQ(camera().second.scale, 0.9f);
  EXPECT_EQ(camera().first.translation, (Vec3{0, 0, 0})) << "about the window centre";

  gui_window = true;
  frame();
  move_to(100, 100);
  frame();
  frame();
  send(MouseWheel{MouseScrollUnit::Line, 0, 1, window()});
  frame();
  EXPECT_FLOAT_EQ(camera().second.scale, 0.9f) << "over a GUI window the wheel does not zoom";
  move_to(640, 360);
  frame();
  frame();
  EXPECT_FLOAT_EQ(camera().second.scale, 0.9f) << "nor later, back on the canvas";
}

TEST_F(Canvas, ZoomToFitShowsTheHoops) {
  hoop::HoopFrame f;
  f.width_mm = 100;
  f.height_mm = 50;
  f.center_mm = {10, 0};
  hoop::load_frames(*app.world().res_mut<hoop::Hoops>(), {f});
  app.world().write_message(canvas::ZoomRequest::Fit);
  frame();
  // The window less the 52-point toolbar, the 384-point side panel and the
  // 20-point menu bar is free (52 to 896 across, 20 to 720 down): the wider
  // ratio wins, and the hoop's centre goes to the centre of the free area,
  // 166 points left of the window's and 10 below.
  const float want = (100 * 3.7795f / 844.0f) / 0.9f;
  EXPECT_NEAR(camera().second.scale, want, 1e-6);
  EXPECT_NEAR(camera().first.translation.x, 37.795f + 166.0f * want, 1e-3);
  EXPECT_NEAR(camera().first.translation.y, 10.0f * want, 1e-3);
}

TEST_F(Canvas, KeyboardShortcutZoomsInTheSameFrame) {
  auto key = [&](KeyCode k, ButtonState s) {
    KeyboardInput in;
    in.key_code = k;
    in.state = s;
    in.window = window();
    send(in);
  };
  key(KeyCode::ControlLeft, ButtonState::Pressed);
  key(KeyCode::Equal, ButtonState::Pressed);
  frame();
  EXPECT_FLOAT_EQ(camera().second.scale, 0.9f);
  key(KeyCode::Digit0, ButtonState::Pressed);
  frame();
  EXPECT_EQ(camera().second.scale, 1.0f);
}

TEST_F(Canvas, MiddleDragPansWithAnyTool) {
  move_to(600, 300);
  frame();
  frame();  // the canvas rectangle is recorded
  send(MouseButtonInput{MouseButton::Middle, ButtonState::Pressed, window()});
  frame();
  move_to(610, 320);
  frame();
  EXPECT_EQ(camera().first.translation.x, -10.0f);
  EXPECT_EQ(camera().first.translation.y, 20.0f);
  send(MouseButtonInput{MouseButton::Middle, ButtonState::Released, window()});
  frame();
  move_to(700, 320);
  frame();
  EXPECT_EQ(camera().first.translation.x, -10.0f) << "released: the view stays";
  EXPECT_FALSE(app.world().res<canvas::PanState>().active);
}

TEST_F(Canvas, SecondaryClickIsARightClickWithinOneFrame) {
  app.world().write_message(pointer::SecondaryClick{});
  app.world().write_message(pointer::SecondaryClick{});
  frame();
  EXPECT_TRUE(ptr().buttons.just_pressed(MouseButton::Right));
  EXPECT_TRUE(ptr().buttons.just_released(MouseButton::Right));
  EXPECT_FALSE(ptr().buttons.pressed(MouseButton::Right));
  frame();
  EXPECT_FALSE(ptr().buttons.just_pressed(MouseButton::Right)) << "several in one frame count as one";
}

TEST_F(Canvas, TwoFingerTapAsksForUndo) {
  touch(TouchPhase::Started, 1, {600, 300});
  touch(TouchPhase::Started, 2, {700, 300});
  frame();
  touch(TouchPhase::Ended, 1, {600, 300});
  touch(TouchPhase::Ended, 2, {700, 300});
  frame();
  frame();
  EXPECT_EQ(undos, 1);
  EXPECT_EQ(redos, 0);
}

TEST_F(Canvas, PanToolDragsWithTheLeftButtonAndStopsOverTheGui) {
  app.world().insert_resource(tools::ActiveTool::Pan);
  gui_window = true;  // a window over the canvas at (0, 0)-(300, 200)
  frame();
  frame();
  // A press over the window starts nothing.
  move_to(100, 100);
  frame();
  button(MouseButton::Left, ButtonState::Pressed);
  frame();
  move_to(150, 100);
  frame();
  EXPECT_FALSE(app.world().res<canvas::PanState>().active);
  button(MouseButton::Left, ButtonState::Released);
  frame();

  // A drag started on the canvas follows the pointer.
  move_to(600, 400);
  frame();
  button(MouseButton::Left, ButtonState::Pressed);
  frame();
  move_to(620, 400);
  frame();
  EXPECT_EQ(translation(), (Vec2{-20, 0}));
  // Over the window the view stands still ...
  move_to(100, 100);
  frame();
  frame();
  EXPECT_EQ(translation(), (Vec2{-20, 0}));
  EXPECT_TRUE(app.world().res<canvas::PanState>().active);
  // ... and back on the canvas it goes on without a jump.
  move_to(640, 420);
  frame();
  EXPECT_EQ(translation(), (Vec2{-20, 0}));
  move_to(650, 420);
  frame();
  EXPECT_EQ(translation(), (Vec2{-30, 0}));

  // Another tool ends a left-button drag.
  app.world().insert_resource(tools::ActiveTool::Select);
  frame();
  EXPECT_FALSE(app.world().res<canvas::PanState>().active);
}

TEST_F(Canvas, TouchesOverTheGuiAreIgnoredAndSilenceTheMouse) {
  gui_window = true;
  frame();
  frame();
  // A finger landing on the window never becomes a press, even when held.
  touch(TouchPhase::Started, 1, {100, 100});
  frame();
  t += 300;
  touch(TouchPhase::Moved, 1, {600, 400});
  frame();
  EXPECT_FALSE(ptr().buttons.pressed(MouseButton::Left));
  // While it is down the mouse is not read.
  move_to(500, 300);
  button(MouseButton::Right, ButtonState::Pressed);
  frame();
  EXPECT_FALSE(ptr().buttons.pressed(MouseButton::Right));
  EXPECT_FALSE(ptr().screen);
  touch(TouchPhase::Ended, 1, {600, 400});
  frame();
  t += 600;  // half a second after the last touch the mouse counts again
  frame();
  EXPECT_TRUE(ptr().buttons.pressed(MouseButton::Right));
  EXPECT_EQ(ptr().source, pointer::PointerSource::Mouse);

  // A finger held on the canvas for 0.12 s presses at its start point.
  touch(TouchPhase::Started, 2, {600, 300});
  frame();
  t += 150;
  frame();
  EXPECT_TRUE(ptr().buttons.just_pressed(MouseButton::Left));
  EXPECT_EQ(ptr().source, pointer::PointerSource::Finger);
  EXPECT_EQ(*ptr().screen, (Vec2{600, 300}));
}

TEST_F(Canvas, GesturesMoveAndZoomTheCameraInOrder) {
  // Pan 10 px right at scale 1, then spread twice about the window centre;
  // a second gesture pans at the halved scale.
  app.world().write_message(pointer::CanvasGesture{{10, 0}, {640, 360}, 2.0f});
  app.world().write_message(pointer::CanvasGesture{{0, 10}, {640, 360}, 1.0f});
  frame();
  EXPECT_FLOAT_EQ(camera().second.scale, 0.5f);
  EXPECT_FLOAT_EQ(translation().x, -10.0f);
  EXPECT_FLOAT_EQ(translation().y, 5.0f);
}

TEST_F(Canvas, RulerMeasuresADragAndDrawsItOverTheCanvas) {
  // The baseline is taken under the select tool, which the test returns to:
  // the active tool's own marks differ from tool to tool.
  auto background_vertices = [] { return ImGui::GetBackgroundDrawList()->VtxBuffer.Size; };
  app.world().insert_resource(tools::ActiveTool::Select);
  move_to(600, 300);
  frame();
  frame();
  const int idle = background_vertices();
  app.world().insert_resource(tools::ActiveTool::Ruler);
  frame();
  button(MouseButton::Left, ButtonState::Pressed);
  frame();
  move_to(600 + 37.795f, 300);
  frame();
  EXPECT_GT(background_vertices(), idle) << "the live measurement is drawn";
  button(MouseButton::Left, ButtonState::Released);
  frame();
  const auto& r = app.world().res<ruler::RulerState>();
  ASSERT_EQ(r.measurements.size(), 1u);
  EXPECT_NEAR(geom::distance(r.measurements[0].first, r.measurements[0].second), 10.0f, 1e-3);
  EXPECT_GT(background_vertices(), idle);

  app.world().insert_resource(tools::ActiveTool::Select);
  move_to(600, 300);  // the edge rulers mark the pointer
  frame();
  frame();
  EXPECT_TRUE(app.world().res<ruler::RulerState>().measurements.empty()) << "another tool empties the ruler";
  EXPECT_EQ(background_vertices(), idle);
}

}  // namespace

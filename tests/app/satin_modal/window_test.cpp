// The conversion window in the assembled editor (headless): opened from
// its request, a middle drag pans the canvas and cuts nothing, a left drag
// across the bar cuts it, the trace button seeds the columns, and the
// convert button writes them into the design and closes the window.
#include <gtest/gtest.h>

#include "app/gui/widgets.h"
#include "app/satin_modal/satin_modal.h"
#include "model/objects/object_list.h"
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

}  // namespace

// A press on the canvas where a hoop frame and a text box's lettering lie
// on top of each other: on the Hoop tab the hoop drag takes it and the text
// box is left alone; elsewhere the text box takes it.

#include <gtest/gtest.h>

#include "app/drawing/hoop/hoop.h"
#include "app/document/pointer/pointer.h"
#include "app/drawing/text_box/plugin.h"
#include "app/panel/ui_side_panel/layer_panel_tab.h"
#include "engine/app.h"
#include "engine/render.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/text_box/text_box.h"
#include "model/tools/active_tool.h"

namespace {

// A 100 x 100 mm hoop at the origin and a text box whose one letter is a
// 10 mm square around the origin.
objects::ObjectList lettering() {
  objects::ObjectList l;
  l.pending_new_bezier = false;
  l.add_new_object();
  objects::DesignObject& o = l.objects[0];
  objects::Subpath s;
  const objects::Vec2 c[] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
  for (int i = 0; i < 4; ++i) {
    const objects::Vec2 a = c[i], b = c[(i + 1) % 4];
    s.segments.push_back({a, a + (b - a) * (1.0f / 3), a + (b - a) * (2.0f / 3), b});
  }
  s.closed = true;
  o.subpaths = {s};
  text_box::TextBox box;
  box.id = 77;
  box.rect_origin = {-5, -5};
  box.rect_size = {10, 10};
  box.object_ids = {o.id};
  box.needs_layout = false;
  o.text_box_id = box.id;
  l.text_boxes = {box};
  l.selected.clear();
  l.changed = false;
  return l;
}

void press_and_drag(engine::App& app, objects::Vec2 from, objects::Vec2 to) {
  auto set = [&](objects::Vec2 p, bool press, bool release) {
    auto ptr = app.world().res_mut<pointer::CanvasPointer>();
    ptr->buttons.clear();
    ptr->world = engine::Vec2{p.x, p.y};
    if (press) ptr->buttons.press(engine::MouseButton::Left);
    if (release) ptr->buttons.release(engine::MouseButton::Left);
    app.update();
  };
  set(from, true, false);
  set((from + to) * 0.5f, false, false);
  set(to, false, false);
  set(to, false, true);
}

TEST(HoopOverTextBox, OnTheHoopTabAPressMovesOnlyTheHoop) {
  struct Case {
    const char* what;
    ui_side_panel::LayerPanelTab tab;
    bool hoop_moves;
    bool text_box_taken;
  };
  const Case cases[] = {
      {"Hoop tab: the hoop", ui_side_panel::LayerPanelTab::Hoop, true, false},
      {"Stitches tab: the text box", ui_side_panel::LayerPanelTab::Stitches, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::App app;
    engine::init_render_resources(app.world());
    app.insert_resource(tools::ActiveTool::Select);
    app.insert_resource(c.tab);
    app.insert_resource(pointer::CanvasPointer{});
    app.insert_resource(lettering());
    hoop::Hoops hoops;
    hoops.hoops.push_back(hoop::HoopFrame{1, "Hoop", 100, 100, {0, 0}});
    app.insert_resource(hoops);
    app.add_plugin<text_box::TextBoxPlugin>();
    app.add_plugin<hoop::HoopPlugin>();
    app.update();
    press_and_drag(app, {5, 0}, {25, 10});  // on the letter's right edge
    const auto& list = app.world().res<objects::ObjectList>();
    const auto& after = app.world().res<hoop::Hoops>().hoops.at(0);
    EXPECT_EQ(after.center_mm == geom::Vec2(20, 10), c.hoop_moves);
    EXPECT_EQ(list.editing_text_box == std::optional<std::uint32_t>(77u), c.text_box_taken);
    if (c.hoop_moves) {
      EXPECT_NEAR(list.text_boxes.at(0).rect_origin.x, -5.0f, 1e-6f);
      EXPECT_NEAR(list.text_boxes.at(0).rect_origin.y, -5.0f, 1e-6f);
    }
  }
}

}  // namespace

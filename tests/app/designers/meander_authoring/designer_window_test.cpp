#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/gui/widgets.h"
#include "app/designers/meander_authoring/meander_authoring.h"
#include "engine/platform_headless.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using engine::ButtonState;
using engine::KeyCode;
using engine::LogicalKey;

struct DesignerWindow : gui_test::Driver {
  DesignerWindow()
      : gui_test::Driver([](engine::App& app) {
          app.world().insert_resource(model_ops_test::list_of({model_ops_test::object(1, {model_ops_test::square(0, 0, 20)})}, {1}));
        }) {}
  meander_authoring::MeanderDesignerState& state() { return res<meander_authoring::MeanderDesignerState>(); }
  void send_key(KeyCode code, const char* text, ButtonState s) {
    engine::KeyboardInput k;
    k.key_code = code;
    if (text) k.logical_key = LogicalKey::character(text);
    k.text = s == ButtonState::Pressed && text ? text : "";
    k.state = s;
    k.window = window();
    engine::headless::send(app, k);
  }
  // The modal takes a few frames to size and centre itself.
  void open(meander_authoring::MeanderDesignerRequest request) {
    write(request);
    for (int i = 0; i < 5; ++i) frame();
  }
  void ctrl(KeyCode code, const char* text) {
    send_key(KeyCode::ControlLeft, nullptr, ButtonState::Pressed);
    frame();
    send_key(code, text, ButtonState::Pressed);
    frame();
    send_key(code, text, ButtonState::Released);
    frame();
    send_key(KeyCode::ControlLeft, nullptr, ButtonState::Released);
    frame();
  }
  bool click_item(std::string_view label) {
    const auto r = gui::item_rect("meander_designer", label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

// An edit in the open designer is one undo step of its own: Ctrl+Z takes it
// back in the designer and never reaches the design behind the window.
TEST(MeanderDesignerWindow, UndoKeysBelongToTheDesigner) {
  DesignerWindow w;
  w.open(meander_authoring::MeanderDesignerRequest{});
  ASSERT_TRUE(w.state().open);
  EXPECT_EQ(w.state().pattern.name, "Waves 10 mm");
  const auto nodes = w.state().pattern.nodes;
  ASSERT_TRUE(w.click_item("Flip up/down"));
  ASSERT_NE(w.state().pattern.nodes, nodes) << "the click missed the button";
  EXPECT_EQ(w.state().undo_stack.size(), 1u);
  w.ctrl(KeyCode::KeyZ, "z");
  EXPECT_EQ(w.state().pattern.nodes, nodes);
  EXPECT_TRUE(w.state().open);
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 1u);
}

// Save writes the trimmed name's file into the user's folder, closes the
// window and lists the tile in the library at once.
TEST(MeanderDesignerWindow, SaveWritesTheFileAndRefreshesTheLibrary) {
  DesignerWindow w;
  const auto file = meander_authoring::user_meanders_dir() / "Foo.tolvmeander";
  std::filesystem::remove(file);
  w.open(meander_authoring::MeanderDesignerRequest{meander_authoring::MeanderDesignerRequest::Mode::New});
  ASSERT_TRUE(w.state().open);
  EXPECT_EQ(w.state().targets, (std::vector<std::uint32_t>{})) << "the square is no meander fill";
  w.state().pattern.name = "  Foo  ";
  w.frame();
  ASSERT_TRUE(w.click_item("Save"));
  w.frame();
  EXPECT_FALSE(w.state().open);
  EXPECT_TRUE(std::filesystem::exists(file));
  const auto& library = w.res<meander_pattern::MeanderLibrary>();
  ASSERT_NE(library.find("Foo"), nullptr);
  EXPECT_EQ(library.find("Foo")->nodes.size(), 2u);
  ASSERT_NE(library.user_file("foo"), nullptr);
  EXPECT_EQ(library.user_file("foo")->path, file);
  std::filesystem::remove(file);
}

}  // namespace

namespace {

// A press that arrives in the same frame as the pointer's move onto a node
// selects the node and leaves it where it was; a drag then moves it.
TEST(MeanderDesignerWindow, PressOnANodeSelectsWithoutMovingIt) {
  DesignerWindow w;
  w.open(meander_authoring::MeanderDesignerRequest{});
  const auto canvas = gui::item_rect("meander_designer", "Canvas");
  ASSERT_TRUE(canvas);
  auto& s = w.state();
  ASSERT_GT(s.zoom, 0.0f);
  const objects::Vec2 node = s.pattern.nodes[1].p;
  const float x = canvas->centre_x() + (node.x - s.pan.x) * s.zoom;
  const float y = canvas->centre_y() - (node.y - s.pan.y) * s.zoom;
  w.move(x, y - 60.0f);
  engine::headless::send(w.app, engine::CursorMoved{w.window(), engine::Vec2{x, y}, std::nullopt});
  engine::headless::send(w.app, engine::MouseButtonInput{engine::MouseButton::Left, ButtonState::Pressed, w.window()});
  w.frame();
  EXPECT_EQ(s.selected, std::optional<std::size_t>(1));
  EXPECT_EQ(s.pattern.nodes[1].p, node);
  w.move(x, y + 20.0f);
  w.button(ButtonState::Released);
  EXPECT_NEAR(s.pattern.nodes[1].p.y, node.y - 20.0f / s.zoom, 1e-3f);
  EXPECT_EQ(s.undo_stack.size(), 1u) << "the drag is one step";
}

}  // namespace

namespace {

// The row over the canvas and the kind buttons under it act on the state.
TEST(MeanderDesignerWindow, ToolRowAndKindButtons) {
  DesignerWindow w;
  w.open(meander_authoring::MeanderDesignerRequest{});
  auto& s = w.state();
  ASSERT_GT(s.zoom, 0.0f);
  const float fitted = s.zoom;
  const objects::Vec2 pan = s.pan;

  ASSERT_TRUE(w.click_item("Grid"));
  EXPECT_TRUE(s.hide_grid);
  ASSERT_TRUE(w.click_item("Grid"));
  EXPECT_FALSE(s.hide_grid);

  s.zoom = fitted * 3.0f;
  s.pan = pan + objects::Vec2{7, 7};
  w.frame();
  ASSERT_TRUE(w.click_item("Fit view"));
  w.frame();
  EXPECT_FLOAT_EQ(s.zoom, fitted);
  EXPECT_EQ(s.pan, pan);

  // The middle node of the waves is smooth: Corner takes its handles away,
  // one undo step.
  s.selected = 1;
  w.frame();
  ASSERT_TRUE(s.pattern.nodes[1].h_in && s.pattern.nodes[1].h_out);
  const std::size_t steps = s.undo_stack.size();
  ASSERT_TRUE(w.click_item("Corner"));
  w.frame();
  EXPECT_FALSE(s.pattern.nodes[1].h_in || s.pattern.nodes[1].h_out);
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
}

}  // namespace

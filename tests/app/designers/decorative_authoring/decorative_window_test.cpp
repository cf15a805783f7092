/*
 * Drives the decorative create and import windows in a headless app and checks what they leave in
 * the app's resources and on disk. A test writes a request, runs frames until the window is drawn,
 * then finds items by scope and label and clicks the centre of their rectangles. The window state
 * is a resource, so tests also plant a name, nodes or a selection in it directly and run a frame
 * before reading the outcome. Saved patterns go to the user's folder, so the test that writes one
 * removes it before and after.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <imgui.h>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/shell/gui/widgets.h"
#include "engine/gui_pass.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;

struct DecoWindows : gui_test::Driver {
  // The world starts with one square object, id 1, already selected, so a key that leaked past a
  // window would have something to act on.
  DecoWindows()
      : gui_test::Driver([](engine::App& app) {
          app.world().insert_resource(
              model_ops_test::list_of({model_ops_test::object(1, {model_ops_test::square(0, 0, 20)})}, {1}));
        }) {}
  // False means the item has no rectangle to click, and the callers assert on it. True means the
  // click was sent, not that the item was enabled or reacted.
  bool click_deco_item(std::string_view scope, std::string_view label) {
    const auto r = gui::item_rect(scope, label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
  // A key that the focused text field reads from the toolkit.
  void deco_field_key(engine::KeyCode code, ImGuiKey gui_key) {
    // Both the toolkit and the engine are told of the key, and a frame runs between press and
    // release so that the key is seen down before it goes up.
    engine::gui_pass::feed_headless_key(gui_key, true);
    engine::KeyboardInput k;
    k.key_code = code;
    k.window = window();
    engine::headless::send(app, k);
    frame();
    engine::gui_pass::feed_headless_key(gui_key, false);
    // The same event is sent again with just its state changed, so the release matches the press
    // in key code and window.
    k.state = engine::ButtonState::Released;
    engine::headless::send(app, k);
    frame();
  }
  template <class R>
  void open_window(R request) {
    // The request is answered while frames run, and the window's items need to be drawn before
    // item_rect can find them, hence several frames.
    write(request);
    for (int i = 0; i < 5; ++i) frame();
  }
};

// The default figure saved with Done lands in the user's folder as
// MyStitch.tolvdeco and joins the library at once; importing it places a
// Manual object of two stitches named after it.
TEST(DecoWindow, DoneSavesAndImportPlacesTheStitch) {
  DecoWindows w;
  const fs::path file = decorative::user_decoratives_dir() / "MyStitch.tolvdeco";
  // A file left by an earlier run would make the exists check below pass without a save.
  fs::remove(file);
  w.res<objects::ObjectList>().selected.clear();
  w.open_window(decorative_authoring::CreateDecorativeRequest{});
  ASSERT_TRUE(w.res<decorative_authoring::CreateDecorativeState>().open);
  ASSERT_TRUE(w.click_deco_item("decorative_create", "Done"));
  EXPECT_FALSE(w.res<decorative_authoring::CreateDecorativeState>().open);
  ASSERT_TRUE(fs::exists(file));
  bool listed = false;
  for (const auto& p : w.res<decorative::DecoLibrary>().patterns) listed |= p.name == "MyStitch";
  EXPECT_TRUE(listed);

  // Taken by value before the import, since the list itself grows.
  const auto before = w.res<objects::ObjectList>().objects.size();
  w.open_window(decorative_authoring::ImportDecorativeRequest{});
  ASSERT_TRUE(w.res<decorative_authoring::ImportDecorativeState>().open);
  ASSERT_TRUE(w.click_deco_item("decorative_import", "Pattern"));
  // The pattern list has to open before one of its entries can be clicked.
  for (int i = 0; i < 3; ++i) w.frame();
  ASSERT_TRUE(w.click_deco_item("decorative_import", "MyStitch"));
  ASSERT_TRUE(w.res<decorative_authoring::ImportDecorativeState>().pattern);
  ASSERT_TRUE(w.click_deco_item("decorative_import", "Import"));
  EXPECT_FALSE(w.res<decorative_authoring::ImportDecorativeState>().open);
  const auto& list = w.res<objects::ObjectList>();
  ASSERT_EQ(list.objects.size(), before + 1);
  // The imported object goes to the front of the list, ahead of the square.
  EXPECT_EQ(list.objects.front().name, "MyStitch");
  EXPECT_EQ(list.objects.front().manual_points.size(), 2u);
  fs::remove(file);
}

// A name the folder cannot hold is refused in the window, which stays open.
TEST(DecoWindow, RefusedNameKeepsTheWindowOpen) {
  DecoWindows w;
  w.open_window(decorative_authoring::CreateDecorativeRequest{});
  // Joined to the user's folder this name would land one level up, which is the path checked at
  // the end.
  w.res<decorative_authoring::CreateDecorativeState>().name = "../escape";
  w.frame();
  ASSERT_TRUE(w.click_deco_item("decorative_create", "Done"));
  const auto& s = w.res<decorative_authoring::CreateDecorativeState>();
  EXPECT_TRUE(s.open);
  ASSERT_TRUE(s.error);
  EXPECT_FALSE(fs::exists(decorative::user_decoratives_dir().parent_path() / "escape.tolvdeco"));
}

// Delete outside a text field removes the selected node and never reaches
// the design behind the window; Backspace in the name field edits the name.
TEST(DecoWindow, DeleteKeyBelongsToTheWindow) {
  DecoWindows w;
  w.open_window(decorative_authoring::CreateDecorativeRequest{});
  auto& s = w.res<decorative_authoring::CreateDecorativeState>();
  ASSERT_TRUE(s.open);
  const std::vector<objects::PatternNode> three{{objects::Vec2{0, 0}}, {objects::Vec2{2, 5}}, {objects::Vec2{0, 10}}};
  s.nodes = three;
  // The middle of three nodes is selected. After Delete two are left and index 1 stays selected,
  // which is now the node that was last, (0, 10).
  s.selected = 1;
  w.key(engine::KeyCode::Delete);
  EXPECT_EQ(s.nodes.size(), 2u);
  EXPECT_EQ(s.selected, std::optional<std::size_t>(1));
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 1u);

  // Nodes and selection are put back so that a Backspace taken for a node command would show up as
  // a missing node.
  s.nodes = three;
  s.selected = 1;
  ASSERT_TRUE(w.click_deco_item("decorative_create", "Name"));
  w.deco_field_key(engine::KeyCode::Backspace, ImGuiKey_Backspace);
  EXPECT_EQ(s.nodes, three);
  EXPECT_NE(s.name, "MyStitch");
  EXPECT_TRUE(s.open);
}

// On the canvas a double-click puts a node on the line under the pointer
// and selects it; dragging that node puts it under the pointer.
TEST(DecoWindow, CanvasInsertsAndDragsNodes) {
  DecoWindows w;
  w.res<objects::ObjectList>().selected.clear();
  w.open_window(decorative_authoring::CreateDecorativeRequest{});
  auto& s = w.res<decorative_authoring::CreateDecorativeState>();
  const auto canvas = gui::item_rect("decorative_create", "Canvas");
  ASSERT_TRUE(canvas);
  const float cx = canvas->centre_x(), cy = canvas->centre_y();
  // Two clicks on the same point make the double-click. The default figure has two nodes, so the
  // new one lands between them at index 1.
  w.click(cx, cy);
  w.click(cx, cy);
  w.frame();
  ASSERT_EQ(s.nodes.size(), 3u);
  EXPECT_EQ(s.selected, std::optional<std::size_t>(1));
  // A fresh window shows the pattern point (0, 5) at the canvas centre. The line there is
  // straight, so the new node gets no handles.
  EXPECT_NEAR(s.nodes[1].p.x, 0.0f, 1e-4f);
  EXPECT_NEAR(s.nodes[1].p.y, 5.0f, 0.05f);
  EXPECT_FALSE(s.nodes[1].h_in || s.nodes[1].h_out);

  // 30 points right, in steps, with the button held.
  const float zoom = s.zoom;
  w.move(cx, cy);
  w.button(engine::ButtonState::Pressed);
  // Six steps of 5 points make the 30, which is 30 / zoom in pattern units.
  for (int k = 1; k <= 6; ++k) w.move(cx + 5.0f * static_cast<float>(k), cy);
  w.button(engine::ButtonState::Released);
  EXPECT_NEAR(s.nodes[1].p.x, 30.0f / zoom, 0.01f);
  EXPECT_NEAR(s.nodes[1].p.y, 5.0f, 0.05f);
  EXPECT_EQ(s.drag.kind, decorative_authoring::TargetKind::None);
  EXPECT_EQ(s.nodes.size(), 3u);
}

// The kind buttons act on the selected node and leave its neighbour alone.
TEST(DecoWindow, KindRowSetsTheSelectedNodesKind) {
  DecoWindows w;
  w.res<objects::ObjectList>().selected.clear();
  w.open_window(decorative_authoring::CreateDecorativeRequest{});
  auto& s = w.res<decorative_authoring::CreateDecorativeState>();
  ASSERT_EQ(s.nodes.size(), 2u);
  // Without a selected node the row is disabled.
  ASSERT_TRUE(w.click_deco_item("decorative_create", "Smooth"));
  EXPECT_FALSE(s.nodes[1].h_in || s.nodes[1].h_out);

  s.selected = 1;
  w.frame();
  // The steps run in order on the same node: Smooth gives it handles, Free keeps them and records
  // index 1 as the free node, Corner drops the handles and the record.
  struct Step {
    const char* button;
    bool handles;
    std::optional<std::size_t> free_node;
  } const steps[] = {
      {"Smooth", true, std::nullopt},
      {"Free", true, 1},
      {"Corner", false, std::nullopt},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(w.click_deco_item("decorative_create", step.button)) << step.button;
    w.frame();
    EXPECT_EQ(s.nodes[1].h_in.has_value(), step.handles) << step.button;
    EXPECT_EQ(s.nodes[1].h_out.has_value(), step.handles) << step.button;
    EXPECT_EQ(s.free_node, step.free_node) << step.button;
    EXPECT_FALSE(s.nodes[0].h_in || s.nodes[0].h_out) << step.button;
  }
}

}  // namespace

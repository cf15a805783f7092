#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/shell/gui/gui.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/designers/tatami_authoring/tatami_authoring.h"
#include "files/tatami/library_file.h"
#include "model/objects/object_list.h"
#include "engine/gui_pass.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

namespace fs = std::filesystem;
using tatami_authoring::TatamiDesignerState;

// The editor with the designer opened through its request.
struct TatamiWindow : gui_test::Driver {
  template <class Setup>
  explicit TatamiWindow(Setup setup) : gui_test::Driver(setup) {
    open();
  }
  TatamiWindow() { open(); }
  void open() {
    write(tatami_authoring::TatamiDesignerRequest{});
    // The window sizes its row canvas from the height the rest took last
    // frame: a few frames let the layout settle before anything is clicked.
    for (int i = 0; i < 4; ++i) frame();
  }
  TatamiDesignerState& state() { return res<TatamiDesignerState>(); }
  std::optional<gui::Rect> item(std::string_view label) { return gui::item_rect("tatami_designer", label); }
  bool click_item(std::string_view label) {
    const auto r = item(label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
  // Replaces the Name field's text by typing.
  void type_name(const std::string& name) {
    for (int i = 0; i < 3; ++i) frame();  // a message line shown or gone moves the row
    ASSERT_TRUE(click_item("Name"));
    field_key(engine::KeyCode::End, ImGuiKey_End);
    for (std::size_t i = 0; i < 24; ++i) field_key(engine::KeyCode::Backspace, ImGuiKey_Backspace);
    type(name);
    field_key(engine::KeyCode::Enter, ImGuiKey_Enter);
  }
  // A key that a text field with the keyboard reads from the toolkit.
  void field_key(engine::KeyCode code, ImGuiKey gui_key) {
    engine::gui_pass::feed_headless_key(gui_key, true);
    send_key(code, engine::ButtonState::Pressed);
    engine::gui_pass::feed_headless_key(gui_key, false);
    send_key(code, engine::ButtonState::Released);
  }
  void send_key(engine::KeyCode code, engine::ButtonState state) {
    engine::KeyboardInput k;
    k.key_code = code;
    k.state = state;
    k.window = window();
    engine::headless::send(app, k);
    frame();
  }
};

fs::path user_tatami() { return resource::app_data_dir() / "tatami"; }

std::size_t files_under(const fs::path& dir) {
  std::size_t n = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
    n += it->is_regular_file() ? 1 : 0;
  return n;
}

TEST(TatamiDesignerWindow, OpensOnTheBrickAndSavesANamedPatternIntoTheUserFolder) {
  fs::remove_all(user_tatami());
  TatamiWindow w;
  ASSERT_TRUE(w.state().open);
  EXPECT_EQ(w.state().name, "MyTatami");
  EXPECT_EQ(w.state().rows, (std::vector<std::vector<float>>{{0.0f}, {2.0f}}));
  EXPECT_EQ(w.res<tatami::TatamiLibrary>().patterns.size(), 5u);

  w.type_name("T1");
  EXPECT_EQ(w.state().name, "T1");
  ASSERT_TRUE(w.click_item("Save pattern"));
  const fs::path file = user_tatami() / "T1.tolvtatami";
  ASSERT_TRUE(w.state().notice) << w.state().error.value_or("no message");
  EXPECT_EQ(*w.state().notice, "Saved to " + file.string());
  EXPECT_FALSE(w.state().error);
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            R"({"name":"T1","version":2,"width":4.0,"rows":[[0.0],[2.0]]})");
  EXPECT_EQ(w.res<tatami::TatamiLibrary>().patterns.back().name, "T1") << "the library was read again";
  ASSERT_TRUE(w.item("Notice"));

  // Close keeps the pattern for the next opening, without the notice.
  ASSERT_TRUE(w.click_item("Close"));
  EXPECT_FALSE(w.state().open);
  w.write(tatami_authoring::TatamiDesignerRequest{});
  w.frame();
  EXPECT_TRUE(w.state().open);
  EXPECT_EQ(w.state().name, "T1");
  EXPECT_FALSE(w.state().notice);
  fs::remove_all(user_tatami());
}

// Names that are no plain file name show the refusal as the error and write
// nothing, here or anywhere else under the per-user folder.
TEST(TatamiDesignerWindow, UnsafeNamesShowAnErrorAndWriteNothing) {
  fs::remove_all(user_tatami());
  TatamiWindow w;
  const std::size_t before = files_under(resource::app_data_dir());
  for (const char* name : {"CON", "a:b", "x.", "../t"}) {
    w.state().notice = "earlier";
    w.type_name(name);
    ASSERT_EQ(w.state().name, name);
    ASSERT_TRUE(w.click_item("Save pattern"));
    EXPECT_TRUE(w.state().error) << name;
    EXPECT_FALSE(w.state().notice) << name;
    EXPECT_TRUE(w.item("Error")) << name;
  }
  EXPECT_EQ(files_under(resource::app_data_dir()), before);
  EXPECT_FALSE(fs::exists(resource::app_data_dir() / "t.tolvtatami"));
  EXPECT_EQ(w.res<tatami::TatamiLibrary>().patterns.size(), 5u);
}

TEST(TatamiDesignerWindow, ToolKeysSwitchTheToolUnlessTheNameFieldHasTheKeys) {
  TatamiWindow w;
  EXPECT_EQ(w.state().tool, tatami_authoring::TatamiTool::Move);
  w.key(engine::KeyCode::KeyP);
  EXPECT_EQ(w.state().tool, tatami_authoring::TatamiTool::Pencil);
  w.key(engine::KeyCode::KeyC);
  EXPECT_EQ(w.state().tool, tatami_authoring::TatamiTool::Cut);
  ASSERT_TRUE(w.click_item("Name"));
  w.key(engine::KeyCode::KeyM, "m");
  EXPECT_EQ(w.state().tool, tatami_authoring::TatamiTool::Cut) << "typed into the name instead";
}

// Delete merges the selected stitch into the one before and stays in the
// window: the object selected in the design behind it is kept.
TEST(TatamiDesignerWindow, DeleteMergesTheSelectedStitchAndLeavesTheDesignAlone) {
  const auto obj = model_ops_test::object(1, {model_ops_test::square(0, 0, 20)});
  TatamiWindow w([obj](engine::App& app) {
    app.world().insert_resource(model_ops_test::list_of({obj}, {obj.id}));
  });
  w.state().rows = {{0.0f, 1.0f, 2.0f}, {1.0f}};
  w.state().selected = tatami_authoring::Selection{0, 1};
  w.key(engine::KeyCode::Delete);
  EXPECT_EQ(w.state().rows, (std::vector<std::vector<float>>{{0.0f, 2.0f}, {1.0f}}));
  EXPECT_FALSE(w.state().selected);
  w.state().selected = tatami_authoring::Selection{1, 0};
  w.key(engine::KeyCode::Backspace);
  EXPECT_EQ(w.state().rows[1], std::vector<float>{1.0f}) << "a row keeps its last penetration";
  EXPECT_FALSE(w.state().selected);
  w.frame();
  EXPECT_EQ(w.res<objects::ObjectList>().objects.size(), 1u);
}

// Gestures on the row canvas reach the rows: a Move drag of a penetration
// stops 0.2 mm before the next one, and the Cut tool's click splits the
// stitch under the pointer.
TEST(TatamiDesignerWindow, CanvasGesturesEditTheRows) {
  TatamiWindow w;
  w.state().rows = {{0.0f, 2.0f}};
  w.state().fit_pending = true;
  // Few preview rows: without a renderer the toolkit holds one draw list
  // to 16-bit indices, which a dense thread preview outgrows.
  w.state().row_spacing_mm = 1.0f;
  for (int i = 0; i < 3; ++i) w.frame();
  const auto canvas = w.item("Rows");
  ASSERT_TRUE(canvas);
  const TatamiDesignerState& s = w.state();
  const auto screen_x = [&](float mm) { return (mm - s.pan_x_mm) * s.zoom + canvas->min_x; };
  const float row_y = canvas->min_y + 18.0f + (0.0f - s.pan_y_rows) * s.row_height_px + s.row_height_px / 2.0f;
  w.move(screen_x(2.0f), row_y);
  w.button(engine::ButtonState::Pressed);
  for (float mm : {2.5f, 3.2f, 3.97f}) w.move(screen_x(mm), row_y);
  w.button(engine::ButtonState::Released);
  ASSERT_EQ(w.state().rows.size(), 1u);
  ASSERT_EQ(w.state().rows[0].size(), 2u);
  EXPECT_NEAR(w.state().rows[0][1], 3.8f, 1e-4f);
  EXPECT_FALSE(w.state().drag);

  w.key(engine::KeyCode::KeyC);
  ASSERT_EQ(w.state().tool, tatami_authoring::TatamiTool::Cut);
  w.click(screen_x(1.04f), row_y);
  ASSERT_EQ(w.state().rows[0].size(), 3u);
  EXPECT_NEAR(w.state().rows[0][1], 1.0f, 1e-4f);
  EXPECT_EQ(w.state().selected, (tatami_authoring::Selection{0, 1}));
}

// The preview strip fills its stitches once per change of what it shows.
TEST(TatamiDesignerPreview, StitchesAreFilledAgainOnlyWhenTheirInputsChange) {
  tatami_authoring::TatamiPreviewCache cache;
  const objects::TatamiPattern brick{"Brick", {{0.0f}, {2.0f}}, 4.0f};
  const auto sizing = *tatami_authoring::preview_sizing(300.0f, 100.0f, 0.5f);
  const auto* first = tatami_authoring::preview_stitches(cache, brick, sizing).data();
  const std::size_t count = cache.stitches.size();
  ASSERT_GT(count, 10u);
  EXPECT_EQ(tatami_authoring::preview_stitches(cache, brick, sizing).data(), first) << "kept, not filled again";
  objects::TatamiPattern finer = brick;
  finer.rows[0].push_back(1.0f);
  EXPECT_GT(tatami_authoring::preview_stitches(cache, finer, sizing).size(), count);
  auto wider = sizing;
  wider.width_mm *= 2.0f;
  EXPECT_GT(tatami_authoring::preview_stitches(cache, brick, wider).size(), count);
}

// After a restart, a tatami fill's picker lists the saved pattern, and
// picking it copies the pattern into the fill.
TEST(TatamiDesignerWindow, TheFillPickerOffersASavedPattern) {
  fs::remove_all(user_tatami());
  ASSERT_TRUE(tatami::write_pattern_file({"T1", {{0.0f, 1.0f}, {2.0f}}, 3.0f}, user_tatami()).ok());
  const auto obj = model_ops_test::object(1, {model_ops_test::square(0, 0, 20)});
  gui_test::Driver e([obj](engine::App& app) {
    app.world().insert_resource(model_ops_test::list_of({obj}, {obj.id}));
  });
  for (int i = 0; i < 3; ++i) e.frame();
  const auto section = gui::item_rect("ui_side_panel.sections", "Stitch style");
  ASSERT_TRUE(section);
  e.click(section->centre_x(), section->centre_y());
  e.frame();
  const auto fill = gui::item_rect("stitch_style", "Fill");
  ASSERT_TRUE(fill);
  e.click(fill->centre_x(), fill->centre_y());
  for (int i = 0; i < 3; ++i) e.frame();
  // The grid shows every entry without scrolling the list.
  const auto grid = gui::item_rect("fill_tatami_patterns", "view_grid");
  ASSERT_TRUE(grid);
  e.click(grid->centre_x(), grid->centre_y());
  for (int i = 0; i < 3; ++i) e.frame();
  auto entry = gui::item_rect("fill_tatami_patterns", "T1");
  ASSERT_TRUE(entry) << "the picker lists the user's pattern";
  // The side panel scrolls the entry up into the window.
  for (int i = 0; i < 20 && entry && entry->max_y > ImGui::GetIO().DisplaySize.y - 4.0f; ++i) {
    e.move(entry->centre_x(), ImGui::GetIO().DisplaySize.y - 40.0f);
    engine::headless::send(e.app, engine::MouseWheel{engine::MouseScrollUnit::Line, 0, -1, e.window()});
    e.frame();
    e.frame();
    entry = gui::item_rect("fill_tatami_patterns", "T1");
  }
  ASSERT_TRUE(entry);
  ASSERT_GT(entry->height(), 10.0f);
  e.click(entry->centre_x(), entry->centre_y());
  e.frame();
  const auto& style = e.res<objects::ObjectList>().objects[0].stitch_style;
  const auto* f = style.get_if<objects::StitchStyle::Fill>();
  ASSERT_NE(f, nullptr);
  const auto* parallel = f->algorithm.get_if<objects::FillAlgorithm::Parallel>();
  ASSERT_NE(parallel, nullptr);
  ASSERT_TRUE(parallel->pattern);
  EXPECT_EQ(*parallel->pattern, (objects::TatamiPattern{"T1", {{0.0f, 1.0f}, {2.0f}}, 3.0f}));
  fs::remove_all(user_tatami());
}

}  // namespace

// Undo and redo in the assembled editor as a user meets them, driven without
// a window: paths drawn with the pen and a name typed in the side panel,
// undone and redone with each tool, with idle frames and clicks between the
// steps. Nothing the editor does to a restored design may count as an edit:
// that would be committed as a new step and take the redo steps away.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "app/shell/gui/widgets.h"
#include "app/document/history/history.h"
#include "files/font/store.h"
#include "files/history/history.h"
#include "files/io/design.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "model/tools/active_tool.h"
#include "engine/gui_pass.h"
#include "support/gui_driver.h"

namespace {

using engine::ButtonState;
using engine::KeyCode;
using engine::LogicalKey;
using tools::ActiveTool;

using Points = std::vector<std::pair<float, float>>;

struct HistoryEditor : gui_test::Driver {
  objects::ObjectList& list() { return res<objects::ObjectList>(); }
  const history::History& hist() { return res<history::History>(); }
  std::string saved() {
    auto text = io::design_to_json(list(), res<reference::ReferenceImageList>(), res<hoop::Hoops>(),
                                   res<::font::FontStore>());
    EXPECT_TRUE(text);
    return text ? text.value() : std::string();
  }
  void settle(int frames = 4) {
    for (int i = 0; i < frames; ++i) frame();
  }
  // A key that a focused text field edits with: the GUI sees it as well.
  void field_key(KeyCode code, ImGuiKey gui_key) {
    engine::gui_pass::feed_headless_key(gui_key, true);
    send_key(code, nullptr, ButtonState::Pressed);
    frame();
    engine::gui_pass::feed_headless_key(gui_key, false);
    send_key(code, nullptr, ButtonState::Released);
    frame();
  }
  // Edit > `entry`, clicked where the menu bar drew it.
  void menu(const char* entry) {
    const auto edit = gui::item_rect("menu_bar", "Edit");
    ASSERT_TRUE(edit);
    click(edit->centre_x(), edit->centre_y());
    frame();
    const auto at = gui::item_rect("menu_bar", entry);
    ASSERT_TRUE(at) << entry;
    click(at->centre_x(), at->centre_y());
    settle();
  }
  void undo() { ctrl(KeyCode::KeyZ, "z"); }
  void redo() { ctrl(KeyCode::KeyY, "y"); }
  // "Create Bezier", the top button of the toolbar's "Add" group.
  void arm_pen() {
    click(26, 492);
    move(26, 440);
  }
  void pen(const Points& clicks) {
    for (const auto& [x, y] : clicks) {
      click(x, y);
      frame();
    }
  }
  // Objects and path segments: what a pen click adds to.
  std::pair<std::size_t, std::size_t> drawn() {
    std::size_t n = 0;
    for (const auto& o : list().objects)
      for (const auto& s : o.subpaths) n += s.segments.size();
    return {list().objects.size(), n};
  }
};

// A triangle closed on its first corner and a rectangle, in window points.
const Points kTriangle = {{500, 300}, {640, 310}, {560, 420}, {500, 300}};
const Points kRectangle = {{700, 250}, {820, 250}, {820, 330}, {700, 330}, {700, 250}};
constexpr std::pair<float, float> kEmptyCanvas = {860, 470};

enum class After { Escape, EditTool, PenArmed };

// Draws both paths with the pen and leaves the editor with the tool of the
// case: Escape (the Select tool), N (the Edit tool on the rectangle) or the
// pen still armed.
void draw_both(HistoryEditor& e, After after) {
  e.arm_pen();
  e.pen(kTriangle);
  e.key(KeyCode::Escape);
  e.arm_pen();
  e.pen(kRectangle);
  if (after == After::Escape) e.key(KeyCode::Escape);
  if (after == After::EditTool) e.key(KeyCode::KeyN);
  e.settle();
}

// Between two steps: idle frames and a click. With the pen armed a click on
// the canvas would draw, so that case clicks the empty end of the menu bar.
void pause_and_click(HistoryEditor& e, After after) {
  e.settle();
  if (after == After::PenArmed)
    e.click(1000, 8);
  else
    e.click(kEmptyCanvas.first, kEmptyCanvas.second);
  e.settle();
}

TEST(HistoryEditor, EveryStepOfTwoPenPathsUndoesAndRedoesWithEveryTool) {
  struct Case {
    const char* what;
    After after;
    ActiveTool tool;
  };
  const Case cases[] = {
      {"Escape: the Select tool", After::Escape, ActiveTool::Select},
      {"N: the Edit tool", After::EditTool, ActiveTool::Edit},
      {"the pen still armed", After::PenArmed, ActiveTool::Pen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryEditor e;
    draw_both(e, c.after);
    pause_and_click(e, c.after);
    ASSERT_EQ(e.res<ActiveTool>(), c.tool);
    ASSERT_EQ(e.list().objects.size(), 2u);
    const std::size_t steps = e.hist().undo_stack.size();
    ASSERT_EQ(steps, kTriangle.size() + kRectangle.size()) << "one step a pen click";
    const std::string drawn = e.saved();

    std::vector<std::pair<std::size_t, std::size_t>> left;
    for (std::size_t i = 1; i <= steps; ++i) {
      e.undo();
      pause_and_click(e, c.after);
      left.push_back(e.drawn());
      EXPECT_EQ(e.hist().undo_stack.size(), steps - i) << "undo " << i;
      EXPECT_EQ(e.hist().redo_stack.size(), i) << "undo " << i << " lost its redo steps";
    }
    EXPECT_TRUE(e.list().objects.empty());
    // Each undo took exactly one click away: the rectangle's segments, its
    // first click (the object), then the triangle's. (Objects, segments.)
    const std::vector<std::pair<std::size_t, std::size_t>> want = {{2, 6}, {2, 5}, {2, 4}, {2, 3}, {1, 3},
                                                                   {1, 2}, {1, 1}, {1, 0}, {0, 0}};
    EXPECT_EQ(left, want);

    for (std::size_t i = 1; i <= steps; ++i) {
      if (i > 1) pause_and_click(e, c.after);
      e.redo();
      e.settle();
      EXPECT_EQ(e.hist().redo_stack.size(), steps - i) << "redo " << i;
    }
    // As left before the first undo, selection included.
    EXPECT_EQ(e.saved(), drawn);
  }
}

// The Name field in the side panel's Object section: typing, correcting and
// Enter make one step; Undo and Redo keep each other's step; a click on
// empty canvas in between changes nothing.
TEST(HistoryEditor, ANameTypedInThePanelIsOneStep) {
  HistoryEditor e;
  e.arm_pen();
  e.pen({{500, 300}, {640, 310}, {560, 420}});
  e.key(KeyCode::Escape);
  e.click(570, 305);  // on the first side: the path is selected
  e.settle();
  ASSERT_EQ(e.list().selected.size(), 1u);
  const std::size_t steps = e.hist().undo_stack.size();
  ASSERT_EQ(steps, 3u);

  const auto field = gui::item_rect("ui_side_panel.object", "Name");
  ASSERT_TRUE(field);
  e.click(field->centre_x(), field->centre_y());
  e.field_key(KeyCode::End, ImGuiKey_End);
  for (int i = 0; i < 8; ++i) e.field_key(KeyCode::Backspace, ImGuiKey_Backspace);
  e.type("Leaq");
  e.field_key(KeyCode::Backspace, ImGuiKey_Backspace);
  e.type("f");
  e.field_key(KeyCode::ArrowLeft, ImGuiKey_LeftArrow);
  e.field_key(KeyCode::Home, ImGuiKey_Home);
  e.field_key(KeyCode::Delete, ImGuiKey_Delete);
  e.type("L");
  e.settle();
  EXPECT_EQ(e.list().objects[0].name, "Leaf");
  EXPECT_EQ(e.hist().undo_stack.size(), steps) << "a half-typed name was committed";
  e.field_key(KeyCode::Enter, ImGuiKey_Enter);
  e.settle();
  ASSERT_EQ(e.hist().undo_stack.size(), steps + 1);
  const std::string named = e.saved();

  e.menu("Undo");
  EXPECT_EQ(e.list().objects[0].name, "Object 1");
  EXPECT_TRUE(e.hist().can_redo());
  e.menu("Redo");  // a greyed entry would do nothing
  EXPECT_EQ(e.saved(), named);

  e.click(kEmptyCanvas.first, kEmptyCanvas.second);
  e.settle();
  EXPECT_TRUE(e.list().selected.empty());
  const std::string left = e.saved();
  // The name, then the pen's clicks: two segments, one, none.
  for (const std::size_t segments : {2u, 1u, 0u}) {
    e.undo();
    e.settle();
    ASSERT_EQ(e.list().objects.size(), 1u);
    EXPECT_EQ(e.list().objects[0].name, "Object 1");
    EXPECT_EQ(e.drawn().second, segments);
  }
  for (int i = 0; i < 3; ++i) {
    e.redo();
    e.settle();
  }
  EXPECT_EQ(e.saved(), left);
  EXPECT_EQ(e.list().objects[0].name, "Leaf");
}

}  // namespace

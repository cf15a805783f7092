// Page Up, Page Down, Home and End through the layer order, and Ctrl+B.

#include <gtest/gtest.h>

#include "app/drawing/tools/layer_keys.h"
#include "app/shell/gui/widgets.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"
#include "support/model_fixtures.h"

namespace {

using engine::KeyCode;
using model_ops_test::object;
using model_ops_test::square;
using Tab = ui_side_panel::LayerPanelTab;

// Keys pile up in one input with no release between them, so two keys in the list count as held
// together; Ctrl+B is built this way.
engine::ButtonInput<KeyCode> pressed(std::initializer_list<KeyCode> keys) {
  engine::ButtonInput<KeyCode> in;
  for (KeyCode k : keys) in.press(k);
  return in;
}

// Reads the ids in list order, which is front to back, so an expected vector such as {2, 1, 3}
// means that 2 is now in front.
std::vector<std::uint32_t> order(const objects::ObjectList& l) {
  std::vector<std::uint32_t> ids;
  for (const auto& o : l.objects) ids.push_back(o.id);
  return ids;
}

// Objects 1..5 front to back; 3 and 4 laid out by text box 9.
objects::ObjectList design(std::vector<std::uint32_t> selected) {
  std::vector<objects::DesignObject> objs;
  for (std::uint32_t id = 1; id <= 5; ++id) objs.push_back(object(id, {square(float(id) * 10, 0, 5)}));
  // Ids start at 1 and indices at 0, so objs[2] and objs[3] are objects 3 and 4. The Home case
  // uses the same 9 as its edited text box.
  objs[2].text_box_id = 9;
  objs[3].text_box_id = 9;
  auto l = model_ops_test::list_of(std::move(objs), std::move(selected));
  return l;
}

// Neighbours with one text box id move as a block. Page Down on 2 therefore passes both 3 and 4 in
// one step and gives 1 3 4 2 5, not 1 3 2 4 5.
TEST(LayerKeys, MoveThePrimaryObjectWithItsTextBoxBlock) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    std::optional<std::uint32_t> text_box;
    std::initializer_list<KeyCode> keys;
    Tab tab;
    std::vector<std::uint32_t> want;
    // The expected return value, which is not the same as a changed order: Home on object 1,
    // already in front, returns true and leaves 1 2 3 4 5. It is false when the tab, the selection
    // or the key gives nothing to do.
    bool acted;
  };
  const Case cases[] = {
      {"Page Up", {2}, std::nullopt, {KeyCode::PageUp}, Tab::Stitches, {2, 1, 3, 4, 5}, true},
      {"Page Down", {2}, std::nullopt, {KeyCode::PageDown}, Tab::Stitches, {1, 3, 4, 2, 5}, true},
      {"Page Up wins over End", {2}, std::nullopt, {KeyCode::End, KeyCode::PageUp}, Tab::Stitches, {2, 1, 3, 4, 5},
       true},
      {"Home with only a text box", {}, 9u, {KeyCode::Home}, Tab::Stitches, {3, 4, 1, 2, 5}, true},
      {"End", {1}, std::nullopt, {KeyCode::End}, Tab::Stitches, {2, 3, 4, 5, 1}, true},
      {"Home at the front", {1}, std::nullopt, {KeyCode::Home}, Tab::Stitches, {1, 2, 3, 4, 5}, true},
      {"the references tab moves no object", {2}, std::nullopt, {KeyCode::PageUp}, Tab::References, {1, 2, 3, 4, 5},
       false},
      {"nothing selected", {}, std::nullopt, {KeyCode::PageUp}, Tab::Stitches, {1, 2, 3, 4, 5}, false},
      {"no key", {2}, std::nullopt, {KeyCode::KeyA}, Tab::Stitches, {1, 2, 3, 4, 5}, false},
  };
  for (const Case& c : cases) {
    auto list = design(c.selected);
    // An edited text box can stand in for a selection. In the Home case nothing is selected, and 9
    // alone brings 3 and 4 to the front in their own order.
    list.editing_text_box = c.text_box;
    EXPECT_EQ(tools::apply_layer_keys(list, pressed(c.keys), c.tab), c.acted) << c.what;
    EXPECT_EQ(order(list), c.want) << c.what;
    // On this tab the keys reorder objects but leave the selection alone, even where the text box
    // named the block.
    EXPECT_EQ(list.selected, c.selected) << c.what;
  }
}

// Only object 1 is selected, but 2 has the same red, so End moves both behind 3 and the selection
// grows from {1} to {1, 2}.
TEST(LayerKeys, OnTheColoursTabEndMovesTheColourGroupAndSelectsIt) {
  auto list = model_ops_test::list_of(
      {object(1, {square(0, 0, 5)}), object(2, {square(0, 0, 5)}), object(3, {square(0, 0, 5)})}, {1});
  list.objects[0].thread_color = {255, 0, 0};
  list.objects[1].thread_color = {255, 0, 0};
  // Starts filled so that the last check can see the key clear it; an empty start would pass
  // without any clearing.
  list.node_selection = {{0, 0}};
  EXPECT_TRUE(tools::apply_layer_keys(list, pressed({KeyCode::End}), Tab::Colours));
  EXPECT_EQ(order(list), (std::vector<std::uint32_t>{3, 1, 2}));
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_TRUE(list.node_selection.empty());
}

// The keys in the assembled editor after a colour group was picked on the
// Colours tab: the whole group moves among the groups between the same two
// stops. Front to back: red 1 2, green 3, blue 4, Stop 5, yellow 6, red 7.
struct ColoursEditor : gui_test::Driver {
  ColoursEditor()
      : gui_test::Driver([](engine::App& app) {
          // Indexed by id - 1. Red occurs on both sides of object 5, so the tab lists two red
          // groups: 1 and 2 before the Stop, and 7 after it.
          const objects::Rgb colours[] = {{255, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                          {255, 0, 0}, {255, 255, 0}, {255, 0, 0}};
          std::vector<objects::DesignObject> objs;
          for (std::uint32_t id = 1; id <= 7; ++id) {
            objs.push_back(object(id, {square(float(id) * 12, 0, 10)}));
            objs.back().thread_color = colours[id - 1];
          }
          // Index 4 is object 5. As a Stop it bounds the moves: End on red 1 2 goes behind blue 4
          // but not past 5, giving 3 4 1 2 5 6 7.
          objs[4].stitch_style = objects::StitchStyle::Stop{};
          app.insert_resource(model_ops_test::list_of(std::move(objs)));
        }) {}
  objects::ObjectList& list() { return res<objects::ObjectList>(); }
  // Looks up where the item was drawn and clicks its centre, then runs another frame before the
  // caller reads any state. False means the item was not drawn, which keeps a missing row apart
  // from a click without effect.
  bool click_item(std::string_view scope, std::string_view label) {
    const auto r = gui::item_rect(scope, label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
};

TEST(LayerKeys, AfterAPickOnTheColoursTabTheKeysMoveTheColourGroup) {
  struct Case {
    const char* what;
    // The label holds the colour and the number of objects, and the number is what tells the two
    // red groups apart: (2) is objects 1 and 2, (1) is object 7.
    const char* row;  // the colour group picked
    KeyCode key;
    std::vector<std::uint32_t> want;
    std::vector<std::uint32_t> selected;
  };
  const Case cases[] = {
      {"Page Up", "#00FF00  (1)", KeyCode::PageUp, {3, 1, 2, 4, 5, 6, 7}, {3}},
      {"Page Down", "#FF0000  (2)", KeyCode::PageDown, {3, 1, 2, 4, 5, 6, 7}, {1, 2}},
      {"Home", "#0000FF  (1)", KeyCode::Home, {4, 1, 2, 3, 5, 6, 7}, {4}},
      {"End", "#FF0000  (2)", KeyCode::End, {3, 4, 1, 2, 5, 6, 7}, {1, 2}},
      {"End stops at the Stop", "#00FF00  (1)", KeyCode::End, {1, 2, 4, 3, 5, 6, 7}, {3}},
      {"Home stops at the Stop", "#FF0000  (1)", KeyCode::Home, {1, 2, 3, 4, 5, 7, 6}, {7}},
      {"Page Up at the Stop moves nothing", "#FFFF00  (1)", KeyCode::PageUp, {1, 2, 3, 4, 5, 6, 7}, {6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new editor for each case, because a key changes the order and each expected order is
    // worked out from 1 to 7.
    ColoursEditor e;
    ASSERT_TRUE(e.click_item("ui_side_panel.tabs", "Colours"));
    ASSERT_TRUE(e.click_item("ui_side_panel.colours", c.row));
    // Without a selection the order check of "Page Up at the Stop" would pass although no group
    // had been tried.
    ASSERT_FALSE(e.list().selected.empty()) << "the row click selected nothing";
    e.key(c.key);
    e.frame();
    EXPECT_EQ(order(e.list()), c.want);
    EXPECT_EQ(e.list().selected, c.selected);
  }
}

TEST(BranchKey, BranchesOrDissolves) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    bool ctrl;
    bool second_red;
    bool branched;
  };
  const Case cases[] = {
      {"two of one colour", {1, 2}, true, false, true},
      {"B without Ctrl", {1, 2}, false, false, false},
      {"one object", {1}, true, false, false},
      {"colours differ in one byte", {1, 2}, true, true, false},
  };
  for (const Case& c : cases) {
    auto list = model_ops_test::list_of({object(1, {square(0, 0, 5)}), object(2, {square(4, 0, 5)})}, c.selected);
    // One step in one channel is enough to refuse the branch, so colours have to match exactly.
    if (c.second_red) list.objects[1].thread_color = {1, 0, 0};
    auto keys = c.ctrl ? pressed({KeyCode::ControlLeft, KeyCode::KeyB}) : pressed({KeyCode::KeyB});
    EXPECT_EQ(tools::apply_branch_key(list, keys), c.branched) << c.what;
    EXPECT_EQ(list.branch_groups.size(), c.branched ? 1u : 0u) << c.what;
  }
  // Ctrl+B on a member dissolves its group whatever else is selected.
  auto list = model_ops_test::list_of({object(1, {square(0, 0, 5)}), object(2, {square(4, 0, 5)}), object(3, {})}, {1, 2});
  tools::apply_branch_key(list, pressed({KeyCode::ControlLeft, KeyCode::KeyB}));
  ASSERT_EQ(list.branch_groups.size(), 1u);
  list.selected = {list.branch_groups[0].member_ids[0], 3};
  // Object 3 is outside the group, so one member in a mixed selection is enough to dissolve it.
  // The right Ctrl key counts like the left one used above.
  EXPECT_TRUE(tools::apply_branch_key(list, pressed({KeyCode::ControlRight, KeyCode::KeyB})));
  EXPECT_TRUE(list.branch_groups.empty());
}

}  // namespace

/*
 * Checks the toolbar's rules on object lists built by hand, without drawing anything.
 * offered_tools derives the set of tools from the list, enforce_tool_rules corrects the current
 * tool in place, and apply_toolbar_clicks carries a click over to the tool, the list and, where
 * pointers are given, the text box placement and the panel tab. Most lists come from with_primary,
 * which holds one new object of a given stitch style.
 */
#include "app/tools/toolbar.h"

#include <gtest/gtest.h>

#include "model/objects/object_list.h"
#include "model/text_box/placement.h"

namespace tools {
namespace {

using objects::ObjectList;
using objects::StitchStyle;
using T = ActiveTool;
using ui_side_panel::LayerPanelTab;

ObjectList with_primary(StitchStyle style) {
  ObjectList list;
  // A new list starts with this flag set, so it is cleared to let the object alone decide the
  // outcome.
  list.pending_new_bezier = false;
  list.add_new_object();
  list.objects.front().stitch_style = std::move(style);
  return list;
}

TEST(Toolbar, OfferedToolsFollowTheSelection) {
  struct Case {
    const char* what;
    ObjectList list;
    std::vector<T> offered;
  };
  ObjectList nothing;
  nothing.pending_new_bezier = false;
  ObjectList armed;  // a new list arms "Create Bezier"
  ObjectList text = with_primary(StitchStyle::Running{});
  // Editing a text box takes precedence over the object: the same running object without it offers
  // four tools, here only Select is left.
  text.editing_text_box = 3;
  ObjectList shape = with_primary(StitchStyle::Fill{});
  // With a shape definition the object offers Select and Edit, but neither Pen nor Meta.
  shape.objects.front().shape = shape::ShapeDef{shape::kind::Ellipse{1, 1}, {}, 0.0f};
  const Case cases[] = {
      {"nothing selected", nothing, {T::Select, T::Ruler}},
      {"bezier armed", armed, {T::Select, T::Pen, T::Edit, T::Meta}},
      {"text box", text, {T::Select}},
      {"shape", shape, {T::Select, T::Edit}},
      {"stop", with_primary(StitchStyle::Stop{}), {T::Select}},
      {"satin", with_primary(StitchStyle::SatinColumn{}), {T::Select, T::SatinColumn, T::Edit, T::Meta}},
      {"manual", with_primary(StitchStyle::Manual{}), {T::Select, T::Pen, T::Edit}},
      {"guide", with_primary(StitchStyle::Guide{}), {T::Select, T::Pen, T::Edit}},
      {"running", with_primary(StitchStyle::Running{}), {T::Select, T::Pen, T::Edit, T::Meta}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(offered_tools(c.list), c.offered);
  }
}

// With nothing selected, Edit is not offered and falls back to Select. Pan and Shape are kept
// although offered_tools does not list them for this selection. The References tab is stricter:
// Ruler, kept on the Stitches tab, becomes Select there, while Pan stays.
TEST(Toolbar, ToolRulesKeepTheToolInsideTheOfferedSet) {
  ObjectList nothing;
  nothing.pending_new_bezier = false;
  struct Case {
    T tool;
    LayerPanelTab tab;
    T expected;
  };
  const Case cases[] = {
      {T::Edit, LayerPanelTab::Stitches, T::Select}, {T::Ruler, LayerPanelTab::Stitches, T::Ruler},
      {T::Pan, LayerPanelTab::Stitches, T::Pan},     {T::Shape, LayerPanelTab::Stitches, T::Shape},
      {T::Ruler, LayerPanelTab::References, T::Select}, {T::Pan, LayerPanelTab::References, T::Pan},
  };
  for (const Case& c : cases) {
    T tool = c.tool;
    enforce_tool_rules(tool, nothing, c.tab);
    EXPECT_EQ(tool, c.expected);
  }
}

TEST(Toolbar, CreateBezierArmsThePenOrKeepsAPlainPathSelected) {
  ObjectList plain = with_primary(StitchStyle::Running{});
  T tool = T::Select;
  // The empty first field means that no tool button was clicked. The placement and the tab may be
  // null, and are then left out. A running path can be drawn on with the pen at once, so nothing
  // is armed and the object stays selected.
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier}, tool, plain, nullptr, nullptr);
  EXPECT_EQ(tool, T::Pen);
  EXPECT_FALSE(plain.pending_new_bezier);
  EXPECT_EQ(plain.selected.size(), 1u);

  ObjectList satin = with_primary(StitchStyle::SatinColumn{});
  // Set beforehand to show that arming the bezier clears a pending satin. The satin object cannot
  // take the new path, so the selection is emptied as well.
  satin.pending_new_satin = true;
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier}, tool, satin, nullptr, nullptr);
  EXPECT_TRUE(satin.pending_new_bezier);
  EXPECT_FALSE(satin.pending_new_satin);
  EXPECT_TRUE(satin.selected.empty());
  // A second click never toggles it off.
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier}, tool, satin, nullptr, nullptr);
  EXPECT_TRUE(satin.pending_new_bezier);
  EXPECT_TRUE(add_button_selected(AddButton::Bezier, tool, satin, nullptr));
}

TEST(Toolbar, OtherAddButtonsSetTheirFlagToolAndTab) {
  ObjectList list = with_primary(StitchStyle::Running{});
  // The placement starts switched on and the tab starts on Guides, so that the resets made by the
  // Satin click can be seen.
  text_box::TextBoxPlacement placement{1};
  LayerPanelTab tab = LayerPanelTab::Guides;
  T tool = T::Select;
  apply_toolbar_clicks({std::nullopt, AddButton::Satin}, tool, list, &placement, &tab);
  EXPECT_EQ(tool, T::SatinColumn);
  EXPECT_TRUE(list.pending_new_satin);
  EXPECT_EQ(placement.state, 0u);
  EXPECT_EQ(tab, LayerPanelTab::Stitches);
  EXPECT_TRUE(list.selected.empty());
  // Runs on what the Satin click left behind: the pending satin has to go, the tool returns to
  // Select, and the placement is switched on again.
  apply_toolbar_clicks({std::nullopt, AddButton::Text}, tool, list, &placement, &tab);
  EXPECT_EQ(tool, T::Select);
  EXPECT_FALSE(list.pending_new_satin);
  EXPECT_EQ(placement.state, 1u);
}

}  // namespace
}  // namespace tools

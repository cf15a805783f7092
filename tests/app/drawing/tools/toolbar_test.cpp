/*
 * Checks the toolbar from its rules to its pictures: which tools a selection offers, what a click
 * does to the tool, the pending flags and the placements, how a flyout opens and closes, and how
 * the icons are drawn. Most tests call the functions directly on a small ObjectList, hand over the
 * tool, tab and placements to be changed, and read them back. Steps inside a test often build on
 * each other, because the same list and tool carry over from one click to the next. The icon setup
 * test is the one that runs the assembled editor.
 */
#include "app/drawing/tools/toolbar.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "model/objects/object_list.h"
#include "model/shape/placement.h"
#include "model/text_box/placement.h"
#include "app/drawing/tools/icon_art.h"
#include "app/drawing/tools/icons.h"
#include "support/gui_driver.h"

namespace tools {
namespace {

using objects::ObjectList;
using objects::StitchStyle;
using T = ActiveTool;
using ui_side_panel::LayerPanelTab;

// A list with one selected object of the given style. A new list has pending_new_bezier set, so it
// is cleared here; otherwise the armed bezier, not the style, could decide what the toolbar
// offers.
ObjectList with_primary(StitchStyle style) {
  ObjectList list;
  list.pending_new_bezier = false;
  list.add_new_object();
  list.objects.front().stitch_style = std::move(style);
  return list;
}

// The vectors are compared in order, so they fix the sequence of the tools as well as the set. An
// edited text box or a shape outranks the style: the text case holds a running object, which alone
// would offer Pen, Edit and Meta too, yet it gets Select only.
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
  text.editing_text_box = 3;
  ObjectList shape = with_primary(StitchStyle::Fill{});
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

// With nothing selected the offered set is Select and Ruler, so Edit falls back to Select while
// Ruler stays. Pan and Shape are kept although they are not in that set. The References tab is
// stricter: Ruler falls back there too, and Pan still stays.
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
    // The rule changes the tool in place, so it works on a copy of the const case.
    T tool = c.tool;
    enforce_tool_rules(tool, nothing, c.tab);
    EXPECT_EQ(tool, c.expected);
  }
}

// A selected running path is drawn on as it is: the tool becomes Pen, nothing is pending and the
// selection stays. A satin column cannot be continued that way, so the click arms a new bezier,
// drops the satin flag and clears the selection.
TEST(Toolbar, CreateBezierArmsThePenOrKeepsAPlainPathSelected) {
  ObjectList plain = with_primary(StitchStyle::Running{});
  T tool = T::Select;
  // The second field is the add button and the third a shape kind. The text placement and the tab
  // may both be null, and the click still does the rest of its work.
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier, std::nullopt}, tool, plain, nullptr, nullptr);
  EXPECT_EQ(tool, T::Pen);
  EXPECT_FALSE(plain.pending_new_bezier);
  EXPECT_EQ(plain.selected.size(), 1u);

  ObjectList satin = with_primary(StitchStyle::SatinColumn{});
  satin.pending_new_satin = true;
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier, std::nullopt}, tool, satin, nullptr, nullptr);
  EXPECT_TRUE(satin.pending_new_bezier);
  EXPECT_FALSE(satin.pending_new_satin);
  EXPECT_TRUE(satin.selected.empty());
  // A second click never toggles it off.
  apply_toolbar_clicks({std::nullopt, AddButton::Bezier, std::nullopt}, tool, satin, nullptr, nullptr);
  EXPECT_TRUE(satin.pending_new_bezier);
  EXPECT_TRUE(add_button_selected(AddButton::Bezier, tool, satin, nullptr));
}

TEST(Toolbar, OtherAddButtonsSetTheirFlagToolAndTab) {
  ObjectList list = with_primary(StitchStyle::Running{});
  // The placement starts armed and the tab on Guides, so that the Satin click has something to
  // reset: state goes from 1 to 0 and the tab to Stitches.
  text_box::TextBoxPlacement placement{1};
  LayerPanelTab tab = LayerPanelTab::Guides;
  T tool = T::Select;
  apply_toolbar_clicks({std::nullopt, AddButton::Satin, std::nullopt}, tool, list, &placement, &tab);
  EXPECT_EQ(tool, T::SatinColumn);
  EXPECT_TRUE(list.pending_new_satin);
  EXPECT_EQ(placement.state, 0u);
  EXPECT_EQ(tab, LayerPanelTab::Stitches);
  EXPECT_TRUE(list.selected.empty());
  // Text has no tool of its own: the tool goes to Select and the placement state of 1 carries the
  // mode. The satin flag drops, so the two add modes do not overlap.
  apply_toolbar_clicks({std::nullopt, AddButton::Text, std::nullopt}, tool, list, &placement, &tab);
  EXPECT_EQ(tool, T::Select);
  EXPECT_FALSE(list.pending_new_satin);
  EXPECT_EQ(placement.state, 1u);
}

// Adding a shape takes two clicks. The button opens the picker with no kind chosen, and the kind
// picked there arms the placement.
TEST(Toolbar, AddShapeOpensThePickerAndAKindArmsThePlacement) {
  ObjectList list = with_primary(StitchStyle::Running{});
  list.pending_new_bezier = list.pending_new_manual = true;
  text_box::TextBoxPlacement placement{1};
  LayerPanelTab tab = LayerPanelTab::References;
  shape::SelectedShapeKind kind{3};
  // A value unlike both the default and an armed placement, so that a reset or a new arming by the
  // first click would show.
  const shape::ShapePlacement dragging{shape::ShapePlacement::State::Dragging, 3, {1, 1}};
  shape::ShapePlacement place = dragging;
  ShapeFlyout picker;
  // Holds pointers to the three locals, so the effect of each click is read back from kind, place
  // and picker.
  const ShapeTargets targets{&kind, &place, &picker};
  T tool = T::Pen;
  apply_toolbar_clicks({std::nullopt, AddButton::Shape, std::nullopt}, tool, list, &placement, &tab, targets);
  EXPECT_EQ(tool, T::Shape);
  EXPECT_EQ(tab, LayerPanelTab::Stitches);
  EXPECT_EQ(placement.state, 0u);
  EXPECT_FALSE(list.pending_new_bezier || list.pending_new_manual || list.pending_new_satin);
  EXPECT_EQ(kind.kind, shape::kNoKind);
  EXPECT_EQ(place, dragging);  // the placement is left as it is
  // Open, with the second flag set: the pointer has not reached the box yet, so the flyout must
  // not close while the pointer is on its way there.
  EXPECT_EQ(picker.flyout, (Flyout{true, true}));
  EXPECT_TRUE(add_button_selected(AddButton::Shape, tool, list, &placement));
  EXPECT_EQ(list.selected.size(), 1u);  // the selection stays

  apply_toolbar_clicks({std::nullopt, std::nullopt, std::uint8_t{2}}, tool, list, &placement, &tab, targets);
  EXPECT_EQ(kind.kind, 2);
  EXPECT_EQ(place, shape::ShapePlacement::armed(2));

  // Another "Add" button ends shape placement.
  apply_toolbar_clicks({std::nullopt, AddButton::Manual, std::nullopt}, tool, list, &placement, &tab, targets);
  // Both the chosen kind and the armed placement go back to their defaults, so nothing of the
  // shape mode outlives the change to Pen.
  EXPECT_EQ(kind.kind, shape::kNoKind);
  EXPECT_EQ(place, shape::ShapePlacement{});
  EXPECT_EQ(tool, T::Pen);
}

// A chosen kind wins and is also written to last_kind; 255 means none is chosen, and then
// last_kind is shown. An out-of-range last_kind of 9 is shown as 0 but stays 9, so the lookup does
// not repair the stored byte.
TEST(Toolbar, ShapePickerShowsTheChosenOrLastKind) {
  struct Case {
    const char* what;
    std::uint8_t last, selected, shown, last_after;
  };
  const Case cases[] = {
      {"nothing chosen yet", 255, 255, 0, 255},
      {"a chosen kind is remembered", 255, 2, 2, 2},
      {"the last kind while none is chosen", 4, 255, 4, 4},
      {"a broken byte shows a rectangle", 9, 255, 0, 9},
  };
  for (const Case& c : cases) {
    ShapeFlyout picker;
    picker.last_kind = c.last;
    EXPECT_EQ(shown_shape_kind(picker, c.selected), c.shown) << c.what;
    EXPECT_EQ(picker.last_kind, c.last_after) << c.what;
  }
}

TEST(Toolbar, FlyoutOpensOnHoverAndClosesWhenLeft) {
  // A click on the button of the current value toggles; otherwise it chooses.
  Flyout f;
  // The second argument says whether the button stands for the current value. With false the click
  // chooses, returns true and leaves the flyout closed; with true it returns false and flips open,
  // as the next two clicks show.
  EXPECT_TRUE(flyout_button_click(f, false));
  EXPECT_EQ(f, Flyout{});
  EXPECT_FALSE(flyout_button_click(f, true));
  EXPECT_TRUE(f.open);
  EXPECT_FALSE(flyout_button_click(f, true));
  EXPECT_FALSE(f.open);

  struct Case {
    const char* what;
    Flyout start;
    bool hovered, has_pointer, in_box, pressed;
    Flyout after;
  };
  // The second flag means that the visit to the box is still to come. From {true, true} a frame
  // inside the box gives {true, false}, and the next frame outside closes it. Without the flag,
  // crossing the gap between button and box would close it at once. A press outside closes it in
  // either state, and a missing pointer changes nothing.
  const Case cases[] = {
      {"hovering the button keeps it", {true, true}, true, true, false, false, {true, true}},
      {"inside the box the visit is seen", {true, true}, false, true, true, false, {true, false}},
      {"kept open on the way to it", {true, true}, false, true, false, false, {true, true}},
      {"left after the visit", {true, false}, false, true, false, false, {}},
      {"a press outside", {true, true}, false, true, false, true, {}},
      {"no pointer leaves it", {true, false}, false, false, false, false, {true, false}},
  };
  for (const Case& c : cases) {
    Flyout g = c.start;
    flyout_after_frame(g, c.hovered, c.has_pointer, c.in_box, c.pressed);
    EXPECT_EQ(g, c.after) << c.what;
  }
  // Opening by hover clears the second flag, so leaving the button without entering the box closes
  // the flyout, as in the "left after the visit" row.
  Flyout h{false, true};
  flyout_button_hover(h);
  EXPECT_EQ(h, (Flyout{true, false}));
}

// Every picture: a 24-unit view box in currentColor only, the size and
// drawing kind of its row, and white ink on transparent at that size.
TEST(ToolIcons, EveryPictureRasterisesWhiteAtItsDeclaredSize) {
  // The two outline kinds declare their size in the source. Filled declares none and is drawn at
  // the 24 units of its view box.
  enum Kind { Outline128, Outline24, Filled };
  struct Case {
    IconIndex index;
    const char* name;
    Kind kind;
  };
  const Case cases[] = {
      {kIconSelect, "icon_select", Outline128},
      {kIconPan, "icon_pan", Outline128},
      {kIconPen, "icon_pen", Outline128},
      {kIconEdit, "icon_edit", Outline128},
      {kIconMeta, "icon_meta", Outline128},
      {kIconSatinColumn, "icon_satin_column", Outline128},
      {kIconRuler, "icon_ruler", Outline128},
      {kIconText, "icon_text", Outline128},
      {kIconManual, "icon_manual", Outline128},
      {kIconShapeAdd, "icon_shape_add", Outline128},
      {kIconShapeRect, "icon_shape_rect", Outline128},
      {kIconShapeEllipse, "icon_shape_ellipse", Outline128},
      {kIconShapeStar, "icon_shape_star", Outline128},
      {kIconShapePolygon, "icon_shape_polygon", Outline128},
      {kIconShapeHeart, "icon_shape_heart", Outline128},
      {kIconStepBack, "icon_step_back", Filled},
      {kIconStepForward, "icon_step_forward", Filled},
      {kIconSidePanel, "icon_side_panel", Outline24},
      {kIconPlay, "icon_play", Filled},
      {kIconPause, "icon_pause", Filled},
  };
  // Stops the test before the loop, which reads cases up to kIconCount and would run past the end
  // of a shorter table.
  ASSERT_EQ(std::size(cases), kIconCount);
  for (std::size_t row = 0; row < kIconCount; ++row) {
    const Case& c = cases[row];
    // Rows have to follow the index order, so a new icon needs its row at the matching place.
    ASSERT_EQ(std::size_t(c.index), row);
    EXPECT_STREQ(icon_name(c.index), c.name);
    const std::string_view src = icon_source(c.index);
    // Only the root tag, up to its first '>', so that a width or fill on a child element can
    // neither satisfy nor upset the checks below.
    const std::string_view root = src.substr(0, src.find('>'));
    EXPECT_NE(root.find(R"(viewBox="0 0 24 24")"), std::string_view::npos) << c.name;
    const char* size = c.kind == Outline128 ? R"(width="128" height="128")"
                       : c.kind == Outline24 ? R"(width="24" height="24")"
                                             : nullptr;
    if (size) {
      EXPECT_NE(root.find(size), std::string_view::npos) << c.name;
      for (const char* rule : {R"(fill="none")", R"(stroke="currentColor")", R"(stroke-width="1.5")",
                               R"(stroke-linecap="round")", R"(stroke-linejoin="round")"})
        EXPECT_NE(root.find(rule), std::string_view::npos) << c.name << " " << rule;
    } else {
      // This text also occurs inside "stroke-width=", so the root of a filled icon cannot carry
      // that attribute either.
      EXPECT_EQ(root.find("width="), std::string_view::npos) << c.name;
      EXPECT_EQ(root.find("height="), std::string_view::npos) << c.name;
      EXPECT_NE(root.find(R"(fill="currentColor")"), std::string_view::npos) << c.name;
    }
    // currentColor is the only colour the source names.
    const std::string white = rewrite_icon_text(src);
    EXPECT_EQ(white.find("currentColor"), std::string::npos) << c.name;
    // The whole source is searched, so "#" bars references such as url(#a) as well as hex colours.
    for (const char* other : {"#", "black", "white", "rgb("})
      EXPECT_EQ(src.find(other), std::string_view::npos) << c.name << " " << other;

    const icons::RgbaImage img = rasterise_icon(c.index);
    const int side = c.kind == Outline128 ? 128 : 24;
    ASSERT_EQ(img.width, side) << c.name;
    ASSERT_EQ(img.height, side) << c.name;
    ASSERT_EQ(img.rgba.size(), std::size_t(side * side * 4)) << c.name;
    std::size_t ink = 0, clear = 0, not_white = 0;
    for (std::size_t p = 0; p < img.rgba.size(); p += 4) {
      // Pixels with zero alpha are skipped, since their colour cannot be seen. Soft edges must
      // still be full white with lower alpha: a premultiplied edge of 128, 128, 128, 128 would
      // count as not white.
      if (img.rgba[p + 3] > 0 && (img.rgba[p] != 255 || img.rgba[p + 1] != 255 || img.rgba[p + 2] != 255))
        ++not_white;
      if (img.rgba[p + 3] > 200) ++ink;
      if (img.rgba[p + 3] == 0) ++clear;
    }
    // At 128 a side there are 16384 pixels, so more than 327 must be nearly opaque and more than
    // 5461 fully clear; at 24 a side, 576 pixels give 11 and 192. Edge pixels with an alpha from 1
    // to 200 count for neither.
    const std::size_t pixels = img.rgba.size() / 4;
    EXPECT_EQ(not_white, 0u) << c.name;
    // A drawing, not a blank or a filled square.
    EXPECT_GT(ink, pixels / 50) << c.name;
    EXPECT_GT(clear, pixels / 3) << c.name;
  }
  // Different pictures for different tools.
  EXPECT_NE(rasterise_icon(kIconSelect).rgba, rasterise_icon(kIconMeta).rgba);
  // Two entries sharing one picture could pass the loop, which looks at each icon alone.
  EXPECT_NE(rasterise_icon(kIconPlay).rgba, rasterise_icon(kIconPause).rgba);
  EXPECT_NE(rasterise_icon(kIconStepBack).rgba, rasterise_icon(kIconStepForward).rgba);
}

// Only the colour is rewritten: declared sizes stay, unlike the side
// panel's icons, so each picture keeps the size its source declares.
TEST(ToolIcons, RewriteMakesCurrentColorWhiteAndKeepsSizes) {
  struct Case {
    const char* what;
    std::string in, out;
  };
  // The match is exact in case, so "currentcolor" stays as it is, and an icon source has to use
  // the spelling with a capital C to come out white.
  const Case cases[] = {
      {"a stroke", R"(<svg stroke="currentColor">)", R"(<svg stroke="white">)"},
      {"every occurrence", R"(<g stroke="currentColor" fill="currentColor"/><path fill="currentColor"/>)",
       R"(<g stroke="white" fill="white"/><path fill="white"/>)"},
      {"a 24-unit size stays", R"(<svg width="24" height="24" viewBox="0 0 24 24">)",
       R"(<svg width="24" height="24" viewBox="0 0 24 24">)"},
      {"a 128-pixel size stays", R"(<svg width="128" height="128">)", R"(<svg width="128" height="128">)"},
      {"other spellings are not the keyword", R"(<svg fill="currentcolor">)", R"(<svg fill="currentcolor">)"},
      {"nothing to do", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(rewrite_icon_text(c.in), c.out) << c.what;
}

// In the assembled editor every entry is filled in the same early frame,
// named and sized as its picture, and later frames keep the same textures.
TEST(ToolIcons, SetupFillsEveryEntryOnce) {
  gui_test::Driver d;
  // A copy, not a reference: after the next frame it is compared with the resource, and a
  // reference would compare the resource with itself.
  const ActiveToolIcons first = d.res<ActiveToolIcons>();
  for (std::size_t i = 0; i < kIconCount; ++i) {
    ASSERT_TRUE(first.icons[i]) << icon_name(i);
    EXPECT_EQ(first.icons[i].name(), icon_name(i));
    // Relies on the index order: icons up to kIconShapeHeart are 128 pixels a side and the ones
    // after it 24. A 128-pixel icon added behind the heart would break this rule.
    const float side = i <= kIconShapeHeart ? 128.0f : 24.0f;
    EXPECT_EQ(first.icons[i].size().x, side) << icon_name(i);
    EXPECT_EQ(first.icons[i].size().y, side) << icon_name(i);
  }
  d.frame();
  EXPECT_TRUE(d.res<ActiveToolIcons>() == first) << "made once, not every frame";
}

// The remembered tab is both read and updated. The call returns true and clears the pending state
// when the tab changes to one other than Stitches, and false otherwise.
TEST(Toolbar, LeavingTheObjectsTabEndsPlacements) {
  ObjectList list = with_primary(StitchStyle::Running{});
  list.pending_new_satin = true;
  text_box::TextBoxPlacement text{1};
  shape::ShapePlacement shape_place = shape::ShapePlacement::armed(2);
  LayerPanelTab remembered = LayerPanelTab::Stitches;
  T tool = T::Shape;
  // Switching back to the objects tab clears nothing.
  EXPECT_FALSE(apply_tab_change(remembered, LayerPanelTab::Stitches, tool, list, &text, &shape_place));
  EXPECT_EQ(text.state, 1u);
  EXPECT_TRUE(apply_tab_change(remembered, LayerPanelTab::Guides, tool, list, &text, &shape_place));
  EXPECT_EQ(remembered, LayerPanelTab::Guides);
  EXPECT_EQ(tool, T::Select);
  EXPECT_EQ(text.state, 0u);
  EXPECT_EQ(shape_place, shape::ShapePlacement{});
  EXPECT_FALSE(list.pending_new_satin);
  // Staying on that tab changes nothing more.
  text.state = 1;
  // The text placement was armed again by hand, so its surviving shows that the clearing happens
  // on the change, not in each call on Guides.
  EXPECT_FALSE(apply_tab_change(remembered, LayerPanelTab::Guides, tool, list, &text, &shape_place));
  EXPECT_EQ(text.state, 1u);
  // The way back clears nothing but must still update the remembered tab; if it stayed on Guides,
  // the next move there would look like no change and skip the clearing.
  EXPECT_FALSE(apply_tab_change(remembered, LayerPanelTab::Stitches, tool, list, &text, &shape_place));
  EXPECT_EQ(remembered, LayerPanelTab::Stitches);
}

}  // namespace
}  // namespace tools

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/panel/ui_side_panel/panel_model.h"
#include "app/panel/ui_side_panel/rows.h"
#include "model/hoop/hoops.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"

using namespace ui_side_panel;
using objects::DesignObject;
using objects::ObjectList;
using objects::StitchStyle;

namespace {

// Objects named by the letters, ids 0, 1, 2 ... in list order; 'G' guide.
ObjectList design(const std::string& names) {
  ObjectList l;
  for (char c : names) {
    DesignObject o = objects::new_object(l.take_id(), std::string(1, c));
    if (c == 'G') o.stitch_style = StitchStyle::Guide{};
    l.objects.push_back(o);
  }
  l.changed = false;
  return l;
}

std::string order(const ObjectList& l) {
  std::string s;
  for (const auto& o : l.objects) s += o.name;
  return s;
}

struct Fixture {
  ObjectList list;
  hoop::Hoops hoops;
  reference::ReferenceImageList refs;
  PanelUiState state;
  LayerPanelTab tab = LayerPanelTab::Stitches;
  void apply(const RowRequests& r) { apply_row_requests(r, list, hoops, &refs, state, stitches_rows(list), tab); }
};

}  // namespace

TEST(StitchesRows, GuidesTextBoxesAndBranchGroups) {
  // A G B T1 C T2 D: T1 and T2 make text box 50; B and D form a branch group.
  ObjectList l = design("AGBTCUD");
  l.objects[3].text_box_id = 50;
  l.objects[5].text_box_id = 50;
  text_box::TextBox tb;
  tb.id = 50;
  tb.object_ids = {5, 3};
  text_box::TextBox empty;
  empty.id = 60;
  l.text_boxes = {tb, empty};
  objects::BranchGroup g;
  g.member_ids = {2, 6};
  l.branch_groups.push_back(g);
  auto rows = stitches_rows(l);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].kind, RowKind::EmptyTextBox);  // text boxes without objects come first
  EXPECT_FALSE(rows[0].draggable);
  EXPECT_FALSE(rows[0].target.has_value());
  EXPECT_EQ(rows[1].kind, RowKind::Object);
  EXPECT_EQ(rows[2].kind, RowKind::BranchGroup);
  EXPECT_EQ(rows[2].objects, (std::vector<std::size_t>{2, 6}));
  EXPECT_EQ(rows[3].kind, RowKind::TextBox);
  EXPECT_EQ(rows[3].objects, (std::vector<std::size_t>{5, 3}));  // member-id order
  EXPECT_EQ(rows[3].target, 3u);
  EXPECT_EQ(rows[4].kind, RowKind::Object);  // C; D is a hidden member
  EXPECT_EQ(rows[4].object, 4u);

  l.branch_groups[0].expanded = true;
  rows = stitches_rows(l);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[3].kind, RowKind::BranchMember);
  EXPECT_FALSE(rows[3].draggable);
  EXPECT_FALSE(rows[3].droppable);
}

TEST(Labels, TextBoxColourGroupAndHoopWarning) {
  EXPECT_EQ(text_box_label("\r\n"), "Text");
  EXPECT_EQ(text_box_label("   "), "Text");
  EXPECT_EQ(text_box_label("  Hello\r\nWorld"), "Hello");
  ObjectList l = design("abc");
  for (auto& o : l.objects) o.thread_color = {10, 11, 12};
  color_groups::ColorGroup g{{0, 1, 2}, {10, 11, 12}};
  EXPECT_EQ(colour_group_label(g, l), "#0A0B0C  (3)");
  for (auto& o : l.objects) o.thread_color_source = objects::ColorSource{1, "Gold", "P"};
  EXPECT_EQ(colour_group_label(g, l), "Gold  (3)");
  EXPECT_EQ(fits_no_hoop_label(1), "1 object fits no hoop");
  EXPECT_EQ(fits_no_hoop_label(3), "3 objects fit no hoop");
}

TEST(Sections, OfferedAndCurrent) {
  using S = PropertySection;
  ObjectList l = design("AG");
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Stitches), (std::vector<S>{S::Object, S::Modify}));
  l.selected = {0};
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Stitches), (std::vector<S>{S::Object, S::StitchStyle, S::TiesTrims, S::Modify}));
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Colours), (std::vector<S>{S::Object}));
  l.objects[0].stitch_style = StitchStyle::Fill{};
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Stitches),
            (std::vector<S>{S::Object, S::StitchStyle, S::Underlay, S::TiesTrims, S::Modify}));
  l.selected = {1};  // a guide
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Stitches), (std::vector<S>{S::Object, S::Modify}));
  l.editing_text_box = 7;
  EXPECT_EQ(offered_sections(l, LayerPanelTab::Stitches), (std::vector<S>{S::TextBox}));

  // A text box becoming selected switches to its section once.
  PanelUiState st;
  EXPECT_EQ(current_section(st, l, {S::TextBox}), S::TextBox);
  l.editing_text_box.reset();
  EXPECT_EQ(current_section(st, l, {S::Object, S::Modify}), S::Object);  // remembered one not offered: first
  // A meta node: switched to once; another choice then sticks.
  l.meta_selection = meta::StartPoint{};
  EXPECT_EQ(current_section(st, l, {S::Object, S::Modify, S::MetaNode}), S::MetaNode);
  st.active_section = S::Modify;
  EXPECT_EQ(current_section(st, l, {S::Object, S::Modify, S::MetaNode}), S::Modify);
}

TEST(RowRequests, SelectionRules) {
  Fixture f;
  f.list = design("ABCD");
  f.hoops.hoops.resize(1);
  f.hoops.active = 0;
  // A plain click selects alone, sets the anchor and leaves no hoop active.
  RowRequests r;
  r.select_object = 1;
  f.apply(r);
  EXPECT_EQ(f.list.selected, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(f.state.range_anchor, 1u);
  EXPECT_FALSE(f.hoops.active.has_value());
  // Clicking the only selected object again keeps the node selection.
  f.list.node_selection = {{0, 1}};
  f.list.editing_text_box = 3;
  f.apply(r);
  EXPECT_EQ(f.list.node_selection.size(), 1u);
  EXPECT_FALSE(f.list.editing_text_box.has_value());
  // Shift-click from the anchor to row 3: the anchor stays primary.
  RowRequests shift;
  shift.select_range_to = 3;
  f.apply(shift);
  EXPECT_EQ(f.list.selected, (std::vector<std::uint32_t>{1, 2, 3}));
  // Shift-click with nothing selected and no anchor does nothing.
  Fixture g;
  g.list = design("AB");
  g.apply(shift);
  EXPECT_TRUE(g.list.selected.empty());
}

TEST(RowRequests, RangeTakesWholeBranchGroup) {
  Fixture f;
  f.list = design("ABCD");  // B and D form a group, shown as one header row
  objects::BranchGroup g;
  g.member_ids = {1, 3};
  f.list.branch_groups.push_back(g);
  RowRequests r;
  r.select_object = 0;
  f.apply(r);
  RowRequests shift;
  shift.select_range_to = 1;  // the group's header
  f.apply(shift);
  EXPECT_EQ(f.list.selected, (std::vector<std::uint32_t>{0, 1, 3}));
}

// The cross of a branch-group row dissolves that group only: its members
// stay in the design, become plain rows and are stitched again, and the first
// member is selected. A stale index does nothing.
TEST(RowRequests, GroupRowCrossUnbranches) {
  Fixture f;
  f.list = design("ABCDE");
  objects::BranchGroup first, second;
  first.member_ids = {1, 3};
  second.member_ids = {2, 4};
  f.list.branch_groups = {first, second};
  for (auto& o : f.list.objects) o.stale = false;
  f.refs.images.resize(1);
  f.refs.selected = 0;
  ASSERT_EQ(stitches_rows(f.list).size(), 3u);  // A and two group headers
  RowRequests r;
  r.unbranch_from_list = 0;
  f.apply(r);
  EXPECT_EQ(order(f.list), "ABCDE");
  ASSERT_EQ(f.list.branch_groups.size(), 1u);
  EXPECT_EQ(f.list.branch_groups[0].member_ids, (std::vector<std::uint32_t>{2, 4}));
  EXPECT_EQ(f.list.selected, (std::vector<std::uint32_t>{1}));
  EXPECT_TRUE(f.list.objects[1].stale && f.list.objects[3].stale);
  EXPECT_FALSE(f.list.objects[2].stale);
  EXPECT_FALSE(f.refs.selected.has_value());
  EXPECT_EQ(stitches_rows(f.list).size(), 4u);
  r.unbranch_from_list = 5;
  f.apply(r);
  EXPECT_EQ(f.list.branch_groups.size(), 1u);
}

TEST(RowRequests, VisibilityAndRemoval) {
  Fixture f;
  f.list = design("ABC");
  f.list.objects[1].visible = false;
  RowRequests r;
  r.toggle_ids = std::vector<std::uint32_t>{0, 1};  // one visible: all hidden
  f.apply(r);
  EXPECT_FALSE(f.list.objects[0].visible);
  EXPECT_FALSE(f.list.objects[1].visible);
  EXPECT_TRUE(f.list.changed);
  // An object's eye sets the change flag only for the primary object.
  f.list.changed = false;
  RowRequests eye;
  eye.toggle_object = 2;
  f.apply(eye);
  EXPECT_FALSE(f.list.objects[2].visible);
  EXPECT_FALSE(f.list.changed);
  // References: deleting one above the selected keeps the same image selected.
  f.refs.images.resize(3);
  f.refs.images[2].name = "kept";
  f.refs.selected = 2;
  RowRequests rm;
  rm.remove_reference = 0;
  f.apply(rm);
  EXPECT_EQ(f.refs.selected, 1u);
  EXPECT_EQ(f.refs.images[1].name, "kept");
  rm.remove_reference = 1;
  f.apply(rm);
  EXPECT_FALSE(f.refs.selected.has_value());
}

TEST(RowRequests, HoopsAndUnfittingObjects) {
  Fixture f;
  f.list = design("AB");
  f.list.selected = {0};
  f.hoops.next_id = 5;
  f.hoops.hoops.resize(2);
  f.hoops.hoops[0].id = 3;
  f.hoops.hoops[1].id = 7;
  const std::size_t added = hoop::add_frame(f.hoops, hoop::HoopDefaults{});
  EXPECT_EQ(f.hoops.hoops[added].id, 8u);
  EXPECT_EQ(f.hoops.next_id, 9u);
  RowRequests r;
  r.select_hoop = 1;
  f.apply(r);
  EXPECT_EQ(f.hoops.active, 1u);
  EXPECT_TRUE(f.list.selected.empty());
  RowRequests unfit;
  unfit.select_unfitting = std::vector<std::uint32_t>{1, 0};
  f.tab = LayerPanelTab::Hoop;
  f.apply(unfit);
  EXPECT_EQ(f.list.selected, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_FALSE(f.hoops.active.has_value());
  EXPECT_EQ(f.tab, LayerPanelTab::Stitches);
}

TEST(Drops, StitchesList) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    list_drag::Drop drop;
    const char* order;
  };
  const Case cases[] = {
      {"bottom row to the top", {}, {3, 0}, "DABC"},
      {"top row to the end", {}, {0, 4}, "BCDA"},
      {"selected rows go together", {0, 2, 3}, {3, 1}, "ACDB"},
      {"unselected row moves alone", {0, 2}, {3, 0}, "DABC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = design("ABCD");
    l.selected = c.selected;
    apply_stitches_drop(l, stitches_rows(l), c.drop);
    EXPECT_EQ(order(l), c.order);
  }
  // Guides are not carried along with a selection.
  ObjectList l = design("ABGC");
  l.selected = {0, 2};
  auto rows = stitches_rows(l);  // A B C
  apply_stitches_drop(l, rows, {0, 3});
  EXPECT_EQ(order(l), "BGCA");
}

TEST(Drops, RaiseThenDropInOneFrame) {
  ObjectList l = design("ABC");
  l.selected = {2};
  LayerMoveRequests m;
  m.raise_layer = true;
  const auto rows = stitches_rows(l);  // drawn before the raise: A B C
  m.drop_rows = list_drag::Drop{0, 3};  // A to the end
  apply_layer_moves(l, m, rows);
  EXPECT_EQ(order(l), "CBA");  // A C B after the raise, then A to the end
}

TEST(Drops, GuidesReferencesHoops) {
  ObjectList l = design("GAGBG");
  apply_guide_drop(l, {2, 0});  // the third guide in front of the first
  EXPECT_EQ(l.objects[0].id, 4u);
  reference::ReferenceImageList refs;
  refs.images.resize(3);
  refs.images[0].name = "a";
  refs.selected = 1;
  apply_reference_drop(refs, {0, 3});
  EXPECT_EQ(refs.images[2].name, "a");
  EXPECT_EQ(refs.selected, 0u);  // the selected image moved up by one
  hoop::Hoops h;
  h.hoops.resize(3);
  for (std::uint32_t i = 0; i < 3; ++i) h.hoops[i].id = 10 + i;
  h.active = 0;
  apply_hoop_drop(h, {0, 2});
  EXPECT_EQ(h.hoops[1].id, 10u);
  EXPECT_EQ(h.active, 1u);  // the active hoop keeps its identity
}

TEST(ColourTab, NormalizesSelection) {
  ObjectList l = design("abc");
  for (auto& o : l.objects) o.thread_color = {1, 2, 3};
  l.selected = {1};
  EXPECT_FALSE(normalize_colour_group_selection(l, LayerPanelTab::Stitches));
  EXPECT_TRUE(normalize_colour_group_selection(l, LayerPanelTab::Colours));
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Guides, Notes) {
  ObjectList l = design("GAB");
  EXPECT_EQ(guide_note(l, 0), "Draw this guide with the Pen tool (B)");
  l.objects[0].subpaths.resize(1);
  l.objects[0].subpaths[0].segments.resize(1);
  EXPECT_EQ(guide_note(l, 0), "Not used by a fill yet");
  StitchStyle::Fill f;
  f.guide_id = 0;
  l.objects[1].stitch_style = f;
  EXPECT_EQ(guide_note(l, 0), "Used by 1 fill");
  StitchStyle::Fill g;
  g.cut_guide_ids = {0};
  l.objects[2].stitch_style = g;
  EXPECT_EQ(guide_note(l, 0), "Used by 2 fills");
  EXPECT_FALSE(guide_note(l, 1).has_value());
}

TEST(Rows, Zones) {
  EXPECT_EQ(zone_at(5, 300), RowHit::Eye);
  EXPECT_EQ(zone_at(27.9f, 300), RowHit::Eye);
  EXPECT_EQ(zone_at(28, 300), RowHit::Row);
  EXPECT_EQ(zone_at(271.9f, 300), RowHit::Row);
  EXPECT_EQ(zone_at(272, 300), RowHit::Cross);
}

TEST(SizeFields, RatioLock) {
  struct Case {
    const char* name;
    float a, b;          // before the edit
    float first, second;  // after the edit, before the lock
    float min, max;       // both fields' range
    float want_first, want_second;
  };
  const Case cases[] = {
      {"first moved", 40, 20, 60, 20, 0.01f, 100000, 60, 30},
      {"second moved", 40, 20, 40, 10, 0.01f, 100000, 20, 10},
      {"nothing moved", 40, 20, 40, 20, 0.01f, 100000, 40, 20},
      {"a float step is no move", 1, 2, 1.0000001f, 2, 0.01f, 100000, 1.0000001f, 2},
      {"clamped to the other range", 40, 20, 400, 20, 0.01f, 150, 400, 150},
      {"first at 0, second moved", 0, 20, 0, 30, 0.5f, 100, 0.5f, 30},
      {"first at 0, first moved", 0, 20, 10, 20, 0.5f, 100, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SizeField first{c.first, c.min, c.max}, second{c.second, c.min, c.max};
    keep_ratio(c.a, c.b, first, second);
    EXPECT_FLOAT_EQ(first.value, c.want_first);
    EXPECT_FLOAT_EQ(second.value, c.want_second);
  }
}

TEST(Lists, FingerScrollFollowsTheFinger) {
  struct Case {
    float scroll, max, dy, want;
  };
  const Case cases[] = {
      {100, 500, -30, 130},  // finger up: the content follows it up
      {100, 500, 40, 60},    // finger down
      {10, 500, 40, 0},      // not above the top
      {490, 500, -40, 500},  // not below the bottom
      {0, 0, -40, 0},        // nothing to scroll
      {0, -5, -40, 0},       // a negative range counts as none
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(finger_scroll_y(c.scroll, c.max, c.dy), c.want) << c.scroll << " " << c.dy;
}

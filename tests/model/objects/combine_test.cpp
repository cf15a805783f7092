/*
 * Exercises combining selected objects into one, removing an object that has been replaced, and
 * breaking one object into its subpaths. The tests build a small ObjectList, front to back with
 * the selected ids beside it, run an operation and compare the list by position, id and field. The
 * first selected id is the primary one: it gives the style when combining and names the object to
 * break apart. dirty_editing_state and expect_reset work as a pair around the call, so a field
 * added to one belongs in the other.
 */
#include <gtest/gtest.h>

#include "support/model_fixtures.h"
#include "model/objects/combine.h"
#include "model/objects/object_list.h"

namespace {

using model_ops_test::list_of;
using model_ops_test::object;
using model_ops_test::square;
using objects::DesignObject;
using objects::ObjectList;

std::vector<std::string> names(const ObjectList& l) {
  std::vector<std::string> out;
  for (const auto& o : l.objects) out.push_back(o.name);
  return out;
}

objects::BranchGroup group(std::uint32_t id, std::vector<std::uint32_t> members) {
  objects::BranchGroup g;
  g.id = id;
  g.name = "Branch";
  g.member_ids = std::move(members);
  return g;
}

// Every selection-dependent field set, so that resets show.
void dirty_editing_state(ObjectList& l) {
  l.node_selection = {{0, 1}};
  l.meta_selection = meta::FillCenter{};
  l.shape_handle_drag = 3;
  l.selected_gradient_stop = 1;
  l.selected_manual_points = {0};
  l.pen_state = bezier::pen::FirstNode{};
  // Cleared so that the true value in expect_reset has to come from the operation under test.
  l.changed = false;
}

void expect_reset(const ObjectList& l) {
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_FALSE(l.selected_gradient_stop.has_value());
  EXPECT_TRUE(l.selected_manual_points.empty());
  EXPECT_TRUE(bezier::is_idle(l.pen_state));
  EXPECT_TRUE(l.changed);
}

// The ids must name two different objects, and the first must exist. {9, 1, 2} holds two real
// objects but still does nothing, because the primary id 9 is not in the list.
TEST(Combine, NothingHappensWithoutTwoDistinctObjects) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> selected;
  };
  const Case cases[] = {
      {"nothing selected", {}},
      {"one object", {1}},
      {"one object twice", {1, 1}},
      {"primary names no object", {9, 1, 2}},
      {"one of two ids names no object", {1, 9}},
  };
  for (const Case& c : cases) {
    ObjectList l = list_of({object(1, {square(0, 0, 1)}), object(2, {square(5, 0, 1)})}, c.selected);
    dirty_editing_state(l);
    // The copy is taken after the editing state is dirtied, so a reset made before giving up would
    // show as a difference.
    const ObjectList before = l;
    objects::combine_selected(l);
    EXPECT_EQ(l, before) << c.name;
  }
}

// B is primary but lies behind A, which keeps two rules apart: place and subpath order follow the
// list, style follows the primary. The result lands at index 1, where A was, and B's place at
// index 3 disappears.
TEST(Combine, FrontObjectOutlineFirstAndPrimaryStyle) {
  // List front to back: X, A (one subpath), M, B (two subpaths).
  DesignObject a = object(10, {square(0, 0, 1)}, "A");
  DesignObject b = object(11, {square(5, 0, 1), square(5.2f, 0.2f, 0.5f)}, "B");
  b.stitch_style = objects::StitchStyle::Fill{};
  b.thread_color = {200, 10, 20};
  b.thread_color_source = objects::ColorSource{7, "Red", "Pal"};
  b.fill_center = objects::Vec2{1, 2};
  // From here to hoop_id the fields must not reach the result, although B is the primary.
  b.start_point = objects::Vec2{3, 3};
  b.manual_points = {{1, 1, false}};
  b.random_seed = 5;
  b.hoop_id = 2;
  a.thread_color = {1, 2, 3};
  ObjectList l = list_of({object(1, {}, "X"), a, object(2, {}, "M"), b}, {11, 10});
  l.next_id = 20;
  dirty_editing_state(l);
  objects::combine_selected(l);

  EXPECT_EQ(names(l), (std::vector<std::string>{"X", "Combined", "M"}));
  const DesignObject& c = l.objects[1];
  EXPECT_EQ(c.id, 20u);
  EXPECT_EQ(l.next_id, 21u);
  ASSERT_EQ(c.subpaths.size(), 3u);
  EXPECT_EQ(c.subpaths[0], a.subpaths[0]);
  EXPECT_EQ(c.subpaths[1], b.subpaths[0]);
  EXPECT_EQ(c.subpaths[2], b.subpaths[1]);
  EXPECT_EQ(c.stitch_style, b.stitch_style);
  EXPECT_EQ(c.thread_color, b.thread_color);
  EXPECT_EQ(c.thread_color_source, b.thread_color_source);
  EXPECT_EQ(c.fill_center, b.fill_center);
  // Blank fields.
  EXPECT_FALSE(c.start_point.has_value());
  EXPECT_TRUE(c.manual_points.empty());
  EXPECT_FALSE(c.hoop_id.has_value());
  EXPECT_EQ(c.random_seed, 0x9E3779B9u);
  EXPECT_TRUE(c.visible);
  EXPECT_TRUE(c.stale);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{20}));
  expect_reset(l);
}

// A hidden primary gives a visible result, so visibility is not copied along with the style. The
// object without subpaths counts as the second object needed, adds no outline and takes its manual
// points with it.
TEST(Combine, HiddenAndEmptyObjectsAreAbsorbed) {
  DesignObject a = object(1, {square(0, 0, 1)});
  a.visible = false;
  DesignObject e = object(2, {});
  e.manual_points = {{1, 1, true}};
  ObjectList l = list_of({a, e}, {1, 2});
  objects::combine_selected(l);
  ASSERT_EQ(l.objects.size(), 1u);
  EXPECT_TRUE(l.objects[0].visible);
  EXPECT_EQ(l.objects[0].subpaths.size(), 1u);
  EXPECT_TRUE(l.objects[0].manual_points.empty());
}

TEST(Combine, BranchGroupsLoseTheCombinedMembers) {
  ObjectList l = list_of({object(1, {square(0, 0, 1)}), object(2, {square(2, 0, 1)}), object(3, {square(4, 0, 1)}),
                          object(4, {square(6, 0, 1)}), object(5, {square(8, 0, 1)})},
                         {1, 2});
  // Taking out 1 and 2 leaves group 50 with object 3 alone, and a group that small is dropped.
  // Group 51 loses no member, yet is expected to be stale afterwards.
  l.branch_groups = {group(50, {1, 2, 3}), group(51, {4, 5})};
  l.next_id = 60;
  objects::combine_selected(l);
  ASSERT_EQ(l.branch_groups.size(), 1u);
  EXPECT_EQ(l.branch_groups[0].id, 51u);
  EXPECT_TRUE(l.branch_groups[0].stale);
}

// Removal takes out the object and its group memberships and stops there. The selection and the
// fill's guide_id go on naming id 1, so a caller that wants them to follow a replacement must
// update them itself.
TEST(RemoveReplacedObject, LeavesSelectionAndGuideReferences) {
  DesignObject fill = object(3, {square(0, 0, 1)});
  objects::style::Fill f;
  f.guide_id = 1;
  fill.stitch_style = f;
  ObjectList l = list_of({object(1, {}), object(2, {}), fill}, {1});
  l.branch_groups = {group(9, {1}), group(8, {2, 3})};
  objects::remove_replaced_object(l, 0);
  objects::remove_replaced_object(l, 7);  // invalid: nothing
  EXPECT_EQ(l.objects.size(), 2u);
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{1}));
  EXPECT_EQ(l.objects[1].stitch_style.get_if<objects::StitchStyle::Fill>()->guide_id, 1u);
  ASSERT_EQ(l.branch_groups.size(), 1u);  // the one-member group went too
  EXPECT_TRUE(l.branch_groups[0].stale);
  EXPECT_FALSE(l.changed);
}

// The last case also selects object 2, which has two subpaths, but the primary object 1 has one,
// and the primary alone decides.
TEST(BreakApart, NothingHappensForUnsuitableSelections) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> selected;
  };
  const Case cases[] = {{"nothing selected", {}}, {"primary names no object", {9, 2}}, {"one subpath", {1, 2}}};
  for (const Case& c : cases) {
    ObjectList l = list_of({object(1, {square(0, 0, 1)}), object(2, {square(0, 0, 1), square(3, 0, 1)})},
                           c.selected);
    const ObjectList before = l;
    EXPECT_FALSE(objects::break_apart_selected(l).has_value()) << c.name;
    EXPECT_EQ(l, before) << c.name;
  }
}

// Object 5 is broken apart; object 1, also selected, stays whole and drops out of the selection.
// Three subpaths starting at index 1 give positions 1 to 3 and ids 100 to 102. The first piece
// keeps the plain name and numbering starts at 2.
TEST(BreakApart, PiecesTakeThePlaceNameAndKeptFields) {
  DesignObject leaf = object(5, {square(0, 0, 4), square(1, 1, 1), square(10, 0, 2)}, "Leaf");
  leaf.stitch_style = objects::StitchStyle::Zigzag{};
  leaf.thread_color = {9, 8, 7};
  leaf.thread_color_source = objects::ColorSource{1, "c", "p"};
  leaf.visible = false;
  leaf.force_trim_after = true;
  leaf.random_seed = 77;
  leaf.fill_center = objects::Vec2{1, 1};
  leaf.tie_override = project_settings::TieSettings{};
  leaf.text_box_id = 40;
  leaf.generator_id = 41;
  leaf.hoop_id = 42;
  // The next three fields are the ones the pieces must not inherit. Seed and hoop above are kept
  // here, whereas combining drops them.
  leaf.start_point = objects::Vec2{2, 2};
  leaf.end_point = objects::Vec2{3, 3};
  leaf.manual_points = {{0, 0, false}};
  ObjectList l = list_of({object(1, {}, "Front"), leaf, object(2, {}, "Back")}, {5, 1});
  l.next_id = 100;
  dirty_editing_state(l);

  auto pos = objects::break_apart_selected(l);
  ASSERT_TRUE(pos.has_value());
  EXPECT_EQ(*pos, (std::vector<std::uint64_t>{1, 2, 3}));
  EXPECT_EQ(names(l), (std::vector<std::string>{"Front", "Leaf", "Leaf 2", "Leaf 3", "Back"}));
  EXPECT_EQ(l.selected, (std::vector<std::uint32_t>{100, 101, 102}));
  EXPECT_EQ(l.next_id, 103u);
  for (std::size_t k = 0; k < 3; ++k) {
    const DesignObject& p = l.objects[1 + k];
    EXPECT_EQ(p.id, 100u + k);
    ASSERT_EQ(p.subpaths.size(), 1u);
    EXPECT_EQ(p.subpaths[0], leaf.subpaths[k]);
    EXPECT_EQ(p.stitch_style, leaf.stitch_style);
    EXPECT_EQ(p.thread_color, leaf.thread_color);
    EXPECT_EQ(p.thread_color_source, leaf.thread_color_source);
    EXPECT_FALSE(p.visible);
    EXPECT_TRUE(p.force_trim_after);
    EXPECT_EQ(p.random_seed, 77u);
    EXPECT_EQ(p.fill_center, leaf.fill_center);
    EXPECT_EQ(p.tie_override, leaf.tie_override);
    EXPECT_EQ(p.text_box_id, leaf.text_box_id);
    EXPECT_EQ(p.generator_id, leaf.generator_id);
    EXPECT_EQ(p.hoop_id, leaf.hoop_id);
    EXPECT_FALSE(p.start_point.has_value());
    EXPECT_FALSE(p.end_point.has_value());
    EXPECT_TRUE(p.manual_points.empty());
    EXPECT_TRUE(p.stale);
  }
  expect_reset(l);
}

// guide_id has room for one piece, so 5 becomes the first, 30. A cut list can hold both, so 5 is
// replaced in place: {3, 5, 4, 5} becomes {3, 30, 31, 4, 5}, with the second 5 left as it was.
// Guide id 7 names no object and stays.
TEST(BreakApart, GuideReferencesMoveToThePieces) {
  auto fill_with = [](std::uint32_t id, std::optional<std::uint32_t> guide, std::vector<std::uint32_t> cuts) {
    DesignObject o = object(id, {square(0, 0, 10)});
    objects::style::Fill f;
    f.guide_id = guide;
    f.cut_guide_ids = std::move(cuts);
    o.stitch_style = f;
    return o;
  };
  DesignObject guide = object(5, {square(0, 0, 1), square(2, 0, 1)}, "G");
  guide.stitch_style = objects::StitchStyle::Guide{};
  ObjectList l = list_of({fill_with(1, 5, {}), guide, fill_with(2, 7, {3, 5, 4, 5}), fill_with(3, 8, {9})}, {5});
  l.next_id = 30;
  ASSERT_TRUE(objects::break_apart_selected(l).has_value());
  // The index must hold a fill, because the get_if result is dereferenced directly. Two pieces
  // replace one guide, so the later fills sit at 3 and 4.
  auto fill_of = [&](std::size_t i) { return *l.objects[i].stitch_style.get_if<objects::StitchStyle::Fill>(); };
  EXPECT_EQ(fill_of(0).guide_id, 30u);
  EXPECT_TRUE(l.objects[0].stale);
  EXPECT_EQ(fill_of(3).guide_id, 7u);
  EXPECT_EQ(fill_of(3).cut_guide_ids, (std::vector<std::uint32_t>{3, 30, 31, 4, 5}));
  EXPECT_TRUE(l.objects[3].stale);
  EXPECT_EQ(fill_of(4).cut_guide_ids, (std::vector<std::uint32_t>{9}));
  // Staleness marks the objects whose references changed, not the whole list.
  EXPECT_FALSE(l.objects[4].stale);
}

TEST(CombineThenBreakApart, RestoresTheSubpathsAsObjects) {
  ObjectList l = list_of({object(1, {square(0, 0, 1)}), object(2, {square(3, 0, 1), square(3.2f, 0.2f, 0.3f)})},
                         {1, 2});
  // Copied by value here, before combining replaces both objects.
  const auto s0 = l.objects[0].subpaths[0], s1 = l.objects[1].subpaths[0], s2 = l.objects[1].subpaths[1];
  objects::combine_selected(l);
  ASSERT_TRUE(objects::break_apart_selected(l).has_value());
  EXPECT_EQ(names(l), (std::vector<std::string>{"Combined", "Combined 2", "Combined 3"}));
  ASSERT_EQ(l.objects.size(), 3u);
  EXPECT_EQ(l.objects[0].subpaths, std::vector<objects::Subpath>{s0});
  EXPECT_EQ(l.objects[1].subpaths, std::vector<objects::Subpath>{s1});
  EXPECT_EQ(l.objects[2].subpaths, std::vector<objects::Subpath>{s2});
}

}  // namespace

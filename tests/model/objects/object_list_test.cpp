/*
 * Drives a design's object list through adding, selecting, reordering, removing and loading, and
 * compares order, ids and editing state afterwards. Many cases start from a helper that makes ids
 * equal to the starting positions, so expected ids can be read as original places. One counter
 * serves objects, text boxes, branch groups and generator entries; since selections, groups and
 * guide links name records by id, a removal has to clear those links and a load has to renumber
 * repeats. Towards the end, lookup structures are compared with plain searches and copies are
 * tested for independence.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/objects/list_lookup.h"
#include "model/objects/object_list.h"

using namespace objects;

namespace {

// A list of objects named by letters; ids are 0, 1, 2 ... in list order.
ObjectList named_list(std::initializer_list<const char*> names) {
  // Objects are pushed directly instead of through add_new_object, so list order follows the
  // arguments, nothing gets selected and the counter ends at the number of names.
  ObjectList l;
  for (const char* n : names) l.objects.push_back(new_object(l.take_id(), n));
  return l;
}

// Folds the order into one string, so a failed move shows both whole orders in a single message.
std::string joined_names(const ObjectList& l) {
  std::string out;
  for (const auto& o : l.objects) out += (out.empty() ? "" : ",") + o.name;
  return out;
}

std::vector<std::uint32_t> ids(const ObjectList& l) {
  std::vector<std::uint32_t> out;
  for (const auto& o : l.objects) out.push_back(o.id);
  return out;
}

// Gives the objects with these names one shared text box id.
void join_text_box(ObjectList& l, std::uint32_t box, std::initializer_list<const char*> members) {
  // Sets the id on the objects only and adds no text box record to the list. The layer moves that
  // use this therefore depend on the shared id alone.
  for (auto& o : l.objects)
    for (const char* m : members)
      if (o.name == m) o.text_box_id = box;
}

// Puts the list's selection-dependent editing state into a non-reset state.
void dirty_list_editing_state(ObjectList& l) {
  // Each member gets a value other than the one a reset leaves, and changed goes to false because
  // a fresh list starts with true. Without this, a reset could not be told from no action.
  l.node_selection = {{0, 1}};
  l.meta_selection = meta::StartPoint{};
  l.pen_state = bezier::pen::Drawing{};
  l.shape_handle_drag = 3;
  l.selected_gradient_stop = 1;
  l.selected_manual_points = {2};
  l.changed = false;
}

// The selection-dependent editing state after a selection reset.
void expect_editing_state_reset(const ObjectList& l) {
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_TRUE(bezier::is_idle(l.pen_state));
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_TRUE(l.selected_manual_points.empty());
  // The operations checked through this helper must also report a change, so it expects true after
  // the helper above has set false.
  EXPECT_TRUE(l.changed);
}

}  // namespace

TEST(ObjectList, FreshListDefaults) {
  const ObjectList l;
  EXPECT_TRUE(l.objects.empty());
  EXPECT_TRUE(l.selected.empty());
  EXPECT_EQ(l.next_id, 0u);
  EXPECT_FALSE(l.current_style.has_value());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_EQ(l.settings, project_settings::ProjectSettings{});
  // A new list counts as changed, which is why tests of this flag set it to false before the call
  // they examine.
  EXPECT_TRUE(l.changed);
  EXPECT_TRUE(bezier::is_idle(l.pen_state));
  EXPECT_TRUE(l.manual_appending);
  EXPECT_TRUE(l.pending_new_bezier);
  EXPECT_FALSE(l.pending_new_satin);
  EXPECT_FALSE(l.pending_new_manual);
  EXPECT_FALSE(l.text_box_pointer_claimed);
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_FALSE(l.selected_gradient_stop.has_value());
}

TEST(ObjectList, NewObjectDefaults) {
  ObjectList l;
  // The state is made dirty first, so that adding an object has to clear it.
  dirty_list_editing_state(l);
  l.add_new_object();
  ASSERT_EQ(l.objects.size(), 1u);
  const DesignObject& o = l.objects[0];
  EXPECT_EQ(o.id, 0u);
  EXPECT_EQ(o.name, "Object 1");
  EXPECT_TRUE(o.visible);
  const auto* run = o.stitch_style.get_if<StitchStyle::Running>();
  ASSERT_NE(run, nullptr);
  EXPECT_FLOAT_EQ(run->spacing_mm, 0.25f);
  EXPECT_EQ(run->random_fraction, 0.0f);
  EXPECT_FALSE(run->redwork.enabled);
  EXPECT_FLOAT_EQ(run->redwork.join_gap_mm, 0.5f);
  EXPECT_TRUE(run->redwork.split_at_crossings);
  EXPECT_EQ(o.thread_color, (Rgb{0, 0, 0}));
  EXPECT_FALSE(o.thread_color_source.has_value());
  EXPECT_TRUE(o.subpaths.empty());
  EXPECT_TRUE(o.manual_points.empty());
  EXPECT_EQ(o.random_seed, 0x9E3779B9u);
  // One joined test over the optional members: it fails as soon as one of them holds a value, even
  // if that value is 0.
  EXPECT_FALSE(o.fill_center || o.start_point || o.end_point || o.shape || o.generator_id ||
               o.tie_override || o.hoop_id || o.text_box_id);
  EXPECT_FALSE(o.force_trim_after);
  // A new, still empty object is not stale: the tool that gives it a path
  // marks it.
  EXPECT_FALSE(o.stale);
  EXPECT_FALSE(o.shape_dirty);
  EXPECT_EQ(o.stitch_generation, 0u);

  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{0});
  expect_editing_state_reset(l);
}

TEST(ObjectList, NewObjectsGoToTheFrontWithRisingIds) {
  ObjectList l;
  l.add_new_object();
  l.add_new_object();
  EXPECT_EQ(joined_names(l), "Object 2,Object 1");
  // The newest object stands at index 0 while the counter rises, so ids read backwards in list
  // order.
  EXPECT_EQ(ids(l), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{1});
  EXPECT_EQ(l.next_id, 2u);
}

TEST(ObjectList, NewObjectNameCountsObjectsNotNames) {
  // The number is the object count plus one, 3 + 1 = 4. Names already in use are not looked at, so
  // two objects may bear the same name.
  ObjectList l = named_list({"Object 4", "x", "y"});
  l.add_new_object();
  EXPECT_EQ(l.objects[0].name, "Object 4");
  EXPECT_EQ(l.objects[1].name, "Object 4");
}

TEST(ObjectList, GuideNameCountsGuidesOnly) {
  // Two guides among five objects give 2 + 1 = 3; counting every object would have given 6.
  ObjectList l = named_list({"a", "b", "c", "d", "e"});
  l.objects[1].stitch_style = StitchStyle::Guide{};
  l.objects[3].stitch_style = StitchStyle::Guide{};
  l.add_guide();
  const DesignObject& g = l.objects[0];
  EXPECT_EQ(g.name, "Guide 3");
  EXPECT_TRUE(g.is_guide());
  EXPECT_EQ(g.thread_color, (Rgb{0, 190, 180}));
  // The same seed as a plain new object gets.
  EXPECT_EQ(g.random_seed, 0x9E3779B9u);
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{g.id});
}

TEST(ObjectList, OneIdCounterForEveryKind) {
  ObjectList l;
  l.add_new_object();                 // 0
  const auto box = l.take_id();       // 1: a text box
  l.add_guide();                      // 2
  const auto group = l.take_id();     // 3: a branch group
  const auto generator = l.take_id(); // 4: a generator entry
  l.add_new_object();                 // 5
  EXPECT_EQ(box, 1u);
  EXPECT_EQ(group, 3u);
  EXPECT_EQ(generator, 4u);
  // The ids 1, 3 and 4 went to other kinds of record, so the objects show gaps.
  EXPECT_EQ(ids(l), (std::vector<std::uint32_t>{5, 2, 0}));
  EXPECT_EQ(l.next_id, 6u);
}

TEST(ObjectList, AddObjectLikeCopiesColorSourceAndStyle) {
  ObjectList l = named_list({"fill", "guide"});
  l.objects[0].thread_color = {200, 10, 20};
  l.objects[0].thread_color_source = ColorSource{7, "Cherry", "House"};
  StitchStyle::Fill fill;
  fill.inset_mm = 2.0f;
  l.objects[0].stitch_style = fill;
  l.objects[1].stitch_style = StitchStyle::Guide{};
  l.objects[1].thread_color = {1, 2, 3};

  l.add_object_like(0);
  ASSERT_EQ(l.objects.size(), 3u);
  // Two objects were there before, hence number 3, although the model's own name is not numbered
  // at all.
  EXPECT_EQ(l.objects[0].name, "Object 3");
  EXPECT_EQ(l.objects[0].thread_color, (Rgb{200, 10, 20}));
  EXPECT_EQ(l.objects[0].thread_color_source, (ColorSource{7, "Cherry", "House"}));
  EXPECT_EQ(l.objects[0].stitch_style, StitchStyle(fill));
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{l.objects[0].id});

  // Modelled on a guide, the new object is a guide named as guides are and
  // takes the model's color.
  l.add_object_like(2);
  EXPECT_EQ(l.objects[0].name, "Guide 2");
  EXPECT_TRUE(l.objects[0].is_guide());
  EXPECT_EQ(l.objects[0].thread_color, (Rgb{1, 2, 3}));

  // An invalid index makes a plain new object.
  l.add_object_like(99);
  // Four objects precede this one. The style falls back to a running stitch and is not taken from
  // some other object.
  EXPECT_EQ(l.objects[0].name, "Object 5");
  EXPECT_TRUE(l.objects[0].stitch_style.is<StitchStyle::Running>());
}

TEST(ObjectList, SelectOnlyAndIsSelected) {
  ObjectList l = named_list({"a", "b", "c"});
  dirty_list_editing_state(l);
  l.select_only(1);
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{1});
  // select_only clears the shape-handle drag and the manual-point selection
  // only; the node and meta selection, the pen and `changed` stay.
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_TRUE(l.selected_manual_points.empty());
  EXPECT_FALSE(l.node_selection.empty());
  EXPECT_TRUE(l.meta_selection.has_value());
  EXPECT_FALSE(bezier::is_idle(l.pen_state));
  EXPECT_FALSE(l.changed);
  EXPECT_EQ(l.selected_gradient_stop, 1u);

  struct Case {
    std::size_t index;
    bool selected;
  };
  // Position 3 is one past the end; it and 1000 have to answer false without reading an object.
  for (Case c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{3, false}, Case{1000, false}})
    EXPECT_EQ(l.is_selected(c.index), c.selected) << c.index;

  // An index without an object clears the selection; the earlier choice of object 1 does not
  // survive.
  l.select_only(7);
  EXPECT_TRUE(l.selected.empty());
}

TEST(ObjectList, TextBoxMembers) {
  // The members at positions 1 and 3 are not adjacent, and the answer is the same ascending list
  // whichever of them is asked about. An object without a text box forms a block of its own.
  ObjectList l = named_list({"A", "B1", "C", "B2"});
  join_text_box(l, 50, {"B1", "B2"});
  EXPECT_EQ(text_box_members(l.objects, 0), std::vector<std::size_t>{0});
  EXPECT_EQ(text_box_members(l.objects, 3), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(text_box_members(l.objects, 1), (std::vector<std::size_t>{1, 3}));
}

TEST(ObjectList, LayerMoves) {
  struct Case {
    const char* what;
    const char* moved;
    bool earlier;
    const char* expected;
  };
  // B1 and B2 share a text box; they move together and are jumped as one.
  const Case cases[] = {
      {"front object earlier stays", "A", true, "A,B1,B2,D"},
      {"back object later stays", "D", false, "A,B1,B2,D"},
      {"jump a text-box block upwards", "D", true, "A,D,B1,B2"},
      {"jump a text-box block downwards", "A", false, "B1,B2,A,D"},
      {"block moves earlier as one", "B2", true, "B1,B2,A,D"},
      {"block moves later as one", "B1", false, "A,D,B1,B2"},
      {"block at the front stays", "B1", true, "B1,B2,A,D"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = named_list({"A", "B1", "B2", "D"});
    join_text_box(l, 50, {"B1", "B2"});
    // Set up the starting order for the block-at-the-front case.
    if (std::string(c.what) == "block at the front stays") l.move_layer_earlier(1);
    // Cleared after the setup move, which would otherwise have set the flag already.
    l.changed = false;
    // The position is looked up by name, since the setup move may have shifted it. The loop has no
    // bound and depends on the name being in the list.
    std::size_t i = 0;
    while (l.objects[i].name != c.moved) ++i;
    if (c.earlier)
      l.move_layer_earlier(i);
    else
      l.move_layer_later(i);
    EXPECT_EQ(joined_names(l), c.expected);
    EXPECT_TRUE(l.changed);  // also when the order did not change
  }
}

TEST(ObjectList, LayerMovesBetweenTextBoxBlocks) {
  struct Case {
    const char* what;
    const char* moved;
    bool earlier;
    const char* expected;
  };
  // A1, A2 share one text box and B1, B2, B3 another; C stands alone.
  const Case cases[] = {
      {"block jumps the whole block in front", "B3", true, "B1,B2,B3,A1,A2,C"},
      {"block jumps the whole block behind", "A2", false, "B1,B2,B3,A1,A2,C"},
      {"last block later over a single object", "B1", false, "A1,A2,C,B1,B2,B3"},
      {"single object earlier over a block", "C", true, "A1,A2,C,B1,B2,B3"},
      {"front block earlier stays", "A1", true, "A1,A2,B1,B2,B3,C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = named_list({"A1", "A2", "B1", "B2", "B3", "C"});
    join_text_box(l, 20, {"A1", "A2"});
    join_text_box(l, 21, {"B1", "B2", "B3"});
    std::size_t i = 0;
    while (l.objects[i].name != c.moved) ++i;
    if (c.earlier)
      l.move_layer_earlier(i);
    else
      l.move_layer_later(i);
    EXPECT_EQ(joined_names(l), c.expected);
  }
}

TEST(ObjectList, LayerMovesPlainObjects) {
  ObjectList l = named_list({"A", "B", "C"});
  // Without text boxes a move swaps two neighbours: A passes B here, and in the next call A at
  // index 2 is passed... back by nothing but C.
  l.move_layer_later(0);
  EXPECT_EQ(joined_names(l), "B,A,C");
  l.move_layer_earlier(2);
  EXPECT_EQ(joined_names(l), "B,C,A");
  l.changed = false;
  l.move_layer_earlier(3);  // invalid index: nothing at all
  l.move_layer_later(3);
  EXPECT_EQ(joined_names(l), "B,C,A");
  EXPECT_FALSE(l.changed);
}

TEST(ObjectList, MoveObjectsTo) {
  struct Case {
    std::vector<std::size_t> indices;
    std::size_t target;
    const char* expected;
  };
  // The target counts positions in the list before the move. For {0, 9} and target 2, one unmarked
  // object, B, stands before position 2, so A is put back after it: B, A, C, D, E.
  const Case cases[] = {
      {{1, 3}, 3, "A,C,B,D,E"},  // two unmarked objects (A, C) before position 3
      {{0}, 5, "B,C,D,E,A"},     // to the end
      {{4}, 0, "E,A,B,C,D"},     // to the front
      {{2}, 100, "A,B,D,E,C"},   // target past the end
      {{3, 1}, 0, "B,D,A,C,E"},  // marked objects keep their list order
      {{9}, 0, "A,B,C,D,E"},     // nothing valid: unchanged
      {{1, 1, 3}, 3, "A,C,B,D,E"},  // an index given twice moves once
      {{0, 9}, 2, "B,A,C,D,E"},     // invalid indices beside valid ones are ignored
  };
  for (const auto& c : cases) {
    ObjectList l = named_list({"A", "B", "C", "D", "E"});
    l.changed = false;
    l.move_objects_to(c.indices, c.target);
    EXPECT_EQ(joined_names(l), c.expected) << c.target;
    // The flag has to follow the order: the case without a valid index leaves it false. Layer
    // moves differ, as they set it even when the order stays.
    EXPECT_EQ(l.changed, std::string(c.expected) != "A,B,C,D,E");
  }
}

TEST(ObjectList, MoveObjectsToCarriesTextBoxBlocks) {
  ObjectList l = named_list({"A", "T1", "B", "T2", "C"});
  join_text_box(l, 9, {"T1", "T2"});
  // Only T1 is dragged. T2 is pulled in from index 3, and the two end up side by side behind C.
  const std::size_t drag[] = {1};
  l.move_objects_to(drag, 5);
  EXPECT_EQ(joined_names(l), "A,B,C,T1,T2");
}

TEST(ObjectList, MoveObjectsToCarriesWholeBranchGroups) {
  // Ids 0..5: A G1 B G2 T C; the group holds G1, G2 and T, and T belongs to
  // a text box with C. Dragging G2 to the front brings G1, T and C along.
  ObjectList l = named_list({"A", "G1", "B", "G2", "T", "C"});
  join_text_box(l, 9, {"T", "C"});
  BranchGroup g;
  g.member_ids = {1, 3, 4};
  l.branch_groups.push_back(g);
  // Index 3 is G2. Its group adds G1 and T, and the text box of T then adds C, so both kinds of
  // tie have to be followed in turn. The moved objects keep their list order.
  const std::size_t drag[] = {3};
  l.move_objects_to(drag, 0);
  EXPECT_EQ(joined_names(l), "G1,G2,T,C,A,B");
}

TEST(ObjectList, RemoveTextBoxCleansBranchGroupsAndGuides) {
  // Ids 0..3: A T1 B Guide; the group {T1, A} loses T1 and goes; the group
  // {A, B} stays, marked stale; a fill naming T1 as a guide forgets it.
  ObjectList l = named_list({"A", "T1", "B", "F"});
  join_text_box(l, 7, {"T1"});
  BranchGroup gone, kept;
  // Without id 1 this group has one member left and is dropped, while the group below keeps both
  // members and survives.
  gone.member_ids = {1, 0};
  kept.member_ids = {0, 2};
  l.branch_groups = {gone, kept};
  StitchStyle::Fill fill;
  // Both kinds of guide reference name T1. Id 2 in the cut list belongs to B, which stays, so that
  // entry must remain.
  fill.guide_id = 1;
  fill.cut_guide_ids = {1, 2};
  l.objects[3].stitch_style = fill;
  text_box::TextBox box;
  box.id = 7;
  l.text_boxes = {box};
  l.remove_text_box(7);
  EXPECT_EQ(joined_names(l), "A,B,F");
  ASSERT_EQ(l.branch_groups.size(), 1u);
  EXPECT_EQ(l.branch_groups[0].member_ids, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_TRUE(l.branch_groups[0].stale);
  // The fill was at index 3 and has moved to 2 since T1 was removed in front of it.
  const auto* f = l.objects[2].stitch_style.get_if<StitchStyle::Fill>();
  EXPECT_FALSE(f->guide_id.has_value());
  EXPECT_EQ(f->cut_guide_ids, (std::vector<std::uint32_t>{2}));
  EXPECT_TRUE(l.objects[2].stale);
}

TEST(ObjectList, RemoveAtSelection) {
  struct Case {
    const char* what;
    std::size_t objects;
    std::vector<std::uint32_t> selected;
    std::size_t remove;
    std::vector<std::uint32_t> expected;
  };
  // A new object is picked only when no selected id remains. For {1, 1} with index 1 removed, both
  // entries go and the object above, id 0, is chosen; for {1, 3, 1}, id 3 remains and nothing is
  // picked.
  const Case cases[] = {
      {"only selected at front picks new front", 3, {0}, 0, {1}},
      {"only selected at back picks the one above", 3, {2}, 2, {1}},
      {"middle picks the one above", 3, {1}, 1, {0}},
      {"empty selection still picks one", 3, {}, 1, {0}},
      {"other selected ids stay", 3, {1, 2}, 1, {2}},
      {"unselected removal keeps selection", 3, {2}, 0, {2}},
      {"last object leaves nothing selected", 1, {0}, 0, {}},
      {"every occurrence of the id leaves", 3, {1, 1}, 1, {0}},
      {"removed id among others", 4, {1, 3, 1}, 1, {3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l;
    // Ids equal positions here, so the id lost is the same number as the index removed.
    for (std::size_t k = 0; k < c.objects; ++k) l.objects.push_back(new_object(l.take_id(), "o"));
    l.selected = c.selected;
    dirty_list_editing_state(l);
    l.remove_at(c.remove);
    EXPECT_EQ(l.objects.size(), c.objects - 1);
    EXPECT_EQ(l.selected, c.expected);
    // Expected in every case, also where an unselected object was removed and the selection itself
    // stayed as it was.
    expect_editing_state_reset(l);
  }
}

TEST(ObjectList, RemoveAtInvalidIndexDoesNothing) {
  ObjectList l = named_list({"a"});
  dirty_list_editing_state(l);
  // Comparing with a full copy shows that an invalid index leaves the dirty editing state alone
  // too, where a valid one would have reset it.
  const ObjectList before = l;
  l.remove_at(1);
  EXPECT_EQ(l, before);
}

TEST(ObjectList, RemoveAtCleansBranchGroups) {
  ObjectList l = named_list({"a", "b", "c", "d", "e"});
  BranchGroup pair;
  pair.id = 10;
  pair.member_ids = {0, 1};
  BranchGroup triple;
  triple.id = 11;
  triple.member_ids = {1, 2, 3};
  BranchGroup other;
  other.id = 12;
  other.member_ids = {3, 4};
  l.branch_groups = {pair, triple, other};

  // The pair {0, 1} shrinks to one member and is dropped. The triple {1, 2, 3} shrinks to {2, 3}
  // and stays, now at the front of the group list.
  l.remove_at(1);  // id 1
  ASSERT_EQ(l.branch_groups.size(), 2u);
  EXPECT_EQ(l.branch_groups[0].id, 11u);
  EXPECT_EQ(l.branch_groups[0].member_ids, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(l.branch_groups[1].id, 12u);
  // Every remaining group is marked stale, also one that did not hold the id.
  EXPECT_TRUE(l.branch_groups[0].stale);
  EXPECT_TRUE(l.branch_groups[1].stale);
}

TEST(ObjectList, RemoveAtPurgesGuideReferences) {
  ObjectList l = named_list({"guide", "fill", "other fill", "running"});
  l.objects[0].stitch_style = StitchStyle::Guide{};
  StitchStyle::Fill f;
  // Id 0 is a real id, so a missing guide has to be an empty optional and not the value 0.
  f.guide_id = 0;
  f.cut_guide_ids = {5, 0, 6};
  l.objects[1].stitch_style = f;
  StitchStyle::Fill g;
  g.guide_id = 5;
  g.cut_guide_ids = {6};
  l.objects[2].stitch_style = g;

  l.remove_at(0);
  const auto* f1 = l.objects[0].stitch_style.get_if<StitchStyle::Fill>();
  ASSERT_NE(f1, nullptr);
  EXPECT_FALSE(f1->guide_id.has_value());
  // Id 0 was taken out of the middle, and the others keep their order.
  EXPECT_EQ(f1->cut_guide_ids, (std::vector<std::uint32_t>{5, 6}));
  EXPECT_TRUE(l.objects[0].stale);
  // A fill that did not refer to the guide is left as it was.
  EXPECT_EQ(l.objects[1].stitch_style, StitchStyle(g));
  EXPECT_FALSE(l.objects[1].stale);
  EXPECT_FALSE(l.objects[2].stale);
}

TEST(ObjectList, PurgeDeletedRefsOnlyTouchesFills) {
  std::vector<DesignObject> objs;
  objs.push_back(new_object(1, "fill"));
  StitchStyle::Fill f;
  f.cut_guide_ids = {3};
  objs[0].stitch_style = f;
  objs.push_back(new_object(2, "running"));
  // Id 4 is referred to by nothing, so it must have no effect. The running object has no guide
  // references and must not be marked stale.
  const std::uint32_t deleted[] = {3, 4};
  purge_deleted_refs(objs, deleted);
  EXPECT_TRUE(objs[0].stitch_style.get_if<StitchStyle::Fill>()->cut_guide_ids.empty());
  EXPECT_TRUE(objs[0].stale);
  EXPECT_FALSE(objs[1].stale);
}

TEST(ObjectList, RemoveTextBox) {
  ObjectList l = named_list({"A", "T1", "B", "T2"});
  join_text_box(l, 7, {"T1", "T2"});
  text_box::TextBox box;
  box.id = 7;
  text_box::TextBox keep;
  keep.id = 8;
  l.text_boxes = {box, keep};
  l.editing_text_box = 7;
  // Id 1 belongs to T1, which is about to be removed, so the selection afterwards names an object
  // that no longer exists until the caller replaces it.
  l.selected = {1};
  l.changed = false;

  l.remove_text_box(7);
  EXPECT_EQ(joined_names(l), "A,B");
  ASSERT_EQ(l.text_boxes.size(), 1u);
  EXPECT_EQ(l.text_boxes[0].id, 8u);
  // Cleared because the box being edited is the one removed. Below, removing the unknown id 99
  // leaves the edited box 8 alone.
  EXPECT_FALSE(l.editing_text_box.has_value());
  // Selection and `changed` are left to the caller.
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{1});
  EXPECT_FALSE(l.changed);

  l.editing_text_box = 8;
  l.remove_text_box(99);
  EXPECT_EQ(l.editing_text_box, 8u);
}

TEST(ObjectList, SelectedIndices) {
  ObjectList l = named_list({"a", "b", "c"});
  // The result follows the order of the selection, not of the list, and id 9, which no object
  // bears, is skipped.
  l.selected = {2, 9, 0};
  EXPECT_EQ(selected_indices(l), (std::vector<std::size_t>{2, 0}));
  l.selected.clear();
  EXPECT_TRUE(selected_indices(l).empty());
}

TEST(ObjectList, PrimaryIsTheFirstObjectWithTheFirstSelectedId) {
  ObjectList l = named_list({"a", "b", "c"});
  l.objects[2].id = 1;  // a duplicate id behind the first one
  EXPECT_EQ(l.primary(), nullptr);
  l.selected = {1, 0};
  ASSERT_NE(l.primary(), nullptr);
  EXPECT_EQ(l.primary()->name, "b");
  // The first selected id decides by itself: with 8 missing there is no fallback to id 0. The
  // const overload is asked here, the other one above.
  l.selected = {8, 0};
  EXPECT_EQ(std::as_const(l).primary(), nullptr);
}

TEST(ObjectList, ApplyDesignRenumbersDuplicates) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> object_ids;
    std::uint32_t text_box_id;  // 0: none
    std::vector<std::uint32_t> expected;
    std::uint32_t next_id;
  };
  // For {3, 3, 7} the counter first rises to 8, the second 3 takes it and the counter stands at 9.
  // With a text box of id 8 the counter starts at 9, so the repeat becomes 9. The first bearer of
  // an id keeps it.
  const Case cases[] = {
      {"second 3 renumbered", {3, 3, 7}, 0, {3, 8, 7}, 9},
      {"no duplicates", {4, 1, 2}, 0, {4, 1, 2}, 5},
      {"empty design", {}, 0, {}, 0},
      {"id 0 twice", {0, 0}, 0, {0, 1}, 2},
      // The counter first rises above every other id kind, so the fresh id
      // cannot collide with the text box.
      {"above a text box", {3, 3, 7}, 8, {3, 9, 7}, 10},
      {"three copies", {5, 5, 5}, 0, {5, 6, 7}, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDesign d;
    for (auto id : c.object_ids) d.objects.push_back(new_object(id, "o"));
    // Zero stands for no text box in this table, so a box with id 0 cannot be expressed here.
    if (c.text_box_id) {
      text_box::TextBox box;
      box.id = c.text_box_id;
      d.text_boxes.push_back(box);
    }
    ObjectList l;
    l.next_id = 500;  // the old design's counter does not carry over
    l.apply_design(std::move(d));
    EXPECT_EQ(ids(l), c.expected);
    EXPECT_EQ(l.next_id, c.next_id);
  }
}

TEST(ObjectList, ApplyDesignRaisesCounterAboveGroupsAndGenerators) {
  LoadedDesign d;
  d.objects.push_back(new_object(1, "a"));
  d.objects.push_back(new_object(1, "b"));
  BranchGroup g;
  g.id = 20;
  g.member_ids = {1, 1};
  d.branch_groups.push_back(g);
  GeneratorEntry e;
  // The generator entry holds the largest id of the design, so the second object gets 31. Looking
  // at objects alone would have given 2, and looking at the group too would have given 21.
  e.id = 30;
  d.generators.push_back(e);
  ObjectList l;
  l.apply_design(std::move(d));
  EXPECT_EQ(ids(l), (std::vector<std::uint32_t>{1, 31}));
  EXPECT_EQ(l.next_id, 32u);
}

TEST(ObjectList, ApplyDesignRenumbersDuplicateGeneratorEntries) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> object_ids;
    std::vector<std::uint32_t> generator_ids;
    std::vector<std::uint32_t> expected_objects;
    std::vector<std::uint32_t> expected_generators;
    std::uint32_t next_id;
  };
  // In the second case the counter starts above 78, so the copy of 77 becomes 79. In the fourth,
  // the second object takes 4 and the second entry then takes 5, which leaves 6 as the next id.
  const Case cases[] = {
      {"distinct entries keep their ids", {1, 2}, {77, 78}, {1, 2}, {77, 78}, 79},
      {"a later copy gets a fresh id", {1, 2}, {77, 77, 78}, {1, 2}, {77, 79, 78}, 80},
      {"many copies, in list order", {1}, {9, 9, 9, 9}, {1}, {9, 10, 11, 12}, 13},
      // Objects are renumbered first, from the same counter.
      {"objects and entries both duplicated", {3, 3}, {3, 3}, {3, 4}, {3, 5}, 6},
      // An entry may share its id with an object: the kinds are counted
      // apart, only the counter is shared.
      {"an entry with an object's id stays", {4}, {4}, {4}, {4}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDesign d;
    for (auto id : c.object_ids) {
      d.objects.push_back(new_object(id, "o"));
      // Every object names the first entry. That entry keeps its id when repeats are renumbered,
      // so the link must still hold after the load.
      d.objects.back().generator_id = c.generator_ids.front();
    }
    for (auto id : c.generator_ids) d.generators.push_back({id, {}});
    ObjectList l;
    l.apply_design(std::move(d));
    EXPECT_EQ(ids(l), c.expected_objects);
    std::vector<std::uint32_t> entries;
    for (const auto& e : l.generators) entries.push_back(e.id);
    EXPECT_EQ(entries, c.expected_generators);
    EXPECT_EQ(l.next_id, c.next_id);
    // Objects keep naming the entry they named.
    for (const auto& o : l.objects) EXPECT_EQ(o.generator_id, c.generator_ids.front());
  }
}

// Once an id is the largest there is, the counter cannot rise above it:
// repeats then take the lowest ids that no record of any kind bears, and so
// do the ids handed out after, each once even before its record is added.
TEST(ObjectList, ApplyDesignAtTheTopIdRenumbersFromTheLowestFreeIds) {
  // The largest value of a 32-bit unsigned id; adding one to it would wrap to 0.
  constexpr std::uint32_t kTop = 4294967295u;
  using Ids = std::vector<std::uint32_t>;
  struct Case {
    const char* what;
    Ids objects, generators, text_boxes, groups;
    Ids expected_objects, expected_generators, expected_text_boxes, expected_groups;
    Ids taken_after;  // three take_id calls with nothing added between
  };
  // In the third case 1, 5 and the top id are borne. The second entry takes 0, the third skips 1
  // and takes 2, and the later calls give 3 and 4, then skip 5 and give 6. In the last case the
  // counter starts at 8; the text box is renumbered before the group, so they get 8 and 9.
  const Case cases[] = {
      {"three objects at the top", {kTop, kTop, kTop}, {}, {}, {}, {kTop, 0, 1}, {}, {}, {}, {2, 3, 4}},
      {"a repeat below the top takes the lowest gap", {0, kTop, 0, 2}, {}, {}, {}, {0, kTop, 1, 2}, {}, {}, {},
       {3, 4, 5}},
      {"generator entries around a text box at the top", {1}, {5, 5, 5}, {kTop}, {}, {1}, {5, 0, 2}, {kTop}, {},
       {3, 4, 6}},
      {"two text boxes at the top", {}, {}, {kTop, kTop}, {}, {}, {}, {kTop, 0}, {}, {1, 2, 3}},
      {"branch groups at the top", {0, 1}, {}, {}, {kTop, kTop}, {0, 1}, {}, {}, {kTop, 2}, {3, 4, 5}},
      // Below the top, repeated groups and boxes take counter ids as objects do.
      {"groups and boxes below the top", {1, 2}, {}, {4, 4}, {7, 7}, {1, 2}, {}, {4, 8}, {7, 9}, {10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadedDesign d;
    for (auto id : c.objects) d.objects.push_back(new_object(id, "o"));
    for (auto id : c.generators) d.generators.push_back({id, {}});
    for (auto id : c.text_boxes) {
      text_box::TextBox box;
      box.id = id;
      d.text_boxes.push_back(box);
    }
    for (auto id : c.groups) {
      BranchGroup g;
      g.id = id;
      d.branch_groups.push_back(g);
    }
    ObjectList l;
    l.apply_design(std::move(d));
    Ids generators, boxes, groups;
    for (const auto& e : l.generators) generators.push_back(e.id);
    for (const auto& t : l.text_boxes) boxes.push_back(t.id);
    for (const auto& g : l.branch_groups) groups.push_back(g.id);
    EXPECT_EQ(ids(l), c.expected_objects);
    EXPECT_EQ(generators, c.expected_generators);
    EXPECT_EQ(boxes, c.expected_text_boxes);
    EXPECT_EQ(groups, c.expected_groups);
    Ids taken;
    // No record is added between these calls, so the list itself has to remember which ids it has
    // handed out; a search of the records alone would return the same id three times.
    for (int i = 0; i < 3; ++i) taken.push_back(l.take_id());
    EXPECT_EQ(taken, c.taken_after);
  }
}

TEST(ObjectList, RenumberedGeneratorEntriesAreEditedOnTheirOwn) {
  LoadedDesign d;
  qr::QrParams first;
  first.text = "first";
  qr::QrParams second;
  second.text = "second";
  // The second entry has to leave the load with an id of its own, or the edit below could not tell
  // the two apart.
  d.generators = {{7, first}, {7, second}};
  ObjectList l;
  l.apply_design(std::move(d));
  ASSERT_EQ(l.generators.size(), 2u);
  ASSERT_NE(l.generators[0].id, l.generators[1].id);
  qr::QrParams edited;
  edited.text = "edited";
  l.set_generator(l.generators[1].id, edited);
  EXPECT_EQ(std::get<qr::QrParams>(l.generators[0].source).text, "first");
  EXPECT_EQ(std::get<qr::QrParams>(l.generators[1].source).text, "edited");
  // Setting an entry whose id exists replaces its source and adds no third entry.
  EXPECT_EQ(l.generators.size(), 2u);
}

TEST(ObjectList, ApplyDesignResetsEditingState) {
  LoadedDesign d;
  for (std::uint32_t id : {4u, 4u, 6u}) d.objects.push_back(new_object(id, "o"));
  // Index 1 is the second object with id 4. The largest id in the design is 6, so it becomes 7,
  // and the index has to be turned into an id after the renumbering.
  d.selected_idx = 1;
  d.settings.hoop_alignment_marks = true;
  text_box::TextBox box;
  box.id = 2;
  d.text_boxes.push_back(box);

  ObjectList l = named_list({"old"});
  dirty_list_editing_state(l);
  l.editing_text_box = 0;
  // Set explicitly, since the load is expected to turn it off while a fresh list has it on.
  l.manual_appending = true;
  l.apply_design(std::move(d));
  // The stored index selects the renumbered object, not the first 4.
  EXPECT_EQ(l.selected, std::vector<std::uint32_t>{7});
  EXPECT_TRUE(l.node_selection.empty());
  EXPECT_TRUE(l.selected_manual_points.empty());
  EXPECT_FALSE(l.meta_selection.has_value());
  EXPECT_FALSE(l.editing_text_box.has_value());
  EXPECT_FALSE(l.shape_handle_drag.has_value());
  EXPECT_FALSE(l.manual_appending);
  EXPECT_TRUE(bezier::is_idle(l.pen_state));
  EXPECT_TRUE(l.changed);
  EXPECT_TRUE(l.settings.hoop_alignment_marks);
  EXPECT_EQ(l.text_boxes.size(), 1u);

  // Index 3 is one past the last of three objects. Like a missing index it selects nothing, and it
  // is not moved to the nearest object.
  for (auto idx : {std::optional<std::uint64_t>{3}, std::optional<std::uint64_t>{}}) {
    LoadedDesign e;
    e.objects.push_back(new_object(0, "o"));
    e.objects.push_back(new_object(1, "o"));
    e.objects.push_back(new_object(2, "o"));
    e.selected_idx = idx;
    // The same list is loaded again, so the first round also shows that the id selected by the
    // previous design does not survive.
    l.apply_design(std::move(e));
    EXPECT_TRUE(l.selected.empty());
  }
}

// The counter stops at the top of its range; from there the ids handed out
// are the lowest that no record bears, each once.
TEST(ObjectList, TakeIdNeverWraps) {
  ObjectList l;
  l.objects.push_back(new_object(0, "bottom"));
  l.objects.push_back(new_object(0xFFFFFFFFu, "top"));
  // With the counter already at the top, a plain increment would wrap to 0, which the bottom
  // object bears.
  l.next_id = 0xFFFFFFFFu;
  EXPECT_EQ(l.take_id(), 1u);
  // Gives 2 although no object was added with id 1, so an id is not handed out twice.
  EXPECT_EQ(l.take_id(), 2u);
  EXPECT_EQ(l.next_id, 0xFFFFFFFFu);
  LoadedDesign d;
  d.objects.push_back(new_object(0xFFFFFFFFu, "top"));
  l.apply_design(std::move(d));
  EXPECT_EQ(l.next_id, 0xFFFFFFFFu);
}

TEST(ObjectList, CopiesShareNothing) {
  ObjectList a = named_list({"a"});
  Subpath s;
  s.segments.push_back({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  s.node_modes = {NodeMode::Sharp, NodeMode::Free};
  a.objects[0].subpaths.push_back(s);
  // Both edits below reach into vectors nested inside the copy. If the two lists shared that
  // storage, the original's end point and mode would change as well.
  ObjectList b = a;
  b.objects[0].subpaths[0].segments[0].p3 = {9, 9};
  b.objects[0].subpaths[0].node_modes[1] = NodeMode::Smooth;
  EXPECT_EQ(a.objects[0].subpaths[0].segments[0].p3, (Vec2{3, 0}));
  EXPECT_EQ(a.objects[0].subpaths[0].node_modes[1], NodeMode::Free);
}

TEST(ObjectList, ClonesShareNothingButMotifObjects) {
  DesignObject a = new_object(4, "a");
  Subpath s;
  s.segments.push_back({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  a.subpaths.push_back(s);
  a.manual_points.push_back({1, 2, true});
  a.stitches.resize(3);
  SatinMotif motif;
  // The motif's object list is const behind a shared pointer, so a clone can share it without
  // either side being able to edit it through that pointer.
  motif.objects = std::make_shared<const std::vector<DesignObject>>(1);
  StitchStyle::SatinColumn column;
  column.motif = motif;
  a.stitch_style = column;

  DesignObject b = a.clone();
  // Compared before the edits, to show that the clone starts out with the same content.
  EXPECT_EQ(a, b);
  b.subpaths[0].segments[0].p0 = {5, 5};
  b.manual_points[0].jump = false;
  b.stitches.clear();
  auto& bm = *b.stitch_style.get_if<StitchStyle::SatinColumn>()->motif;
  // The flag belongs to the motif itself, which has to be copied; only the object list it points
  // to stays common, as the pointer comparison below expects.
  bm.flip = true;
  EXPECT_EQ(a.subpaths[0].segments[0].p0, (Vec2{0, 0}));
  EXPECT_TRUE(a.manual_points[0].jump);
  EXPECT_EQ(a.stitches.size(), 3u);
  const auto& am = *a.stitch_style.get_if<StitchStyle::SatinColumn>()->motif;
  EXPECT_FALSE(am.flip);
  EXPECT_EQ(am.objects.get(), bm.objects.get());

  BranchGroup g;
  g.member_ids = {1, 2};
  g.combined_stitches.resize(2);
  // A branch group owns its id list and its combined stitches, so growing one and clearing the
  // other in the clone must leave the original at two entries each.
  BranchGroup h = g.clone();
  h.member_ids.push_back(3);
  h.combined_stitches.clear();
  EXPECT_EQ(g.member_ids, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(g.combined_stitches.size(), 2u);

  StitchStyle style = a.stitch_style.clone();
  EXPECT_EQ(style, a.stitch_style);
}

// The lookup made once for a pass answers as the list itself does, with
// repeated ids, ids no object bears and selections of one and many.
TEST(ListLookup, AnswersAsTheListDoes) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> object_ids;
    std::vector<std::uint32_t> selected;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one selected", {0, 1, 2}, {1}},
      {"every object selected, out of order", {0, 1, 2, 3, 4, 5, 6}, {6, 0, 3, 1, 2, 5, 4}},
      {"an id no object bears", {0, 1, 2}, {9, 2}},
      {"a repeated id", {4, 7, 4, 2}, {4}},
      {"a repeated selected id", {0, 1, 2}, {1, 1}},
  };
  for (const Case& c : cases) {
    ObjectList l;
    for (std::uint32_t id : c.object_ids) l.objects.push_back(new_object(id, "o"));
    l.selected = c.selected;
    // Built after objects and selection have been filled in, and neither changes while it is being
    // asked.
    const ListLookup lookup(l);
    // The range 0 to 9 includes ids that no object bears, so missing ids are compared as well as
    // repeated ones.
    for (std::uint32_t id = 0; id < 10; ++id) EXPECT_EQ(lookup.index_of(id), l.index_of(id)) << c.what << " id " << id;
    // Runs one position past the end, so an invalid index is compared too.
    for (std::size_t i = 0; i <= l.objects.size(); ++i)
      EXPECT_EQ(lookup.is_selected(i), l.is_selected(i)) << c.what << " index " << i;
  }
  // selected_indices takes the lookup for long selections: the same answer.
  ObjectList many = named_list({"a", "b", "c", "d", "e", "f", "g"});
  // Id 9 is missing and the rest are out of order; skipping it and keeping the selection's order
  // must work on this route as well.
  many.selected = {6, 9, 0, 3, 5, 1};
  EXPECT_EQ(selected_indices(many), (std::vector<std::size_t>{6, 0, 3, 5, 1}));
}

TEST(NodeSet, HoldsExactlyTheSelectedNodes) {
  // The pair {0, 2} is listed twice, and subpaths 2 and 4 have no entry. Both lie inside the
  // probed range, so gaps and repeats are covered.
  const std::vector<NodeRef> nodes = {{1, 4}, {0, 2}, {1, 0}, {0, 2}, {3, 9}};
  const NodeSet set(nodes);
  for (std::uint64_t s = 0; s < 5; ++s)
    for (std::uint64_t k = 0; k < 12; ++k)
      EXPECT_EQ(set.contains(s, k), std::find(nodes.begin(), nodes.end(), NodeRef{s, k}) != nodes.end()) << s << "," << k;
  // An empty selection must answer false for the very first node instead of reading a flag that is
  // not there.
  EXPECT_FALSE(NodeSet({}).contains(0, 0));
}

// Whether held as flags per node or as a sorted list (a node index far out,
// a subpath far out), the set answers the same.
TEST(NodeSet, FarIndicesAnswerAsNearOnes) {
  // Far too large to keep one flag for each index up to it, so such a selection needs the other
  // form of storage.
  constexpr std::uint64_t kFar = 1'000'000'000'000ull;
  const std::vector<std::vector<NodeRef>> lists = {
      {{0, 1}, {0, kFar}, {2, 3}},
      {{kFar, 0}, {1, 1}},
      {{0, 70000}, {0, 5}},
  };
  for (const auto& nodes : lists) {
    const NodeSet set(nodes);
    std::vector<NodeRef> probes = nodes;
    // Each listed node is also probed one node further and one subpath further, where an error by
    // one would show. A probe that happens to be listed itself is judged by the search below.
    for (const NodeRef& r : nodes)
      for (const NodeRef& d : std::vector<NodeRef>{{0, 1}, {1, 0}})
        probes.push_back({r.first + d.first, r.second + d.second});
    probes.push_back({0, 0});
    for (const NodeRef& p : probes)
      EXPECT_EQ(set.contains(p), std::find(nodes.begin(), nodes.end(), p) != nodes.end())
          << p.first << "," << p.second << " of " << nodes.size() << " nodes";
  }
}

// The copy without objects keeps every other member: with the objects put
// back it equals the list, whatever member was set.
TEST(ObjectList, CopyWithoutObjectsKeepsEverythingElse) {
  // A member left at its default would compare equal even if the copy dropped it, so each line
  // here moves one away from its default. A member added to the list later needs a line here too.
  ObjectList l = named_list({"a", "b"});
  l.selected = {1, 0};
  l.node_selection = {{0, 3}};
  l.meta_selection = meta::MetaSelection{meta::FillCenter{}};
  l.current_style = StitchStyle{StitchStyle::Fill{}};
  BranchGroup g;
  g.member_ids = {0, 1};
  g.id = 5;
  l.branch_groups = {g};
  l.text_boxes.emplace_back();
  l.text_boxes.back().id = 6;
  l.editing_text_box = 6;
  l.generators.emplace_back();
  // Flags are inverted, not set to a fixed value, so they differ from the default whatever that
  // default is.
  l.settings.hoop_alignment_marks = !l.settings.hoop_alignment_marks;
  l.changed = false;
  l.rung_start = Vec2{1, 2};
  l.manual_appending = !l.manual_appending;
  l.pending_new_bezier = !l.pending_new_bezier;
  l.pending_new_satin = !l.pending_new_satin;
  l.pending_new_manual = !l.pending_new_manual;
  l.text_box_pointer_claimed = !l.text_box_pointer_claimed;
  l.shape_handle_drag = 2;
  l.selected_gradient_stop = 1;
  l.selected_manual_points = {4, 5};
  l.shown_guide_ids = {1};
  ObjectList copy = copy_without_objects(l);
  EXPECT_TRUE(copy.objects.empty());
  // The objects are the one intended difference, so restoring them must make the two lists equal.
  copy.objects = l.objects;
  EXPECT_EQ(copy, l);
}

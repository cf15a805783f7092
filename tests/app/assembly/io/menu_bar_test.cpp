// The menu bar's contents without a window: labels and shortcut texts,
// what Edit and Selection enable, and Insert ▸ Stop.

#include <gtest/gtest.h>

#include "app/assembly/io/menu_bar.h"
#include "model/objects/object_list.h"
#include "model/reference/reference.h"
#include "support/model_fixtures.h"

namespace {

// Builds a branch group with the given id and members. The name is the same for each group made
// here, so a test has to tell groups apart by id.
objects::BranchGroup group(std::uint32_t id, std::vector<std::uint32_t> members) {
  objects::BranchGroup g;
  g.name = "Branch 1";
  g.member_ids = std::move(members);
  g.id = id;
  return g;
}

using model_ops_test::object;
using model_ops_test::poly;
using model_ops_test::square;

TEST(MenuBar, ExportListsEveryFormatWithOneEllipsisCharacter) {
  EXPECT_EQ(io::export_entry_labels(),
            (std::vector<std::string>{"PES\u2026", "DST\u2026", "JEF\u2026", "VP3\u2026", "EXP\u2026", "XXX\u2026",
                                      "HUS\u2026", "TAP\u2026"}));
}

TEST(MenuBar, ShortcutTexts) {
  struct Case {
    // The first value picks the modifiers: 0 gives Ctrl, 1 Ctrl+Shift and 2 Ctrl+Alt. The second
    // is the key. A third, when given, is shown as it stands, so Esc comes out without "Ctrl+".
    // With neither key nor text the label is empty, not a bare "Ctrl+".
    io::Shortcut shortcut;
    const char* want;
  };
  const Case cases[] = {
      {{0, "N"}, "Ctrl+N"},     {{1, "S"}, "Ctrl+Shift+S"}, {{2, "V"}, "Ctrl+Alt+V"},
      {{0, ","}, "Ctrl+,"},     {{1, "="}, "Ctrl+Shift+="}, {{0, nullptr, "Esc"}, "Esc"},
      {{0, nullptr}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(io::shortcut_label(c.shortcut), c.want);
}

TEST(InsertStop, GoesDirectlyInFrontOfThePrimaryObject) {
  objects::ObjectList list = model_ops_test::list_of(
      {object(1, {square(0, 0, 4)}, "A"), object(2, {square(0, 0, 4)}, "B"), object(3, {square(0, 0, 4)}, "C")},
      {2, 3});
  // Filled beforehand so that the check for an empty node selection after the insert proves it was
  // cleared.
  list.node_selection = {{0, 1}};
  // Read before the insert, which uses this id for the stop and moves next_id on by one.
  const std::uint32_t next = list.next_id;
  const std::uint32_t id = io::insert_stop(list);
  ASSERT_EQ(list.objects.size(), 4u);
  EXPECT_EQ(list.objects[0].name, "A");
  EXPECT_EQ(list.objects[1].name, "STOP");
  EXPECT_EQ(list.objects[2].name, "B");
  EXPECT_EQ(list.objects[3].name, "C");
  EXPECT_EQ(id, next);
  EXPECT_EQ(list.next_id, next + 1);
  EXPECT_TRUE(list.objects[1].is_stop());
  EXPECT_EQ(list.objects[1].thread_color, (objects::Rgb{200, 60, 60}));
  EXPECT_EQ(list.selected, std::vector<std::uint32_t>{id});
  EXPECT_TRUE(list.node_selection.empty());
  EXPECT_TRUE(list.changed);
  // No primary object: at the front.
  list.selected = {77};
  io::insert_stop(list);
  EXPECT_EQ(list.objects[0].name, "STOP");
}

TEST(EditMenu, EnablesCopyForAnySelectedItemAndPasteForAnyContent) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    // Copy follows from these being set: the test itself adds no text box 4 and no picture at
    // index 0.
    std::optional<std::uint32_t> text_box;
    std::optional<std::size_t> reference;
    bool copy;
  };
  const Case cases[] = {
      {"nothing", {}, std::nullopt, std::nullopt, false},
      {"an object", {1}, std::nullopt, std::nullopt, true},
      {"a text box alone", {}, 4u, std::nullopt, true},
      {"a reference image alone", {}, std::nullopt, 0u, true},
  };
  for (const Case& c : cases) {
    objects::ObjectList list = model_ops_test::list_of({object(1, {square(0, 0, 4)})}, c.selected);
    list.editing_text_box = c.text_box;
    reference::ReferenceImageList refs;
    refs.selected = c.reference;
    const io::EditMenuState s = io::edit_menu_state(true, false, list, refs, false);
    EXPECT_EQ(s.copy, c.copy) << c.what;
    EXPECT_TRUE(s.undo);
    EXPECT_FALSE(s.redo);
    EXPECT_FALSE(s.paste);
    // The same selection with the flags turned round: paste follows the last argument alone, so it
    // is on even in the case with nothing selected.
    EXPECT_TRUE(io::edit_menu_state(false, true, list, refs, true).paste);
  }
}

TEST(SelectionMenu, FactsFollowTheSelection) {
  auto two_subpaths = object(1, {square(0, 0, 4), square(10, 0, 4)});
  auto three_subpaths = object(2, {square(0, 0, 4), square(10, 0, 4), square(20, 0, 4)});
  auto no_path = object(3, {});
  auto red = object(4, {square(0, 0, 4)});
  // Only the colour sets this object apart from the plain one, so pairing the two shows that
  // differing threads rule out branching.
  red.thread_color = {255, 0, 0};
  auto gradient = object(5, {square(0, 0, 4)});
  objects::StitchStyle::Fill fill;
  fill.gradient = objects::FillGradient{};
  // The thread colour is left as the fixture gives it, so the gradient is what makes this object
  // unfit for branching.
  fill.gradient->stops.resize(2);
  gradient.stitch_style = fill;
  auto plain = object(6, {square(0, 0, 4)});
  struct Case {
    const char* what;
    std::vector<std::uint32_t> selected;
    std::size_t count;
    // multi looks at the primary object, the first id in selected, and not at list order: with {6,
    // 2} object 6 has one subpath, so it is false although object 2 has three. The count takes ids
    // as they are, so {6, 99} counts 2 while the unknown id blocks branching.
    bool multi, paths, branchable;
  };
  const Case cases[] = {
      {"nothing", {}, 0, false, false, false},
      {"one object of two subpaths", {1}, 1, true, false, false},
      {"the primary has one subpath, another three", {6, 2}, 2, false, true, true},
      {"only one of two has a path", {3, 6}, 2, false, true, true},
      {"one id names nothing", {6, 99}, 2, false, true, false},
      {"colours differ", {6, 4}, 2, false, true, false},
      {"a two-stop gradient", {6, 5}, 2, false, true, false},
  };
  for (const Case& c : cases) {
    objects::ObjectList list =
        model_ops_test::list_of({two_subpaths, three_subpaths, no_path, red, gradient, plain}, c.selected);
    const io::SelectionMenuFacts f = io::selection_menu_facts(list);
    EXPECT_EQ(f.count, c.count) << c.what;
    EXPECT_EQ(f.multi, c.multi) << c.what;
    EXPECT_EQ(f.paths, c.paths) << c.what;
    EXPECT_EQ(f.branchable, c.branchable) << c.what;
    EXPECT_FALSE(f.group) << c.what;
  }
  // Only object 6 of the group's two members is selected, which is enough for group to be set.
  objects::ObjectList grouped = model_ops_test::list_of({plain, two_subpaths}, {6});
  grouped.branch_groups.push_back(group(9, {6, 1}));
  EXPECT_TRUE(io::selection_menu_facts(grouped).group);
}

}  // namespace

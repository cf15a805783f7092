/*
 * Checks how runs of same-coloured objects are grouped, looked up by id, moved through the list
 * and used to widen a selection. The inputs are short letter patterns that design() turns into
 * lists whose ids equal the starting positions, so an expected order reads directly as a
 * permutation of the pattern. Moves edit the list in place, and ids() then reduces it to its order
 * for the comparison. Each case builds its own list, so no case depends on another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/color_groups/color_groups.h"
#include "model/objects/object_list.h"

using namespace objects;
using color_groups::ColorGroup;
using color_groups::MoveDirection;

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// Objects from a pattern: 'r' red, 'b' blue, 'g' green, 'G' guide, 'S' stop.
// Ids are 0, 1, 2 ... in list order.
ObjectList design(const std::string& pattern) {
  ObjectList l;
  for (char c : pattern) {
    DesignObject o = new_object(l.take_id(), std::string(1, c));
    switch (c) {
      case 'r': o.thread_color = kRed; break;
      case 'b': o.thread_color = kBlue; break;
      case 'g': o.thread_color = kGreen; break;
      // Guides and stops are red too, so grouping by colour alone would show up: "rrGr" would then
      // give one group of four, not two groups.
      case 'G': o.stitch_style = StitchStyle::Guide{}; o.thread_color = kRed; break;
      case 'S': o.stitch_style = StitchStyle::Stop{}; o.thread_color = kRed; break;
    }
    l.objects.push_back(o);
  }
  return l;
}

using Ids = std::vector<std::uint32_t>;

Ids ids(const ObjectList& l) {
  Ids out;
  for (const auto& o : l.objects) out.push_back(o.id);
  return out;
}

}  // namespace

TEST(ColorGroups, Build) {
  struct Case {
    const char* pattern;
    std::vector<ColorGroup> expected;
  };
  // An expected group is its member ids followed by its colour. Equal colours that are not
  // neighbours stay apart, as in "rbr".
  const Case cases[] = {
      {"", {}},
      {"rrGr", {{{0, 1}, kRed}, {{3}, kRed}}},  // the guide splits the run
      {"rbr", {{{0}, kRed}, {{1}, kBlue}, {{2}, kRed}}},
      {"rrSrr", {{{0, 1}, kRed}, {{3, 4}, kRed}}},  // a stop splits too
      {"GGS", {}},
      {"Grr", {{{1, 2}, kRed}}},
      {"rrbbbg", {{{0, 1}, kRed}, {{2, 3, 4}, kBlue}, {{5}, kGreen}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(color_groups::build_color_groups(design(c.pattern).objects), c.expected);
  }
}

TEST(ColorGroups, VisibilityPlaysNoPart) {
  ObjectList l = design("rrr");
  // The hidden object is the middle one, so treating it as a break would give two groups.
  l.objects[1].visible = false;
  EXPECT_EQ(color_groups::build_color_groups(l.objects).size(), 1u);
}

TEST(ColorGroups, Find) {
  const auto groups = color_groups::build_color_groups(design("rrGbb").objects);
  // The result is an index into groups, not an id. "rrGbb" gives {0, 1} and {3, 4}, so id 4 is
  // found at index 1.
  EXPECT_EQ(color_groups::find_color_group(groups, 1), 0u);
  EXPECT_EQ(color_groups::find_color_group(groups, 4), 1u);
  EXPECT_FALSE(color_groups::find_color_group(groups, 2).has_value());  // the guide
  EXPECT_FALSE(color_groups::find_color_group(groups, 99).has_value());
}

TEST(ColorGroups, Move) {
  struct Case {
    const char* what;
    const char* pattern;
    std::uint32_t id;
    MoveDirection direction;
    // Zero-based place for the ToPosition rows; the other rows pass 0. In "rbrg", green sent to 1
    // gives 0, 3, 1, 2, and a target past the end counts as the last place.
    std::size_t target;
    // Ids of the group that holds the moved objects afterwards, or nullopt when nothing moved.
    std::optional<Ids> result;
    Ids order;
  };
  // "rbg": groups {0} red, {1} blue, {2} green.
  const Case cases[] = {
      {"first earlier", "rbg", 0, MoveDirection::Earlier, 0, std::nullopt, {0, 1, 2}},
      {"last later", "rbg", 2, MoveDirection::Later, 0, std::nullopt, {0, 1, 2}},
      {"first to front", "rbg", 0, MoveDirection::ToFront, 0, std::nullopt, {0, 1, 2}},
      {"last to back", "rbg", 2, MoveDirection::ToBack, 0, std::nullopt, {0, 1, 2}},
      {"to own position", "rbg", 1, MoveDirection::ToPosition, 1, std::nullopt, {0, 1, 2}},
      {"not in a group", "rGb", 1, MoveDirection::Later, 0, std::nullopt, {0, 1, 2}},
      {"unknown id", "rb", 7, MoveDirection::Later, 0, std::nullopt, {0, 1}},
      {"blue earlier", "rbg", 1, MoveDirection::Earlier, 0, Ids{1}, {1, 0, 2}},
      {"blue later", "rbg", 1, MoveDirection::Later, 0, Ids{1}, {0, 2, 1}},
      {"green to front", "rbg", 2, MoveDirection::ToFront, 0, Ids{2}, {2, 0, 1}},
      {"red to back", "rbg", 0, MoveDirection::ToBack, 0, Ids{0}, {1, 2, 0}},
      {"target past the end", "rbg", 0, MoveDirection::ToPosition, 9, Ids{0}, {1, 2, 0}},
      {"target in the middle", "rbrg", 3, MoveDirection::ToPosition, 1, Ids{3}, {0, 3, 1, 2}},
      // Moving red next to the other red merges them; the merged ids come back.
      {"merge with same colour", "rbr", 0, MoveDirection::Later, 0, Ids{0, 2}, {1, 0, 2}},
      // A stop is a barrier: no group crosses it and stops keep their places;
      // guides go to the end in their relative order, even from the front.
      {"no group crosses a stop", "GrSbG", 3, MoveDirection::Earlier, 0, std::nullopt, {0, 1, 2, 3, 4}},
      {"stops stay, guides go last", "GrbSbG", 2, MoveDirection::Earlier, 0, Ids{2}, {2, 1, 3, 4, 0, 5}},
      {"target limited to the stretch", "rbSg", 0, MoveDirection::ToPosition, 9, Ids{0}, {1, 0, 2, 3}},
      {"to back of the stretch", "rbgSr", 0, MoveDirection::ToBack, 0, Ids{0}, {1, 2, 0, 3, 4}},
      {"to front of a later stretch", "rSbg", 3, MoveDirection::ToFront, 0, Ids{3}, {0, 1, 3, 2}},
      {"multi-object group keeps order", "rrbb", 2, MoveDirection::ToFront, 0, Ids{2, 3}, {2, 3, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = design(c.pattern);
    // Cleared so that the flag checked below can come only from the move.
    l.changed = false;
    auto r = color_groups::move_color_group(l, c.id, c.direction, c.target);
    EXPECT_EQ(r, c.result);
    // A refused move leaves guides alone as well: "GrSbG" keeps its leading guide in front, while
    // the successful move in "GrbSbG" sends both guides to the end.
    EXPECT_EQ(ids(l), c.order);
    EXPECT_EQ(l.changed, c.result.has_value());
  }
}

TEST(ColorGroups, WidenSelection) {
  // Order counts in both lists. Groups follow their first selected member and list their own
  // members in list order: {3, 0} in "rrbb" gives 2, 3 and then 0, 1. A group appears once even
  // when several members are selected, and ids without a group keep their place.
  struct Case {
    const char* what;
    const char* pattern;
    Ids selected;
    Ids expected;
  };
  const Case cases[] = {
      {"one of three", "brrr", {2}, {1, 2, 3}},
      {"first selected group first", "rrbb", {3, 0}, {2, 3, 0, 1}},
      {"already covered", "rr", {0, 1}, {0, 1}},
      {"ungrouped guide stays", "rGr", {1, 0}, {1, 0}},
      {"unknown id stays", "r", {5}, {5}},
      {"empty", "rr", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(color_groups::widen_to_groups(design(c.pattern).objects, c.selected), c.expected);
  }
}

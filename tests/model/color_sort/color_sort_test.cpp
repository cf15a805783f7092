#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "model/color_sort/color_sort.h"
#include "model/objects/object_list.h"

using namespace objects;

namespace {

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

// A square path of side 1 mm with its corner at (x, y).
Subpath square(float x, float y) {
  Subpath sp;
  auto seg = [](Vec2 a, Vec2 b) { return CubicSegment{a, a, b, b}; };
  sp.segments = {seg({x, y}, {x + 1, y}), seg({x + 1, y}, {x + 1, y + 1}), seg({x + 1, y + 1}, {x, y})};
  return sp;
}

// Objects from a pattern: 'r' red, 'b' blue, 'S' stop, 'G' guide; object k
// is a square at (10 k, 0), apart from every other.
ObjectList design(const std::string& pattern) {
  ObjectList l;
  for (char c : pattern) {
    DesignObject o = new_object(l.take_id(), std::string(1, c));
    o.thread_color = c == 'b' ? kBlue : kRed;
    if (c == 'S') o.stitch_style = StitchStyle::Stop{};
    if (c == 'G') o.stitch_style = StitchStyle::Guide{};
    o.subpaths = {square(10.0f * float(l.objects.size()), 0)};
    l.objects.push_back(o);
  }
  l.changed = false;
  return l;
}

std::vector<std::uint32_t> ids(const ObjectList& l) {
  std::vector<std::uint32_t> out;
  for (const auto& o : l.objects) out.push_back(o.id);
  return out;
}

}  // namespace

TEST(ColorSort, Orders) {
  struct Case {
    const char* what;
    const char* pattern;
    // Object k's square moves onto object overlap_with[k]'s place (-1: stays).
    std::vector<int> overlap_with;
    std::vector<std::uint32_t> order;
  };
  const Case cases[] = {
      {"apart", "rbrb", {}, {0, 2, 1, 3}},
      {"1 and 2 overlap", "rbrb", {-1, -1, 1, -1}, {0, 1, 3, 2}},
      {"0 and 1 overlap", "rbrb", {-1, 0, -1, -1}, {0, 2, 1, 3}},
      // A stop is a barrier: A and C stay on their side of it.
      {"stop barrier", "rSbr", {}, {0, 1, 2, 3}},
      {"each stretch alone", "rbrSbrb", {}, {0, 2, 1, 3, 4, 6, 5}},
      {"guides go last", "GrbrG", {}, {1, 3, 2, 0, 4}},
      {"already sorted", "rrbb", {}, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ObjectList l = design(c.pattern);
    for (std::size_t k = 0; k < c.overlap_with.size(); ++k)
      if (c.overlap_with[k] >= 0) l.objects[k].subpaths = {square(10.0f * float(c.overlap_with[k]), 0.5f)};
    color_sort::sort_by_color(l);
    EXPECT_EQ(ids(l), c.order);
    EXPECT_TRUE(l.changed);  // set even when the order stays
  }
}

TEST(ColorSort, FewerThanTwoUnitsLeavesEverything) {
  for (const char* pattern : {"", "GrG", "SSG", "G"}) {
    SCOPED_TRACE(pattern);
    ObjectList l = design(pattern);
    const auto before = ids(l);
    color_sort::sort_by_color(l);
    EXPECT_EQ(ids(l), before);
    EXPECT_FALSE(l.changed);
  }
}

TEST(ColorSort, TextBoxAndBranchGroupMoveAsBlocks) {
  // r(tb 50) b r b(tb 50): the text box (red by its own colour) gathers at
  // its first member's place; its members keep their relative order.
  ObjectList l = design("rbrb");
  l.objects[0].text_box_id = 50;
  l.objects[3].text_box_id = 50;
  text_box::TextBox tb;
  tb.id = 50;
  tb.thread_color = kRed;
  l.text_boxes.push_back(tb);
  color_sort::sort_by_color(l);
  EXPECT_EQ(ids(l), (std::vector<std::uint32_t>{0, 3, 2, 1}));

  // A branch group of 1 and 3 (blue) is one unit; its box spans the red 2,
  // which therefore stays behind it.
  ObjectList g = design("rbrb");
  BranchGroup group;
  group.member_ids = {1, 3};
  g.branch_groups.push_back(group);
  color_sort::sort_by_color(g);
  EXPECT_EQ(ids(g), (std::vector<std::uint32_t>{0, 1, 3, 2}));
}

TEST(ColorSort, Overlap) {
  using B = std::array<float, 4>;
  EXPECT_TRUE(color_sort::boxes_overlap(B{0, 0, 1, 1}, B{1, 0, 2, 1}));  // touching
  EXPECT_FALSE(color_sort::boxes_overlap(B{0, 0, 1, 1}, B{1.001f, 0, 2, 1}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(color_sort::boxes_overlap(B{nan, 0, 1, 1}, B{0, 0, 2, 1}));
  // An object without points gives (0, 0, 0, 0), which holds the origin.
  ObjectList l = design("rb");
  l.objects[0].subpaths.clear();
  const auto units = color_sort::build_units(l);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[0].box, (B{0, 0, 0, 0}));
}

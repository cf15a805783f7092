/*
 * Tests saved meander tiles and the library that holds them. A small zigzag tile serves as the
 * base that cases alter to see whether two tiles still count as the same, and as the user's tile
 * added over the built-in ones. The built-in list is checked for order, usability and being
 * unchanged by normalizing. Name matching differs by operation: adding to the library compares
 * exact names, while looking up a user's file ignores letter case.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/meander_pattern/pattern.h"

namespace {

using meander_pattern::SavedMeanderPattern;
using objects::Vec2;

// Three nodes spanning 4 mm in x, without handles or jumps, so a case that sets one of these makes
// a real difference.
SavedMeanderPattern zigzag_tile() {
  return {"Zig", {{Vec2{0, 0}}, {Vec2{2, 2}}, {Vec2{4, 0}}}, 2.5f, 0.0f, false};
}

struct SameCase {
  const char* what;
  void (*change)(SavedMeanderPattern&);
  bool to_both;  // the change is made to both tiles
  bool same;
};

// Comparison is exact, with no tolerance: moving a node from y = 2 to 2.0001 is a difference. A
// handle placed right on its node at (2, 2) also differs from having no handle. The name alone is
// ignored.
TEST(MeanderSamePattern, ComparesEverythingButTheName) {
  const SameCase cases[] = {
      {"renamed", [](SavedMeanderPattern& p) { p.name = "Other"; }, false, true},
      {"handle added", [](SavedMeanderPattern& p) { p.nodes[1].h_in = Vec2{2, 2}; }, false, false},
      {"node moved", [](SavedMeanderPattern& p) { p.nodes[1].p.y = 2.0001f; }, false, false},
      {"jump set", [](SavedMeanderPattern& p) { p.nodes[2].jump = true; }, false, false},
      {"node removed", [](SavedMeanderPattern& p) { p.nodes.pop_back(); }, false, false},
      {"pitch", [](SavedMeanderPattern& p) { p.row_pitch_mm = 2.6f; }, false, false},
      {"shift", [](SavedMeanderPattern& p) { p.row_shift = 0.5f; }, false, false},
      {"flip", [](SavedMeanderPattern& p) { p.flip_alternate = true; }, false, false},
      // A NaN never equals itself, so an edit that produced one always
      // counts as unsaved.
      {"NaN in both",
       [](SavedMeanderPattern& p) { p.nodes[1].p.x = std::numeric_limits<float>::quiet_NaN(); }, true, false},
  };
  for (const auto& c : cases) {
    SavedMeanderPattern a = zigzag_tile();
    SavedMeanderPattern b = zigzag_tile();
    // The change normally goes to one tile. The NaN goes to both, so the tiles hold the same
    // values and the mismatch comes from NaN comparison alone.
    c.change(b);
    if (c.to_both) c.change(a);
    EXPECT_EQ(meander_pattern::same_pattern(a, b), c.same) << c.what;
  }
}

// Normalizing a built-in must leave it the same pattern. Since same_pattern ignores names, those
// are compared separately.
TEST(MeanderBuiltins, ComeInOrderAlreadyNormalAndUsable) {
  const auto builtins = meander_pattern::builtin_patterns();
  const std::vector<std::string> names{"Waves 10 mm", "Ogee 10 mm", "Clamshell 6 mm",
                                       "Loops 6 mm",  "Zigzag 4 mm", "Square wave 6 mm"};
  ASSERT_EQ(builtins.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(builtins[i].name, names[i]);
    EXPECT_TRUE(meander_pattern::usable(builtins[i])) << names[i];
    SavedMeanderPattern again = builtins[i];
    meander_pattern::normalize_pattern(again);
    EXPECT_TRUE(meander_pattern::same_pattern(again, builtins[i])) << names[i];
  }
}

// The 1 mm limit is inclusive: a span of 1.0 passes and 0.5 fails. A NaN span must fail as well,
// so the check cannot merely reject spans below 1, a test NaN would slip past.
TEST(MeanderUsable, NeedsTwoNodesAndOneMillimetre) {
  struct Case {
    std::size_t nodes;  // evenly spaced from x = 0 to last_x
    float last_x;
    bool usable;
  } const cases[] = {
      {0, 0.0f, false},
      {1, 0.0f, false},
      {2, 0.5f, false},
      {2, 1.0f, true},
      {3, 1.0f, true},
      {2, std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const auto& c : cases) {
    SavedMeanderPattern p{"t", {}, 1.0f, 0.0f, false};
    // Three nodes to 1 sit at 0, 0.5 and 1. A lone node is put at 0, as dividing by nodes - 1
    // would divide by zero.
    for (std::size_t i = 0; i < c.nodes; ++i)
      p.nodes.push_back({Vec2{c.nodes > 1 ? c.last_x * static_cast<float>(i) / static_cast<float>(c.nodes - 1) : 0.0f, 0}});
    EXPECT_EQ(meander_pattern::usable(p), c.usable) << c.nodes << " nodes to " << c.last_x;
  }
}

TEST(MeanderLibraryNames, ExactNameReplacesInPlaceOtherCaseAppends) {
  auto patterns = meander_pattern::builtin_patterns();
  SavedMeanderPattern mine = zigzag_tile();
  mine.name = "Loops 6 mm";
  // Index 3 already holds this exact name, so the tile is replaced there and the size stays 6. The
  // lower-case spelling below is a different name here and goes to the end.
  meander_pattern::add_to_library(patterns, mine);
  ASSERT_EQ(patterns.size(), 6u);
  EXPECT_EQ(patterns[3].name, "Loops 6 mm");
  EXPECT_EQ(patterns[3].nodes.size(), 3u);  // the zigzag's nodes now
  mine.name = "loops 6 mm";
  meander_pattern::add_to_library(patterns, mine);
  ASSERT_EQ(patterns.size(), 7u);
  EXPECT_EQ(patterns[6].name, "loops 6 mm");
}

TEST(MeanderLibraryNames, UserTileFoundWithoutLetterCase) {
  meander_pattern::MeanderLibrary library;
  library.user_files = {{"Foo", "/u/a.tolvmeander"}, {"FOO", "/u/b.tolvmeander"}, {"\xC3\x84x", "/u/c.tolvmeander"}};
  struct Case {
    const char* name;
    const char* path;  // nullptr: not the user's
  } const cases[] = {
      {"foo", "/u/b.tolvmeander"},  // the later file is the one listed
      {"Fo", nullptr},
      {"\xC3\x84X", "/u/c.tolvmeander"},
      {"\xC3\xA4x", "/u/c.tolvmeander"},  // letters beyond ASCII fold too
      {"\xC3\xA5x", nullptr},
  };
  for (const auto& c : cases) {
    const auto* found = library.user_file(c.name);
    if (c.path == nullptr) {
      EXPECT_EQ(found, nullptr) << c.name;
    } else {
      // Stops the test on null before found is dereferenced below.
      ASSERT_NE(found, nullptr) << c.name;
      EXPECT_EQ(found->path, c.path) << c.name;
    }
  }
}

}  // namespace

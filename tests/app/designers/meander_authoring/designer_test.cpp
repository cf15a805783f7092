/*
 * Checks the meander designer's model behind the window: row spacing, undo history, node edits,
 * saving and deleting files, which tile a request opens, and node kinds. The functions under test
 * take a MeanderDesignerState and change it in place, so tests build or open a state, call one
 * step after another and compare fields. History works on the tile as it was before an edit, so a
 * caller copies the pattern first and hands that copy over. File tests use a scratch folder and
 * reload the library from disk after a save, since a library object is a snapshot. The built-in
 * tile at index 4, a 4 mm zigzag through (0, 0), (2, 2) and (4, 0), serves as the usual example.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/designers/meander_authoring/designer.h"
#include "files/io/meander_file.h"
#include "model/objects/object_list.h"

namespace {

namespace fs = std::filesystem;
using meander_authoring::MeanderDesignerState;
using meander_authoring::Node;
using meander_authoring::Pattern;
using objects::Vec2;

Pattern tile_of(std::vector<Node> nodes, float pitch, float shift = 0.0f, bool flip = false) {
  // The values are positional, in the order name, nodes, row pitch, row shift, alternate flip.
  return Pattern{"t", std::move(nodes), pitch, shift, flip};
}

// A scratch folder that lasts as long as the object. It has to be created inside a running test,
// because the folder takes its name from the current test; with the process id added, runs side by
// side do not meet.
struct DesignerScratch {
  fs::path path;
  DesignerScratch() {
    path = fs::temp_directory_path() / ("tolvane_designer_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    // Just "data" is made here. The meanders folder below it is left out, so the first save has to
    // create it.
    fs::create_directories(path / "data");
  }
  ~DesignerScratch() { fs::remove_all(path); }
  fs::path user() const { return path / "data" / "meanders"; }
  // Lists the files under the whole scratch folder, not merely the user's folder, so that a file
  // written one level up is noticed too. Sorted, because directory order is not fixed.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(path))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), path).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Reads the library afresh from disk. Before the first save the folder does not exist, and a
  // directory iterator on it would throw, so the result is then loaded from an empty list.
  meander_pattern::MeanderLibrary library() const {
    std::vector<fs::path> found;
    if (fs::exists(user()))
      for (const auto& e : fs::directory_iterator(user())) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return io::load_meander_library(found, user());
  }
};

// The shifted bump peaks at 1 mm exactly where the next row, 0.6 mm up, has its low end, so the
// two cross. Unshifted, the rows run parallel. On slopes of 45 degrees the distance between rows
// is the pitch times cos 45: 0.5 * 0.707 = 0.35 mm. A single node has no line to cross.
TEST(MeanderRowChecks, WarningLineOfWorkedTiles) {
  struct Case {
    const char* what;
    Pattern tile;
    const char* line;  // nullptr: no warning
  } const cases[] = {
      {"a bump that reaches the shifted row", tile_of({{Vec2{0, 0}}, {Vec2{5, 1}}, {Vec2{10, 0}}}, 0.6f, 0.5f),
       "Rows cross"},
      {"the same bump unshifted stays clear", tile_of({{Vec2{0, 0}}, {Vec2{5, 1}}, {Vec2{10, 0}}}, 0.6f, 0.0f),
       nullptr},
      {"a straight tile at the smallest pitch", tile_of({{Vec2{0, 0}}, {Vec2{10, 0}}}, 0.5f), nullptr},
      {"steep peaks shifted by half a tile", tile_of({{Vec2{0, 0}}, {Vec2{1, 3}}, {Vec2{2, 0}}}, 0.5f, 0.5f),
       "Rows cross"},
      {"slopes of 45 degrees bring the rows closer", tile_of({{Vec2{0, 0}}, {Vec2{1, 1}}, {Vec2{2, 0}}}, 0.5f),
       "Rows 0.35 mm apart"},
      {"a single node", tile_of({{Vec2{0, 0}}}, 0.5f), nullptr},
  };
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.pattern = c.tile;
    const auto line = meander_authoring::checks_line(meander_authoring::check_pattern(s));
    // No warning is turned into the same text on both sides, so a null pointer never reaches the
    // comparison.
    EXPECT_EQ(line.value_or("(none)"), c.line ? c.line : "(none)") << c.what;
  }
}

TEST(MeanderRowChecks, FigureEightCrossesItselfOnce) {
  MeanderDesignerState s;
  // Up, back over to the left, down across the rising leg, then on to the end.
  s.pattern = tile_of({{Vec2{0, 0}}, {Vec2{4, 4}}, {Vec2{0, 4}}, {Vec2{4, 0}}, {Vec2{6, 0}}}, 5.0f);
  const auto& checks = meander_authoring::check_pattern(s);
  // The rising leg from (0, 0) to (4, 4) and the falling one from (0, 4) to (4, 0) meet at (2, 2).
  // The tile is 4 mm high and the pitch 5 mm, so neighbouring rows add no points of their own.
  ASSERT_EQ(checks.problem_points.size(), 1u);
  EXPECT_NEAR(checks.problem_points[0].x, 2.0f, 1e-3f);
  EXPECT_NEAR(checks.problem_points[0].y, 2.0f, 1e-3f);
}

// For a straight tile the fitted pitch is the gap, but not less than 0.5 mm, as the gaps 0.1 and 0
// show. The tile's own pitch of 4 has no say in it.
TEST(MeanderFitRows, WorkedPitches) {
  struct Case {
    Pattern tile;
    float gap;
    float pitch;
  } const cases[] = {
      {tile_of({{Vec2{0, 0}}, {Vec2{10, 0}}}, 4.0f), 1.5f, 1.5f},
      {tile_of({{Vec2{0, 0}}, {Vec2{10, 0}}}, 4.0f), 0.1f, 0.5f},
      {tile_of({{Vec2{0, 0}}, {Vec2{10, 0}}}, 4.0f), 0.0f, 0.5f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(meander_authoring::fit_row_pitch(c.tile, c.gap), c.pitch) << c.gap;
}

TEST(MeanderFitRows, FittedPitchKeepsTheGap) {
  for (const auto& tile : meander_pattern::builtin_patterns()) {
    const float pitch = meander_authoring::fit_row_pitch(tile, 1.0f);
    // A little under 1 mm is accepted to allow for rounding in the distance.
    EXPECT_GE(meander_authoring::row_distance(tile, pitch, 1.0f), 0.999f) << tile.name;
    // Fitted pitches fall on steps of 0.05 mm. Counting in whole hundredths makes the remainder
    // exact: 1.35 becomes 135, a multiple of 5.
    EXPECT_EQ(std::fmod(std::round(pitch * 100.0f), 5.0f), 0.0f) << tile.name << " " << pitch;
  }
}

TEST(MeanderDesignerHistory, KeepsTwoHundredSteps) {
  MeanderDesignerState s;
  meander_authoring::open_designer(s, meander_authoring::straight_line(), std::nullopt, {});
  for (int i = 0; i < 201; ++i) {
    const Pattern before = s.pattern;
    // A quarter is exact in binary, so 201 additions build up no rounding error.
    s.pattern.row_pitch_mm += 0.25f;
    meander_authoring::push_designer_undo(s, before, true);
  }
  // The tile pushed by the first edit, with pitch 4, was dropped when the 201st step came in.
  EXPECT_EQ(s.undo_stack.size(), 200u);
  // The oldest step left is the tile after the first edit.
  EXPECT_FLOAT_EQ(s.undo_stack.front().row_pitch_mm, 4.25f);
}

TEST(MeanderDesignerHistory, DragIsOneStepAndUndoKeepsTheName) {
  MeanderDesignerState s;
  meander_authoring::open_designer(s, meander_pattern::builtin_patterns()[4], std::nullopt, {});
  // Three frames of a drag with the button held, then the release.
  for (int frame = 0; frame < 3; ++frame) {
    // The copy is taken anew in each frame, yet the step must hold the tile from before the first
    // of them. False says that the edit is still going on.
    const Pattern before = s.pattern;
    s.pattern.nodes[1].p.y += 1.0f;
    meander_authoring::push_designer_undo(s, before, false);
  }
  // The release itself changes nothing, but true closes the open edit. The peak went from y = 2 to
  // 5 in three frames, and the one step recorded has it at (2, 2).
  meander_authoring::push_designer_undo(s, s.pattern, true);
  ASSERT_EQ(s.undo_stack.size(), 1u);
  EXPECT_EQ(s.undo_stack[0].nodes[1].p, (Vec2{2, 2}));

  // Renaming alone makes no step; Undo brings the geometry back under the
  // new name, and a new edit empties Redo.
  const Pattern before_rename = s.pattern;
  s.pattern.name = "Renamed";
  meander_authoring::push_designer_undo(s, before_rename, true);
  EXPECT_EQ(s.undo_stack.size(), 1u);
  // Undo takes the geometry from the stored tile and the name from the current one, so a rename
  // outlives it.
  meander_authoring::apply_history(s, meander_authoring::HistoryRequest::Undo);
  EXPECT_EQ(s.pattern.nodes[1].p, (Vec2{2, 2}));
  EXPECT_EQ(s.pattern.name, "Renamed");
  EXPECT_EQ(s.redo_stack.size(), 1u);
  const Pattern before_edit = s.pattern;
  s.pattern.row_pitch_mm = 9.0f;
  meander_authoring::push_designer_undo(s, before_edit, true);
  EXPECT_TRUE(s.redo_stack.empty());
}

// Of the zigzag's three nodes the middle one alone can go. Removing an end would leave the tile
// without its start or its width, so indices 0 and 2, like no selection, change nothing.
TEST(MeanderDesignerNodes, RemovingKeepsBothEnds) {
  struct Case {
    std::optional<std::size_t> selected;
    std::size_t nodes_left;
  } const cases[] = {{std::nullopt, 3}, {0, 3}, {2, 3}, {1, 2}};
  for (const auto& c : cases) {
    MeanderDesignerState s;
    s.pattern = meander_pattern::builtin_patterns()[4];
    s.selected = c.selected;
    meander_authoring::remove_selected_node(s);
    // 99 merely labels the case without a selection in the message.
    EXPECT_EQ(s.pattern.nodes.size(), c.nodes_left) << c.selected.value_or(99);
  }
}

TEST(MeanderDesignerNodes, EndsAreJoinedOneWidthApart) {
  std::vector<Node> nodes{{Vec2{0, 0}}, {Vec2{10, 0}, Vec2{8, 2}, std::nullopt}};
  // The ends are the same point of the repeated line, one width apart. The last node's incoming
  // handle (8, 2) therefore appears on the first as (8 - 10, 2) = (-2, 2). Neither end has an
  // outgoing handle, so none is made up.
  objects::join_tile_ends(nodes);
  ASSERT_TRUE(nodes[0].h_in);
  EXPECT_EQ(*nodes[0].h_in, (Vec2{-2, 2}));
  EXPECT_FALSE(nodes[1].h_out);
}

TEST(MeanderDesignerRepeat, WorkedOperations) {
  std::vector<Node> peak{{Vec2{0, 0}}, {Vec2{2, 5}}, {Vec2{10, 0}}};
  auto mirrored = peak;
  // Mirroring maps x to width - x and reverses the node order, so the peak at 2 goes to 10 - 2 = 8
  // and the start stays at 0.
  meander_authoring::mirror_tile(mirrored);
  EXPECT_EQ(mirrored, (std::vector<Node>{{Vec2{0, 0}}, {Vec2{8, 5}}, {Vec2{10, 0}}}));
  meander_authoring::mirror_tile(mirrored);
  EXPECT_EQ(mirrored, peak);

  // Handles swap sides and come back after two turns.
  std::vector<Node> curved{{Vec2{0, 0}, std::nullopt, Vec2{1, 2}}, {Vec2{6, 0}, Vec2{5, 3}, std::nullopt}};
  auto twice = curved;
  meander_authoring::mirror_tile(twice);
  // On a width of 6 the last node's incoming handle (5, 3) turns into the first node's outgoing
  // one at (6 - 5, 3).
  EXPECT_EQ(twice[0].h_out, (Vec2{1, 3}));
  meander_authoring::mirror_tile(twice);
  EXPECT_EQ(twice[0].h_out, curved[0].h_out);
  EXPECT_EQ(twice[1].h_in, curved[1].h_in);

  Pattern zig = meander_pattern::builtin_patterns()[4];
  // A separate copy, as zig grows while the flipped nodes are appended to it.
  auto copy = zig.nodes;
  meander_authoring::flip_up_down(copy);
  meander_authoring::append_tile_copy(zig, copy);
  // The copy moves 4 mm to the right and its first node merges with the old last one, so 3 + 3
  // nodes make 5.
  EXPECT_EQ(zig.nodes, (std::vector<Node>{{Vec2{0, 0}}, {Vec2{2, 2}}, {Vec2{4, 0}}, {Vec2{6, -2}}, {Vec2{8, 0}}}));
}

TEST(MeanderDesignerSave, NamesOutsideTheFolderWriteNothing) {
  DesignerScratch dir;
  const auto library = dir.library();
  struct Case {
    const char* name;
    const char* error_part;
  } const cases[] = {
      {"CON", "file name"}, {"a:b", "file name"}, {"x.", "file name"}, {"../x", "file name"},
      {"..", "file name"},  {"   ", "Name is required"},
  };
  for (const auto& c : cases) {
    // A new state per name, so that an error from the case before cannot satisfy the check.
    MeanderDesignerState s;
    meander_authoring::open_designer(s, meander_pattern::builtin_patterns()[4], std::nullopt, {});
    s.pattern.name = c.name;
    EXPECT_FALSE(meander_authoring::save_designer_pattern(s, library, dir.user())) << c.name;
    ASSERT_TRUE(s.error) << c.name;
    // The message is searched for a part of its text, which tells a name unfit for a file from one
    // that is blank once trimmed.
    EXPECT_NE(s.error->find(c.error_part), std::string::npos) << c.name << ": " << *s.error;
  }
  // Looks at the whole scratch folder, so "../x" would be caught in "data" as well.
  EXPECT_TRUE(dir.files().empty());
}

TEST(MeanderDesignerSave, TrimmedNameCaseOnlyReplaceAndRemoveOld) {
  DesignerScratch dir;
  MeanderDesignerState s;
  meander_authoring::open_designer(s, meander_pattern::builtin_patterns()[4], std::nullopt, {});
  s.pattern.name = "  Foo  ";
  auto saved = meander_authoring::save_designer_pattern(s, dir.library(), dir.user());
  ASSERT_TRUE(saved) << s.error.value_or("");
  // The spaces around the name are gone both in the returned pattern and in the file name.
  EXPECT_EQ(saved->name, "Foo");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"data/meanders/Foo.tolvmeander"}));

  // Opened again on Foo, saved as "foo": it replaces the user's Foo, and one
  // file, the new tile, is left.
  auto library = dir.library();
  s = MeanderDesignerState{};
  // The third argument is the file the tile was loaded from. Saving and deleting use it to know
  // which file is the user's old one.
  meander_authoring::open_designer(s, *library.find("Foo"), *library.user_file("Foo"), {});
  s.pattern.name = "foo";
  s.pattern.row_pitch_mm = 7.0f;
  ASSERT_TRUE(meander_authoring::save_designer_pattern(s, library, dir.user())) << s.error.value_or("");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"data/meanders/foo.tolvmeander"}));
  // Read again from disk: the pitch of 7 shows that the file left holds the new tile and not the
  // old one under a new name.
  library = dir.library();
  ASSERT_NE(library.find("foo"), nullptr);
  EXPECT_FLOAT_EQ(library.find("foo")->row_pitch_mm, 7.0f);

  // Saved as "Bar" with "Remove" ticked: Bar is written, the loaded file goes.
  s = MeanderDesignerState{};
  meander_authoring::open_designer(s, *library.find("foo"), *library.user_file("foo"), {});
  s.pattern.name = "Bar";
  // Without this mark a save under a different name is not asked to remove the file it came from.
  s.remove_old = true;
  ASSERT_TRUE(meander_authoring::save_designer_pattern(s, library, dir.user())) << s.error.value_or("");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"data/meanders/Bar.tolvmeander"}));

  // Delete acts on the loaded tile's own file.
  library = dir.library();
  s = MeanderDesignerState{};
  meander_authoring::open_designer(s, *library.find("Bar"), *library.user_file("Bar"), {});
  ASSERT_TRUE(meander_authoring::delete_loaded_pattern(s, dir.user()));
  EXPECT_EQ(s.notice, "Deleted \u201cBar\u201d.");
  EXPECT_TRUE(dir.files().empty());
  // With its file deleted the designer must not go on treating that path as the loaded one.
  EXPECT_FALSE(s.loaded);
}

// A request picks a starting tile and the fills that the saved tile will go to. The objects are
// one that is no meander fill, a meander fill without a tile, and one carrying the clamshell. From
// the menu, a fill without a tile is not enough to be a target, but once another selected fill has
// a tile both are: {1, 2, 3} gives {2, 3}.
TEST(MeanderDesignerOpen, StartingTileAndTargets) {
  objects::DesignObject plain;
  plain.id = 1;
  objects::DesignObject fill_object;
  fill_object.id = 2;
  fill_object.name = "Sky";
  objects::style::Fill fill;
  fill.algorithm = objects::style::Meander{};
  fill_object.stitch_style = fill;
  objects::DesignObject patterned = fill_object;
  patterned.id = 3;
  auto with_tile = fill;
  objects::style::Meander m;
  m.pattern = meander_pattern::builtin_patterns()[2];
  with_tile.algorithm = m;
  patterned.stitch_style = with_tile;

  using Mode = meander_authoring::MeanderDesignerRequest::Mode;
  struct Case {
    const char* what;
    Mode mode;
    std::vector<std::uint32_t> selected;
    const char* start;  // "" for the straight line
    std::vector<std::uint32_t> targets;
  } const cases[] = {
      {"nothing selected", Mode::Design, {}, "Waves 10 mm", {}},
      {"a fill without a tile from the menu", Mode::Design, {2}, "Waves 10 mm", {}},
      {"the same from Edit pattern", Mode::Edit, {2}, "Waves 10 mm", {2}},
      {"the second fill's tile", Mode::Design, {1, 2, 3}, "Clamshell 6 mm", {2, 3}},
      {"a new line for the fills", Mode::New, {3}, "", {3}},
  };
  // The built-in tiles with no user files beside them.
  const meander_pattern::MeanderLibrary library{meander_pattern::builtin_patterns(), {}};
  for (const auto& c : cases) {
    objects::ObjectList list;
    list.objects = {plain, fill_object, patterned};
    list.selected = c.selected;
    MeanderDesignerState s;
    // A step left from an earlier session; opening has to clear it, or Undo would bring back a
    // foreign tile.
    s.undo_stack.push_back(Pattern{});
    meander_authoring::answer_request(s, c.mode, list, library);
    EXPECT_TRUE(s.open) << c.what;
    EXPECT_EQ(s.pattern.name, c.start) << c.what;
    EXPECT_EQ(s.targets, c.targets) << c.what;
    // The option is on exactly when there are fills to use the tile on.
    EXPECT_EQ(s.use_on_selection, !c.targets.empty()) << c.what;
    EXPECT_TRUE(s.undo_stack.empty()) << c.what;
  }
}

TEST(MeanderDesignerOpen, SavedTileGoesOnlyToFillsStillMeander) {
  objects::ObjectList list;
  objects::DesignObject a;
  a.id = 4;
  objects::style::Fill fill;
  fill.algorithm = objects::style::Meander{};
  a.stitch_style = fill;
  objects::DesignObject b = a;
  b.id = 5;
  b.stitch_style = objects::style::Fill{};  // switched to a parallel fill meanwhile
  list.objects = {a, b};
  MeanderDesignerState s;
  // Targets are ids noted when the designer opened, and the design may have changed since: 5 is no
  // longer a meander fill, 4 still is, and 9 is not in the list. Just 4 gets the tile.
  s.targets = {5, 4, 9};
  const Pattern zig = meander_pattern::builtin_patterns()[4];
  // Cleared so that the flag seen at the end was raised by this call.
  list.changed = false;
  meander_authoring::apply_to_targets(s, zig, list);
  const auto* got = list.objects[0].stitch_style.get_if<objects::StitchStyle::Fill>()->algorithm.get_if<objects::FillAlgorithm::Meander>();
  ASSERT_TRUE(got && got->pattern);
  EXPECT_EQ(*got->pattern, zig);
  // The object whose fill changed is marked stale, and the skipped one is not.
  EXPECT_TRUE(list.objects[0].stale);
  EXPECT_FALSE(list.objects[1].stale);
  EXPECT_TRUE(list.changed);
}

}  // namespace

namespace {

using meander_authoring::NodeKind;

// No handles is a corner and a lone handle counts as smooth. With two, direction decides and
// length does not: offsets (-1, -1) and (2, 2) are opposite, so smooth, while (-1, 1) and (2, 2)
// are not. A handle lying on its node has no direction to disagree with.
TEST(MeanderNodeKinds, KindIsReadFromTheHandles) {
  struct Case {
    Node node;
    NodeKind kind;
  } const cases[] = {
      {{Vec2{5, 0}}, NodeKind::Corner},
      {{Vec2{5, 0}, Vec2{4, 0}, std::nullopt}, NodeKind::Smooth},
      {{Vec2{5, 0}, Vec2{4, -1}, Vec2{7, 2}}, NodeKind::Smooth},
      {{Vec2{5, 0}, Vec2{4, 1}, Vec2{7, 2}}, NodeKind::Free},
      {{Vec2{5, 0}, Vec2{5, 0}, Vec2{7, 2}}, NodeKind::Smooth},
  };
  for (const auto& c : cases) EXPECT_EQ(objects::node_kind(c.node), c.kind);
}

TEST(MeanderNodeKinds, ApplyingAKindWorkedExamples) {
  // The neighbours are at x = 0 and 10 and the node at 5, so a third of the way to the nearer one
  // is 5 / 3, written below as third / 2.
  const float third = 10.0f / 3.0f;
  struct Case {
    const char* what;
    Node node;
    NodeKind kind;
    Node expected;
    bool free;
  } const cases[] = {
      {"corner drops the handles", {Vec2{5, 0}, Vec2{4, 1}, Vec2{7, 2}}, NodeKind::Corner, {Vec2{5, 0}}, false},
      {"smooth on a bare node: handles along the line, a third to the nearer neighbour",
       {Vec2{5, 0}}, NodeKind::Smooth, {Vec2{5, 0}, Vec2{5 - third / 2, 0}, Vec2{5 + third / 2, 0}}, false},
      {"smooth turns the incoming handle opposite the outgoing one, keeping its length",
       {Vec2{5, 0}, Vec2{5, -2}, Vec2{8, 0}}, NodeKind::Smooth, {Vec2{5, 0}, Vec2{3, 0}, Vec2{8, 0}}, false},
      {"smooth mirrors a lone handle", {Vec2{5, 0}, Vec2{4, 1}, std::nullopt}, NodeKind::Smooth,
       {Vec2{5, 0}, Vec2{4, 1}, Vec2{6, -1}}, false},
      {"free keeps the handles and is remembered", {Vec2{5, 0}, Vec2{4, 1}, std::nullopt}, NodeKind::Free,
       {Vec2{5, 0}, Vec2{4, 1}, std::nullopt}, true},
  };
  for (const auto& c : cases) {
    Node n = c.node;
    // Starts with a mark on some other index, so the corner and smooth cases prove that the mark
    // is cleared and not just never set.
    std::optional<std::size_t> free_node = 7;
    objects::apply_node_kind(n, 1, c.kind, Vec2{0, 0}, Vec2{10, 0}, free_node, 0.3f, 1.0f);
    ASSERT_EQ(n.h_in.has_value(), c.expected.h_in.has_value()) << c.what;
    ASSERT_EQ(n.h_out.has_value(), c.expected.h_out.has_value()) << c.what;
    if (n.h_in) {
      EXPECT_NEAR(n.h_in->x, c.expected.h_in->x, 1e-4f) << c.what;
      EXPECT_NEAR(n.h_in->y, c.expected.h_in->y, 1e-4f) << c.what;
    }
    if (n.h_out) {
      EXPECT_NEAR(n.h_out->x, c.expected.h_out->x, 1e-4f) << c.what;
      EXPECT_NEAR(n.h_out->y, c.expected.h_out->y, 1e-4f) << c.what;
    }
    EXPECT_EQ(free_node.has_value(), c.free) << c.what;
  }
}

// The kind the node already shows is no change: a lone handle is not
// mirrored, a Free node keeps its handles and its Free mark.
TEST(MeanderNodeKinds, ChoosingTheShownKindChangesNothing) {
  // In the last case the handles lie in line, so by geometry the node reads as smooth; the mark in
  // free_node is what makes it show as Free.
  struct Case {
    const char* what;
    Node node;
    std::optional<std::size_t> free_node;
    NodeKind kind;
  } const cases[] = {
      {"Smooth on a lone handle", {Vec2{5, 2}, Vec2{4, 2}, std::nullopt}, std::nullopt, NodeKind::Smooth},
      {"Corner on a bare node", {Vec2{5, 2}}, std::nullopt, NodeKind::Corner},
      {"Free on a node marked Free", {Vec2{5, 2}, Vec2{4, 2}, Vec2{6, 2}}, 1, NodeKind::Free},
  };
  for (const auto& c : cases) {
    MeanderDesignerState s;
    // The node under test sits between two ends, so the handling of the seam does not come into
    // play.
    s.pattern.nodes = {{Vec2{0, 0}}, c.node, {Vec2{10, 0}}};
    s.selected = 1;
    s.free_node = c.free_node;
    meander_authoring::set_selected_kind(s, c.kind);
    EXPECT_EQ(s.pattern.nodes[1], c.node) << c.what;
    EXPECT_EQ(s.free_node, c.free_node) << c.what;
  }
}

// The two ends are one point of the repeated line, so a kind set on the last node must reach the
// first as well. Otherwise the seam would show a corner where the designer shows a smooth node.
TEST(MeanderNodeKinds, EndsChangeTogetherAcrossTheSeam) {
  MeanderDesignerState s;
  meander_authoring::open_designer(s, meander_pattern::builtin_patterns()[4], std::nullopt, {});
  s.selected = 2;  // the last node of the zigzag
  meander_authoring::set_selected_kind(s, NodeKind::Smooth);
  const auto& nodes = s.pattern.nodes;
  // All four handles must be there before they are read below, including the two that point
  // outside the tile.
  ASSERT_TRUE(nodes[0].h_out && nodes[0].h_in && nodes[2].h_in && nodes[2].h_out);
  // The first node's handles, one tile width (4 mm) to the left of the last's.
  EXPECT_EQ((*nodes[2].h_in - Vec2{4, 0}), *nodes[0].h_in);
  EXPECT_EQ((*nodes[0].h_out + Vec2{4, 0}), *nodes[2].h_out);
  EXPECT_EQ(objects::node_kind(nodes[0]), NodeKind::Smooth);
}

}  // namespace

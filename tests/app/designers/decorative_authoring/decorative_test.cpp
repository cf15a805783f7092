/*
 * Checks the decorative stitch designer without drawing it: loading the library from a bundled and
 * a user folder, editing a stitch in the create dialog, saving it, importing it into a design, and
 * the canvas geometry. Tests that touch files work in a DecoFolder and compare what is read or
 * written there. The rest fill a state struct, call one function and compare the state after it.
 * Canvas tests use screen points with y down, while pattern coordinates are millimetres with y up,
 * and handles are stored as absolute positions, not as offsets from their node.
 */
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/shell/resource/resource.h"
#include "model/objects/object_list.h"
#include "support/deco_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::DecoFolder;
using test_support::deco_text;
using decorative_authoring::CreateDecorativeState;
using decorative_authoring::HandleSide;
using decorative_authoring::PatternTarget;
using decorative_authoring::TargetKind;
using objects::PatternNode;
using objects::Vec2;

// Opened in binary so that the comparison is byte for byte. A file that cannot be opened reads as
// an empty string.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

objects::DesignObject manual_object(std::uint32_t id, std::vector<objects::ManualPoint> points) {
  objects::DesignObject o = objects::new_object(id, "M");
  o.manual_points = std::move(points);
  return o;
}

TEST(DecoLibrary, UserFileTakesTheBundledFilesPlace) {
  DecoFolder f;
  f.put("bundled/Wave.tolvdeco", deco_text("Bundled wave"));
  f.put("bundled/zig.tolvdeco", deco_text("Zig"));
  f.put("user/wave.tolvdeco", deco_text("My wave"));
  f.put("user/star.tolvdeco", deco_text("Star"));
  // Matches zig.tolvdeco apart from letter case, so it takes that file's place even though it
  // cannot be parsed.
  f.put("user/ZIG.tolvdeco", "{broken");
  f.put("user/one.tolvdeco", deco_text("One", R"([{"p":[0,0]}])"));
  // Valid content under another extension, which the listing must skip.
  f.put("user/notes.txt", deco_text("Text"));
  // The bundled folder comes first, since a later file replaces an earlier one of the same name.
  const auto files = resource::list_files_with_extension({f.path / "bundled", f.path / "user"}, "tolvdeco");
  const auto library = decorative::library_of_files(files);
  std::vector<std::string> names;
  for (const auto& p : library.patterns) names.push_back(p.name);
  // The user's wave sits where the bundled one was; a broken user file that
  // replaced a bundled one leaves neither; a one-node stitch is left out.
  std::vector<std::string> rest(names.begin() + std::min<std::size_t>(1, names.size()), names.end());
  // Stops the test here when the library is empty, because front() on an empty vector is
  // undefined.
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "My wave");
  // Sorted so that the check does not depend on the order in which the folder was listed.
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, std::vector<std::string>{"Star"});
  EXPECT_EQ(library.patterns.front().nodes, (std::vector<PatternNode>{{Vec2{0, 0}}, {Vec2{0, 5}}}));
}

// Stitches whose names differ only in letter case are one entry of the
// list, whatever their file names: the later file's.
TEST(DecoLibrary, NamesDifferingOnlyInCaseAreListedOnce) {
  DecoFolder f;
  f.put("bundled/a.tolvdeco", deco_text("\u00C4rmel"));
  f.put("user/b.tolvdeco", deco_text("Star"));
  f.put("user/c.tolvdeco", deco_text("\u00E4RMEL"));
  const auto library = decorative::library_of_files({f.path / "bundled/a.tolvdeco", f.path / "user/b.tolvdeco",
                                                     f.path / "user/c.tolvdeco"});
  std::vector<std::string> names;
  for (const auto& p : library.patterns) names.push_back(p.name);
  // The later entry wins but keeps the place of the first, so it stands before Star although its
  // file comes last. The pair also shows that letters outside ASCII are folded.
  EXPECT_EQ(names, (std::vector<std::string>{"\u00E4RMEL", "Star"}));
}

TEST(DecoCreate, OpeningTakesTheSelectedObjectOrTheDefault) {
  // The default stitch: two nodes 10 mm apart on the same x. It is used unless exactly one
  // existing object with enough stitches is selected.
  const std::vector<PatternNode> straight{{Vec2{0, 0}}, {Vec2{0, 10}}};
  struct Case {
    const char* what;
    std::vector<objects::DesignObject> objects;
    std::vector<std::uint32_t> selected;
    std::vector<PatternNode> nodes;
    bool done_enabled;  // the ends share x
  } const cases[] = {
      {"nothing selected", {manual_object(1, {{0, 0}, {5, 5}})}, {}, straight, true},
      {"one object, its ends not lined up", {manual_object(1, {{0, 0}, {5, 5, true}})}, {1},
       {{Vec2{0, 0}}, {Vec2{5, 5}, std::nullopt, std::nullopt, true}}, false},
      {"a single stitch", {manual_object(1, {{3, 3}})}, {1}, straight, true},
      {"two objects", {manual_object(1, {{0, 0}, {5, 5}}), manual_object(2, {{0, 0}, {1, 1}})}, {1, 2}, straight,
       true},
      {"an id without object", {manual_object(1, {{0, 0}, {5, 5}})}, {7}, straight, true},
  };
  for (const auto& c : cases) {
    objects::ObjectList list;
    list.objects = c.objects;
    list.selected = c.selected;
    CreateDecorativeState s;
    // Leftovers of an earlier session, each different from its fresh value, so a field that
    // open_create forgot to reset would show.
    s.name = "old";
    s.selected = 4;
    s.free_node = 4;
    s.error = "old";
    s.zoom = 3.0f;
    s.pan = Vec2{1, 1};
    decorative_authoring::open_create(s, list);
    EXPECT_TRUE(s.open) << c.what;
    EXPECT_EQ(s.nodes, c.nodes) << c.what;
    EXPECT_EQ(s.name, "MyStitch") << c.what;
    EXPECT_FALSE(s.selected || s.free_node || s.error) << c.what;
    EXPECT_EQ(s.zoom, 0.0f) << c.what;
    EXPECT_EQ(s.pan, (Vec2{0, 0})) << c.what;
    // Finishing needs the first and last node on the same x. The default line has 0 and 0, while
    // the object from (0, 0) to (5, 5) does not line up.
    EXPECT_EQ(decorative_authoring::can_finish(s), c.done_enabled) << c.what;
  }
}

TEST(DecoCreate, DeletingNodes) {
  // Builds n nodes on the y axis, one millimetre apart.
  const auto line = [](int n) {
    std::vector<PatternNode> nodes;
    for (int i = 0; i < n; ++i) nodes.push_back({Vec2{0, static_cast<float>(i)}});
    return nodes;
  };
  // After a deletion the index stays and so points at the next node, unless it would pass the end.
  // Deleting 1 of 3 leaves 1, the former last node; deleting 3 of 4 gives 2. At least two nodes
  // must remain, and a refused deletion leaves the selection as it was, even out of range.
  struct Case {
    const char* what;
    int count;
    std::optional<std::size_t> selected;
    bool deleted;
    std::optional<std::size_t> after;
  } const cases[] = {
      {"middle of three selects the former last", 3, 1, true, 1},
      {"last of four selects the new last", 4, 3, true, 2},
      {"first of three", 3, 0, true, 0},
      {"two nodes stay", 2, 1, false, 1},
      {"nothing selected", 3, std::nullopt, false, std::nullopt},
      {"selection out of range", 3, 5, false, 5},
  };
  for (const auto& c : cases) {
    CreateDecorativeState s;
    s.nodes = line(c.count);
    s.selected = c.selected;
    s.free_node = 1;
    EXPECT_EQ(decorative_authoring::delete_selected_node(s), c.deleted) << c.what;
    EXPECT_EQ(s.nodes.size(), static_cast<std::size_t>(c.count - (c.deleted ? 1 : 0))) << c.what;
    EXPECT_EQ(s.selected, c.after) << c.what;
    EXPECT_EQ(s.free_node, std::optional<std::size_t>(1)) << c.what;
  }
}

TEST(DecoCreate, SavingWritesTheUsersFileOrSaysWhyNot) {
  DecoFolder f;
  const fs::path user = f.path / "decoratives";
  // Surrounding spaces are trimmed from the name. Refused are a name that is blank after trimming,
  // one that would leave the folder, and CON, which Windows reserves for a device.
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: refused with an error
  } const cases[] = {
      {"MyStitch", "MyStitch.tolvdeco"},
      {"  Loop  ", "Loop.tolvdeco"},
      {"   ", std::nullopt},
      {"../up", std::nullopt},
      {"CON", std::nullopt},
  };
  for (const auto& c : cases) {
    CreateDecorativeState s;
    s.nodes = {{Vec2{0, 0}}, {Vec2{0, 10}}};
    s.name = c.name;
    const auto saved = decorative_authoring::save_creation(s, user);
    if (!c.file) {
      EXPECT_FALSE(saved) << c.name;
      ASSERT_TRUE(s.error) << c.name;
      EXPECT_FALSE(s.error->empty()) << c.name;
      // Nothing was saved, so the checks below, which dereference the result, must be skipped.
      continue;
    }
    ASSERT_TRUE(saved) << c.name << ": " << s.error.value_or("");
    EXPECT_EQ(*saved, user / *c.file) << c.name;
  }
  // Exactly the two accepted names exist, so a refused save left no file behind, not even a
  // partial one.
  EXPECT_EQ(f.all(), (std::vector<fs::path>{"decoratives/Loop.tolvdeco", "decoratives/MyStitch.tolvdeco"}));
  // The exact text is pinned: the stitch is written twice, as plain points and as nodes with
  // handles, and a missing handle is written as null.
  EXPECT_EQ(read_all(user / "MyStitch.tolvdeco"),
            R"({"name":"MyStitch","version":2,"points":[{"p":[0.0,0.0],"jump":false},{"p":[0.0,10.0],"jump":false}],)"
            R"("nodes":[{"p":[0.0,0.0],"h_in":null,"h_out":null,"jump":false},)"
            R"({"p":[0.0,10.0],"h_in":null,"h_out":null,"jump":false}]})");
  // The trimmed name goes into the content as well as into the file name.
  EXPECT_NE(read_all(user / "Loop.tolvdeco").find(R"("name":"Loop")"), std::string::npos);
}

TEST(DecoImport, FilesBecomePathsOrManualStitches) {
  using Opt = std::optional<Vec2>;
  // One handle anywhere asks for a path, and a jump starts a new subpath: four nodes with a jump
  // on the third give two subpaths of two nodes. In the fallback case the jump leaves two runs of
  // one node each, which have no segment to trace, so the nodes become two manual stitches.
  struct Case {
    const char* what;
    std::vector<PatternNode> nodes;
    bool bezier;
    std::size_t subpaths;
    std::size_t manual_points;
  } const cases[] = {
      {"no handles", {{Vec2{0, 0}}, {Vec2{1, 1}, Opt{}, Opt{}, true}, {Vec2{2, 0}}}, false, 0, 3},
      {"a handle gives a path", {{Vec2{0, 0}}, {Vec2{1, 1}, Vec2{0.5f, 1}, Opt{}}, {Vec2{2, 0}, Opt{}, Opt{}, true}, {Vec2{3, 0}}},
       true, 2, 0},
      {"nothing to trace falls back to stitches", {{Vec2{0, 0}, Opt{}, Vec2{1, 1}}, {Vec2{2, 0}, Opt{}, Opt{}, true}}, false, 0, 2},
      {"no nodes", {}, false, 0, 0},
  };
  for (const auto& c : cases) {
    decorative::TolvDeco file;
    file.name = "Loop";
    for (const auto& n : c.nodes) file.nodes.push_back({n.p, n.h_in, n.h_out, n.jump});
    objects::ObjectList list;
    list.objects.push_back(manual_object(4, {}));
    // Deliberately not 5, the id after the existing object's, so the new id must come from next_id
    // and not from the highest id in use.
    list.next_id = 9;
    list.selected = {4};
    decorative_authoring::import_pattern(file, list);
    ASSERT_EQ(list.objects.size(), 2u) << c.what;
    // The imported object goes in front of the existing one and takes over the selection.
    const auto& o = list.objects.front();
    EXPECT_EQ(o.id, 9u) << c.what;
    EXPECT_EQ(list.next_id, 10u) << c.what;
    EXPECT_EQ(o.name, "Loop") << c.what;
    EXPECT_EQ(list.selected, std::vector<std::uint32_t>{9}) << c.what;
    EXPECT_TRUE(o.stale && list.changed) << c.what;
    EXPECT_EQ(o.subpaths.size(), c.subpaths) << c.what;
    EXPECT_EQ(o.manual_points.size(), c.manual_points) << c.what;
    if (c.bezier) {
      // Asserted first, because get_if gives a pointer that the next line dereferences.
      ASSERT_TRUE(o.stitch_style.is<objects::StitchStyle::Running>()) << c.what;
      EXPECT_EQ(o.stitch_style.get_if<objects::StitchStyle::Running>()->spacing_mm, 2.0f) << c.what;
    } else {
      EXPECT_TRUE(o.stitch_style.is<objects::StitchStyle::Manual>()) << c.what;
      for (std::size_t i = 0; i < c.nodes.size(); ++i)
        EXPECT_EQ(o.manual_points[i], (objects::ManualPoint{c.nodes[i].p.x, c.nodes[i].p.y, c.nodes[i].jump})) << c.what;
    }
  }
}

// A broken pick is read again only once the file changed, so a large
// broken file does not stall every frame.
TEST(DecoImport, BrokenPickIsReadAgainOnlyWhenItChanged) {
  DecoFolder f;
  // The x after the closing brace is what makes this file unreadable.
  const fs::path file = f.put("d/a.tolvdeco", "{\"name\":\"a\",\"version\":2}x");
  decorative_authoring::ImportDecorativeState s;
  s.files = {file};
  s.selected = 0;
  decorative_authoring::read_picked_file(s);
  ASSERT_TRUE(s.error);
  EXPECT_FALSE(s.pattern);
  // Same size and time: left alone (a read would now succeed).
  const auto stamp = fs::last_write_time(file);
  // The x becomes a space, which is valid JSON of the same length. Writing also changes the file's
  // time, so the old time is put back to make the file look untouched.
  f.put("d/a.tolvdeco", "{\"name\":\"a\",\"version\":2} ");
  fs::last_write_time(file, stamp);
  decorative_authoring::read_picked_file(s);
  EXPECT_FALSE(s.pattern);
  // Changed: read, and the error goes.
  f.put("d/a.tolvdeco", "{\"name\":\"a\",\"version\":2}");
  // The file is now one byte shorter, so the change shows by its size even if the clock has not
  // moved on between the writes.
  decorative_authoring::read_picked_file(s);
  ASSERT_TRUE(s.pattern);
  EXPECT_EQ(s.pattern->name, "a");
  EXPECT_FALSE(s.error);
}

TEST(DecoCanvas, HitTestPrefersHandlesWithinThreePoints) {
  // View: centre (100, 100), pan (0, 0), 10 points per mm; y up.
  const Vec2 centre{100, 100};
  // On screen node 0 is at (100, 100) with handles at (80, 100) and (120, 100), and node 1 is at
  // (130, 100). Node 2 is at (100, 50), above the centre because y is flipped, with handles at
  // (90, 60) and (110, 60).
  const std::vector<PatternNode> nodes{
      {Vec2{0, 0}, Vec2{-2, 0}, Vec2{2, 0}},  // Smooth, handles 20 points either side
      {Vec2{3, 0}},
      {Vec2{0, 5}, Vec2{-1, 4}, Vec2{1, 4}},  // Free: not in line
  };
  // Handles can be hit just on the selected node. A handle target mirrors when the two handles lie
  // in line through the node and the node is not the free one. With the pointer at x = 128 the
  // handle is 8 points away and node 1 is 2, so a 3 point preference is not enough for the handle.
  struct Case {
    const char* what;
    std::optional<std::size_t> selected;
    std::optional<std::size_t> free_node;
    std::optional<Vec2> pointer;
    float scale;
    PatternTarget expected;
  } const cases[] = {
      {"no pointer", 0, std::nullopt, std::nullopt, 1, {}},
      {"on a node", std::nullopt, std::nullopt, Vec2{131, 100}, 1, {TargetKind::Node, HandleSide::Out, false, 1}},
      {"far from all", std::nullopt, std::nullopt, Vec2{100, 20}, 1, {}},
      {"handle of the selected node, mirrored", 0, std::nullopt, Vec2{120, 100}, 1,
       {TargetKind::Handle, HandleSide::Out, true, 0}},
      {"the free node's handle does not mirror", 0, 0, Vec2{80, 100}, 1, {TargetKind::Handle, HandleSide::In, false, 0}},
      {"handle beyond reach of every node", 0, std::nullopt, Vec2{120, 113}, 1,
       {TargetKind::Handle, HandleSide::Out, true, 0}},
      // Node 1 is 4 points away, the handle 7 points (4 after the preference).
      {"node and handle close: the handle within 3 points wins", 0, std::nullopt, Vec2{126, 100}, 1,
       {TargetKind::Handle, HandleSide::Out, true, 0}},
      {"node more than 3 points closer wins", 0, std::nullopt, Vec2{128, 100}, 1,
       {TargetKind::Node, HandleSide::Out, false, 1}},
      {"handles out of line do not mirror", 2, std::nullopt, Vec2{110, 60}, 1,
       {TargetKind::Handle, HandleSide::Out, false, 2}},
      {"large controls reach three times as far", std::nullopt, std::nullopt, Vec2{100, 130}, 3,
       {TargetKind::Node, HandleSide::Out, false, 0}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decorative_authoring::pattern_target_at(nodes, c.selected, c.free_node, centre, Vec2{0, 0}, 10.0f,
                                                      c.pointer, c.scale),
              c.expected)
        << c.what;
}

TEST(DecoCanvas, FittingAndWheelZoom) {
  // The pane is 500 by 260 with 24 points kept free on each side, which leaves 452 by 212. The 10
  // mm line gives 212 / 10 = 21.2 and the 100 mm wide figure 452 / 100 = 4.52. Nodes without
  // extent count as 0.001 mm, hence 212000. Fitting may exceed the limit of 5000 that zoom_about
  // applies.
  struct Case {
    const char* what;
    std::vector<PatternNode> nodes;
    float zoom;
    Vec2 pan;
    float after_wheel;  // one wheel step in (factor e^0.075) at the centre
  } const cases[] = {
      {"default line: the height sets the scale", {{Vec2{0, 0}}, {Vec2{0, 10}}}, 21.2f, Vec2{0, 5}, 21.2f * 1.0778842f},
      {"coincident nodes fit at the floor, one step brings them within 5000", {{Vec2{3, 3}}, {Vec2{3, 3}}}, 212000.0f,
       Vec2{3, 3}, 5000.0f},
      {"no nodes", {}, 212000.0f, Vec2{0, 0}, 5000.0f},
      {"wide figure: the width sets the scale", {{Vec2{-50, 0}}, {Vec2{50, 1}}}, 4.52f, Vec2{0, 0.5f},
       4.52f * 1.0778842f},
  };
  for (const auto& c : cases) {
    CreateDecorativeState s;
    s.nodes = c.nodes;
    decorative_authoring::fit_view(s, 500.0f, 260.0f);
    EXPECT_NEAR(s.zoom, c.zoom, c.zoom * 1e-5f) << c.what;
    EXPECT_NEAR(s.pan.x, c.pan.x, 1e-5f) << c.what;
    EXPECT_NEAR(s.pan.y, c.pan.y, 1e-5f) << c.what;
    // The anchor is the pane's own centre, so the zoom changes while the pan stays.
    decorative_authoring::zoom_about(s, Vec2{250, 130}, std::exp(0.075f), Vec2{250, 130});
    EXPECT_NEAR(s.zoom, c.after_wheel, c.after_wheel * 1e-5f) << c.what;
    EXPECT_NEAR(s.pan.x, c.pan.x, 1e-5f) << c.what;
  }
  // Zooming about another point keeps the pattern point under it.
  CreateDecorativeState s;
  s.zoom = 10.0f;
  s.pan = Vec2{0, 0};
  // The point is 50 right of the centre and 20 above it, at 10 points per mm. At zoom 20 the same
  // 50 points are 2.5 mm, so pan.x must become 2.5 to keep x = 5 there, and pan.y must become 1.
  decorative_authoring::zoom_about(s, Vec2{100, 100}, 2.0f, Vec2{150, 80});  // over (5, 2)
  EXPECT_NEAR(s.pan.x + (150.0f - 100.0f) / s.zoom, 5.0f, 1e-5f);
  EXPECT_NEAR(s.pan.y - (80.0f - 100.0f) / s.zoom, 2.0f, 1e-5f);
}

TEST(DecoCanvas, DraggingNodesAndHandles) {
  // The handles lie in line but have different lengths, 2 and 1, so a mirrored drag that copied
  // the length would be noticed.
  const PatternNode smooth{Vec2{0, 0}, Vec2{-2, 0}, Vec2{1, 0}};
  // Moving the node to (1, 1) shifts both handles by the same amount. A mirrored drag of the out
  // handle to (0, 3) puts the other one opposite at its own length 2, at (0, -2). A handle dropped
  // on its node has no direction, so the other one falls back to the x axis at its length 1.
  struct Case {
    const char* what;
    PatternTarget drag;
    Vec2 to;
    bool alt;
    PatternNode after;
  } const cases[] = {
      {"node lands under the pointer with its handles", {TargetKind::Node, HandleSide::Out, false, 0}, Vec2{1, 1}, false,
       {Vec2{1, 1}, Vec2{-1, 1}, Vec2{2, 1}}},
      {"mirrored handle turns the other one, which keeps its length", {TargetKind::Handle, HandleSide::Out, true, 0},
       Vec2{0, 3}, false, {Vec2{0, 0}, Vec2{0, -2}, Vec2{0, 3}}},
      {"Alt keeps the other handle", {TargetKind::Handle, HandleSide::Out, true, 0}, Vec2{0, 3}, true,
       {Vec2{0, 0}, Vec2{-2, 0}, Vec2{0, 3}}},
      {"without mirror the other handle stays", {TargetKind::Handle, HandleSide::In, false, 0}, Vec2{0, 3}, false,
       {Vec2{0, 0}, Vec2{0, 3}, Vec2{1, 0}}},
      {"handle dropped on the node points the other along x", {TargetKind::Handle, HandleSide::In, true, 0},
       Vec2{0, 0}, false, {Vec2{0, 0}, Vec2{0, 0}, Vec2{-1, 0}}},
      {"out of range moves nothing", {TargetKind::Node, HandleSide::Out, false, 3}, Vec2{5, 5}, false, smooth},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, since drag_to changes the nodes in place.
    std::vector<PatternNode> nodes{smooth};
    decorative_authoring::drag_to(nodes, c.drag, c.to, c.alt);
    EXPECT_EQ(nodes.front(), c.after) << c.what;
  }
}


}  // namespace

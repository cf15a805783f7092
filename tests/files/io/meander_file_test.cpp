/*
 * Runs the meander tile functions of io against literal JSON texts and against real files in a
 * temporary folder. The text tests need no disk. The load, save and delete tests each make a
 * MeanderScratch, put or save files there, and then list the folder to see what was left. Data
 * goes round in a loop: the path a save returns is loaded into a library, and the user_file entry
 * found in that library names the file for the next save or delete.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/io/meander_file.h"

namespace {

namespace fs = std::filesystem;
using objects::Vec2;

// A fresh folder per test, removed afterwards.
struct MeanderScratch {
  fs::path path;
  MeanderScratch() {
    // The process id keeps test runs going on at the same time apart. current_test_info() is null
    // when no test is running, so a MeanderScratch must be made inside a test body.
    path = fs::temp_directory_path() /
           ("tolvane_meander_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died may have left a folder of this name, and its files would show up in the
    // listings. On a missing path remove_all does nothing.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~MeanderScratch() { fs::remove_all(path); }
  fs::path put(const fs::path& relative, const std::string& text) const {
    // The argument must be a relative path: joining an absolute one would drop the scratch folder
    // and write elsewhere.
    const fs::path p = path / relative;
    fs::create_directories(p.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and can be read as soon as put returns.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  // A missing folder gives the same empty list as an empty one; directory_iterator would throw on
  // it.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  // Directory order is unspecified, so the names are put in byte order, capitals before small
  // letters.
  std::sort(out.begin(), out.end());
  return out;
}

// The exact output expected of the writer: no white space between tokens, whole floats with ".0",
// absent handles as null, and the optional values spelled out even at their defaults.
const char kZigzagFile[] =
    R"({"name":"Zigzag 4 mm","version":1,"nodes":[{"p":[0.0,0.0],"h_in":null,"h_out":null,"jump":false},)"
    R"({"p":[2.0,2.0],"h_in":null,"h_out":null,"jump":false},{"p":[4.0,0.0],"h_in":null,"h_out":null,"jump":false}],)"
    R"("row_pitch_mm":2.5,"row_shift":0.0,"flip_alternate":false})";

// The name and nodes are pasted in unescaped, so a stray byte such as \xff reaches the reader as
// it is. Shift, flip and handles are left out, which makes the reader fill in their defaults.
std::string tile_text(const std::string& name, const std::string& nodes = R"([{"p":[0,0]},{"p":[4,0]}])") {
  return R"({"name":")" + name + R"(","version":1,"nodes":)" + nodes + R"(,"row_pitch_mm":2})";
}

TEST(MeanderFile, BuiltinZigzagIsWrittenByteForByte) {
  const auto builtins = meander_pattern::builtin_patterns();
  EXPECT_EQ(io::write_meander_file_text(builtins[4]), kZigzagFile);
  // Reading shifts, raises and wraps values, so this round trip holds only while the built-ins are
  // already in normalised form.
  for (const auto& p : builtins) {
    auto back = io::read_meander_file_text(io::write_meander_file_text(p));
    ASSERT_TRUE(back.ok()) << p.name;
    EXPECT_EQ(*back, p) << p.name;
  }
}

// In the first case the first node, (2,1), becomes the origin, so (7,5) reads as (5,4). The last
// node, (12,3), is brought down to the baseline as well, giving (10,0), and its handle moves with
// it: (11,4) less (2,3) is (9,1). A pitch of 0.2 is raised to 0.5, and shifts wrap into one row:
// -0.25 becomes 0.75 and 1.25 becomes 0.25.
TEST(MeanderFile, ReadingNormalisesOrRefuses) {
  struct Case {
    const char* what;
    std::string text;
    bool readable;
    std::vector<objects::PatternNode> nodes;  // checked when readable and not empty
    float pitch, shift;
    bool flip;
  } const cases[] = {
      {"shifted to the origin and baseline",
       R"({"name":"a","version":1,"nodes":[{"p":[2,1]},{"p":[7,5]},{"p":[12,3],"h_in":[11,4]}],"row_pitch_mm":2})",
       true,
       {{Vec2{0, 0}}, {Vec2{5, 4}}, {Vec2{10, 0}, Vec2{9, 1}, std::nullopt}},
       2.0f, 0.0f, false},
      {"small pitch raised, negative shift wrapped",
       R"({"name":"a","version":1,"nodes":[{"p":[0,0]},{"p":[4,0]}],"row_pitch_mm":0.2,"row_shift":-0.25})", true,
       {}, 0.5f, 0.75f, false},
      {"shift above one wrapped",
       R"({"name":"a","version":1,"nodes":[{"p":[0,0]},{"p":[4,0]}],"row_pitch_mm":3,"row_shift":1.25,"flip_alternate":true})",
       true, {}, 3.0f, 0.25f, true},
      {"jump cleared, other versions and unknown keys accepted",
       R"({"extra":{"x":[1,2]},"name":"a","version":7,"nodes":[{"p":[0,0],"jump":true},{"p":[4,0]}],"row_pitch_mm":2})",
       true, {{Vec2{0, 0}}, {Vec2{4, 0}}}, 2.0f, 0.0f, false},
      {"array form with the optional values left off", R"(["a",1,[[[0,0]],[[4,0],null,null,false]],2])", true,
       {{Vec2{0, 0}}, {Vec2{4, 0}}}, 2.0f, 0.0f, false},
      {"trailing white space", tile_text("a") + " \n\t", true, {}, 2.0f, 0.0f, false},
      {"trailing text", tile_text("a") + "x", false, {}, 0, 0, false},
      {"a key twice",
       R"({"name":"a","version":1,"nodes":[{"p":[0,0]},{"p":[4,0]}],"row_pitch_mm":2,"row_pitch_mm":3})", false, {},
       0, 0, false},
      {"a node key twice", tile_text("a", R"([{"p":[0,0],"p":[1,0]},{"p":[4,0]}])"), false, {}, 0, 0, false},
      {"no version", R"({"name":"a","nodes":[{"p":[0,0]},{"p":[4,0]}],"row_pitch_mm":2})", false, {}, 0, 0, false},
      {"no pitch", R"({"name":"a","version":1,"nodes":[{"p":[0,0]},{"p":[4,0]}]})", false, {}, 0, 0, false},
      {"null pitch", R"({"name":"a","version":1,"nodes":[{"p":[0,0]},{"p":[4,0]}],"row_pitch_mm":null})", false, {},
       0, 0, false},
      {"empty array", "[]", false, {}, 0, 0, false},
      {"no nodes", tile_text("a", "[]"), false, {}, 0, 0, false},
      {"one node", tile_text("a", R"([{"p":[0,0]}])"), false, {}, 0, 0, false},
      {"half a millimetre wide", tile_text("a", R"([{"p":[0,0]},{"p":[0.5,3]}])"), false, {}, 0, 0, false},
      {"not UTF-8", tile_text("a\xff"), false, {}, 0, 0, false},
  };
  for (const auto& c : cases) {
    auto read = io::read_meander_file_text(c.text);
    // An ASSERT, because the lines below dereference the result. Refused cases stop at the next
    // line, so their zeros for pitch and shift are not compared.
    ASSERT_EQ(read.ok(), c.readable) << c.what;
    if (!c.readable) continue;
    if (!c.nodes.empty()) {
      EXPECT_EQ(read->nodes, c.nodes) << c.what;
    }
    for (const auto& n : read->nodes) EXPECT_FALSE(n.jump) << c.what;
    // Exact comparison works because the expected pitches and shifts are all exact in binary.
    EXPECT_EQ(read->row_pitch_mm, c.pitch) << c.what;
    EXPECT_EQ(read->row_shift, c.shift) << c.what;
    EXPECT_EQ(read->flip_alternate, c.flip) << c.what;
  }
}

// "/d/meanders2" begins with the folder's characters but is another component. ".." is resolved
// before comparing, so "/d/meanders/../x.tolvmeander" counts as "/d/x.tolvmeander", and a folder
// is not inside itself.
TEST(MeanderFile, InsideFolderComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* folder;
    bool inside;
  } const cases[] = {
      {"/d/meanders/a.tolvmeander", "/d/meanders", true},
      {"/d/meanders/a.tolvmeander", "/d/meanders/", true},
      {"/d/meanders2/a.tolvmeander", "/d/meanders", false},
      {"/d/meanders/../x.tolvmeander", "/d/meanders", false},
      {"/d/meanders", "/d/meanders", false},
  };
  for (const auto& c : cases) EXPECT_EQ(io::inside_folder(c.path, c.folder), c.inside) << c.path;
}

TEST(MeanderLibraryLoad, FilesJoinTheBuiltinsByExactName) {
  MeanderScratch dir;
  const fs::path user = dir.path / "user";
  // The order matters: of two files with the same tile name, the later one wins.
  const std::vector<fs::path> files{
      dir.put("res/first.tolvmeander", tile_text("Same", R"([{"p":[0,0]},{"p":[4,0]}])")),
      dir.put("user/loops.tolvmeander", tile_text("Loops 6 mm")),
      dir.put("user/lower.tolvmeander", tile_text("loops 6 mm")),
      dir.put("user/broken.tolvmeander", tile_text("Broken") + "}"),
      dir.put("user/second.tolvmeander", tile_text("Same", R"([{"p":[0,0]},{"p":[9,0]}])")),
  };
  const auto library = io::load_meander_library(files, user);
  std::vector<std::string> names;
  for (const auto& p : library.patterns) names.push_back(p.name);
  // The six built-ins come first in their own order, then new names in the order they first
  // appear. The broken file drops out without stopping the load, and "loops 6 mm" differs in case
  // from the built-in, so it gets its own place.
  EXPECT_EQ(names, (std::vector<std::string>{"Waves 10 mm", "Ogee 10 mm", "Clamshell 6 mm", "Loops 6 mm",
                                             "Zigzag 4 mm", "Square wave 6 mm", "Same", "loops 6 mm"}));
  EXPECT_EQ(library.patterns[3].nodes.size(), 2u);         // the user's file took the built-in's place
  EXPECT_EQ(library.patterns[6].nodes.back().p.x, 9.0f);  // the later "Same" won at the first's place
  std::vector<std::string> user_names;
  for (const auto& f : library.user_files) user_names.push_back(f.name);
  // The first "Same" lies outside the user folder; this entry comes from second.tolvmeander.
  EXPECT_EQ(user_names, (std::vector<std::string>{"Loops 6 mm", "loops 6 mm", "Same"}));
  EXPECT_EQ(library.user_files[0].path, files[1]);

  // The user folder still holds files here, so this shows that the loader reads the paths it is
  // given and does not scan the folder.
  const auto empty = io::load_meander_library({}, user);
  EXPECT_EQ(empty.patterns, meander_pattern::builtin_patterns());
  EXPECT_TRUE(empty.user_files.empty());
}

TEST(MeanderUserSave, NamesThatAreNoFileNameWriteNothing) {
  MeanderScratch dir;
  // Two levels that do not exist yet: a tile written as "../x" would land in "box", where the
  // listing below would show it.
  const fs::path user = dir.path / "box" / "meanders";
  auto tile = meander_pattern::builtin_patterns()[4];
  for (const char* name : {"CON", "con.txt", "a:b", "x.", "../x", "a/b", "a\\b", "..", "", "LPT1"}) {
    tile.name = name;
    auto saved = io::save_user_meander(user, tile, nullptr);
    EXPECT_FALSE(saved.ok()) << name;
    if (!saved.ok()) {
      // The wording shows that the name was refused, rather than the write failing for some other
      // reason.
      EXPECT_NE(saved.error().message.find("file name"), std::string::npos) << name;
    }
  }
  EXPECT_EQ(names_in(dir.path / "box"), (std::vector<std::string>{}));
  // The check above also passes when "box" is empty; this one shows it was not created.
  EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{}));
}

TEST(MeanderUserSave, WritesNormalisedAndReplacingLeavesOneFile) {
  MeanderScratch dir;
  const fs::path user = dir.path / "meanders";
  objects::MeanderPattern tile{"Foo", {{Vec2{1, 1}}, {Vec2{5, 2}}}, 0.1f, -0.25f, false};
  auto first = io::save_user_meander(user, tile, nullptr);
  ASSERT_TRUE(first.ok()) << first.error().message;
  EXPECT_EQ(*first, user / "Foo.tolvmeander");

  auto library = io::load_meander_library({*first}, user);
  // The lookup ignores letter case: "foo" finds the tile saved as "Foo".
  const auto* old = library.user_file("foo");
  ASSERT_NE(old, nullptr);
  auto loaded = *library.find("Foo");
  // (5,2) less the first node (1,1) is (4,1), and the last node is then set on the baseline.
  EXPECT_EQ(loaded.nodes.back().p, (Vec2{4, 0}));
  EXPECT_EQ(loaded.row_pitch_mm, 0.5f);
  EXPECT_EQ(loaded.row_shift, 0.75f);

  // Saved again as "foo", replacing the user's "Foo": one file is left,
  // holding the new tile.
  tile.name = "foo";
  // Saving normalised the file, not this tile, whose first node is still at x = 1. The 8 set here
  // therefore reads back as 7.
  tile.nodes.back().p = Vec2{8, 0};
  auto second = io::save_user_meander(user, tile, old);
  ASSERT_TRUE(second.ok()) << second.error().message;
  EXPECT_EQ(names_in(user), (std::vector<std::string>{"foo.tolvmeander"}));
  auto again = io::load_meander_library({*second}, user);
  ASSERT_NE(again.find("foo"), nullptr);
  EXPECT_EQ(again.find("foo")->nodes.back().p, (Vec2{7, 0}));

  // Replacing a tile with its own name keeps the file just written.
  const auto* same = again.user_file("foo");
  ASSERT_NE(same, nullptr);
  // The replaced file and the written one share a path here, so removing the old file after the
  // write would lose the tile.
  ASSERT_TRUE(io::save_user_meander(user, tile, same).ok());
  EXPECT_EQ(names_in(user), (std::vector<std::string>{"foo.tolvmeander"}));
}

TEST(MeanderUserDelete, ActsOnTheTilesOwnFile) {
  MeanderScratch dir;
  const fs::path user = dir.path / "meanders";
  // The tile named "Foo" lives in a file of another stem; "Foo.tolvmeander"
  // holds a different tile and must survive.
  const fs::path other = dir.put("meanders/other.tolvmeander", tile_text("Foo"));
  dir.put("meanders/Foo.tolvmeander", tile_text("Bar"));
  const auto library = io::load_meander_library({other}, user);
  const auto* foo = library.user_file("Foo");
  ASSERT_NE(foo, nullptr);
  // Deletion goes by the path the library recorded. A path built from the name "Foo" would hit the
  // file that holds "Bar".
  ASSERT_TRUE(io::delete_user_meander(user, foo->path).ok());
  EXPECT_EQ(names_in(user), (std::vector<std::string>{"Foo.tolvmeander"}));

  // The file is already gone, and a second delete reports that as an error with a message.
  auto missing = io::delete_user_meander(user, foo->path);
  ASSERT_FALSE(missing.ok());
  EXPECT_FALSE(missing.error().message.empty());
  // This file sits in the parent of the user folder, so the delete must refuse it and leave it on
  // disk.
  const fs::path outside = dir.put("elsewhere.tolvmeander", tile_text("X"));
  EXPECT_FALSE(io::delete_user_meander(user, outside).ok());
  EXPECT_TRUE(fs::exists(outside));
}

}  // namespace

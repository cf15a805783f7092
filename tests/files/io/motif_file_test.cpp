/*
 * Runs the motif file functions of io from single texts up to a user folder filled by several
 * saves. Most JSON inputs are built from a template whose "@" is replaced by an objects array
 * taken from the writer's own output, so the reading tests lean on the writer. The save tests
 * depend on the library handed in: it tells the save which names and files exist, so it is
 * reloaded between saves, or left empty on purpose to see what the save finds on disk by itself.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/disk/disk.h"
#include "files/io/motif_file.h"
#include "model/objects/object.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
struct MotifScratch {
  fs::path path;
  MotifScratch() {
    // The process id and test name make the path differ between runs and tests. A test must be
    // running, since current_test_info() is null otherwise.
    path = fs::temp_directory_path() / ("tolvane_motif_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~MotifScratch() { fs::remove_all(path); }
  fs::path put(const fs::path& relative, const std::string& text) const {
    const fs::path p = path / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
};

std::vector<std::string> motif_files_in(const fs::path& dir) {
  std::vector<std::string> out;
  // Lets a test list a folder that a refused save did not create.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Tests use object_count as a marker: a file read back with two objects cannot be the one-object
// file that was there before. Each object differs by its index, so the second has id 8, name "part
// 2" and colour {10, 20, 30}.
objects::SatinMotif motif_of(std::string name, std::size_t object_count, float length = 30.0f, float width = 10.0f) {
  std::vector<objects::DesignObject> list(object_count);
  for (std::size_t i = 0; i < object_count; ++i) {
    list[i].id = static_cast<std::uint32_t>(i + 7);
    list[i].name = "part " + std::to_string(i + 1);
    // The red value fits its byte up to index 25.
    list[i].thread_color = objects::Rgb{static_cast<std::uint8_t>(10 * i), 20, 30};
  }
  objects::SatinMotif m;
  m.name = std::move(name);
  m.length_mm = length;
  m.width_mm = width;
  m.objects = std::make_shared<const std::vector<objects::DesignObject>>(std::move(list));
  return m;
}

// The objects array of a written motif of one object: what a motif file
// holds for its objects.
const std::string& one_object_json() {
  // Built once, on the first call, and kept for the whole run, so the returned reference stays
  // valid.
  static const std::string json = [] {
    const std::string text = io::write_motif_file_text(motif_of("x", 1));
    // Ten is the length of "objects": with its quotes and colon, so the position lands on the
    // opening bracket.
    const std::size_t at = text.find("\"objects\":") + 10;
    // The last character, the motif's closing brace, is left off. This relies on objects being the
    // last key and on no newline following the brace.
    return text.substr(at, text.size() - at - 1);
  }();
  return json;
}

// The text with every "@" made the objects array of one object.
std::string with_objects(std::string text) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
    text.replace(at, 1, one_object_json());
    // Moves to the last inserted character, so the next search starts behind the inserted text and
    // an "@" inside it would not be expanded again.
    at += one_object_json().size() - 1;
  }
  return text;
}

std::string motif_text(const std::string& name) {
  // The name is pasted in unescaped and before the replacement, so it must hold no quote,
  // backslash or "@".
  return with_objects(R"({"name":")" + name + R"(","version":1,"length_mm":24,"width_mm":8.5,"objects":@})");
}

// Versions 0 and 1 are read and 2 is refused, unlike meander files, where version 7 is accepted. A
// fractional version is refused, not rounded. Unknown keys are skipped whatever they hold, but a
// repeated known key, a size of zero or less, or an empty objects list makes the whole text
// unusable.
TEST(MotifFile, ReadingAcceptsOnlyUsableMotifRecords) {
  struct Case {
    const char* what;
    std::string text;
    bool readable;
  } const cases[] = {
      {"object form", motif_text("Leaf"), true},
      {"version 0", with_objects(R"({"name":"a","version":0,"length_mm":2,"width_mm":1,"objects":@})"), true},
      {"keys in another order and an extra key with an object value",
       with_objects(R"({"author":{"x":[1,{"y":2}]},"objects":@,"width_mm":1,"length_mm":2,"version":1,"name":"a"})"), true},
      {"array form in the declared order", with_objects(R"(["a",1,2,1,@])"), true},
      {"trailing white space", motif_text("a") + " \r\n\t", true},
      {"version 2", with_objects(R"({"name":"a","version":2,"length_mm":2,"width_mm":1,"objects":@})"), false},
      {"a fractional version", with_objects(R"({"name":"a","version":1.5,"length_mm":2,"width_mm":1,"objects":@})"), false},
      {"a negative version", with_objects(R"({"name":"a","version":-1,"length_mm":2,"width_mm":1,"objects":@})"), false},
      {"no objects", R"({"name":"a","version":1,"length_mm":2,"width_mm":1,"objects":[]})", false},
      {"length 0", with_objects(R"({"name":"a","version":1,"length_mm":0,"width_mm":1,"objects":@})"), false},
      {"a negative width", with_objects(R"({"name":"a","version":1,"length_mm":2,"width_mm":-1,"objects":@})"), false},
      {"no width", with_objects(R"({"name":"a","version":1,"length_mm":2,"objects":@})"), false},
      {"the name twice", with_objects(R"({"name":"a","name":"b","version":1,"length_mm":2,"width_mm":1,"objects":@})"), false},
      {"objects not an array", R"({"name":"a","version":1,"length_mm":2,"width_mm":1,"objects":{}})", false},
      {"array form short of a value", R"(["a",1,2,1])", false},
      {"text after the closing brace", motif_text("a") + "x", false},
      {"a byte-order mark in front", "\xEF\xBB\xBF" + motif_text("a"), false},
      {"not UTF-8", motif_text("a\xff"), false},
  };
  // Nothing is dereferenced here, so EXPECT lets the remaining cases run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(io::read_motif_file_text(c.text).ok(), c.readable) << c.what;
}

TEST(MotifFile, WrittenTextReadsBackAsTheSameMotif) {
  // The outer spaces are there to be trimmed: the file and the motif read back both say "Leaf".
  const objects::SatinMotif m = motif_of("  Leaf  ", 2, 24.0f, 8.5f);
  const std::string text = io::write_motif_file_text(m);
  // rfind from position 0 can match only at the start, which makes this a "begins with" test.
  EXPECT_EQ(text.rfind(R"({"name":"Leaf","version":1,"length_mm":24.0,"width_mm":8.5,"objects":[{)", 0), 0u) << text;
  // The space in "part " is four characters in. If the first space or newline of the text is that
  // one, nothing before the first object's name holds any.
  EXPECT_EQ(text.find_first_of(" \n"), text.find("part ") + 4) << "only the names hold spaces: " << text;
  auto back = io::read_motif_file_text(text);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->name, "Leaf");
  EXPECT_EQ(back->length_mm, 24.0f);
  EXPECT_EQ(back->width_mm, 8.5f);
  ASSERT_EQ(back->objects->size(), 2u);
  EXPECT_EQ((*back->objects)[1].name, "part 2");
  EXPECT_EQ((*back->objects)[1].thread_color, (objects::Rgb{10, 20, 30}));
  // A library motif is placed with the placement settings' defaults.
  EXPECT_EQ(back->length_scale, 1.0f);
  EXPECT_EQ(back->spacing_mm, 0.0f);
  EXPECT_FALSE(back->flip || back->alternate || back->base_satin);
  EXPECT_TRUE(back->color_overrides.empty());
}

TEST(MotifLibraryLoad, SortsByLowerCasedNameAndLeavesOutBadFiles) {
  MotifScratch dir;
  // Three entries must drop out without stopping the load: the one with an extra brace, the one of
  // version 2 and the path that does not exist.
  const std::vector<fs::path> files{
      dir.put("res/leaf.tolvmotif", motif_text("leaf")),
      dir.put("res/apple.tolvmotif", motif_text("Apple")),
      dir.put("user/a.tolvmotif", motif_text("b")),
      dir.put("user/broken.tolvmotif", motif_text("Broken") + "}"),
      dir.put("user/c.tolvmotif", motif_text("B")),
      dir.put("user/new.tolvmotif", with_objects(R"({"name":"New","version":2,"length_mm":2,"width_mm":1,"objects":@})")),
      dir.put("user/\xc3\x89t\xc3\xa9.tolvmotif", motif_text("\xc3\x89t\xc3\xa9")),  // Été
      dir.put("user/zed.tolvmotif", motif_text("zed")),
      dir.path / "user/missing.tolvmotif",
  };
  const auto library = io::load_motif_library(files);
  // "b" and "B" are equal once lower-cased. Both stay in the list, in the order their files were
  // given.
  std::vector<std::string> names;
  for (const auto& e : library.motifs) names.push_back(e.motif.name);
  // "Été" lower-cases to "été", whose first byte sorts after every ASCII letter.
  EXPECT_EQ(names, (std::vector<std::string>{"Apple", "b", "B", "leaf", "zed", "\xc3\x89t\xc3\xa9"}));
  EXPECT_EQ(library.motifs[1].path, files[2]);  // the name, not the file's stem, is listed
  EXPECT_EQ(library.motifs[0].motif.objects->size(), 1u);
}

// Each character outside the set becomes one underscore, so "a/b:c" gives "a_b_c" and ".." gives
// "__", while the two bytes of "é" stay as they are. A name that is blank after trimming falls
// back to "motif". "CON" passes through here; it is the save that refuses it.
TEST(MotifFile, StemsKeepLettersDigitsSpacesHyphensAndUnderscores) {
  struct Case {
    const char* name;
    const char* stem;
  } const cases[] = {
      {"  Leaf  ", "Leaf"},
      {"a/b:c", "a_b_c"},
      {"Fleur \xc3\xa9 2", "Fleur \xc3\xa9 2"},
      {"x.", "x_"},
      {"..", "__"},
      {"tab\there", "tab_here"},
      {"   ", "motif"},
      {"", "motif"},
      {"CON", "CON"},
  };
  for (const auto& c : cases) EXPECT_EQ(io::motif_file_stem(c.name), c.stem) << c.name;
}

// Saves in order into one user folder, reloading the library after each
// save as the window does; every save lands in the folder and no file is
// replaced by a motif of another name.
TEST(MotifUserSave, NamesNeverOverwriteEachOtherNorLeaveTheFolder) {
  MotifScratch dir;
  const fs::path user = dir.path / "box" / "motifs";
  // "a/b" has the stem "a_b", which "a:b" already took, so it gets "_2". For "A_B" letter case is
  // ignored, so both "a_b" and "a_b_2" count as taken and the number goes up to 3. In "../up" two
  // dots and a slash become three underscores.
  struct Case {
    const char* name;
    const char* file;  // empty: refused
  } const cases[] = {
      {"CON", ""},
      {"x.", "x_.tolvmotif"},
      {"a:b", "a_b.tolvmotif"},
      {"a/b", "a_b_2.tolvmotif"},
      {"A_B", "A_B_3.tolvmotif"},  // a_b in another letter case is taken too
      {"a:b", "a_b.tolvmotif"},    // the same motif again replaces its own file
      {"../up", "___up.tolvmotif"},
  };
  motif::MotifLibrary library;
  std::vector<fs::path> written;
  for (const auto& c : cases) {
    auto saved = io::save_user_motif(user, motif_of(c.name, 1), library);
    if (*c.file == '\0') {
      ASSERT_FALSE(saved.ok()) << c.name;
      EXPECT_NE(saved.error().message.find("file name"), std::string::npos) << saved.error().message;
      // This holds only while no save has succeeded, so the refused name has to come first in the
      // table.
      EXPECT_FALSE(fs::exists(dir.path / "box")) << "a refused save creates no folder";
      continue;
    }
    ASSERT_TRUE(saved.ok()) << c.name << ": " << saved.error().message;
    EXPECT_EQ(*saved, user / c.file) << c.name;
    // The second save of "a:b" returns a path already listed. Adding it again would load that
    // motif twice and upset the names checked at the end.
    if (std::find(written.begin(), written.end(), *saved) == written.end()) written.push_back(*saved);
    // Without the reload the next save would be given a library that lacks the motif just written.
    library = io::load_motif_library(written);
  }
  // Byte order puts "A" before "_" and "_" before "a".
  EXPECT_EQ(motif_files_in(user), (std::vector<std::string>{"A_B_3.tolvmotif", "___up.tolvmotif", "a_b.tolvmotif",
                                                             "a_b_2.tolvmotif", "x_.tolvmotif"}));
  // Had "../up" kept its dots, its file would have landed here, beside the motifs folder.
  EXPECT_EQ(motif_files_in(dir.path / "box"), (std::vector<std::string>{"motifs"}));
  std::vector<std::string> names;
  for (const auto& e : library.motifs) names.push_back(e.motif.name);
  // Sorted by lower-cased name: "." comes before letters, and after the "a" the order is "/", ":",
  // "_".
  EXPECT_EQ(names, (std::vector<std::string>{"../up", "a/b", "a:b", "A_B", "x."}));
}

// What counts is the name stored in the file, not the file's own name. Leaf.tolvmotif holding
// "Leaf:" is therefore another motif, and the save moves on to "Leaf_2".
TEST(MotifUserSave, ReplacesOnlyAFileThatHoldsTheSameMotif) {
  MotifScratch dir;
  const fs::path user = dir.path / "motifs";
  // The library is stale (empty): a file of the stem holding the same
  // motif is still replaced; one holding another, or nothing readable, is
  // kept.
  struct Case {
    const char* what;
    std::string existing;  // text of user/Leaf.tolvmotif before the save
    const char* target;
  } const cases[] = {
      {"the same motif", with_objects(R"({"name":"Leaf","version":1,"length_mm":2,"width_mm":1,"objects":@})"),
       "Leaf.tolvmotif"},
      {"another motif", with_objects(R"({"name":"Leaf:","version":1,"length_mm":2,"width_mm":1,"objects":@})"),
       "Leaf_2.tolvmotif"},
      {"a broken file", "{", "Leaf_2.tolvmotif"},
  };
  for (const auto& c : cases) {
    // Clears the result of the case before; a leftover Leaf_2.tolvmotif could change the name
    // chosen next.
    fs::remove_all(user);
    dir.put("motifs/Leaf.tolvmotif", c.existing);
    auto saved = io::save_user_motif(user, motif_of("Leaf", 2), motif::MotifLibrary{});
    ASSERT_TRUE(saved.ok()) << c.what << ": " << saved.error().message;
    EXPECT_EQ(saved->filename(), c.target) << c.what;
    auto bytes = disk::read_file(*saved, 1 << 20);
    ASSERT_TRUE(bytes.ok()) << c.what;
    auto back = io::read_motif_file_text(*bytes);
    ASSERT_TRUE(back.ok()) << c.what;
    // The files put there beforehand hold one object or are unreadable, so two objects prove that
    // the new motif was written.
    EXPECT_EQ(back->objects->size(), 2u) << c.what;
  }
}

TEST(MotifUserSave, AResourceMotifOfTheNameIsNotOverwritten) {
  MotifScratch dir;
  const fs::path user = dir.path / "user";
  // This file lies outside the user folder. The library knows the name "Vine" from it, yet the
  // save must write its own copy under user and not follow the recorded path.
  const fs::path bundled = dir.put("res/Vine.tolvmotif", motif_text("Vine"));
  const auto library = io::load_motif_library({bundled});
  auto saved = io::save_user_motif(user, motif_of("Vine", 3), library);
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  EXPECT_EQ(*saved, user / "Vine.tolvmotif");
  auto kept = disk::read_file(bundled, 1 << 20);
  ASSERT_TRUE(kept.ok());
  // A byte comparison with the text put there shows that the bundled file was not touched.
  EXPECT_EQ(*kept, motif_text("Vine"));
}

// The written keys as an outside JSON tool lists them.
TEST(MotifFile, AnOutsideToolSeesTheKeysInFileOrder) {
  // The shell returns 0 when it finds jq. Without it the test is skipped, not failed.
  if (std::system("command -v jq >/dev/null 2>&1") != 0) GTEST_SKIP() << "jq is not installed";
  MotifScratch dir;
  auto saved = io::save_user_motif(dir.path / "motifs", motif_of("Leaf", 2), motif::MotifLibrary{});
  ASSERT_TRUE(saved.ok()) << saved.error().message;
  // keys_unsorted keeps the file's order, where plain keys would sort, and -c prints the list on
  // one line. The single quotes let the path hold spaces, but not a single quote.
  const std::string command = "jq -c keys_unsorted '" + saved->string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // pclose waits for jq and returns its exit status, so 0 also means that jq could parse the file.
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "[\"name\",\"version\",\"length_mm\",\"width_mm\",\"objects\"]\n");
}

}  // namespace

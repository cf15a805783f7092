// Saves into the user's library folders, the same for every kind of
// library file: names that differ only in letter case are one pattern (one
// file remains, holding the last save), and a file that holds a pattern of
// another name is never replaced by a save.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "files/disk/disk.h"
#include "files/io/deco_file.h"
#include "files/io/meander_file.h"
#include "files/tatami/library_file.h"

namespace {

namespace fs = std::filesystem;

struct LibraryFolder {
  fs::path path;
  LibraryFolder() {
    path = fs::temp_directory_path() / ("tolvane_library_save_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~LibraryFolder() { fs::remove_all(path); }
};

// One kind of library file: how a save of a name is made, and the name a
// file holds ("" when it cannot be read).
struct Kind {
  const char* extension;
  std::function<base::Result<fs::path>(const fs::path& folder, const std::string& name)> save;
  std::function<std::string(const fs::path& file)> held_name;
};

std::vector<Kind> kinds() {
  return {
      {"tolvtatami",
       [](const fs::path& folder, const std::string& name) {
         return tatami::write_pattern_file({name, {{0.0f}, {2.0f}}, 4.0f}, folder);
       },
       [](const fs::path& file) {
         auto bytes = disk::read_file(file, 1 << 20);
         if (!bytes) return std::string();
         auto parsed = tatami::parse_tatami_file(*bytes);
         return parsed ? parsed->pattern.name : std::string();
       }},
      {"tolvdeco",
       [](const fs::path& folder, const std::string& name) {
         return decorative::save_user_deco(folder, name, {{objects::Vec2{0, 0}}, {objects::Vec2{0, 10}}});
       },
       [](const fs::path& file) {
         auto deco = decorative::load_deco_file(file);
         return deco ? deco->name : std::string();
       }},
      {"tolvmeander",
       [](const fs::path& folder, const std::string& name) {
         objects::MeanderPattern tile{name, {{objects::Vec2{0, 0}}, {objects::Vec2{5, 0}}}, 1.0f, 0.0f, false};
         // As the designer does: the user's tile of this name, letter case
         // aside, is the one replaced.
         std::vector<fs::path> files;
         for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
         std::sort(files.begin(), files.end());
         const auto library = io::load_meander_library(files, folder);
         return io::save_user_meander(folder, tile, library.user_file(name));
       },
       [](const fs::path& file) {
         auto bytes = disk::read_file(file, 1 << 20);
         if (!bytes) return std::string();
         auto tile = io::read_meander_file_text(*bytes);
         return tile ? tile->name : std::string();
       }},
  };
}

// File name -> the name it holds, for every file of the folder.
std::map<std::string, std::string> contents(const Kind& kind, const fs::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename().string()] = kind.held_name(e.path());
  return out;
}

TEST(LibrarySave, NamesDifferingOnlyInCaseAreOnePatternAndOthersAreKept) {
  struct Case {
    const char* what;
    std::vector<std::string> saves;                   // saved in turn
    std::map<std::string, std::string> other_files;   // file stem -> a name of another pattern it holds
    std::map<std::string, std::string> left;          // file stem -> the name it holds afterwards
  };
  const std::vector<Case> cases = {
      {"same name twice", {"Foo", "Foo"}, {}, {{"Foo", "Foo"}}},
      {"ASCII case", {"Foo", "foo"}, {}, {{"foo", "foo"}}},
      {"upper case", {"foo", "FOO"}, {}, {{"FOO", "FOO"}}},
      {"Latin-1 letter", {"\u00C4rmel", "\u00E4rmel"}, {}, {{"\u00E4rmel", "\u00E4rmel"}}},
      {"Greek final sigma", {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"}, {},
       {{"\u03BF\u03B4\u03BF\u03C2", "\u03BF\u03B4\u03BF\u03C2"}}},
      {"Cyrillic", {"\u0416\u0443\u043A", "\u0436\u0443\u043A"}, {}, {{"\u0436\u0443\u043A", "\u0436\u0443\u043A"}}},
      {"a file of the name holds another pattern", {"Zed2"}, {{"Zed2", "Other"}},
       {{"Zed2", "Other"}, {"Zed2_2", "Zed2"}}},
      {"a file of the name in another case holds another pattern", {"Zed2"}, {{"zed2", "Other"}},
       {{"zed2", "Other"}, {"Zed2_2", "Zed2"}}},
      {"the numbered name is taken as well", {"Zed2"}, {{"Zed2", "Other"}, {"Zed2_2", "Third"}},
       {{"Zed2", "Other"}, {"Zed2_2", "Third"}, {"Zed2_3", "Zed2"}}},
      {"different names stay apart", {"Foo", "Bar"}, {}, {{"Foo", "Foo"}, {"Bar", "Bar"}}},
  };
  for (const Kind& kind : kinds()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.extension) + ": " + c.what);
      LibraryFolder folder;
      const std::string ext = std::string(".") + kind.extension;
      for (const auto& [stem, name] : c.other_files) {
        // The other pattern's file is made by saving it and renaming.
        auto made = kind.save(folder.path, name);
        ASSERT_TRUE(made) << made.error().message;
        fs::rename(*made, folder.path / fs::u8path(stem + ext));
      }
      for (const std::string& name : c.saves) {
        auto saved = kind.save(folder.path, name);
        ASSERT_TRUE(saved) << saved.error().message;
      }
      std::map<std::string, std::string> want;
      for (const auto& [stem, name] : c.left) want[fs::u8path(stem + ext).string()] = name;
      EXPECT_EQ(contents(kind, folder.path), want);
    }
  }
}

// Files left from before, "Foo" and "foo" side by side: the picker lists one
// pattern, the later file's.
TEST(LibrarySave, PickersListNamesDifferingOnlyInCaseOnce) {
  LibraryFolder folder;
  std::vector<fs::path> files;
  for (const char* name : {"Foo", "Bar", "foo", "\u00C4rmel", "\u00E4rmel"}) {
    auto saved = tatami::write_pattern_file({name, {{0.0f}}, 4.0f}, folder.path / name);
    ASSERT_TRUE(saved) << saved.error().message;
    files.push_back(*saved);
  }
  tatami::TatamiLibrary library;
  tatami::load_library_files(library, files);
  std::vector<std::string> user(library.patterns.size() - 5);
  std::transform(library.patterns.begin() + 5, library.patterns.end(), user.begin(),
                 [](const objects::TatamiPattern& p) { return p.name; });
  EXPECT_EQ(user, (std::vector<std::string>{"foo", "Bar", "\u00E4rmel"}));
}

// What the designers ask before a save: whether it replaces a file.
TEST(LibrarySave, TheTargetSaysWhatTheSaveReplaces) {
  LibraryFolder folder;
  ASSERT_TRUE(tatami::write_pattern_file({"Foo", {{0.0f}}, 4.0f}, folder.path));
  ASSERT_TRUE(decorative::save_user_deco(folder.path, "Foo", {{objects::Vec2{0, 0}}, {objects::Vec2{0, 10}}}));
  struct Case {
    const char* what;
    std::function<base::Result<disk::LibraryTarget>()> target;
    std::string file;
    std::vector<std::string> replaced;
  };
  const std::vector<Case> cases = {
      {"tatami, other case", [&] { return tatami::pattern_file_target("fOO", folder.path); }, "fOO.tolvtatami",
       {"Foo.tolvtatami"}},
      {"tatami, new name", [&] { return tatami::pattern_file_target("Bar", folder.path); }, "Bar.tolvtatami", {}},
      {"decorative, other case", [&] { return decorative::user_deco_target(folder.path, " foo "); },
       "foo.tolvdeco", {"Foo.tolvdeco"}},
      {"decorative, new name", [&] { return decorative::user_deco_target(folder.path, "Bar"); }, "Bar.tolvdeco", {}},
  };
  for (const Case& c : cases) {
    auto t = c.target();
    ASSERT_TRUE(t) << c.what << ": " << t.error().message;
    EXPECT_EQ(t->path.filename().string(), c.file) << c.what;
    std::vector<std::string> replaced;
    for (const auto& p : t->replaced) replaced.push_back(p.filename().string());
    EXPECT_EQ(replaced, c.replaced) << c.what;
  }
}

}  // namespace

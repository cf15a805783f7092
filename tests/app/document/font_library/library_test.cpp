// The font library's listing (one entry per stem, user files standing in
// for bundled ones) and the target of a save under a typed name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/document/font_library/library.h"

namespace {

namespace fs = std::filesystem;

struct LibraryFolders {
  fs::path root, bundled, user;
  explicit LibraryFolders(const std::string& name) {
    root = fs::temp_directory_path() / ("tolvane-font-library-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    bundled = root / "assets" / "fonts";
    user = root / "user" / "fonts";
    fs::create_directories(bundled);
    fs::create_directories(user);
  }
  ~LibraryFolders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void touch(const fs::path& p) const {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "{}";
  }
};

std::vector<std::string> relative_names(const std::vector<fs::path>& paths, const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(fs::relative(p, root).generic_string());
  return out;
}

TEST(FontLibraryListing, OneEntryPerStemWithUserFilesStandingIn) {
  LibraryFolders f("listing");
  f.touch(f.bundled / "script" / "Script.tolvfont");
  f.touch(f.user / "script.tolvfont");
  f.touch(f.user / "Block.tolvfont");
  // None of these is a library file.
  f.touch(f.bundled / "Loose.tolvfont");
  f.touch(f.user / "nested" / "Deep.tolvfont");
  f.touch(f.user / "x.TOLVFONT");
  f.touch(f.user / ".tolvfont");
  f.touch(f.user / "notes.txt");

  const auto listed = relative_names(font::list_font_files_in(f.bundled, f.user), f.root);
  ASSERT_EQ(listed.size(), 2u) << ::testing::PrintToString(listed);
  // The user's file at the bundled one's place, before the user's own fonts.
  EXPECT_EQ(listed[0], "user/fonts/script.tolvfont");
  EXPECT_EQ(listed[1], "user/fonts/Block.tolvfont");
}

TEST(FontLibraryListing, MissingFoldersListNothing) {
  LibraryFolders f("missing");
  EXPECT_TRUE(font::list_font_files_in(f.root / "nowhere", f.root / "neither").empty());
}

TEST(FontLibraryTarget, TypedNamesBecomeSafeFilesInTheUserFolder) {
  LibraryFolders f("target");
  f.touch(f.user / "script.tolvfont");
  struct Case {
    const char* typed;
    std::optional<const char*> file;  // inside the user folder
  };
  const Case cases[] = {
      {"  Script  ", "script.tolvfont"},  // trimmed, then the existing file of that stem
      {"\tProbe\n", "Probe.tolvfont"},
      {"Block ", "Block.tolvfont"},
      {"My Font", "My Font.tolvfont"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"CON", std::nullopt},
      {"a:b", std::nullopt},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"x.", std::nullopt},
      {"a/b", std::nullopt},
      {"a\\b", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    const auto target = font::user_font_target(f.user, c.typed);
    ASSERT_EQ(target.has_value(), c.file.has_value());
    if (target) {
      EXPECT_EQ(*target, f.user / *c.file);
    }
  }
}

}  // namespace

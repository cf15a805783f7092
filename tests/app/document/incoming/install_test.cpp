// Decorative stitches handed to the editor (on the command line or by the
// desktop) are installed into the user's library, or refused.

#include "app/document/incoming/plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/shell/resource/resource.h"
#include "support/deco_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::DecoFolder;
using test_support::deco_text;

TEST(DecoIncoming, InstallsWithALowerCaseExtensionOrRefuses) {
  DecoFolder f;
  const fs::path user = f.path / "user" / "decoratives";
  const auto agree = [](const std::string&) { return true; };
  struct Case {
    const char* source;
    std::string text;
    std::string title;
    std::optional<std::string> installed_as;
  } const cases[] = {
      {"X.TOLVDECO", deco_text("X"), "Installed decorative stitch", "X.tolvdeco"},
      {"Loop.TolvDeco", deco_text("Loop"), "Installed decorative stitch", "Loop.tolvdeco"},
      {"broken.tolvdeco", "{\"name\":\"b\"", "Couldn't install decorative stitch", std::nullopt},
      {"single.tolvdeco", deco_text("S", R"([{"p":[0,0]}])"), "Couldn't install decorative stitch", std::nullopt},
  };
  for (const auto& c : cases) {
    const fs::path source = f.put(fs::path("in") / c.source, c.text);
    const auto r = incoming::install_library_file(source, user, true, +agree);
    EXPECT_EQ(r.title, c.title) << c.source << ": " << r.text;
    EXPECT_EQ(r.installed, c.installed_as.has_value()) << c.source;
    if (c.installed_as) {
      EXPECT_EQ(r.text, *c.installed_as + " is now in your library.") << c.source;
    }
  }
  EXPECT_EQ(f.all(), (std::vector<fs::path>{"in/Loop.TolvDeco", "in/X.TOLVDECO", "in/broken.tolvdeco",
                                            "in/single.tolvdeco", "user/decoratives/Loop.tolvdeco",
                                            "user/decoratives/X.tolvdeco"}));
  // The library lists what was installed.
  const auto library =
      decorative::library_of_files(resource::list_files_with_extension({user}, decorative::kDecoExtension));
  std::vector<std::string> names;
  for (const auto& p : library.patterns) names.push_back(p.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Loop", "X"}));
}

}  // namespace

// Decorative stitches handed to the editor (on the command line or by the
// desktop) are installed into the user's library, or refused.

#include "app/document/incoming/plugin.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/designers/decorative_authoring/decorative_authoring.h"
#include "app/document/incoming/incoming.h"
#include "app/document/io/design_files.h"
#include "app/shell/gui/widgets.h"
#include "app/shell/resource/resource.h"
#include "app/shell/window_message/window_message.h"
#include "support/deco_folder.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;
using test_support::DecoFolder;
using test_support::deco_text;

// The four cases share one folder, so the file list checked after the loop covers the installed
// and the refused sources together.
TEST(DecoIncoming, InstallsWithALowerCaseExtensionOrRefuses) {
  DecoFolder f;
  const fs::path user = f.path / "user" / "decoratives";
  // Every question is answered with yes, so a refusal in the table comes from the file's own
  // content and not from a declined prompt.
  const auto agree = [](const std::string&) { return file_dialog::Reply::Agreed; };
  struct Case {
    const char* source;
    std::string text;
    std::string title;
    // Empty means the file must be refused. Otherwise it is the name expected in the library: the
    // stem keeps its case and only the extension is lowered, so "X.TOLVDECO" becomes "X.tolvdeco".
    std::optional<std::string> installed_as;
  } const cases[] = {
      {"X.TOLVDECO", deco_text("X"), "Installed decorative stitch", "X.tolvdeco"},
      {"Loop.TolvDeco", deco_text("Loop"), "Installed decorative stitch", "Loop.tolvdeco"},
      {"broken.tolvdeco", "{\"name\":\"b\"", "Couldn't install decorative stitch", std::nullopt},
      {"single.tolvdeco", deco_text("S", R"([{"p":[0,0]}])"), "Couldn't install decorative stitch", std::nullopt},
  };
  for (const auto& c : cases) {
    const fs::path source = f.put(fs::path("in") / c.source, c.text);
    const auto r = incoming::install_library_file(source, user, true, agree);
    EXPECT_EQ(r.title, c.title) << c.source << ": " << r.text;
    EXPECT_EQ(r.installed, c.installed_as.has_value()) << c.source;
    if (c.installed_as) {
      EXPECT_EQ(r.text, *c.installed_as + " is now in your library.") << c.source;
    }
  }
  // The opened files stay where they were, under the names they came with, and the two refused
  // ones leave nothing in the user's folder, not even a partial copy.
  EXPECT_EQ(f.all(), (std::vector<fs::path>{"in/Loop.TolvDeco", "in/X.TOLVDECO", "in/broken.tolvdeco",
                                            "in/single.tolvdeco", "user/decoratives/Loop.tolvdeco",
                                            "user/decoratives/X.tolvdeco"}));
  // The library lists what was installed.
  const auto library =
      decorative::library_of_files(resource::list_files_with_extension({user}, decorative::kDecoExtension));
  // Names are sorted before comparing, so the check does not depend on the order in which the
  // library lists its files.
  std::vector<std::string> names;
  for (const auto& p : library.patterns) names.push_back(p.name);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Loop", "X"}));
}

// The box hook is a free function with no captures, so the titles it receives go into this one
// static list. The list outlives a case, which is why each case clears it before opening a file.
std::vector<std::string>& install_boxes() {
  static std::vector<std::string> b;
  return b;
}
void record_install_box(const std::string& title, const std::string&) { install_boxes().push_back(title); }

// A desktop that can show no box: the question goes to the window.
file_dialog::Reply ask_replace_in_window(std::string_view key, const file_dialog::Question& q) {
  window_message::ask(std::string(key), q.title, q.text, q.agree, q.decline);
  // InWindow is not an answer: it tells the caller that the question is still open, and that the
  // choice arrives later through the button pressed in the window.
  return file_dialog::Reply::InWindow;
}

// Where no desktop box can be shown, the replace question is drawn in the
// window: the library file stays until it is answered, "Cancel" keeps it,
// "Replace" installs the opened one.
TEST(DecoIncoming, TheReplaceQuestionInTheWindowInstallsOnlyAfterReplace) {
  struct Case {
    const char* press;
    bool replaced;
  } const cases[] = {{"Cancel", false}, {"Replace", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.press);
    DecoFolder f;
    const fs::path appdata = f.path / "appdata";
    const fs::path source = f.put("in/Loop.tolvdeco", deco_text("Loop"));
    // A library file of the same name is what raises the question. Its pattern is named "Old"
    // while the opened one is named "Loop", so both the content and the listed name tell which of
    // the two is in place.
    const fs::path installed = f.put("appdata/tolvane/decoratives/Loop.tolvdeco", deco_text("Old"));
    incoming::set_question_box(&ask_replace_in_window);
    io::set_message_box(&record_install_box);
    install_boxes().clear();
    {
      // APPDATA is pointed at the temporary folder during the driver's setup, so the app takes the
      // library prepared above as the user's own.
      gui_test::Driver e([&](engine::App&) { ::setenv("APPDATA", appdata.c_str(), 1); });
      e.write(incoming::OpenIncomingFile{source});
      // The request has to be read, the question posted and its buttons drawn before a button's
      // rectangle can be looked up, so a few frames run first.
      for (int i = 0; i < 4; ++i) e.frame();
      const auto& shown = e.res<window_message::Shown>().messages;
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].title, "Replace Loop.tolvdeco?");
      // While the question is open there are just the opened file and the old library file: no
      // copy or backup has been written yet.
      EXPECT_EQ(f.all().size(), 2u);
      const auto button = gui::item_rect("window_message", c.press);
      ASSERT_TRUE(button);
      e.click(button->centre_x(), button->centre_y());
      for (int i = 0; i < 4; ++i) e.frame();
      EXPECT_TRUE(e.res<window_message::Shown>().messages.empty());
      // Replace reports the install in one box, while Cancel ends without any box.
      EXPECT_EQ(install_boxes(), c.replaced ? std::vector<std::string>{"Installed decorative stitch"}
                                    : std::vector<std::string>{});
      const auto& library = e.res<decorative::DecoLibrary>();
      const bool listed = std::any_of(library.patterns.begin(), library.patterns.end(),
                                      [](const auto& p) { return p.name == "Loop"; });
      // The running app must pick up the replacement by itself: "Loop" appears in its library only
      // if the folder was read again after Replace.
      EXPECT_EQ(listed, c.replaced);
    }
    // The file is read after the driver is gone, and in binary mode so that the comparison is byte
    // for byte.
    std::ifstream in(installed, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(now, deco_text(c.replaced ? "Loop" : "Old"));
    // Both hooks are set outside the app and outlive the driver, so they are cleared for whatever
    // test runs next.
    incoming::set_question_box(nullptr);
    io::set_message_box(nullptr);
  }
}

}  // namespace

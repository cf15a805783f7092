// The help windows in the headless editor: the shortcuts table, F1 (one
// toggle per press, none while a text field has the keyboard), the About
// window's version and licences address, and the Help menu's entries.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/windows/help/help.h"
#include "app/assembly/io/menu_bar.h"
#include "app/windows/update_check/update_check.h"
#include "app/windows/update_check/updater.h"
#include "app/shell/gui/widgets.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;
using help::HelpUiState;

// Sections are compared by position, so a moved section fails as well as a missing one. A shortcut
// added to a section must raise that section's count here.
TEST(HelpShortcuts, SixSectionsInOrderWithTheirRowCounts) {
  const auto sections = help::shortcut_sections();
  const std::vector<std::pair<std::string_view, std::size_t>> expected = {
      {"File", 4}, {"Edit", 11}, {"Move & arrange", 4}, {"View", 6}, {"Tools", 7}, {"Help", 1}};
  // The loop below indexes sections by the expected list's length, so a different count has to
  // stop the test here.
  ASSERT_EQ(sections.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sections[i].title, expected[i].first);
    EXPECT_EQ(sections[i].rows.size(), expected[i].second) << expected[i].first;
  }
}

TEST(HelpShortcuts, ComposedKeyTexts) {
  // One cell of each composition: plain, Shift, Alt, a punctuation key and
  // the two joined texts of Redo.
  const struct {
    std::string_view section, action, keys;
  } cells[] = {
      {"File", "New", "Ctrl + N"},
      {"File", "Save As", "Ctrl + Shift + S"},
      {"Edit", "Redo", "Ctrl + Y  or  Ctrl + Shift + Z"},
      {"Edit", "Paste in place", "Ctrl + Alt + V"},
      {"Edit", "Preferences", "Ctrl + ,"},
      {"Edit", "Delete selection", "Delete  or  Backspace"},
      {"View", "Zoom out", "Ctrl + -"},
      {"View", "Zoom to fit", "Ctrl + Shift + F"},
      {"Help", "Keyboard shortcuts", "F1"},
  };
  const auto sections = help::shortcut_sections();
  for (const auto& c : cells) {
    // Stays in place when no row matches, so a renamed section or action fails with this text
    // instead of being passed over.
    std::string found = "<missing>";
    for (const auto& s : sections)
      if (s.title == c.section)
        for (const auto& r : s.rows)
          if (r.action == c.action) found = r.keys;
    EXPECT_EQ(found, c.keys) << c.section << " / " << c.action;
  }
}

// The number is spelled out, so a change of the program's version needs this text changed with it.
TEST(HelpAbout, VersionLineIsTheProgramVersion) { EXPECT_EQ(help::version_line(), "Version 0.1.0"); }

// A drive path gains three slashes before its letter, while a path that begins with a slash gains
// two, its own slash being the third. The %20 already in a name is kept as it is, neither decoded
// nor escaped again.
TEST(HelpAbout, FileAddressesKeepSpacesAndUseForwardSlashes) {
  const struct {
    const char* path;
    const char* address;
  } cases[] = {
      {"C:\\Program Files\\Tool\\THIRD-PARTY-LICENSES.html", "file:///C:/Program Files/Tool/THIRD-PARTY-LICENSES.html"},
      {"/opt/My Tools/THIRD-PARTY-LICENSES.html", "file:///opt/My Tools/THIRD-PARTY-LICENSES.html"},
      {"D:\\a%20b\\x.html", "file:///D:/a%20b/x.html"},
  };
  for (const auto& c : cases) EXPECT_EQ(help::file_address(c.path), c.address) << c.path;
}

// ----- the windows in the headless editor -----

std::vector<std::string> g_opened;
// Takes the place of opening an address, so the tests can read what would have been opened. It is
// a plain function handed over by pointer, hence the list it fills is a global.
void record_address(const std::string& address) { g_opened.push_back(address); }

struct HelpEditor : gui_test::Driver {
  HelpEditor()
      : Driver([](engine::App& app) {
          // The list outlives each editor; without this, a test expecting exactly one address
          // would also count those of earlier tests.
          g_opened.clear();
          app.insert_resource(help::OpenAddress{&record_address});
          // No launch check: its outcome would change the About window's
          // layout between reading a place in it and clicking there.
          update_check::UpdateState updates;
          updates.launch_check_done = true;
          app.insert_resource(std::move(updates));
        }) {}
  HelpUiState& state() { return res<HelpUiState>(); }
  // Lets a click or a changed flag be handled and drawn before a test reads a flag or the place of
  // an item.
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  // F1 goes down, stays held for `held_frames` frames with the system's
  // key repeat arriving, then comes up.
  void f1(int held_frames) {
    // One event is reused for press, repeats and release. With held_frames 5 that is one press,
    // five repeats and one release over seven frames; with 0 the release follows in the frame
    // after the press.
    engine::KeyboardInput k;
    k.key_code = engine::KeyCode::F1;
    k.window = window();
    engine::headless::send(app, k);
    frame();
    k.repeat = true;
    for (int i = 0; i < held_frames; ++i) {
      engine::headless::send(app, k);
      frame();
    }
    k.repeat = false;
    k.state = engine::ButtonState::Released;
    engine::headless::send(app, k);
    frame();
  }
  // A missing item fails under the name given in `what` and leaves only this helper; the calling
  // function goes on.
  void click_rect(std::optional<gui::Rect> r, std::string_view what) {
    ASSERT_TRUE(r.has_value()) << what;
    click(r->centre_x(), r->centre_y());
    settle();
  }
  // The entry is looked up only after the click on Help has settled, when the opened menu has been
  // laid out.
  void menu(std::string_view label) {
    settle();
    click_rect(gui::item_rect(io::kMenuBarScope, "Help"), "Help");
    click_rect(gui::item_rect(io::kMenuBarScope, label), label);
  }
};

TEST(HelpKeys, F1HeldOverSeveralFramesTogglesOnce) {
  HelpEditor editor;
  // One editor takes all the presses, so each starts from the state the last one left. The nonzero
  // repeat counts are odd on purpose to the check: were repeats to toggle too, 5 held frames would
  // make six toggles and leave the window closed, not open.
  const struct {
    int held_frames;
    bool open_after;
  } presses[] = {{5, true}, {0, false}, {11, true}, {3, false}};
  for (const auto& p : presses) {
    editor.f1(p.held_frames);
    EXPECT_EQ(editor.state().shortcuts_open, p.open_after) << p.held_frames;
  }
}

TEST(HelpKeys, F1WhileATextFieldHasTheKeyboardDoesNothing) {
  HelpEditor editor;
  editor.state().about_open = true;
  // The field's place can be read only once the window has been drawn.
  editor.settle();
  // The support address is a text field that can be selected: a click puts
  // the keyboard in it.
  const auto field = help::item_rect(help::kAboutTitle, "support address");
  ASSERT_TRUE(field.has_value());
  editor.click((field->min_x + field->max_x) / 2, (field->min_y + field->max_y) / 2);
  editor.f1(2);
  EXPECT_FALSE(editor.state().shortcuts_open);
  // A click on the canvas takes the keyboard from it: F1 works again.
  editor.click(900, 620);
  // Shows that the press before was ignored because of the text field, not because F1 had no
  // effect in this editor.
  editor.f1(2);
  EXPECT_TRUE(editor.state().shortcuts_open);
}

TEST(HelpMenu, EntriesOpenTheirWindowsAndKeepThemOpen) {
  const struct {
    const char* entry;
    bool HelpUiState::*flag;
    std::string_view title;
  } cases[] = {
      {"Keyboard Shortcuts\u2026", &HelpUiState::shortcuts_open, help::kShortcutsTitle},
      {"Getting Designs to Your Machine\u2026", &HelpUiState::to_machine_open, help::kToMachineTitle},
      {"About Tolvane\u2026", &HelpUiState::about_open, help::kAboutTitle},
  };
  for (const auto& c : cases) {
    // A fresh editor for each entry, so no window left open by the case before lies over the menu.
    HelpEditor editor;
    editor.menu(c.entry);
    EXPECT_TRUE(editor.state().*(c.flag)) << c.entry;
    // The flag alone would not show that the window is drawn; its title bar having a place does.
    EXPECT_TRUE(help::item_rect(c.title, "title bar").has_value()) << c.entry;
    // Choosing the entry again leaves the window open, unlike F1, which would close it.
    editor.menu(c.entry);
    EXPECT_TRUE(editor.state().*(c.flag)) << c.entry << " again";
  }
}

TEST(HelpMenu, DocumentationEntryOpensTheSite) {
  HelpEditor editor;
  editor.menu("Getting Started (docs)\u2026");
  // Guards the index below and also fails if one click opens the address twice.
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], help::kDocsAddress);
}

TEST(HelpAbout, LicencesOpenAsAFileAddressWithTheSpaceKept) {
  // A resource folder whose path holds a space (found through APPDIR).
  const fs::path root = fs::temp_directory_path() / ("tolvane help " + std::to_string(::getpid()));
  const fs::path resources = root / "usr" / "lib" / "tolvane";
  fs::create_directories(resources / "palettes");
  const char* old = std::getenv("APPDIR");
  // Copied before setenv, which may invalidate the text getenv returned; afterwards the old
  // pointer is only tested for null.
  const std::string saved = old ? old : "";
  ::setenv("APPDIR", root.c_str(), 1);

  // Created after APPDIR is set, so the editor runs with the folder above. The licences page
  // itself is never written there: only the address is checked.
  HelpEditor editor;
  editor.menu("About Tolvane\u2026");
  const auto link = help::item_rect(help::kAboutTitle, "Open-Source Licenses\u2026");
  ASSERT_TRUE(link.has_value());
  editor.click((link->min_x + link->max_x) / 2, (link->min_y + link->max_y) / 2);
  editor.settle();
  ASSERT_EQ(g_opened.size(), 1u);
  // The path starts with a slash, so two slashes here give the three of a file address.
  EXPECT_EQ(g_opened[0], "file://" + (resources / "THIRD-PARTY-LICENSES.html").string());
  EXPECT_NE(g_opened[0].find("tolvane help "), std::string::npos);

  // A variable that was not set is removed again rather than left empty, since getenv tells the
  // two apart.
  if (old)
    ::setenv("APPDIR", saved.c_str(), 1);
  else
    ::unsetenv("APPDIR");
  fs::remove_all(root);
}

TEST(HelpAbout, UpdateStatusLineStaysInsideTheFixedWidthWindow) {
  using namespace update_check;
  const UpdateStatus statuses[] = {
      StatusCheckFailed{std::string(self_update::kCheckUnreachable)},
      StatusCheckFailed{"the update server returned HTTP 404"},
      StatusAvailable{"1.6.0-rc.1+build.20261218.0123456789abcdef", true},
  };
  for (const UpdateStatus& status : statuses) {
    HelpEditor editor;
    // The launch check is already marked as done by the fixture, so it does not replace the status
    // set here.
    editor.res<UpdateState>().status = status;
    editor.state().about_open = true;
    editor.settle();
    // The title bar's left and right edges stand for the window's; only the horizontal extent is
    // compared.
    const auto window = help::item_rect(help::kAboutTitle, "title bar");
    const auto line = help::item_rect(help::kAboutTitle, "update status");
    ASSERT_TRUE(window.has_value() && line.has_value());
    const std::string text = about_line(status).text;
    EXPECT_LE(line->max_x, window->max_x) << text;
    EXPECT_GE(line->min_x, window->min_x) << text;
  }
}

}  // namespace

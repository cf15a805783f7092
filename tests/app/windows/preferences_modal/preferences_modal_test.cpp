/*
 * Checks the preferences dialog at two levels. The plain tests call the size labels and
 * apply_edits directly on local values. The others drive the headless editor through Dialog, which
 * sends OpenPreferences, steps frames until the layout rests, finds a control by its label, clicks
 * its centre and then lets the test read the resources the dialog wrote to. A control has a usable
 * rectangle only after frames have run with the dialog open, so open() comes before the lookups
 * and clicks.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <filesystem>

#include "app/shell/gui/widgets.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "support/gui_driver.h"

namespace {

using preferences::EditorSettings;
using preferences::UiMode;
using preferences_modal::OpenPreferences;
using preferences_modal::PreferencesModalState;

TEST(PreferencesDialog, InterfaceSizeLabelsAndSelection) {
  const char* labels[] = {"80%", "90%", "100%", "115%", "130%", "150%"};
  for (std::size_t i = 0; i < preferences_modal::kInterfaceSizes.size(); ++i)
    EXPECT_EQ(preferences_modal::interface_size_label(preferences_modal::kInterfaceSizes[i]), labels[i]);
  EXPECT_TRUE(preferences_modal::interface_size_selected(1.0f, 1.0f));
  // Selection compares with a tolerance: 1.1505 is 0.0005 away from 1.15 and still counts as that
  // size.
  EXPECT_TRUE(preferences_modal::interface_size_selected(1.1505f, 1.15f));
  // A stored scale between or below the offered sizes, here 0.75, must highlight none of them
  // rather than the nearest.
  int selected = 0;
  for (float s : preferences_modal::kInterfaceSizes) selected += preferences_modal::interface_size_selected(0.75f, s);
  EXPECT_EQ(selected, 0);
}

TEST(PreferencesDialog, ApplyWritesTheDraftAndResetWins) {
  EditorSettings editor;
  hoop::HoopDefaults hoop{300, 200};
  PreferencesModalState state{true};
  preferences_modal::PreferencesEdits e;
  e.editor.vsync = true;
  e.hoop = {250, 150};
  preferences_modal::apply_edits(e, editor, hoop, state);
  EXPECT_TRUE(editor.vsync);
  EXPECT_EQ(hoop, (hoop::HoopDefaults{250, 150}));
  EXPECT_TRUE(state.open);
  // The draft still holds 250 x 150 from the first call, so ending at 180 x 130 shows that the
  // reset is applied over the draft's hoop. The first call left the state open because close was
  // not yet set.
  e.reset_hoop = true;
  e.close = true;
  preferences_modal::apply_edits(e, editor, hoop, state);
  EXPECT_EQ(hoop, (hoop::HoopDefaults{180, 130}));
  EXPECT_FALSE(state.open);
}

// ----- the dialog in the headless editor -----

struct Dialog : gui_test::Driver {
  // A fresh per-user folder, so no preferences file of an earlier run
  // changes the starting values.
  Dialog() : Driver([](engine::App&) {
    const auto dir = std::filesystem::temp_directory_path() / "tolvane_prefs_dialog";
    std::filesystem::remove_all(dir);
    ::setenv("APPDATA", dir.c_str(), 1);
  }) {}
  void open() {
    // The request is sent twice before a frame runs, so a repeated request must leave one open
    // dialog and not toggle it shut.
    write(OpenPreferences{});
    write(OpenPreferences{});
    settle();
  }
  // Auto-sized windows take their new size a frame after their content
  // changes: let them settle before reading where a control is.
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  preferences_modal::ItemRect rect(std::string_view label) {
    auto r = preferences_modal::item_rect(label);
    // EXPECT does not stop the test, so a missing label is reported here and the zero rectangle
    // lets the caller go on without reading an empty optional.
    EXPECT_TRUE(r.has_value()) << label;
    return r.value_or(preferences_modal::ItemRect{0, 0, 0, 0});
  }
  void click_item(std::string_view label) {
    settle();
    const auto r = rect(label);
    click((r.min_x + r.max_x) / 2, (r.min_y + r.max_y) / 2);
  }
  EditorSettings& settings() { return res<EditorSettings>(); }
};

TEST(PreferencesDialogGui, OpensOnceAndClosesWithClose) {
  Dialog d;
  EXPECT_FALSE(d.res<PreferencesModalState>().open);
  d.open();
  EXPECT_TRUE(d.res<PreferencesModalState>().open);
  const auto close = d.rect("Close");
  // Centred in the 1280 x 720 window, at least 440 points wide.
  const auto vsync = d.rect("Vsync");
  // The button's left edge must lie between x = 340 and x = 640, the left half of a dialog centred
  // in the window.
  EXPECT_GT(close.min_x, 1280 / 2 - 300);
  EXPECT_LT(close.min_x, 1280 / 2);
  EXPECT_GT(vsync.max_y, 0);
  d.click_item("Close");
  EXPECT_FALSE(d.res<PreferencesModalState>().open);
}

TEST(PreferencesDialogGui, ControlsWriteTheLiveSettings) {
  Dialog d;
  d.open();
  d.click_item("Vsync");
  EXPECT_TRUE(d.settings().vsync);
  d.click_item("Start a new object for each path");
  EXPECT_TRUE(d.settings().pen_new_object_per_path);
  d.click_item("Update slow stitches when you let go");
  EXPECT_FALSE(d.settings().defer_slow_restitch);
  d.click_item("115%");
  EXPECT_EQ(d.settings().ui_scale, 1.15f);
  d.click_item("Touch");
  EXPECT_EQ(d.settings().ui_mode, UiMode::Touch);
  // One more frame runs with the new mode before the open flag is read, so a dialog that closed on
  // the switch would be noticed.
  d.frame();
  EXPECT_TRUE(d.res<PreferencesModalState>().open);  // the layout switch keeps it open
  d.click_item("Desktop");
  EXPECT_EQ(d.settings().ui_mode, UiMode::Desktop);
}

TEST(PreferencesDialogGui, HoopSizesClampAndReset) {
  Dialog d;
  // Both values are out of range before the dialog is first shown, one below the minimum of 10 and
  // one above the maximum of 2000.
  d.res<hoop::HoopDefaults>() = {5, 5000};
  d.open();
  // Shown out of range: clamped and written back.
  EXPECT_EQ(d.res<hoop::HoopDefaults>(), (hoop::HoopDefaults{10, 2000}));
  d.click_item("Reset");
  EXPECT_EQ(d.res<hoop::HoopDefaults>(), (hoop::HoopDefaults{180, 130}));
  // Typing 5000 into the width stores 2000.
  d.click_item("Width");
  d.key(engine::KeyCode::KeyA);
  for (int i = 0; i < 8; ++i) d.key(engine::KeyCode::Backspace);
  d.type("5000");
  d.key(engine::KeyCode::Enter);
  EXPECT_EQ(d.res<hoop::HoopDefaults>().width_mm, 2000.0f);
}

TEST(PreferencesDialogGui, CtrlCommaOpensIt) {
  Dialog d;
  // Queues a raw key event without stepping a frame, so several events can be made to arrive in
  // the same one.
  auto send = [&](engine::KeyCode k, engine::ButtonState s) {
    engine::KeyboardInput in;
    in.key_code = k;
    in.state = s;
    in.window = d.window();
    engine::headless::send(d.app, in);
  };
  send(engine::KeyCode::Comma, engine::ButtonState::Pressed);  // no Control: nothing
  d.frame();
  send(engine::KeyCode::Comma, engine::ButtonState::Released);
  d.frame();
  EXPECT_FALSE(d.res<PreferencesModalState>().open);
  // Control goes down before Comma, and both are sent ahead of the next frame: the shortcut must
  // count a modifier pressed in that same frame.
  send(engine::KeyCode::ControlRight, engine::ButtonState::Pressed);
  send(engine::KeyCode::Comma, engine::ButtonState::Pressed);
  d.frame();
  d.frame();
  EXPECT_TRUE(d.res<PreferencesModalState>().open);
}

TEST(PreferencesDialogGui, BackdropAndEscapeClose) {
  Dialog d;
  d.open();
  d.click(20, 20);  // outside the dialog
  EXPECT_FALSE(d.res<PreferencesModalState>().open);
  d.open();
  d.key(engine::KeyCode::Escape);
  EXPECT_FALSE(d.res<PreferencesModalState>().open);
}

}  // namespace

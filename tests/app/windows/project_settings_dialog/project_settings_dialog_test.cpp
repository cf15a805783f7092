/*
 * Tests the project settings dialog, whose values live inside the ObjectList resource and not in
 * one of their own. One test calls apply_edits on local values; the others use SettingsDialog,
 * which plants starting settings, opens the dialog with OpenProjectSettings, clicks controls by
 * label and reads the list's settings back. The last tests cover which window or list an Escape
 * reaches.
 */
#include <gtest/gtest.h>

#include "app/windows/preferences_modal/preferences_modal.h"
#include "app/document/project_settings/project_settings.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"

namespace {

using project_settings::OpenProjectSettings;
using project_settings::ProjectSettings;
using project_settings::ProjectSettingsState;
using project_settings::TiePattern;
using project_settings::TrimAfter;

TEST(ProjectSettingsApply, WritesOnlyADifferenceAndCloses) {
  ProjectSettings live;
  ProjectSettingsState state{true};
  project_settings::ProjectSettingsEdits e{live};
  e.settings.trim.jump_mm = 3.0f;
  project_settings::apply_edits(e, live, state);
  EXPECT_EQ(live.trim.jump_mm, 3.0f);
  EXPECT_TRUE(state.open);
  // The draft now equals the live settings, so this call has nothing to write and must close all
  // the same.
  e.close = true;
  project_settings::apply_edits(e, live, state);
  EXPECT_FALSE(state.open);
}

struct SettingsDialog : gui_test::Driver {
  explicit SettingsDialog(ProjectSettings start = {})
      : Driver([start](engine::App& app) {
          objects::ObjectList list;
          // Puts the wanted starting values in place through a fresh object list. start is
          // captured by copy, so the callback does not depend on the constructor's argument.
          list.settings = start;
          app.insert_resource(std::move(list));
        }) {}
  void open() {
    write(OpenProjectSettings{});
    write(OpenProjectSettings{});
    settle();
  }
  // Three frames give a newly opened window or list time to lay itself out before its items are
  // looked up.
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  ProjectSettings& settings() { return res<objects::ObjectList>().settings; }
  bool is_open() { return res<ProjectSettingsState>().open; }
  void click_item(std::string_view label) {
    settle();
    const auto r = project_settings::item_rect(label);
    // ASSERT leaves only this helper, not the calling test: after a missing label the test goes on
    // without the click.
    ASSERT_TRUE(r.has_value()) << label;
    click((r->min_x + r->max_x) / 2, (r->min_y + r->max_y) / 2);
  }
};

TEST(ProjectSettingsDialogGui, OutOfRangeValuesClampWhenShown) {
  ProjectSettings s;
  // Each value is beyond its limit: 5 comes down to 3, 0 repeats go up to 1 and 40 comes down to
  // 25.
  s.ties.scale_mm = 5.0f;
  s.ties.repeats = 0;
  s.trim.jump_mm = 40.0f;
  SettingsDialog d(s);
  EXPECT_EQ(d.settings().ties.scale_mm, 5.0f);  // untouched while closed
  d.open();
  EXPECT_TRUE(d.is_open());
  EXPECT_FLOAT_EQ(d.settings().ties.scale_mm, 3.0f);
  EXPECT_EQ(d.settings().ties.repeats, 1u);
  EXPECT_FLOAT_EQ(d.settings().trim.jump_mm, 25.0f);
}

TEST(ProjectSettingsDialogGui, PatternPickCarriesTheDefaultSize) {
  SettingsDialog d;
  d.open();
  d.click_item("Pattern");
  // The row exists only while the list is open. click_item settles first, which gives the list
  // opened by the previous click time to appear.
  d.click_item("Star");
  EXPECT_EQ(d.settings().ties.pattern, TiePattern::Star);
  EXPECT_FLOAT_EQ(d.settings().ties.scale_mm, 0.3f);
  d.click_item("Cut after each object");
  d.click_item("Never");
  EXPECT_EQ(d.settings().trim.after, TrimAfter::Never);
}

TEST(ProjectSettingsDialogGui, TieControlsGreyOutWithBothTiesOff) {
  SettingsDialog d;
  d.open();
  // Both ties start switched on, so one click each turns them off.
  d.click_item("Tie in");
  d.click_item("Tie off");
  EXPECT_FALSE(d.settings().ties.tie_in);
  EXPECT_FALSE(d.settings().ties.tie_off);
  // The pattern combo no longer reacts: its list never opens.
  d.click_item("Pattern");
  d.settle();
  EXPECT_FALSE(project_settings::item_rect("Star").has_value());
  // Only the tie controls are disabled, and a control elsewhere in the dialog still reacts.
  d.click_item("Sew alignment marks between hoops");
  EXPECT_TRUE(d.settings().hoop_alignment_marks);
}

TEST(ProjectSettingsDialogGui, EscapeWithAListOpenKeepsTheDialog) {
  SettingsDialog d;
  d.open();
  d.click_item("Pattern");
  d.settle();
  ASSERT_TRUE(project_settings::item_rect("Star").has_value());
  // The open list takes this Escape, so the dialog below it must not see the same key press.
  d.key(engine::KeyCode::Escape);
  EXPECT_TRUE(d.is_open());
}

TEST(ProjectSettingsDialogGui, EscapeClosesOnlyTheTopmostModal) {
  // Runs both opening orders, so a fixed priority between the two dialogs would fail one of them.
  // With project_first true, preferences lies on top and the first Escape leaves the project
  // settings open.
  for (bool project_first : {true, false}) {
    SettingsDialog d;
    auto prefs_open = [&] { return d.res<preferences_modal::PreferencesModalState>().open; };
    if (project_first) d.open();
    d.write(preferences_modal::OpenPreferences{});
    d.settle();
    if (!project_first) d.open();
    ASSERT_TRUE(d.is_open());
    ASSERT_TRUE(prefs_open());
    d.key(engine::KeyCode::Escape);
    // The one opened last goes first.
    EXPECT_EQ(d.is_open(), project_first) << project_first;
    EXPECT_EQ(prefs_open(), !project_first) << project_first;
    d.key(engine::KeyCode::Escape);
    EXPECT_FALSE(d.is_open());
    EXPECT_FALSE(prefs_open());
  }
}

TEST(ProjectSettingsDialogGui, CloseBackdropAndEscapeClose) {
  SettingsDialog d;
  d.open();
  d.click_item("Close");
  EXPECT_FALSE(d.is_open());
  d.open();
  // A point near the window's corner lies on the backdrop, outside the dialog.
  d.click(10, 10);
  EXPECT_FALSE(d.is_open());
  d.open();
  d.key(engine::KeyCode::Escape);
  EXPECT_FALSE(d.is_open());
  // Nothing was written on the way.
  EXPECT_EQ(d.settings(), ProjectSettings{});
}

}  // namespace

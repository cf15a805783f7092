/*
 * Runs the preferences and recent-files start-up and saving against real files. AppData points
 * APPDATA at a folder of the test's own, put() lays down the files to be found, and then an Editor
 * or a gui_test::Driver is built on top. For an Editor the first update loads the files into the
 * resources, and a later update writes preferences.json when a value has changed. AppData has to
 * be declared before the editor, so that the folder is in place for loading and is removed only
 * after the editor is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "app/shell/gui/widgets.h"
#include "app/lib/lib.h"
#include "app/windows/preferences_modal/preferences_modal.h"
#include "support/gui_driver.h"
#include "app/shell/preferences/preferences.h"
#include "app/shell/recent/recent.h"
#include "app/shell/theme/fabric_color.h"
#include "engine/app.h"
#include "engine/time.h"
#include "model/freehand/freehand_settings.h"
#include "app/shell/hdri/hdri.h"
#include "model/hoop/hoops.h"
#include "model/objects/resources.h"
#include "model/palettes/palette_library.h"

namespace {

namespace fs = std::filesystem;
using preferences::EditorSettings;
using preferences::UiMode;

// Reads the bytes unchanged, since binary mode translates no line ends. A file that cannot be
// opened gives an empty string, so tests that care whether it exists check that separately.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the parent folders first, because an output stream does not. The stream is a temporary
// that closes at the end of its statement, so the text is on disk when put() returns.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A per-user folder of its own for each test, through APPDATA.
struct AppData {
  fs::path root;
  std::string previous;
  AppData() {
    // getenv returns null for an unset variable, and a std::string must not be built from null, so
    // previous then stays empty.
    if (const char* v = std::getenv("APPDATA")) previous = v;
    // The running test's name keeps the folders of different tests apart. current_test_info() is
    // null outside a running test, so an AppData must be created inside a test body.
    root = fs::temp_directory_path() /
           ("tolvane_prefs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Leftovers of a run that ended before its destructor would otherwise be loaded as this test's
    // preferences.
    fs::remove_all(root);
    fs::create_directories(root);
    ::setenv("APPDATA", root.c_str(), 1);
  }
  ~AppData() {
    fs::remove_all(root);
    ::setenv("APPDATA", previous.c_str(), 1);
  }
  fs::path folder() const { return root / "tolvane"; }
  fs::path prefs() const { return folder() / "preferences.json"; }
};

// The assembled editor without a window; `extra` inserts resources of
// modules the app does not build yet.
struct Editor {
  engine::App app;
  // Assembles the app but runs no update. A test can therefore still change resources with edit()
  // before the first update loads the file over them.
  explicit Editor(void (*extra)(engine::App&) = nullptr) {
    lib::assemble(app, lib::Mode::Headless);
    app.set_clock(std::make_shared<engine::ManualClock>());
    if (extra) extra(app);
  }
  // For reading: going past change detection keeps an assertion from marking the resource as
  // changed, which could cause the very write a test says must not happen.
  template <class R>
  R& res() {
    return app.world().res_mut<R>().bypass_change_detection();
  }
  // For writing: get_mut() marks the resource as changed, as an edit made in the app would, so
  // that the next update saves it.
  template <class R>
  R& edit() {
    return app.world().res_mut<R>().get_mut();
  }
};

TEST(PreferencesPlugin, FirstStartWritesNothingUntilAValueChanges) {
  AppData d;
  Editor e;
  e.app.update();
  EXPECT_TRUE(e.res<preferences::PreferencesState>().loaded);
  EXPECT_FALSE(fs::exists(d.prefs()));
  // A second update without an edit shows that loading the defaults does not itself count as a
  // change.
  e.app.update();
  EXPECT_FALSE(fs::exists(d.prefs()));
  e.edit<EditorSettings>().vsync = true;
  e.app.update();
  ASSERT_TRUE(fs::exists(d.prefs()));
  const auto back = preferences::read_preferences(slurp(d.prefs()));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->vsync);
  // last_written holds exactly the text on disk, as later writes are compared with it.
  EXPECT_EQ(slurp(d.prefs()), *e.res<preferences::PreferencesState>().last_written);
}

TEST(PreferencesPlugin, LoadsIntoEveryResourceAndRewritesNothing) {
  AppData d;
  preferences::Preferences p;
  p.show_grid = false;
  p.thread_thickness_mm = 0.5f;
  p.default_hoop_width_mm = 1500.0f;
  p.lighting_intensity = 0.9f;
  p.thread_texture_enabled = false;
  p.background_r = 0.2f;
  p.freehand_smoothing = 55.0f;
  p.ui_mode = UiMode::Touch;
  p.ui_scale = 1.3f;
  p.palette = "Second";
  const std::string text = preferences::write_preferences(p);
  put(d.prefs(), text);
  // Backdated by an hour, so that a rewrite during the updates below shows in the time stamp even
  // if the text came out the same and the file clock is coarse.
  const auto before = fs::last_write_time(d.prefs()) - std::chrono::hours(1);
  fs::last_write_time(d.prefs(), before);
  // Palette files of the per-user folder: "First", then two named "Second".
  put(d.folder() / "palettes" / "a.json", R"({"name":"First","colors":[]})");
  put(d.folder() / "palettes" / "b.json", R"({"name":"Second","colors":[]})");
  put(d.folder() / "palettes" / "c.json", R"({"name":"Second","colors":[]})");
  Editor e([](engine::App& app) { app.insert_resource(freehand::FreehandSettings{}); });
  e.app.update();
  EXPECT_FALSE(e.res<objects::ViewSettings>().show_grid);
  EXPECT_EQ(e.res<objects::DisplaySettings>().thread_thickness_mm, 0.5f);
  EXPECT_EQ(e.res<hoop::HoopDefaults>().width_mm, 1500.0f);
  EXPECT_EQ(e.res<objects::LightingSettings>().lighting_intensity, 0.9f);
  EXPECT_FALSE(e.res<objects::ThreadTextureSettings>().enabled);
  EXPECT_EQ(e.res<theme::FabricColor>().color.to_srgba().c0, 0.2f);
  EXPECT_EQ(e.res<freehand::FreehandSettings>().smoothing, 55.0f);
  EXPECT_TRUE(e.res<freehand::FreehandSettings>().freehand);  // touch layout
  EXPECT_EQ(e.res<EditorSettings>().ui_scale, 1.3f);
  EXPECT_EQ(e.res<palettes::PaletteLibrary>().selected, 1u);  // the first of that name
  // The loaded values have just been put into many resources. This second update would save them
  // if loading were taken for a user's change.
  e.app.update();
  EXPECT_EQ(fs::last_write_time(d.prefs()), before);
  EXPECT_EQ(slurp(d.prefs()), text);
}

TEST(PreferencesPlugin, MissingKeysLoadTheirDefaultsAndTheNextWriteHoldsAllKeys) {
  AppData d;
  // Holds an older key name, an unknown key and a thickness of 0.3 that loading turns into 0.4.
  // The keys it lacks take their defaults.
  put(d.prefs(), R"({"thread_noise_enabled": false, "stray": 1, "thread_thickness_mm": 0.3})");
  Editor e;
  e.app.update();
  EXPECT_FALSE(e.res<objects::ThreadTextureSettings>().enabled);
  EXPECT_EQ(e.res<objects::DisplaySettings>().thread_thickness_mm, 0.4f);  // migrated
  // Even a migrated file stays byte for byte as it was until a value changes.
  EXPECT_EQ(slurp(d.prefs()), R"({"thread_noise_enabled": false, "stray": 1, "thread_thickness_mm": 0.3})");
  e.edit<objects::ViewSettings>().show_axes = false;
  e.app.update();
  const std::string written = slurp(d.prefs());
  // A write builds the text from the known keys and does not patch the old file: the unknown key
  // goes, and the old name gives way to thread_texture_enabled with its value false kept.
  EXPECT_EQ(written.find("stray"), std::string::npos);
  EXPECT_EQ(written.find("thread_noise_enabled"), std::string::npos);
  EXPECT_NE(written.find("\"thread_texture_enabled\": false"), std::string::npos);
  EXPECT_NE(written.find("\"prefs_version\": 1"), std::string::npos);
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 51);
}

TEST(PreferencesPlugin, AnInvalidFileIsKeptAsideAndTheUserIsTold) {
  AppData d;
  // The number 1 is not a boolean, and one value of the wrong type rejects the whole file,
  // including the valid show_grid.
  const std::string bad = R"({"show_grid": false, "vsync": 1})";
  put(d.prefs(), bad);
  Editor e;
  e.edit<objects::ViewSettings>().show_grid = false;  // the defaults replace what the app held
  e.app.update();
  // Both the file and the resource said false, so true can only come from the defaults.
  EXPECT_TRUE(e.res<objects::ViewSettings>().show_grid);
  EXPECT_FALSE(fs::exists(d.prefs()));
  EXPECT_EQ(slurp(d.folder() / "preferences.json.invalid"), bad);
  const auto& notice = e.res<preferences::PreferencesState>().notice;
  ASSERT_TRUE(notice.has_value());
  EXPECT_NE(notice->find("preferences.json.invalid"), std::string::npos);
  // A later change writes a fresh file beside the kept one.
  e.edit<EditorSettings>().vsync = true;
  e.app.update();
  EXPECT_TRUE(fs::exists(d.prefs()));
  EXPECT_EQ(slurp(d.folder() / "preferences.json.invalid"), bad);
}

TEST(PreferencesPlugin, AnUnreadableFileChangesNothing) {
  AppData d;
  // Unlike an invalid file, one that cannot be read is not moved aside, brings no notice and does
  // not reset the resources, so the mode set below survives the load.
  fs::create_directories(d.prefs());  // a folder where the file should be
  Editor e;
  e.edit<EditorSettings>().ui_mode = UiMode::Desktop;
  e.app.update();
  EXPECT_EQ(e.res<EditorSettings>().ui_mode, UiMode::Desktop);
  EXPECT_FALSE(e.res<preferences::PreferencesState>().notice.has_value());
  EXPECT_TRUE(fs::is_directory(d.prefs()));
}

TEST(PreferencesPlugin, EnvironmentPresetIsSelectedOrAddedWhenTheFileExists) {
  // The expected preset count includes park.hdr, which each case puts in the hdri folder. With an
  // existing file the list is park.hdr at index 0 and the added preset at index 1.
  struct Case {
    const char* name;
    bool file_exists;
    bool is_folder;
    std::size_t presets;
    std::size_t selected;
  };
  const Case cases[] = {
      {"existing file is added and selected", true, false, 2, 1},
      {"missing file leaves the selection", false, false, 1, 0},
      {"a folder leaves the selection", false, true, 1, 0},
  };
  for (const Case& c : cases) {
    // Created anew in each pass: the cases share one test name and so one folder, which the
    // destructor clears before the next case.
    AppData d;
    const fs::path hdr = d.root / "studio_lights_2k.hdr";
    if (c.file_exists) put(hdr, "x");
    if (c.is_folder) fs::create_directories(hdr);
    preferences::Preferences p;
    p.lighting_env_source = hdr.string();
    put(d.prefs(), preferences::write_preferences(p));
    put(d.folder() / "hdri" / "park.hdr", "x");  // the one preset listed at start-up
    Editor e;
    e.app.update();
    const auto& env = e.res<hdri::EnvironmentLighting>();
    ASSERT_EQ(env.presets.size(), c.presets) << c.name;
    EXPECT_EQ(env.selected, c.selected) << c.name;
    if (c.presets == 2) {
      // The name comes from the file name studio_lights_2k.hdr: the extension and the 2k ending
      // go, underscores become spaces and the words are capitalised.
      EXPECT_EQ(env.presets[1].name, "Studio Lights");
    }
  }
}

TEST(PreferencesPlugin, KeysWithoutAResourceSurviveTheNextWrite) {
  AppData d;
  preferences::Preferences p;
  p.palette = "Kept";
  // No resource holds this key here, so its value has to be carried from the loaded file into the
  // next write instead of falling back to its default.
  p.tatami_pattern_grid = true;
  put(d.prefs(), preferences::write_preferences(p));
  // The palette named in the file is found among the palette files again.
  put(d.folder() / "palettes" / "kept.json", R"({"name":"Kept","colors":[]})");
  put(d.folder() / "palettes" / "other.json", R"({"name":"Another","colors":[]})");
  Editor e;  // no pattern picker in the app yet
  e.app.update();
  e.edit<EditorSettings>().vsync = true;
  e.app.update();
  const auto back = preferences::read_preferences(slurp(d.prefs()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->palette, "Kept");
  EXPECT_TRUE(back->tatami_pattern_grid);
  EXPECT_TRUE(back->vsync);
}

TEST(PreferencesPlugin, QuitWritesTheLastChange) {
  AppData d;
  Editor e;
  e.app.update();
  e.edit<EditorSettings>().pen_match_last_style = true;
  // The exit message is sent in the same frame as the edit, so the one update that follows must
  // still save it.
  e.app.world().write_message(engine::AppExit{0});
  e.app.update();
  const auto back = preferences::read_preferences(slurp(d.prefs()));
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->pen_match_last_style);
}

TEST(RecentFilesPlugin, LoadsTheListOnceAtStart) {
  struct Case {
    const char* name;
    // An empty optional means no file is created, which differs from a file without usable
    // content. A list keeps its order and its entries for files that are not on disk, and JSON
    // that is not an array gives an empty list.
    std::optional<std::string> file;
    std::vector<fs::path> want;
  };
  const Case cases[] = {
      {"no file", std::nullopt, {}},
      {"a list", R"(["/b.tlvds", "/a.tlvds", "/gone.tlvds"])", {"/b.tlvds", "/a.tlvds", "/gone.tlvds"}},
      {"an object", R"({"files": ["/a"]})", {}},
  };
  for (const Case& c : cases) {
    AppData d;
    if (c.file) put(d.folder() / "recent.json", *c.file);
    Editor e;
    e.app.update();
    EXPECT_EQ(e.res<recent::RecentFiles>().paths, c.want) << c.name;
  }
}

}  // namespace

namespace {

TEST(PreferencesPlugin, TheNoticeAboutAnInvalidFileGoesWithOk) {
  AppData d;
  put(d.prefs(), "not json");
  gui_test::Driver g;
  // The notice is there before the test steps a frame, so building the driver has already loaded
  // the file.
  ASSERT_TRUE(g.res<preferences::PreferencesState>().notice.has_value());
  // The notice window needs a few frames of layout before its button can be found and clicked.
  for (int i = 0; i < 3; ++i) g.frame();
  const auto ok = gui::item_rect("preferences.notice", "OK");
  ASSERT_TRUE(ok.has_value());
  g.click(ok->centre_x(), ok->centre_y());
  EXPECT_FALSE(g.res<preferences::PreferencesState>().notice.has_value());
}

TEST(PreferencesPlugin, AFailedWriteKeepsTheLastTextAndTriesAgain) {
  AppData d;
  // A plain file takes the place of the parent folder, so neither the folder nor the file inside
  // it can be created.
  put(d.root / "blocker", "a file where the folder should be");
  preferences::PreferencesState state;
  state.last_written = "old";
  // The function returns false both for a failed write and for unchanged text. Only last_written
  // tells them apart: it must stay "old" after a failure, or the next attempt would take the new
  // text for already saved.
  EXPECT_FALSE(preferences::write_if_changed(state, d.root / "blocker" / "preferences.json", "new"));
  EXPECT_EQ(state.last_written, "old");
  EXPECT_TRUE(preferences::write_if_changed(state, d.prefs(), "new"));
  EXPECT_EQ(state.last_written, "new");
  EXPECT_EQ(slurp(d.prefs()), "new");
  EXPECT_FALSE(preferences::write_if_changed(state, d.prefs(), "new"));  // same text: no write
}

TEST(PreferencesPlugin, DraggingAFieldWritesAtMostTwiceASecond) {
  AppData d;
  gui_test::Driver g;
  g.write(preferences_modal::OpenPreferences{});
  for (int i = 0; i < 5; ++i) g.frame();
  const auto width = preferences_modal::item_rect("Width");
  ASSERT_TRUE(width.has_value());
  const float y = (width->min_y + width->max_y) / 2;
  float x = (width->min_x + width->max_x) / 2;
  g.move(x, y);
  g.button(engine::ButtonState::Pressed);
  // A set keeps distinct contents only. The width differs in each frame, so a write per frame
  // would leave about twenty texts here.
  std::set<std::string> texts;
  for (int i = 0; i < 20; ++i) {  // 20 frames of 16 ms, the value changing in each
    x += 4;
    g.move(x, y);
    if (fs::exists(d.prefs())) texts.insert(slurp(d.prefs()));
  }
  // The width starts at 180, so more than 200 shows that the drag really moved the value and the
  // small number of texts is not due to an idle field.
  EXPECT_GT(g.res<hoop::HoopDefaults>().width_mm, 200.0f);
  EXPECT_LE(texts.size(), 2u);
  // The last value may still be waiting for its turn to be written. After the release and one more
  // frame the file must hold it.
  g.button(engine::ButtonState::Released);
  g.frame();
  const auto back = preferences::read_preferences(slurp(d.prefs()));
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->default_hoop_width_mm, g.res<hoop::HoopDefaults>().width_mm);
}

}  // namespace

namespace {

TEST(PreferencesPlugin, TheFreehandSwitchFollowsTheLayoutModeEvenWithoutAFile) {
  struct Case {
    const char* name;
    std::optional<UiMode> stored;
    bool freehand;
  };
  const Case cases[] = {
      {"no file", std::nullopt, false},
      {"desktop", UiMode::Desktop, false},
      {"touch", UiMode::Touch, true},
  };
  for (const Case& c : cases) {
    AppData d;
    if (c.stored) {
      preferences::Preferences p;
      p.ui_mode = *c.stored;
      put(d.prefs(), preferences::write_preferences(p));
    }
    // Inserted with the switch on, so the rows that expect false show that the layout mode turned
    // it off, also when there is no file to load.
    Editor e([](engine::App& app) { app.insert_resource(freehand::FreehandSettings{40, 2, true}); });
    e.app.update();
    EXPECT_EQ(e.res<freehand::FreehandSettings>().freehand, c.freehand) << c.name;
  }
}

TEST(PreferencesPlugin, StoredVsyncAndTouchReachTheWindowAndTheStyle) {
  // The values are stored before the driver starts. They must travel from the file through
  // EditorSettings to the window's present mode and to the interface metrics, with no dialog
  // opened.
  AppData d;
  preferences::Preferences p;
  p.vsync = true;
  p.ui_mode = UiMode::Touch;
  put(d.prefs(), preferences::write_preferences(p));
  gui_test::Driver g;
  g.frame();
  const auto window = g.window();
  EXPECT_EQ(g.app.world().get<engine::Window>(window)->present_mode, engine::PresentMode::AutoVsync);
  EXPECT_EQ(gui::metrics().min_interactive.y, 34.0f);
  EXPECT_NEAR(gui::metrics().text.body.size, 15.93f, 1e-4f);
}

}  // namespace

// The assembled application, run headless: plugin order, GUI sets, close
// requests, frame pacing after input, vsync, theme and window icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <variant>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/platform_headless.h"
#include "engine/render_color.h"
#include "engine/time.h"
#include "engine/window.h"
#include "app/shell/gui/gui.h"
#include "app/lib/lib.h"
#include "model/preferences/editor_settings.h"
#include "app/shell/redraw/redraw.h"
#include "app/shell/theme/theme.h"
#include "app/windows/update_check/update_check.h"
#include "app/shell/ui_mode/ui_mode.h"

using namespace engine;
using std::chrono::milliseconds;

namespace {

// Each test builds its own instance, so worlds, resources and message queues start fresh. Time
// stands still unless a test moves it: the manual clock replaces the real one, and only frame_at
// sets it and runs a frame.
struct ShellApp {
  App app;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::vector<std::string> added;
  ShellApp() {
    // The returned names of the plugins really added are kept, so a test can compare them with the
    // feature table.
    added = lib::assemble(app, lib::Mode::Headless);
    app.set_clock(clock);
  }
  // Needs a primary window that the lookup can find, since the result is dereferenced at once. The
  // vsync test therefore takes its entity before it spawns a second primary window.
  Entity window() { return *primary_window(app.world()); }
  // The argument is an absolute time, not a step: frame_at(16) after frame_at(0) advances the app
  // by 16 ms, and repeating a time runs another frame with no time passed.
  FrameResult frame_at(milliseconds t) {
    clock->set(t);
    return app.update();
  }
};

}  // namespace

TEST(Assembly, FeaturePluginOrderIsTheFixedOne) {
  const char* order[] = {
      "tools", "pointer", "canvas", "ruler", "grid", "objects", "io", "terms", "help", "update_check",
      "convert_image", "bezier", "freehand", "live_preview", "stitches", "preview", "validation", "meta",
      "reference", "hoop", "history", "palettes", "stitch_presets", "preferences", "recent", "lines", "hdri",
      "boolean", "selection_menu", "text_box", "shape", "swatch_picker", "font_authoring", "font_reconcile",
      "decorative_authoring", "motif_authoring", "tatami_authoring", "meander_authoring", "clipboard",
      "command_bar", "worksheet", "simulate_modal", "satin_modal", "qr", "pixel_art", "bulk_export",
      "project_settings", "preferences_modal", "autosave", "incoming", "redraw"};
  const auto table = lib::feature_plugins();
  // This has to be an ASSERT: the loop below indexes the order array by table position, so a
  // longer table would read past its end.
  ASSERT_EQ(table.size(), 51u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string name = table[i].name;
    // Only the part before "::" is compared, so "io::IoPlugin" counts as "io". A name without "::"
    // is compared whole, because substr then takes everything.
    EXPECT_EQ(name.substr(0, name.find("::")), order[i]) << i;
  }
  // Each plugin type at most once.
  std::vector<std::string> names;
  for (const auto& p : table) names.push_back(p.name);
  // Sorting puts equal names side by side, which is what lets adjacent_find detect any duplicate.
  // Full names are compared here, not just the prefixes.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

// Table entries whose add is empty are left out of the expectation, so the table may list a plugin
// that is not added. Those that are must keep the table's relative order, with the redraw plugin
// last.
TEST(Assembly, AddsTheBuiltPluginsInTableOrder) {
  ShellApp s;
  std::vector<std::string> expected;
  for (const auto& p : lib::feature_plugins())
    if (p.add) expected.emplace_back(p.name);
  EXPECT_EQ(s.added, expected);
  EXPECT_NE(std::find(s.added.begin(), s.added.end(), "io::IoPlugin"), s.added.end());
  EXPECT_EQ(s.added.back(), "redraw::RedrawPlugin");
}

TEST(Assembly, WindowAndClearColor) {
  ShellApp s;
  const Window* w = s.app.world().get<Window>(s.window());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Tolvane");
  EXPECT_EQ(w->logical_size, (Vec2{1280, 720}));
  EXPECT_EQ(w->min_size, (Vec2{180, 120}));
  EXPECT_FALSE(w->scale_override);
  // Closing is left to the application rather than to the window settings; the close request test
  // below covers what then happens.
  EXPECT_FALSE(s.app.world().res<WindowSettings>().close_when_requested);
  EXPECT_EQ(s.app.world().res<ClearColor>().color, Color::hsla(40.0f, 0.41f, 0.93f, 1.0f));
  // Checks the conversion as well as the constant. Lightness 0.93 and saturation 0.41 give
  // channels between 0.9013 and 0.9587, and hue 40 puts green two thirds of the way up: 244, 240,
  // 230 after scaling by 255 and rounding.
  EXPECT_EQ(s.app.world().res<ClearColor>().color.to_srgba_u8(), (std::array<std::uint8_t, 4>{244, 240, 230, 255}));
}

TEST(Assembly, ThemeRunsBeforeMenuAndTheSetsAreChained) {
  ShellApp s;
  std::vector<std::string> log;
  // The log is captured by reference and must outlive the update; the name is a pointer to a
  // literal, so copying it is enough.
  auto mark = [&log](const char* n) { return [&log, n](Ctx&) { log.push_back(n); }; };
  // Added in reverse on purpose: the chain, not insertion order, decides.
  s.app.add_systems(Schedule::Update, system("bottom", mark("bottom")).in_set(UiSet::Bottom));
  s.app.add_systems(Schedule::Update, system("side", mark("side")).in_set(UiSet::SidePanels));
  s.app.add_systems(Schedule::Update, system("menu", mark("menu")).in_set(UiSet::Menu));
  const auto order = s.app.system_order(Schedule::Update);
  // A name that is not scheduled gets the position order.size(), so a missing theme system fails
  // the first comparison instead of passing unnoticed.
  auto pos = [&](const std::string& n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_LT(pos("configure_gui_theme"), pos("menu"));
  EXPECT_LT(pos("menu"), pos("side"));
  EXPECT_LT(pos("side"), pos("bottom"));
  // The planned order was checked above; running one frame confirms that execution follows it and
  // that each marker runs exactly once.
  s.app.update();
  EXPECT_EQ(log, (std::vector<std::string>{"menu", "side", "bottom"}));
}

TEST(Assembly, CloseRequestEndsTheAppWithStatusZero) {
  ShellApp s;
  // A frame without a request comes first, so the exit seen afterwards can be put down to the
  // message.
  EXPECT_FALSE(s.frame_at(milliseconds(0)).exit);
  headless::send(s.app, WindowCloseRequested{s.window()});
  const FrameResult r = s.frame_at(milliseconds(16));
  ASSERT_TRUE(r.exit);
  EXPECT_EQ(r.exit->status, 0);
}

TEST(Redraw, KeepDrawingDecisions) {
  struct Step {
    milliseconds now;
    std::size_t inputs;
    bool redraw;
  };
  // The rows share one state and run in sequence, so each depends on those before it. Input at
  // 1000 ms keeps drawing on through 1499 and stops at 1500; the input at 1600 moves the limit to
  // 2100.
  const Step steps[] = {
      {milliseconds(0), 0, false},    {milliseconds(300), 0, false},  // no input yet
      {milliseconds(1000), 1, true},  {milliseconds(1200), 0, true},  {milliseconds(1499), 0, true},
      {milliseconds(1500), 0, false},  // exactly 0.5 s later: none
      {milliseconds(1600), 2, true},   {milliseconds(1500), 0, true},  // clock before the input: zero elapsed
      {milliseconds(2099), 0, true},   {milliseconds(2100), 0, false},
  };
  redraw::LastInput state;
  for (const auto& st : steps) EXPECT_EQ(redraw::keep_drawing(state, st.now, st.inputs), st.redraw) << st.now.count();
  // The last input is still the one at 1600 ms, because the later rows had none. That allows the
  // limit to be probed to the nanosecond: one short of half a second still draws, exactly half a
  // second does not.
  EXPECT_TRUE(redraw::keep_drawing(state, milliseconds(1600) + std::chrono::nanoseconds(499'999'999), 0));
  EXPECT_FALSE(redraw::keep_drawing(state, milliseconds(1600) + std::chrono::nanoseconds(500'000'000), 0));
}

TEST(Redraw, FramesContinueForHalfASecondAfterInput) {
  ShellApp s;
  // Idle frames request nothing (the GUI settles during the first frames).
  for (int i = 0; i < 5; ++i) s.frame_at(milliseconds(250 * i));
  // The launch update check (at a closed port in tests) ends on a worker and
  // its outcome is taken in a frame, which draws once more: that is not idle.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Counts as finished when the resource is absent or holds any other status, so a failed check
  // ends the wait just as a successful one does.
  const auto checking = [&s] {
    const auto* u = s.app.world().try_res<update_check::UpdateState>();
    return u && std::holds_alternative<update_check::StatusChecking>(u->status);
  };
  // The deadline uses real time because the worker does too, while the app's clock is held at 1000
  // ms. The sleep gives the worker a chance to run, and the frame is needed to take its outcome.
  while (checking() && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(milliseconds(5));
    s.frame_at(milliseconds(1000));
  }
  ASSERT_FALSE(checking());
  // This frame's result is ignored on purpose: it absorbs the extra draw that the outcome may have
  // asked for. The next two frames must then be idle.
  s.frame_at(milliseconds(1250));
  EXPECT_FALSE(s.frame_at(milliseconds(1500)).redraw_requested);
  EXPECT_FALSE(s.frame_at(milliseconds(1750)).redraw_requested);

  // A tool that reads the same messages still sees them.
  std::size_t seen_by_tool = 0;
  // The tool is added only once the editor is idle, and it counts what it reads. A count of one
  // shows that the redraw logic does not use up the cursor message that other systems need.
  s.app.add_systems(Schedule::Update, system("tool", [&seen_by_tool](Ctx& c) {
                      for (const auto& m : c.read<CursorMoved>()) {
                        (void)m;
                        ++seen_by_tool;
                      }
                    }));
  // This input arrives at 2000 ms, so frames are requested up to 2499 and no longer at 2500.
  headless::send(s.app, CursorMoved{s.window(), Vec2{10, 10}, std::nullopt});
  EXPECT_TRUE(s.frame_at(milliseconds(2000)).redraw_requested);
  EXPECT_EQ(seen_by_tool, 1u);
  EXPECT_TRUE(s.frame_at(milliseconds(2300)).redraw_requested);
  EXPECT_TRUE(s.frame_at(milliseconds(2499)).redraw_requested);
  EXPECT_FALSE(s.frame_at(milliseconds(2500)).redraw_requested);
  EXPECT_FALSE(s.frame_at(milliseconds(3500)).redraw_requested);

  // Each of the other kinds restarts the half second.
  const PlatformEvent kinds[] = {
      KeyboardInput{KeyCode::KeyA, LogicalKey::character("a"), ButtonState::Pressed, false, "", s.window()},
      MouseButtonInput{MouseButton::Left, ButtonState::Released, s.window()},
      MouseWheel{MouseScrollUnit::Line, 0, 1, s.window()},
      TouchInput{TouchPhase::Started, Vec2{1, 1}, s.window(), std::nullopt, 1},
      FileDragAndDrop{FileDragAndDrop::Kind::HoveredFile, s.window(), "/x.png"},
      WindowResized{s.window(), 1000, 700},
  };
  // Steps of five seconds keep the kinds apart. The first is sent at 10000 ms and has expired by
  // 10600, so the request at 15000 can only come from the second. The index printed on failure
  // tells which kind it was.
  milliseconds t(10000);
  for (const auto& k : kinds) {
    headless::send(s.app, k);
    EXPECT_TRUE(s.frame_at(t).redraw_requested) << k.index();
    EXPECT_FALSE(s.frame_at(t + milliseconds(600)).redraw_requested) << k.index();
    t += milliseconds(5000);
  }
}

TEST(Redraw, AnIdleEditorSleepsUntilSomethingWakesIt) {
  ShellApp s;
  const auto& m = s.app.world().res<UpdateModeSettings>();
  // However long since the last frame, focused or not, no timed wake-up.
  for (const UpdateMode* mode : {&m.focused, &m.unfocused})
    EXPECT_EQ(wait_budget(*mode, false, std::chrono::hours(1)), std::nullopt);
  EXPECT_TRUE(m.focused.react_to_device_events);
  EXPECT_FALSE(m.unfocused.react_to_device_events);
}

TEST(Redraw, VsyncPreferenceWritesTheWindowOnlyOnChange) {
  ShellApp s;
  World& w = s.app.world();
  s.frame_at(milliseconds(0));
  EXPECT_EQ(w.get<Window>(s.window())->present_mode, PresentMode::AutoNoVsync);  // default: off
  // The change tick is compared because the value alone cannot reveal a rewrite: storing the same
  // present mode again would look unchanged but still mark the window as changed.
  const auto tick = w.component_changed_tick<Window>(s.window());
  s.frame_at(milliseconds(10));
  EXPECT_EQ(w.component_changed_tick<Window>(s.window()), tick);  // unchanged preference: never written

  w.insert_resource(preferences::EditorSettings{preferences::UiMode::Auto, 1.0f, true});
  s.frame_at(milliseconds(20));
  EXPECT_EQ(w.get<Window>(s.window())->present_mode, PresentMode::AutoVsync);
  EXPECT_GT(w.component_changed_tick<Window>(s.window()), tick);

  // Two primary windows: nothing is done.
  const Entity first = s.window();
  const Entity second = w.spawn(Window{}, PrimaryWindow{});
  w.res_mut<preferences::EditorSettings>()->vsync = false;
  s.frame_at(milliseconds(30));
  // The first window carries the proof: it keeps AutoVsync although the preference has just been
  // switched off.
  EXPECT_EQ(w.get<Window>(first)->present_mode, PresentMode::AutoVsync);
  EXPECT_EQ(w.get<Window>(second)->present_mode, PresentMode::AutoNoVsync);
}

TEST(Icon, SetOnceOnTheFirstFrameWithOneWindow) {
  ShellApp s;
  testing::internal::CaptureStderr();
  s.frame_at(milliseconds(0));
  // The second frame must add nothing: the captured output holds one line and the shell counts one
  // icon. The IconSet resource records that the work is done.
  s.frame_at(milliseconds(10));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[icon] set 64x64 icon ok\n");
  EXPECT_TRUE(s.app.world().contains_resource<IconSet>());
  EXPECT_EQ(headless::shell(s.app)->icons_set, 1);
  EXPECT_EQ(headless::shell(s.app)->icon_width, 64u);
}

TEST(Icon, FailuresAndFallbacks) {
  // An icon with one 2x2 bitmap image and none 64 wide: the first image.
  std::vector<std::uint8_t> ico = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 1, 0, 32, 0, 56, 0, 0, 0, 22, 0, 0, 0,
                                   40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
  // The order of the two calls matters, as resize fills only the bytes it adds. The first pads the
  // headers with zeros to 62 bytes, the second appends 16 bytes of 0xFF, four for each pixel of a
  // 2x2 image.
  ico.resize(22 + 40, 0);
  ico.resize(22 + 56, 0xFF);
  const std::vector<std::uint8_t> empty = {0, 0, 1, 0, 0, 0};
  const std::vector<std::uint8_t> broken = {1, 2, 3};

  {
    ShellApp s;
    World& w = s.app.world();
    testing::internal::CaptureStderr();
    // Bad icon data does not count as done, so every call reports again: three calls, three lines,
    // and no IconSet. A later call with usable data can therefore still succeed, as the next step
    // shows.
    set_window_icon_from(w, empty);
    set_window_icon_from(w, empty);
    set_window_icon_from(w, broken);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[icon] ico is empty\n[icon] ico is empty\n[icon] ico parse failed: file shorter than the ICO header\n");
    EXPECT_FALSE(w.contains_resource<IconSet>());
    testing::internal::CaptureStderr();
    set_window_icon_from(w, ico);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[icon] set 2x2 icon ok\n");
    EXPECT_TRUE(w.contains_resource<IconSet>());
  }
  {
    // No native window: reported once, then done.
    ShellApp s;
    // Unlike bad icon data, a missing native window does set IconSet. The second call is therefore
    // silent, which the single newline in the output confirms.
    headless::shell(s.app)->set_native_window(false);
    testing::internal::CaptureStderr();
    set_window_icon(s.app.world());
    set_window_icon(s.app.world());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("[icon] ", 0), 0u);
    EXPECT_NE(err.find("no native window for entity"), std::string::npos);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_TRUE(s.app.world().contains_resource<IconSet>());
  }
  {
    // Two primary windows: waits silently.
    ShellApp s;
    // Neither output nor IconSet is expected here, so the attempt stays open for a later frame, in
    // contrast to the case above.
    s.app.world().spawn(Window{}, PrimaryWindow{});
    testing::internal::CaptureStderr();
    set_window_icon(s.app.world());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(s.app.world().contains_resource<IconSet>());
  }
}

// The theme needs two frames to complete, and the tests below that rely on finished fonts or text
// sizes run both first.
TEST(Theme, FontsAndStylesOverTheFirstTwoFrames) {
  ShellApp s;
  s.frame_at(milliseconds(0));
  // First frame: colors and button margin, toolkit fonts.
  EXPECT_FALSE(gui::has_family("Bold"));
  EXPECT_EQ(gui::style().button_margin.x, 10.0f);
  EXPECT_EQ(gui::style().button_margin.y, 5.0f);
  EXPECT_EQ(gui::style().imgui.Colors[ImGuiCol_WindowBg].x, 251 / 255.0f);
  EXPECT_NE(gui::style().text.body.size, 13.5f);
  EXPECT_FALSE(ui_mode::large_controls_flag());
  // Second frame: the fonts are live and the text styles set.
  s.frame_at(milliseconds(16));
  EXPECT_TRUE(gui::has_family("Bold"));
  EXPECT_EQ(gui::style().text.body.size, 13.5f);
  EXPECT_EQ(gui::style().text.small.size, 10.5f);
  EXPECT_EQ(gui::style().text.heading.family, "Bold");
  EXPECT_EQ(gui::style().text.heading.size, 15.0f);
  EXPECT_EQ(gui::style().text.monospace.size, 13.0f);
  const auto& fonts = engine::gui_host::fonts();
  EXPECT_EQ(*fonts.family("Bold"), (std::vector<std::string>{"InterBold"}));
  EXPECT_EQ(fonts.family(engine::kProportional)->front(), "Inter");
  // Inter comes second for monospace, behind that family's own first font, whereas it leads the
  // proportional family.
  EXPECT_EQ((*fonts.family(engine::kMonospace))[1], "Inter");
  EXPECT_NE(gui::font(gui::TextStyle::Heading), nullptr);
  EXPECT_NE(gui::font(gui::TextStyle::Heading), gui::font(gui::TextStyle::Body));
}

TEST(Theme, TouchLayoutFollowsTheModeWithoutCompounding) {
  ShellApp s;
  s.frame_at(milliseconds(0));
  s.frame_at(milliseconds(16));
  // A copy, not a reference: the live style changes with the mode, and this snapshot is what the
  // return to desktop is compared with. It is valid only after the second frame, when the text
  // styles are set.
  const gui::Style base = gui::style();
  World& w = s.app.world();
  w.insert_resource(preferences::EditorSettings{preferences::UiMode::Touch, 1.0f, false});
  s.frame_at(milliseconds(32));
  EXPECT_TRUE(ui_mode::large_controls_flag());
  const gui::Style touch = gui::style();
  // Text grows by a factor of 1.18, from 13.5 to 15.93 for body and from 15 to 17.7 for headings,
  // while the spacing and control sizes below are fixed values.
  EXPECT_FLOAT_EQ(touch.text.body.size, 13.5f * 1.18f);
  EXPECT_FLOAT_EQ(touch.text.heading.size, 15.0f * 1.18f);
  EXPECT_EQ(touch.imgui.ItemSpacing.x, 10.0f);
  EXPECT_EQ(touch.imgui.ItemSpacing.y, 8.0f);
  EXPECT_EQ(touch.button_margin.x, 14.0f);
  EXPECT_EQ(touch.min_interactive.x, 56.0f);
  EXPECT_EQ(touch.min_interactive.y, 34.0f);
  EXPECT_EQ(touch.slider_width, 160.0f);
  EXPECT_EQ(touch.combo_height, 320.0f);
  EXPECT_EQ(touch.imgui.IndentSpacing, 24.0f);

  // Back to desktop restores the base exactly; auto/desktop changes nothing.
  w.res_mut<preferences::EditorSettings>()->ui_mode = preferences::UiMode::Desktop;
  s.frame_at(milliseconds(48));
  EXPECT_FALSE(ui_mode::large_controls_flag());
  // The whole style is compared exactly, so touch sizes have to be derived from a kept base;
  // dividing by the factor again could leave rounding differences.
  EXPECT_TRUE(gui::style() == base);
  w.res_mut<preferences::EditorSettings>()->ui_mode = preferences::UiMode::Auto;
  s.frame_at(milliseconds(64));
  EXPECT_TRUE(gui::style() == base);
  // Touch again: the same sizes as the first time.
  w.res_mut<preferences::EditorSettings>()->ui_mode = preferences::UiMode::Touch;
  s.frame_at(milliseconds(80));
  // Scaling the current style instead of the base would show here: a second factor would take body
  // text to about 18.8 instead of 15.93.
  EXPECT_TRUE(gui::style() == touch);
}

// Touch sizes act as lower bounds for these fields. A base width of 80 beats 56 and a slider of
// 200 beats 160, so both stay, while a height of 18 is raised to 34. The function is called
// directly, so no app is needed.
TEST(Theme, TouchKeepsALargerBaseMinimumWidth) {
  gui::Style base;
  base.min_interactive = ImVec2(80, 18);
  base.slider_width = 200;
  const gui::Style t = theme::touch_style(base);
  EXPECT_EQ(t.min_interactive.x, 80.0f);
  EXPECT_EQ(t.min_interactive.y, 34.0f);
  EXPECT_EQ(t.slider_width, 200.0f);
}

TEST(Theme, StartingInTouchAppliesItWhenTheThemeCompletes) {
  ShellApp s;
  // The preference is in place before the first frame, so no change of mode happens later to
  // trigger the touch style; completing the theme has to apply it.
  s.app.world().insert_resource(preferences::EditorSettings{preferences::UiMode::Touch, 1.0f, false});
  s.frame_at(milliseconds(0));
  EXPECT_FALSE(ui_mode::large_controls_flag());  // not before the theme completes
  s.frame_at(milliseconds(16));
  EXPECT_TRUE(ui_mode::large_controls_flag());
  EXPECT_FLOAT_EQ(gui::style().text.body.size, 13.5f * 1.18f);
}

TEST(Gui, PointerOverAWindowBelongsToTheGui) {
  ShellApp s;
  s.app.add_systems(Schedule::Update, system("panel", [](Ctx&) {
                      // Drawing with ImGui needs a live context, so the system skips any frame in
                      // which there is none yet.
                      if (!gui::context_ready()) return;
                      // Position and size are fixed so that the test points are certain: (50, 50)
                      // lies inside the 200x100 panel and (600, 400) well outside it, yet still
                      // within the 1280x720 window.
                      ImGui::SetNextWindowPos(ImVec2(0, 0));
                      ImGui::SetNextWindowSize(ImVec2(200, 100));
                      ImGui::Begin("panel");
                      ImGui::TextUnformatted("hello");
                      ImGui::End();
                    }).in_set(UiSet::Menu));
  // The panel has to be drawn before the pointer arrives, because ImGui finds the hovered window
  // at the start of a frame from windows it already knows.
  s.frame_at(milliseconds(0));
  s.frame_at(milliseconds(16));
  headless::send(s.app, CursorMoved{s.window(), Vec2{50, 50}, std::nullopt});
  s.frame_at(milliseconds(32));
  EXPECT_TRUE(gui::wants_pointer());
  headless::send(s.app, CursorMoved{s.window(), Vec2{600, 400}, std::nullopt});
  s.frame_at(milliseconds(48));
  EXPECT_FALSE(gui::wants_pointer());
  EXPECT_FALSE(gui::wants_keyboard());
}

// Autosave, recovery and the design-file entry points inside a headless app:
// frame time, change detection, the recovery folder on disk, saving and
// opening through the editor's resources.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/document/autosave/plugin.h"
#include "app/document/io/design_files.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/time.h"
#include "engine/timed_redraw.h"
#include "files/io/design.h"
#include "model/objects/object_list.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::pair<std::string, std::string>> g_boxes;
void record_box(const std::string& title, const std::string& text) { g_boxes.emplace_back(title, text); }

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

objects::DesignObject line_object(std::uint32_t id) {
  auto o = objects::new_object(id, "line");
  o.subpaths.push_back({{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, {}, {}, {}, false});
  return o;
}

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(TOLVANE_BINARY_DIR) /
            ("autosave_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    setenv("APPDATA", (root_ / "appdata").c_str(), 1);
    g_boxes.clear();
    io::set_message_box(&record_box);
    start();
  }
  void TearDown() override {
    app_.reset();
    io::set_message_box(nullptr);
    fs::remove_all(root_);
  }

  void start() {
    app_ = std::make_unique<engine::App>();
    clock_ = std::make_shared<engine::ManualClock>();
    app_->set_clock(clock_);
    io::insert_design_resources(app_->world());
    app_->add_plugin<autosave::AutosavePlugin>();
  }

  // Frames of 100 ms (within the frame clock's 250 ms cap).
  void run_seconds(double seconds) {
    const int frames = static_cast<int>(seconds * 10.0 + 0.5);
    for (int i = 0; i < frames; ++i) {
      clock_->advance(100ms);
      app_->update();
    }
  }
  engine::World& world() { return app_->world(); }
  fs::path folder() const { return root_ / "appdata" / "tolvane" / "recovery"; }
  autosave::RecoveryFiles own_files() {
    const auto& state = world().res<autosave::AutosaveState>();
    return state.instance ? state.instance->files : autosave::RecoveryFiles{folder(), "none"};
  }
  std::vector<fs::path> copies() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".tlvds") out.push_back(it->path());
    return out;
  }

  fs::path root_;
  std::unique_ptr<engine::App> app_;
  std::shared_ptr<engine::ManualClock> clock_;
};

TEST_F(Editor, AnEmptyDesignNeverWritesACopy) {
  world().res_mut<hoop::Hoops>()->hoops.push_back({});
  run_seconds(65);
  EXPECT_TRUE(copies().empty());
}

TEST_F(Editor, After30SecondsTheCopyEqualsWhatASaveWrites) {
  app_->update();
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  run_seconds(29);
  EXPECT_TRUE(copies().empty());
  run_seconds(1.5);
  ASSERT_EQ(copies().size(), 1u);
  const std::string copy = read_file(own_files().design());
  const auto meta = autosave::read_meta(read_file(own_files().meta()));
  ASSERT_TRUE(meta);
  EXPECT_FALSE(meta->original_path);  // never saved
  EXPECT_GT(meta->saved_at, 0);

  const fs::path target = root_ / "rose.tlvds";
  ASSERT_TRUE(io::save_design_to(world(), target).ok());
  EXPECT_EQ(read_file(target), copy);
  // Saving deletes the copy and the design now equals its file: nothing is
  // written at the next completion, so no "wasn't saved" prompt follows.
  EXPECT_TRUE(copies().empty());
  EXPECT_FALSE(io::has_unsaved_changes(world()));
  run_seconds(31);
  EXPECT_TRUE(copies().empty());

  // An edit is written with the file it belongs to; undoing it back to the
  // saved state deletes the copy again.
  world().res_mut<objects::ObjectList>()->objects[0].name = "edited";
  EXPECT_TRUE(io::has_unsaved_changes(world()));
  run_seconds(30);
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(autosave::read_meta(read_file(own_files().meta()))->original_path, target.string());
  world().res_mut<objects::ObjectList>()->objects[0].name = "line";
  EXPECT_FALSE(io::has_unsaved_changes(world()));
  run_seconds(30);
  EXPECT_TRUE(copies().empty());
}

// An editor at rest draws no frames: the period is counted in real time,
// and while there is work to keep each frame asks the loop to wake when the
// write falls due.
TEST_F(Editor, ASleepingEditorWakesForTheWriteAndWritesAtIt) {
  engine::MessageCursor wakes = world().cursor_at_end<engine::RequestRedrawAfter>();
  app_->update();
  EXPECT_EQ(engine::take_redraw_after(world(), wakes), std::nullopt);  // nothing to keep yet
  clock_->advance(4s);
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  app_->update();
  // First a look once the changes have stopped for a second: the design
  // holds unsaved work.
  auto wake = engine::take_redraw_after(world(), wakes);
  ASSERT_TRUE(wake);
  EXPECT_NEAR(engine::to_secs(*wake), 1.0, 1e-6);
  clock_->advance(*wake);
  app_->update();
  // Then the period, which began with the run: 25 s are left of it.
  wake = engine::take_redraw_after(world(), wakes);
  ASSERT_TRUE(wake);
  EXPECT_NEAR(engine::to_secs(*wake), 25.0, 1e-6);
  EXPECT_TRUE(copies().empty());
  // The loop sleeps until then; the frame it wakes for writes the copy.
  clock_->advance(*wake);
  app_->update();
  EXPECT_EQ(copies().size(), 1u);
  EXPECT_EQ(engine::take_redraw_after(world(), wakes), std::nullopt);  // clean again: no wake-up

  // A change after a long sleep (beyond the frame clock's cap) is written
  // at the first frame after its period, not 30 s of capped frames later.
  world().res_mut<objects::ObjectList>()->objects[0].name = "moved";
  app_->update();
  EXPECT_TRUE(engine::take_redraw_after(world(), wakes));
  clock_->advance(95s);
  app_->update();
  EXPECT_NE(read_file(own_files().design()).find("moved"), std::string::npos);
}

// Changes that leave nothing to keep (the design back at its saved state,
// or the stitches an opened design gets) wake the editor once, a second
// after they stopped, and not again.
TEST_F(Editor, ChangesThatLeaveNothingToKeepWakeOnceAndNoMore) {
  world().res_mut<objects::ObjectList>()->objects = {line_object(1)};
  const fs::path target = root_ / "kept.tlvds";
  ASSERT_TRUE(io::save_design_to(world(), target).ok());
  engine::MessageCursor wakes = world().cursor_at_end<engine::RequestRedrawAfter>();
  app_->update();
  world().res_mut<objects::ObjectList>()->objects[0].name = "edited";
  app_->update();
  world().res_mut<objects::ObjectList>()->objects[0].name = "line";
  app_->update();
  auto wake = engine::take_redraw_after(world(), wakes);
  ASSERT_TRUE(wake);
  EXPECT_NEAR(engine::to_secs(*wake), 1.0, 1e-6);
  clock_->advance(*wake);
  app_->update();
  EXPECT_EQ(engine::take_redraw_after(world(), wakes), std::nullopt);
  EXPECT_FALSE(world().res<autosave::AutosaveState>().dirty);
  run_seconds(40);
  EXPECT_TRUE(copies().empty());
}

TEST(AutosaveWake, NoneWhileTheRecoveryQuestionIsOpenOrAfterACleanEnd) {
  autosave::AutosaveState state;
  state.dirty = true;
  autosave::RecoveryPrompt open;
  autosave::RecoveryPrompt settled;
  settled.resolved = true;
  const engine::Duration now = std::chrono::seconds(5);
  EXPECT_FALSE(autosave::autosave_wake(state, &open, now));
  EXPECT_FALSE(autosave::autosave_wake(state, nullptr, now));
  EXPECT_EQ(autosave::autosave_wake(state, &settled, now), state.timer.remaining());
  // A change 0.25 s ago: looked at 0.75 s from now.
  state.changed_at = now - std::chrono::milliseconds(250);
  EXPECT_EQ(autosave::autosave_wake(state, &settled, now), std::chrono::milliseconds(750));
  state.ended = true;
  EXPECT_FALSE(autosave::autosave_wake(state, &settled, now));
}

TEST_F(Editor, ASuspendWritesAtOnceAndRestartsTheTimer) {
  app_->update();
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  run_seconds(10);
  EXPECT_TRUE(copies().empty());
  app_->world().write_message(engine::AppLifecycle::WillSuspend);
  app_->update();
  EXPECT_EQ(copies().size(), 1u);
  EXPECT_LT(world().res<autosave::AutosaveState>().timer.elapsed_secs(), 0.5);
}

TEST_F(Editor, AFolderThatCannotBeMadeIsShownOnce) {
  fs::create_directories(root_ / "blocked");
  std::ofstream(root_ / "blocked" / "tolvane") << "a file where the folder should be";
  setenv("APPDATA", (root_ / "blocked").c_str(), 1);
  app_->update();
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  run_seconds(95);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Autosave failed");
  EXPECT_EQ(g_boxes[0].second.rfind("[autosave] could not create ", 0), 0u);
  EXPECT_TRUE(world().res<autosave::AutosaveState>().dirty);  // tried again at each completion
}

TEST_F(Editor, TheSelectionAloneIsNoChange) {
  world().res_mut<objects::ObjectList>()->objects = {line_object(1), line_object(2)};
  const fs::path target = root_ / "d.tlvds";
  ASSERT_TRUE(io::save_design_to(world(), target).ok());
  world().res_mut<objects::ObjectList>()->selected = {2};
  EXPECT_FALSE(io::has_unsaved_changes(world()));
  // Opening the file again: its state is the saved one.
  world().res_mut<objects::ObjectList>()->objects.clear();
  EXPECT_TRUE(io::has_unsaved_changes(world()));
  ASSERT_TRUE(io::open_design(world(), target).ok());
  EXPECT_FALSE(io::has_unsaved_changes(world()));
  EXPECT_EQ(world().res<io::CurrentFile>().path, target);
  EXPECT_EQ(world().res<objects::ObjectList>().objects.size(), 2u);
}

TEST_F(Editor, FailedOpensShowTheirMessageAndChangeNothing) {
  world().res_mut<objects::ObjectList>()->objects = {line_object(7)};
  const fs::path newer = root_ / "newer.tlvds";
  std::ofstream(newer) << R"({"version":36,"objects":[]})";
  EXPECT_FALSE(io::open_design(world(), newer).ok());
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Unsupported file");
  EXPECT_NE(g_boxes[0].second.find("file format v36, this version supports up to v35"), std::string::npos);
  EXPECT_FALSE(io::open_design(world(), root_ / "absent.tlvds").ok());
  EXPECT_EQ(g_boxes.back().first, "Open failed");
  EXPECT_EQ(world().res<objects::ObjectList>().objects.size(), 1u);
  EXPECT_FALSE(world().res<io::CurrentFile>().path);
}

TEST_F(Editor, ASaveThatFailsIsShownAndKeepsTheState) {
  world().res_mut<objects::ObjectList>()->objects = {line_object(7)};
  fs::create_directories(root_ / "taken.tlvds" / "x");
  auto r = io::save_design_to(world(), root_ / "taken.tlvds");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message.rfind("Save failed: ", 0), 0u);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Save failed");
  EXPECT_FALSE(world().res<io::CurrentFile>().path);
  EXPECT_FALSE(world().res<io::DesignDirty>().fingerprint);
}

TEST_F(Editor, AMissingStitchFontIsReportedButTheSaveSucceeds) {
  text_box::TextBox box;
  box.font = text_box::font::Custom{(root_ / "gone.tolvfont").string()};
  world().res_mut<objects::ObjectList>()->text_boxes = {box};
  auto r = io::save_design_to(world(), root_ / "t.tlvds");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().missing_fonts.size(), 1u);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Fonts missing");
  EXPECT_TRUE(fs::exists(root_ / "t.tlvds"));
}

// A crash leaves a copy behind: the next editor offers it, and Restore or
// Discard settles the question.
class Recovery : public Editor {
 protected:
  // A copy as an editor that has ended left it.
  autosave::RecoveryFiles leave_copy(const std::string& id, const std::string& name,
                                     std::optional<std::string> original) {
    objects::ObjectList list;
    list.objects = {line_object(3)};
    list.objects[0].name = name;
    auto bytes = io::design_to_json(list, {}, {}, {});
    autosave::RecoveryFiles files{folder(), id};
    EXPECT_TRUE(autosave::write_copy(files, bytes.value(), {original, autosave::now_seconds() - 120}).ok());
    return files;
  }
};

TEST_F(Recovery, RestoreInstallsTheCopyAndAdoptsIt) {
  const auto crashed = leave_copy("dead1", "recovered", "/designs/rose.tlvds");
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(9));
  app_->update();
  const auto& prompt = world().res<autosave::RecoveryPrompt>();
  ASSERT_TRUE(prompt.pending);
  EXPECT_FALSE(prompt.resolved);
  EXPECT_EQ(autosave::from_text(prompt.original_path), " (from \u201crose.tlvds\u201d)");
  EXPECT_EQ(autosave::last_autosaved_line(autosave::now_seconds(), prompt.saved_at),
            "Last autosaved about 2 minutes ago.");
  // Nothing is written while the question waits.
  run_seconds(31);
  EXPECT_EQ(copies().size(), 1u);

  autosave::apply_recovery_answer(world(), {true, false});
  EXPECT_TRUE(world().res<autosave::RecoveryPrompt>().resolved);
  EXPECT_FALSE(world().res<autosave::RecoveryPrompt>().pending);
  ASSERT_EQ(world().res<objects::ObjectList>().objects.size(), 1u);
  EXPECT_EQ(world().res<objects::ObjectList>().objects[0].name, "recovered");
  EXPECT_EQ(world().res<io::CurrentFile>().path, fs::path("/designs/rose.tlvds"));
  EXPECT_TRUE(fs::exists(crashed.design()));  // Restore deletes nothing
  // The next write replaces that copy rather than adding another.
  run_seconds(30);
  ASSERT_EQ(copies().size(), 1u);
  EXPECT_EQ(own_files().id, "dead1");
  EXPECT_GT(autosave::read_meta(read_file(crashed.meta()))->saved_at, autosave::now_seconds() - 60);
}

TEST_F(Recovery, DiscardRemovesOnlyTheOfferedCopy) {
  const auto crashed = leave_copy("dead1", "a", std::nullopt);
  const auto running = leave_copy("live1", "b", std::nullopt);
  auto held = autosave::FileLock::try_acquire(running.lock());  // that editor still runs
  ASSERT_TRUE(held);
  app_->update();
  ASSERT_TRUE(world().res<autosave::RecoveryPrompt>().pending);
  autosave::apply_recovery_answer(world(), {false, true});
  EXPECT_TRUE(world().res<autosave::RecoveryPrompt>().resolved);
  EXPECT_FALSE(fs::exists(crashed.design()));
  EXPECT_FALSE(fs::exists(crashed.meta()));
  EXPECT_TRUE(fs::exists(running.design()));
  EXPECT_TRUE(fs::exists(running.meta()));
  EXPECT_TRUE(world().res<objects::ObjectList>().objects.empty());  // the design is unchanged
}

TEST_F(Recovery, ADamagedCopyFailsToRestoreAndStaysOnDisk) {
  fs::create_directories(folder());
  std::ofstream(folder() / "recovery-bad1.tlvds") << "{not a design";
  app_->update();
  ASSERT_TRUE(world().res<autosave::RecoveryPrompt>().pending);
  EXPECT_EQ(world().res<autosave::RecoveryPrompt>().saved_at, 0);
  autosave::apply_recovery_answer(world(), {true, false});
  EXPECT_TRUE(world().res<autosave::RecoveryPrompt>().resolved);
  EXPECT_FALSE(world().res<io::CurrentFile>().path);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first, "Open failed");
  EXPECT_TRUE(fs::exists(folder() / "recovery-bad1.tlvds"));
}

TEST_F(Recovery, NothingIsWrittenAfterACleanEnd) {
  app_->update();
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  run_seconds(31);
  ASSERT_EQ(copies().size(), 1u);
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(2));
  autosave::end_cleanly(world());
  EXPECT_TRUE(copies().empty());
  // The timer and a suspend that still come before the process ends.
  run_seconds(31);
  world().write_message(engine::AppLifecycle::WillSuspend);
  run_seconds(1);
  EXPECT_TRUE(copies().empty());
}

TEST_F(Recovery, AWriteAtOnceIgnoresTheTimerTheChangeFlagAndTheQuestion) {
  const auto crashed = leave_copy("dead1", "offered", std::nullopt);
  app_->update();
  ASSERT_FALSE(world().res<autosave::RecoveryPrompt>().resolved);
  world().res_mut<objects::ObjectList>()->objects.push_back(line_object(1));
  app_->update();
  ASSERT_TRUE(autosave::write_recovery_now(world()).ok());
  ASSERT_TRUE(autosave::write_recovery_now(world()).ok());  // clean now, written again all the same
  const auto own = own_files();
  EXPECT_NE(own.id, "dead1");
  EXPECT_EQ(read_file(own.design()),
            io::design_to_json(world().res<objects::ObjectList>(), {}, {}, {}).value());
  EXPECT_TRUE(fs::exists(crashed.design()));  // the copy on offer is another editor's
}

// The dialog in the assembled editor: drawn over the normal window, whose
// menu bar, toolbar and side panel stay, with no stray window.
TEST_F(Recovery, ThePromptDrawsOverTheNormalWindow) {
  leave_copy("dead1", "recovered", "/designs/rose.tlvds");
  app_.reset();
  gui_test::Driver editor;
  for (int i = 0; i < 3; ++i) editor.frame();
  ASSERT_TRUE(editor.res<autosave::RecoveryPrompt>().pending);
  for (const char* name : {"##menu_bar", "tools.toolbar", "ui_side_panel.panel"}) {
    const ImGuiWindow* w = ImGui::FindWindowByName(name);
    EXPECT_TRUE(w && w->Active) << name;
  }
  const ImGuiWindow* fallback = ImGui::FindWindowByName("Debug##Default");
  EXPECT_FALSE(fallback && fallback->Active);
  const auto restore = autosave::recovery_button_rect("Restore");
  ASSERT_TRUE(restore);
  EXPECT_TRUE(autosave::recovery_button_rect("Discard"));
  editor.click(restore->centre_x(), restore->centre_y());
  editor.frame();
  EXPECT_FALSE(editor.res<autosave::RecoveryPrompt>().pending);
  ASSERT_EQ(editor.res<objects::ObjectList>().objects.size(), 1u);
  EXPECT_EQ(editor.res<objects::ObjectList>().objects[0].name, "recovered");
}

TEST_F(Recovery, NoCopyMeansNoQuestion) {
  app_->update();
  EXPECT_TRUE(world().res<autosave::RecoveryPrompt>().resolved);
  EXPECT_FALSE(world().res<autosave::RecoveryPrompt>().pending);
}

}  // namespace

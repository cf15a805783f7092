// The worksheet export command in a headless app, with the native dialogs
// replaced by a scripted one.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "app/shell/file_dialog/native.h"
#include "app/document/worksheet/plugin.h"
#include "engine/app.h"
#include "engine/input.h"
#include "model/hoop/hoops.h"
#include "support/export_fixtures.h"

namespace {

namespace fs = std::filesystem;

// Stands in for the native dialogs: it hands out prepared answers in order and records what was
// asked and which errors were shown.
struct ScriptedDialogs final : file_dialog::NativeDialogs {
  // Used from the front, one per save dialog. An empty optional plays the user cancelling.
  std::deque<std::optional<fs::path>> answers;
  std::vector<std::pair<file_dialog::Filter, std::string>> saves;
  std::vector<std::pair<std::string, std::string>> boxes;
  std::optional<fs::path> save_file(const file_dialog::Filter& f, const std::string& name) override {
    saves.emplace_back(f, name);
    // A dialog nobody prepared for counts as cancelled, since front() on an empty deque is
    // undefined.
    if (answers.empty()) return std::nullopt;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  std::optional<fs::path> open_file(const file_dialog::Filter&) override { return {}; }
  std::optional<fs::path> pick_folder(const std::optional<fs::path>&) override { return {}; }
  void error_box(const std::string& title, const std::string& text) override { boxes.emplace_back(title, text); }
};

// An extension that is already pdf in either case is kept, and another one is replaced. A name
// such as .pdf has no extension by the rules of std::filesystem, so it gains one, and a dot in a
// folder name plays no part.
TEST(WorksheetTargetPath, ExtensionBecomesPdf) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/plan", "/d/plan.pdf"},       {"/d/plan.PDF", "/d/plan.PDF"}, {"/d/plan.txt", "/d/plan.pdf"},
      {"/d/a.b.txt", "/d/a.b.pdf"},     {"/d/plan.", "/d/plan.pdf"},     {"/d/.pdf", "/d/.pdf.pdf"},
      {"/d.x/plan", "/d.x/plan.pdf"},
  };
  for (const auto& [chosen, expected] : cases) EXPECT_EQ(worksheet::worksheet_target_path(chosen), expected);
}

class WorksheetCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(TOLVANE_BINARY_DIR) / "tests" / "app_worksheet" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Clears what an interrupted run may have left, so that a file found later was surely written
    // by this test.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Shared between the app and the fixture, so a test can still set answers and read the records
    // while the command uses the same object.
    dialogs_ = std::make_shared<ScriptedDialogs>();
    app_.insert_resource(file_dialog::Dialogs{dialogs_});
    app_.insert_resource(export_test::fidelity_design());
    app_.insert_resource(hoop::Hoops{});
    engine::ButtonInput<engine::KeyCode> keys;
    // Control is down from the start, as when the command comes from a shortcut. The export test
    // checks that it does not stay down.
    keys.press(engine::KeyCode::ControlLeft);
    app_.insert_resource(keys);
    app_.add_plugin<worksheet::WorksheetPlugin>();
    app_.update();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  engine::App app_;
  std::shared_ptr<ScriptedDialogs> dialogs_;
};

TEST_F(WorksheetCommand, AsksForANameAndWritesThePdf) {
  // The name comes without an extension, and the file is expected as plan.pdf.
  dialogs_->answers = {dir_ / "plan"};
  app_.world().write_message(worksheet::WorksheetExportRequest{});
  app_.update();
  ASSERT_EQ(dialogs_->saves.size(), 1u);
  EXPECT_EQ(dialogs_->saves[0].first.name, "PDF document");
  EXPECT_EQ(dialogs_->saves[0].first.extensions, std::vector<std::string>{"pdf"});
  EXPECT_EQ(dialogs_->saves[0].second, "worksheet.pdf");
  ASSERT_TRUE(fs::is_regular_file(dir_ / "plan.pdf"));
  std::ifstream in(dir_ / "plan.pdf", std::ios::binary);
  std::string head(8, '\0');
  in.read(head.data(), 8);
  EXPECT_EQ(head, "%PDF-1.5");
  EXPECT_TRUE(dialogs_->boxes.empty());
  // A native dialog can swallow the key's release, and the app would then go on believing that
  // Control is held.
  EXPECT_FALSE(app_.world().res<engine::ButtonInput<engine::KeyCode>>().pressed(engine::KeyCode::ControlLeft));
}

// Requests a menu writes during the frame, before the command runs.
int g_menu_requests = 0;
void menu_writes(engine::Ctx& ctx) {
  // Counts down to zero, so the requests are written in the first update and not again in the next
  // one.
  for (; g_menu_requests > 0; --g_menu_requests) ctx.write(worksheet::WorksheetExportRequest{});
}

// Two requests arrive in one frame. The first meets the cancelling answer and ends that run, and
// the second must survive until the next update, where it gets the path.
TEST_F(WorksheetCommand, CancelledDialogLeavesTheNextRequestForTheNextRun) {
  app_.add_systems(engine::Schedule::Update,
                   engine::system("test::menu_writes", &menu_writes).before("worksheet::handle_worksheet_export"));
  dialogs_->answers = {std::nullopt, dir_ / "second.pdf"};
  g_menu_requests = 2;
  app_.update();
  EXPECT_EQ(dialogs_->saves.size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "second.pdf"));
  app_.update();
  EXPECT_EQ(dialogs_->saves.size(), 2u);
  EXPECT_TRUE(fs::is_regular_file(dir_ / "second.pdf"));
}

// The chosen folder does not exist. The export must not create it, and the user has to be told
// instead of the failure passing silently.
TEST_F(WorksheetCommand, FailureIsShown) {
  dialogs_->answers = {dir_ / "missing" / "plan.pdf"};
  app_.world().write_message(worksheet::WorksheetExportRequest{});
  app_.update();
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].first, "Worksheet export failed");
  // rfind with position 0 tests for a prefix, which leaves the reason after the colon open.
  EXPECT_EQ(dialogs_->boxes[0].second.rfind("Worksheet export failed: ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace

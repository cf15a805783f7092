// The terms-of-use dialog in the headless editor: which records keep it
// away, when it carries the update notice, the check box that enables
// "Accept and continue", the record it writes, and "Decline and quit".
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/objects/object_list.h"
#include "app/windows/terms/terms.h"
#include "support/gui_driver.h"

namespace {

namespace fs = std::filesystem;
using terms::DialogShown;
using terms::TermsState;

// Opened in binary so comparisons see the exact bytes on disk. A file that can't be opened gives
// an empty string, not an error.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Depends only on the process id and the tag, so `fresh_appdata` and `TermsEditor::root` arrive at
// the same folder independently. Two editors alive at once in one process need different tags.
fs::path appdata_root(const char* tag) {
  return fs::temp_directory_path() / ("tolvane-terms-" + std::to_string(::getpid()) + "-" + tag);
}

// A fresh per-user folder under APPDATA for one editor run; `record` is
// written as terms.json unless it is null.
void fresh_appdata(const char* tag, const char* record) {
  const fs::path root = appdata_root(tag);
  // Leftovers under the same name would otherwise count as a record. With a null `record` not even
  // the root folder exists afterwards.
  fs::remove_all(root);
  if (record) {
    fs::create_directories(root / "tolvane");
    // The temporary stream closes at the end of this statement, so the record is complete before
    // the editor can read it.
    std::ofstream(root / "tolvane" / "terms.json", std::ios::binary) << record;
  }
  ::setenv("APPDATA", root.c_str(), 1);
}

// Runs the headless editor on its own per-user folder. The base class is constructed before
// `root`, so the setup lambda works from `tag` and must not touch `root`.
struct TermsEditor : gui_test::Driver {
  explicit TermsEditor(const char* tag, const char* record = nullptr)
      : Driver([&](engine::App&) { fresh_appdata(tag, record); }, gui_test::Terms::FromFolder),
        root(appdata_root(tag)) {
    settle();
  }
  // Runs before the base destructor, so the folder goes while the editor still exists. APPDATA
  // keeps naming the removed folder until the next editor sets it.
  ~TermsEditor() { fs::remove_all(root); }
  void settle() {
    for (int i = 0; i < 3; ++i) frame();
  }
  const TermsState& state() { return res<TermsState>(); }
  fs::path record_path() const { return root / "tolvane" / "terms.json"; }
  bool drawn(std::string_view label) { return terms::item_rect(label).has_value(); }
  // Settles first so the rectangle belongs to the current layout, then clicks its middle. A failed
  // ASSERT here leaves only this helper; the calling test carries on.
  void click_item(std::string_view label) {
    settle();
    const auto r = terms::item_rect(label);
    ASSERT_TRUE(r.has_value()) << label;
    click((r->min_x + r->max_x) / 2, (r->min_y + r->max_y) / 2);
  }
  fs::path root;
};

// `name` serves as both folder tag and test name suffix, so it must be unique and use only
// letters, digits and underscores.
struct RecordCase {
  const char* name;
  const char* record;  // null: no file
  DialogShown shown;
};

class TermsOnStart : public testing::TestWithParam<RecordCase> {};

TEST_P(TermsOnStart, TheRecordDecidesTheDialog) {
  const RecordCase& c = GetParam();
  TermsEditor editor(c.name, c.record);
  EXPECT_TRUE(editor.state().loaded);
  EXPECT_EQ(terms::dialog_shown(editor.state()), c.shown);
  // The accept button belongs to both forms of the dialog, the notice to just one of them.
  EXPECT_EQ(editor.drawn(terms::kAcceptLabel), c.shown != DialogShown::None);
  EXPECT_EQ(editor.drawn(terms::kUpdatedNotice), c.shown == DialogShown::WithUpdateNotice);
  // Reading never writes: a record that is not one stays as it was.
  if (c.record) {
    EXPECT_EQ(read_all(editor.record_path()), c.record);
  }
}

// A malformed record counts as none and gives the plain dialog: a missing key, a repeated key or
// 0.5 seconds is enough. A well-formed one is judged by version alone: 0 is too old and brings the
// notice, while 1 and the newer 5 pass, even with a negative time. The array form holds the same
// two values in order.
INSTANTIATE_TEST_SUITE_P(
    Records, TermsOnStart,
    testing::Values(RecordCase{"no_file", nullptr, DialogShown::Plain},
                    RecordCase{"invalid_json", "{\"version\": 1,", DialogShown::Plain},
                    RecordCase{"missing_key", "{\"version\": 1}", DialogShown::Plain},
                    RecordCase{"fractional_seconds", "{\"version\": 1, \"accepted_at\": 0.5}", DialogShown::Plain},
                    RecordCase{"version_twice", "{\"version\": 1, \"version\": 1, \"accepted_at\": 0}",
                               DialogShown::Plain},
                    RecordCase{"version_zero", "{\"version\": 0, \"accepted_at\": 0}",
                               DialogShown::WithUpdateNotice},
                    RecordCase{"version_one", "{\"version\": 1, \"accepted_at\": -3}", DialogShown::None},
                    RecordCase{"version_five", "{\"version\": 5, \"accepted_at\": 0}", DialogShown::None},
                    RecordCase{"array_form", "[1, 0]", DialogShown::None}),
    [](const testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(TermsDialog, AcceptIsOffUntilTheBoxIsTickedThenWritesTheRecord) {
  TermsEditor editor("accept");
  ASSERT_EQ(terms::dialog_shown(editor.state()), DialogShown::Plain);
  // Clicked before the box is ticked: nothing happens.
  editor.click_item(terms::kAcceptLabel);
  // Gives a wrongly accepted click frames in which to show before the checks that nothing changed.
  editor.settle();
  EXPECT_EQ(terms::dialog_shown(editor.state()), DialogShown::Plain);
  EXPECT_FALSE(fs::exists(editor.record_path()));

  editor.click_item(terms::kAgreeLabel);
  EXPECT_TRUE(editor.state().agreed);
  // Taken before the click and cut to whole seconds, so the recorded time can't be smaller. The 60
  // seconds allowed below leave room for a slow machine.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  editor.click_item(terms::kAcceptLabel);
  editor.settle();
  EXPECT_EQ(editor.state().accepted_version, terms::TERMS_VERSION);
  EXPECT_EQ(terms::dialog_shown(editor.state()), DialogShown::None);

  // The folder was made, and the file holds exactly the four lines.
  const std::string text = read_all(editor.record_path());
  const std::string head = "{\n  \"version\": 1,\n  \"accepted_at\": ";
  ASSERT_TRUE(text.starts_with(head) && text.ends_with("\n}")) << text;
  // Drops the head and the two closing characters, newline and brace: a file ending in `42\n}`
  // leaves `42`.
  const std::string digits = text.substr(head.size(), text.size() - head.size() - 2);
  // An empty string would pass the digit check below and then make `std::stoll` throw.
  ASSERT_FALSE(digits.empty());
  ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << text;
  const long long at = std::stoll(digits);
  EXPECT_GE(at, before);
  EXPECT_LE(at, before + 60);
}

TEST(TermsDialog, UntickingTurnsAcceptOffAgain) {
  TermsEditor editor("untick");
  editor.click_item(terms::kAgreeLabel);
  editor.click_item(terms::kAgreeLabel);
  EXPECT_FALSE(editor.state().agreed);
  editor.click_item(terms::kAcceptLabel);
  editor.settle();
  EXPECT_EQ(terms::dialog_shown(editor.state()), DialogShown::Plain);
  EXPECT_FALSE(fs::exists(editor.record_path()));
}

TEST(TermsDialog, AWriteThatFailsStillLetsThisRunContinue) {
  TermsEditor editor("blocked");
  // The per-user folder's place is taken by a file: no folder, no record.
  fs::create_directories(editor.root);
  // Placed after the editor has started, so startup saw simply no record and only the later write
  // meets the obstacle.
  std::ofstream(editor.root / "tolvane") << "x";
  editor.click_item(terms::kAgreeLabel);
  // Capture covers just the accepting click, so the message must be printed during the frames
  // `click_item` runs, not in the later `settle`.
  testing::internal::CaptureStderr();
  editor.click_item(terms::kAcceptLabel);
  const std::string err = testing::internal::GetCapturedStderr();
  editor.settle();
  EXPECT_NE(err.find("[terms] failed to write "), std::string::npos) << err;
  EXPECT_EQ(terms::dialog_shown(editor.state()), DialogShown::None);
}

TEST(TermsDialog, DeclineQuitsWithSuccessAndWritesNothing) {
  TermsEditor editor("decline");
  editor.settle();
  const auto r = terms::item_rect(terms::kDeclineLabel);
  ASSERT_TRUE(r.has_value());
  editor.move((r->min_x + r->max_x) / 2, (r->min_y + r->max_y) / 2);
  // Press and release are sent by hand, because the test needs the `FrameResult` of the very
  // update that handles the release.
  engine::headless::send(editor.app, engine::MouseButtonInput{engine::MouseButton::Left, engine::ButtonState::Pressed,
                                                              editor.window()});
  editor.frame();
  engine::headless::send(editor.app, engine::MouseButtonInput{engine::MouseButton::Left,
                                                              engine::ButtonState::Released, editor.window()});
  // Calling `update` directly means the clock must be advanced here too.
  editor.ms += 16;
  editor.clock->set(std::chrono::milliseconds(editor.ms));
  const engine::FrameResult result = editor.app.update();
  ASSERT_TRUE(result.exit.has_value());
  EXPECT_EQ(result.exit->status, 0);
  EXPECT_FALSE(fs::exists(editor.record_path()));
}

// Both cases make identical clicks. The one with an accepted record is the control: it proves
// these positions do draw an object, so an empty list in the other case is the dialog's doing.
TEST(TermsDialog, TheBackdropKeepsClicksFromTheCanvasAndEscapeLeavesItUp) {
  const struct {
    const char* tag;
    const char* record;
    bool canvas_takes_clicks;
  } cases[] = {
      {"canvas_blocked", nullptr, false},
      {"canvas_free", "{\"version\": 1, \"accepted_at\": 0}", true},
  };
  for (const auto& c : cases) {
    TermsEditor editor(c.tag, c.record);
    editor.key(engine::KeyCode::Escape);
    editor.settle();
    // "Create Bezier" on the toolbar, then three pen clicks on bare canvas
    // left of the dialog.
    editor.click(26, 492);
    editor.move(26, 440);
    for (const auto& [x, y] : {std::pair{150.0f, 150.0f}, {320.0f, 150.0f}, {250.0f, 400.0f}}) {
      editor.click(x, y);
      editor.frame();
    }
    EXPECT_EQ(!editor.res<objects::ObjectList>().objects.empty(), c.canvas_takes_clicks) << c.tag;
    editor.settle();
    // Escape was pressed before the clicks, so this also shows that neither it nor clicking
    // outside dismissed the dialog.
    EXPECT_EQ(terms::dialog_shown(editor.state()) != DialogShown::None, !c.canvas_takes_clicks) << c.tag;
  }
}

}  // namespace

/*
 * Runs the pick-by-key flow with a scripted dialog in place of a real one: pick_file_for_key files
 * the answer under a key and take_result hands it over. The results sit in a store shared between
 * calls, so the test takes out what it puts in. A second test checks how error_line joins title
 * and text.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"

namespace {

// Only open_file gives the scripted answer; an empty one plays a cancelled dialog.
struct OneAnswer final : file_dialog::NativeDialogs {
  std::optional<std::filesystem::path> answer;
  std::optional<std::filesystem::path> save_file(const file_dialog::Filter&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> open_file(const file_dialog::Filter&) override { return answer; }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>&) override {
    return std::nullopt;
  }
  void error_box(const std::string&, const std::string&) override {}
};

TEST(PickFileForKey, FilesTheChoiceAndDropsAStaleOne) {
  OneAnswer d;
  d.answer = "/f/a.ttf";
  file_dialog::pick_file_for_key(d, {"Font", {"ttf"}}, "test.pick.1");
  EXPECT_EQ(file_dialog::take_result("test.pick.1"), std::filesystem::path("/f/a.ttf"));
  // Taking a result removes it, so a second take finds nothing.
  EXPECT_FALSE(file_dialog::take_result("test.pick.1"));
  // A cancelled dialog leaves nothing, not even what waited before.
  file_dialog::store_result("test.pick.1", "/f/old.ttf");
  // The second key shows that a cancelled pick clears its own key only.
  file_dialog::store_result("test.pick.2", "/f/other.ttf");
  d.answer.reset();
  file_dialog::pick_file_for_key(d, {"Font", {"ttf"}}, "test.pick.1");
  EXPECT_FALSE(file_dialog::take_result("test.pick.1"));
  EXPECT_EQ(file_dialog::take_result("test.pick.2"), std::filesystem::path("/f/other.ttf"));
}

}  // namespace

namespace {

// The title is left out only when the text already starts with it and a colon: "Export failedness"
// shares the letters, so it still gets the prefix.
TEST(ErrorLine, TheTitleIsWrittenOnce) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Export failed", "Export failed: the design has no stitches", "Export failed: the design has no stitches"},
      {"Import failed", "rose.svg: no shapes", "Import failed: rose.svg: no shapes"},
      {"Export failed", "Export failedness", "Export failed: Export failedness"},
      {"Read failed", "", "Read failed: "},
  };
  for (const auto& [title, text, line] : cases) EXPECT_EQ(file_dialog::error_line(title, text), line) << text;
}

}  // namespace

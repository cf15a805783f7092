#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "app/file_dialog/native.h"
#include "app/gui/widgets.h"
#include "model/objects/object_list.h"
#include "model/text_box/edit.h"
#include "support/gui_driver.h"

namespace {

using objects::ObjectList;
using text_box::TextBox;

// Answers every open-file dialog with one path.
struct ScriptedDialogs final : file_dialog::NativeDialogs {
  std::optional<std::filesystem::path> answer;
  int opened = 0;
  std::optional<std::filesystem::path> save_file(const file_dialog::Filter&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> open_file(const file_dialog::Filter& filter) override {
    ++opened;
    last_filter = filter;
    return answer;
  }
  std::optional<std::filesystem::path> pick_folder(const std::optional<std::filesystem::path>&) override {
    return std::nullopt;
  }
  void error_box(const std::string&, const std::string&) override {}
  file_dialog::Filter last_filter;
};

// The editor with one edited text box (id 5) holding "Hi" and a plain
// object; the side panel shows the "Text box" section.
struct Section : gui_test::Driver {
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  Section()
      : gui_test::Driver([](engine::App& app) {
          ObjectList list;
          objects::DesignObject plain;
          plain.id = 1;
          plain.name = "Plain";
          list.objects.push_back(plain);
          TextBox box = text_box::new_text_box(5, 10, 10, 80, 12);
          box.text = "Hi";
          list.text_boxes.push_back(box);
          list.editing_text_box = 5;
          list.next_id = 6;
          app.world().insert_resource(std::move(list));
        }) {
    res<file_dialog::Dialogs>().native = dialogs;
    for (int i = 0; i < 4; ++i) frame();
  }
  ObjectList& list() { return res<ObjectList>(); }
  TextBox& box() { return list().text_boxes.at(0); }
  bool click_item(std::string_view label) {
    const auto r = gui::item_rect("text_box", label);
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
  std::size_t lettering() const {
    std::size_t n = 0;
    for (const auto& o : const_cast<Section*>(this)->list().objects) n += o.text_box_id == 5u;
    return n;
  }
};

// A new layout takes fresh ids for the lettering, so the id counter tells
// whether the box was laid out again.
TEST(TextBoxSection, ShowsInTheSidePanelAndLaysOutOnlyAfterEdits) {
  Section s;
  ASSERT_TRUE(gui::item_rect("text_box", "Text"));
  ASSERT_TRUE(gui::item_rect("text_box", "Convert to objects"));
  EXPECT_GT(s.lettering(), 0u);
  const std::uint32_t settled = s.list().next_id;
  // Drawing without edits never asks for a layout.
  s.frame();
  s.frame();
  EXPECT_EQ(s.list().next_id, settled);
  // Clicking the current font changes nothing.
  ASSERT_TRUE(s.click_item("Inter Bold"));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::Bundled{true}));
  EXPECT_EQ(s.list().next_id, settled);
  // The regular cut is another font.
  ASSERT_TRUE(s.click_item("Inter"));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::Bundled{false}));
  EXPECT_GT(s.list().next_id, settled);
  // "Center" sets the alignment; clicking it again still lays out anew.
  ASSERT_TRUE(s.click_item("Center"));
  EXPECT_EQ(s.box().align, text_box::TextAlign::Center);
  const std::uint32_t centred = s.list().next_id;
  ASSERT_TRUE(s.click_item("Center"));
  EXPECT_EQ(s.box().align, text_box::TextAlign::Center);
  EXPECT_GT(s.list().next_id, centred);
  EXPECT_FALSE(s.box().needs_layout);
}

TEST(TextBoxSection, ATrueTypeFileFromTheDialogBecomesTheFontOfTheBoxThatAsked) {
  Section s;
  s.dialogs->answer = "/nowhere/Serif.ttf";
  ASSERT_TRUE(s.click_item("Use a TTF file\xE2\x80\xA6"));
  EXPECT_EQ(s.dialogs->opened, 1);
  EXPECT_EQ(s.dialogs->last_filter.name, "Font");
  EXPECT_EQ(s.dialogs->last_filter.extensions, (std::vector<std::string>{"ttf", "otf"}));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::File{"/nowhere/Serif.ttf"}));
  // The file is listed last, under its name.
  s.frame();
  EXPECT_TRUE(gui::item_rect("text_box", "Serif"));
  // A cancelled dialog keeps the font.
  s.dialogs->answer.reset();
  ASSERT_TRUE(s.click_item("Use a TTF file\xE2\x80\xA6"));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::File{"/nowhere/Serif.ttf"}));
}

TEST(TextBoxSection, ConvertToObjectsSelectsTheLetteringAndRemovesTheBox) {
  Section s;
  std::vector<std::uint32_t> letters;
  for (const auto& o : s.list().objects)
    if (o.text_box_id == 5u) letters.push_back(o.id);
  ASSERT_FALSE(letters.empty());
  ASSERT_TRUE(s.click_item("Convert to objects"));
  EXPECT_TRUE(s.list().text_boxes.empty());
  EXPECT_FALSE(s.list().editing_text_box);
  EXPECT_EQ(s.list().selected, letters);
  for (const auto& o : s.list().objects) EXPECT_FALSE(o.text_box_id);
}

TEST(TextBoxSection, WrapIsGreyedOutWhileTheBoxFollowsAGuide) {
  Section s;
  ASSERT_TRUE(s.click_item("Wrap text"));
  EXPECT_FALSE(s.box().wrap);
  s.box().guide_id = 99;  // a guide that is gone: the row shows "None"
  s.frame();
  s.frame();
  ASSERT_TRUE(s.click_item("Wrap text"));
  EXPECT_FALSE(s.box().wrap);
  EXPECT_EQ(s.box().guide_id, 99u);
}

}  // namespace

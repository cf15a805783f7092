#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <optional>

#include "app/shell/file_dialog/native.h"
#include "app/shell/file_dialog/results.h"
#include "app/shell/gui/widgets.h"
#include "files/font/store.h"
#include "model/swatch_picker/pattern_view.h"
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

// A stitch font of two letters in the store under `path`: with join
// strokes when `joined`, with `slots` colour slots.
::font::TolvFont stitch_font(bool joined, std::size_t slots) {
  ::font::TolvFont f;
  f.name = "Script";
  f.em_mm = 10;
  for (char32_t c : {U'H', U'i'}) {
    ::font::Glyph g;
    g.character = c;
    g.right_bound = 5;
    f.glyphs.push_back(g);
  }
  if (joined) f.joins.push_back({"H", "i", {}, {}, 0.0f});
  for (std::size_t i = 0; i < slots; ++i) f.palette.push_back({"Part " + std::to_string(i), {9, 9, 9}, std::nullopt});
  return f;
}
constexpr const char* kStitchFontPath = "/library/script.tolvfont";

// The editor with one edited text box (id 5) holding "Hi" and a plain
// object; the side panel shows the "Text box" section. With a stitch font,
// the box is set in it.
struct Section : gui_test::Driver {
  std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
  explicit Section(std::optional<::font::TolvFont> font = std::nullopt)
      : gui_test::Driver([font](engine::App& app) {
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
          if (font) {
            list.text_boxes[0].font = text_box::font::Custom{kStitchFontPath};
            ::font::FontStore store;
            store.put(kStitchFontPath, *font);
            app.world().insert_resource(std::move(store));
          }
          app.world().insert_resource(std::move(list));
        }) {
    res<file_dialog::Dialogs>().native = dialogs;
    for (int i = 0; i < 4; ++i) frame();
  }
  ObjectList& list() { return res<ObjectList>(); }
  TextBox& box() { return list().text_boxes.at(0); }
  // Clicks a recorded item, first scrolling the side panel with the wheel
  // while the item lies below the window's bottom edge.
  bool click_item(std::string_view label, std::string_view scope = "text_box") {
    auto r = gui::item_rect(scope, label);
    for (int i = 0; i < 20 && r && r->max_y > ImGui::GetIO().DisplaySize.y - 4.0f; ++i) {
      move(r->centre_x(), ImGui::GetIO().DisplaySize.y - 40.0f);
      engine::headless::send(app, engine::MouseWheel{engine::MouseScrollUnit::Line, 0, -1, window()});
      frame();
      frame();
      r = gui::item_rect(scope, label);
    }
    if (!r) return false;
    click(r->centre_x(), r->centre_y());
    frame();
    return true;
  }
  // An entry of the font list, or its "view_list"/"view_grid" toggle.
  bool click_font(std::string_view label) { return click_item(label, "text_box_fonts"); }
  // Presses the middle of a row's field and drags it `dx` points sideways.
  bool drag_item(std::string_view label, float dx) {
    const auto r = gui::item_rect("text_box", label);
    if (!r) return false;
    const float x = r->centre_x(), y = r->centre_y();
    move(x, y);
    button(engine::ButtonState::Pressed);
    for (int k = 1; k <= 10; ++k) move(x + dx * static_cast<float>(k) / 10.0f, y);
    button(engine::ButtonState::Released);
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
  ASSERT_TRUE(s.click_font("Inter Bold"));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::Bundled{true}));
  EXPECT_EQ(s.list().next_id, settled);
  // The regular cut is another font.
  ASSERT_TRUE(s.click_font("Inter"));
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

TEST(TextBoxSection, TheFontsShowAsAListOrAGrid) {
  Section s;
  const auto list_entry = gui::item_rect("text_box_fonts", "Inter");
  ASSERT_TRUE(list_entry);
  ASSERT_TRUE(s.click_font("view_grid"));
  EXPECT_TRUE(s.res<swatch_picker::PatternView>().grid);
  s.frame();
  // Grid tiles stand side by side: the two built-in cuts share a row.
  const auto a = gui::item_rect("text_box_fonts", "Inter");
  const auto b = gui::item_rect("text_box_fonts", "Inter Bold");
  ASSERT_TRUE(a && b);
  EXPECT_FLOAT_EQ(a->min_y, b->min_y);
  EXPECT_LT(a->centre_x(), b->min_x);
  ASSERT_TRUE(s.click_font("Inter"));
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::Bundled{false}));
  ASSERT_TRUE(s.click_font("view_list"));
  EXPECT_FALSE(s.res<swatch_picker::PatternView>().grid);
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
  EXPECT_TRUE(gui::item_rect("text_box_fonts", "Serif"));
  // A result waiting under another box's key is not this box's.
  file_dialog::store_result(text_box::ttf_request_key(8), "/other/Mono.ttf");
  s.frame();
  s.frame();
  EXPECT_EQ(s.box().font, text_box::FontRef(text_box::font::File{"/nowhere/Serif.ttf"}));
  EXPECT_EQ(file_dialog::take_result(text_box::ttf_request_key(8)), std::filesystem::path("/other/Mono.ttf"));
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

// Dragging a field far past its range stops at the range's end.
TEST(TextBoxSection, RowsKeepTheirRanges) {
  struct Case {
    const char* row;
    float dx;
    float TextBox::*field;
    float want;
  };
  const std::vector<Case> cases = {
      {"Size", 300, &TextBox::size_mm, 120.0f},        {"Size", -300, &TextBox::size_mm, 1.0f},
      {"Line spacing", 300, &TextBox::line_spacing_mm, 20.0f},
      {"Line spacing", -300, &TextBox::line_spacing_mm, -5.0f},
      {"Letter spacing", -300, &TextBox::letter_spacing_mm, -3.0f},
      {"Letter spacing", 300, &TextBox::letter_spacing_mm, 10.0f},
      {"Pull comp", 300, &TextBox::pull_comp_mm, 1.0f},   {"Pull comp", -300, &TextBox::pull_comp_mm, 0.0f},
  };
  for (const auto& c : cases) {
    Section s;
    ASSERT_TRUE(s.drag_item(c.row, c.dx)) << c.row;
    EXPECT_FLOAT_EQ(s.box().*c.field, c.want) << c.row << " " << c.dx;
    EXPECT_FALSE(s.box().needs_layout) << "laid out again after the drag";
  }
}

// Values outside the rows' ranges (from a file) stay until edited: showing
// the section changes nothing.
TEST(TextBoxSection, ShowingOutOfRangeValuesKeepsThem) {
  Section s;
  s.box().size_mm = 200.0f;
  s.box().rect_size = {-20.0f, 600.0f};
  s.box().pull_comp_mm = 3.0f;
  const std::uint32_t ids = s.list().next_id;
  for (int i = 0; i < 3; ++i) s.frame();
  EXPECT_FLOAT_EQ(s.box().size_mm, 200.0f);
  EXPECT_EQ(s.box().rect_size, (objects::Vec2{-20.0f, 600.0f}));
  EXPECT_FLOAT_EQ(s.box().pull_comp_mm, 3.0f);
  EXPECT_EQ(s.list().next_id, ids);
  // An edit starts from the shown (clamped) value.
  ASSERT_TRUE(s.drag_item("Size", -20));
  EXPECT_LT(s.box().size_mm, 120.0f);
  EXPECT_GT(s.box().size_mm, 100.0f);
}

TEST(TextBoxSection, AJoinedStitchFontFixesTheLetterSpacing) {
  Section joined(stitch_font(true, 0));
  ASSERT_TRUE(joined.drag_item("Letter spacing", 100));
  EXPECT_FLOAT_EQ(joined.box().letter_spacing_mm, 0.0f);
  Section plain(stitch_font(false, 0));
  ASSERT_TRUE(plain.drag_item("Letter spacing", 100));
  EXPECT_GT(plain.box().letter_spacing_mm, 0.0f);
  // A font without colour slots has no "Use font colours".
  EXPECT_FALSE(gui::item_rect("text_box", "Use font colours"));
}

TEST(TextBoxSection, FontColoursOnlyForAFontWithColourSlots) {
  Section s(stitch_font(false, 2));
  ASSERT_TRUE(gui::item_rect("text_box", "Use font colours"));
  EXPECT_FALSE(gui::item_rect("text_box", "Thread colour"));
  ASSERT_TRUE(s.click_item("Use font colours"));
  EXPECT_FALSE(s.box().use_font_colors);
  s.frame();
  EXPECT_TRUE(gui::item_rect("text_box", "Thread colour"));
  // An override shows its "Reset", which drops it again.
  s.box().use_font_colors = true;
  s.box().set_color_override(1, objects::SlotColor{{1, 2, 3}, std::nullopt});
  s.frame();
  s.frame();
  ASSERT_TRUE(s.click_item("Reset 1"));
  EXPECT_TRUE(s.box().color_overrides.empty());
}

}  // namespace

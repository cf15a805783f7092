/*
 * Tests how a text box becomes design objects, from the layout of a single text up to regeneration
 * inside an object list. Layout takes object ids from a counter passed by reference and fonts from
 * a LayoutFonts that outlives a single call, so both carry state from one layout to the next.
 * Regeneration swaps a box's old lettering for new and also reacts to the guide the box follows.
 * The last test covers how the edited box follows the selection.
 */
#include "app/drawing/text_box/relayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// Declared outside the unnamed namespace, since inside it the names would get internal linkage and
// not refer to the bundled font data.
extern const unsigned char tolvane_font_inter_bold[];
extern const std::size_t tolvane_font_inter_bold_size;

namespace {

using namespace text_box::layout;
using text_box::TextBox;

// The box sits at the origin, so glyph coordinates can be compared with plain millimetre values.
// Its id 50 is what the tests expect in text_box_id.
TextBox bundled_box(std::string text, float size = 12.0f) {
  TextBox b;
  b.id = 50;
  b.text = std::move(text);
  b.font = text_box::font::Bundled{true};
  b.rect_origin = {0, 0};
  b.rect_size = {80, 12};
  b.size_mm = size;
  return b;
}

// The process id in the name keeps test processes running at the same time out of each other's
// folder. The tests that call this remove the folder at their end.
std::filesystem::path temp_dir() {
  auto d = std::filesystem::temp_directory_path() / ("tolvane_text_" + std::to_string(::getpid()));
  std::filesystem::create_directories(d);
  return d;
}

TEST(LayoutText, BundledFontMakesOneObjectInsideTheBox) {
  LayoutFonts fonts;
  std::uint32_t next = 10;
  const auto out = layout_text(bundled_box("Hi"), next, {}, nullptr, fonts);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].id, 10u);
  // The counter is advanced past the id just used, ready for the next object.
  EXPECT_EQ(next, 11u);
  EXPECT_EQ(out[0].name, "Hi");
  EXPECT_EQ(out[0].text_box_id, 50u);
  EXPECT_TRUE(out[0].stitch_style.is<objects::StitchStyle::Fill>());
  // H: two stems and a bar make one contour; i: stem and dot.
  EXPECT_GE(out[0].subpaths.size(), 3u);
  for (const auto& s : out[0].subpaths) {
    EXPECT_TRUE(s.closed);
    for (const auto& seg : s.segments) {
      // Capitals stand on the baseline, 12 mm below the top, at most one em high.
      EXPECT_GE(seg.p3.y, -0.5f);
      EXPECT_LE(seg.p3.y, 12.0f);
      EXPECT_GE(seg.p3.x, -0.5f);
      EXPECT_LE(seg.p3.x, 20.0f);
    }
  }
}

TEST(LayoutText, NothingToDrawGivesNoObject) {
  LayoutFonts fonts;
  for (const char* text : {"", "  \n "}) {
    std::uint32_t next = 3;
    EXPECT_TRUE(layout_text(bundled_box(text), next, {}, nullptr, fonts).empty());
    // Blank text must not use up an id either.
    EXPECT_EQ(next, 3u);
  }
}

TEST(LayoutText, SmallTextIsAZigzag) {
  LayoutFonts fonts;
  std::uint32_t next = 0;
  const auto out = layout_text(bundled_box("a", 4.0f), next, {}, nullptr, fonts);
  ASSERT_EQ(out.size(), 1u);
  // At 4 mm the letter is sewn as a zigzag, while the 12 mm text above gets a fill.
  EXPECT_FLOAT_EQ(out[0].stitch_style.get_if<objects::StitchStyle::Zigzag>()->width_mm, 0.3f);
}

TEST(LayoutText, GlyphLookupAndAdvances) {
  const auto face = bundled_face(false);
  ASSERT_NE(face, nullptr);
  EXPECT_TRUE(glyph_index_for_char(*face, U'A').has_value());
  // A private use code point that the bundled face has no glyph for.
  EXPECT_FALSE(glyph_index_for_char(*face, char32_t{0x10FFFD}).has_value());
  const auto chars = decode_chars("AA\nA");
  // Converts font units to millimetres for a 10 mm em.
  const float s = 10.0f / face->units_per_em();
  const auto plain = outline_advances(*face, chars, s, 0.0f);
  const auto spaced = outline_advances(*face, chars, s, 1.5f);
  EXPECT_GT(plain[0], 4.0f);
  // Index 2 is the line feed, which takes no width.
  EXPECT_FLOAT_EQ(plain[2], 0.0f);
  // Letter spacing is added after the last character too, not just between two.
  EXPECT_FLOAT_EQ(spaced[3], plain[3] + 1.5f);
}

TEST(LayoutText, RefusedFontFilesLayOutNothingAndSayWhy) {
  const auto dir = temp_dir();
  const auto junk = dir / "junk.ttf";
  std::ofstream(junk) << "not a font";
  struct Case {
    std::string what;
    text_box::FontRef font;
    std::string says;
  };
  const Case cases[] = {
      {"missing file", text_box::font::File{(dir / "none.ttf").string()}, "none.ttf"},
      {"a folder", text_box::font::File{dir.string()}, "not a regular file"},
      {"not a font", text_box::font::File{junk.string()}, "not a TrueType or OpenType font"},
      {"network path", text_box::font::File{"//server/share/a.ttf"}, "not a local file"},
      {"missing stitch font", text_box::font::Custom{(dir / "none.tolvfont").string()}, "none.tolvfont"},
  };
  LayoutFonts fonts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextBox b = bundled_box("Hi");
    b.font = c.font;
    std::uint32_t next = 0;
    std::string problem;
    // Failure shows as an empty result plus a message; the message has to contain the case's text.
    EXPECT_TRUE(layout_text(b, next, {}, nullptr, fonts, &problem).empty());
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
  }
  std::filesystem::remove_all(dir);
}

TEST(LayoutText, DraggingABoxReadsItsFontFileOnce) {
  const auto dir = temp_dir();
  const auto path = dir / "big.otf";
  {
    // The inner block closes the stream, so the whole file is on disk before the layout reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tolvane_font_inter_bold),
              static_cast<std::streamsize>(tolvane_font_inter_bold_size));
    // Zeros fill the file up to 20 MiB. The font still loads because its tables are found by
    // offsets from the start. The bundled font must be smaller than that, as the subtraction is
    // unsigned.
    std::vector<char> pad(20u * 1024 * 1024 - tolvane_font_inter_bold_size, 0);
    out.write(pad.data(), static_cast<std::streamsize>(pad.size()));
  }
  int reads = 0;
  // Wraps the real reader to count how often the cache goes to the disk.
  LayoutFonts fonts{OutlineFontCache([&](const std::string& p) {
    ++reads;
    return read_font_bytes(p);
  }), {}};
  objects::ObjectList list;
  TextBox b = bundled_box("Hi");
  b.font = text_box::font::File{path.string()};
  list.text_boxes.push_back(b);
  for (int frame = 0; frame < 60; ++frame) {
    list.text_boxes[0].rect_origin.x += 0.5f;
    // Forces a layout in each of the 60 frames, so a low read count can't come from skipped
    // layouts.
    list.text_boxes[0].needs_layout = true;
    EXPECT_TRUE(text_box::regenerate_text_boxes(list, {}, true, fonts).empty());
    // Each layout replaces the lettering of the frame before instead of adding to it.
    ASSERT_EQ(list.objects.size(), 1u);
  }
  EXPECT_EQ(reads, 1);
  // A new version of the file is read again.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(5));
  list.text_boxes[0].needs_layout = true;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  // The bytes are the same and only the modification time moved by 5 seconds, so the time alone
  // causes the second read.
  EXPECT_EQ(reads, 2);
  std::filesystem::remove_all(dir);
}

objects::DesignObject plain(std::uint32_t id) {
  objects::DesignObject o;
  o.id = id;
  return o;
}

TEST(RegenerateTextBoxes, ReplacesLetteringInPlace) {
  objects::ObjectList list;
  list.next_id = 100;
  list.objects = {plain(1), plain(2), plain(3)};
  // The box's own object_ids is left unset here, so the old lettering is found through this link.
  list.objects[1].text_box_id = 50;  // old lettering in the middle
  list.text_boxes.push_back(bundled_box("Hi"));
  LayoutFonts fonts;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  ASSERT_EQ(list.objects.size(), 3u);
  EXPECT_EQ(list.objects[0].id, 1u);
  // The new object takes the old one's place in the list but a fresh id from next_id.
  EXPECT_EQ(list.objects[1].id, 100u);
  EXPECT_EQ(list.objects[2].id, 3u);
  EXPECT_EQ(list.next_id, 101u);
  EXPECT_EQ(list.text_boxes[0].object_ids, (std::vector<std::uint32_t>{100}));
  EXPECT_FALSE(list.text_boxes[0].needs_layout);
  // Empty text: no objects, and the box is not retried.
  list.text_boxes[0].text = "";
  list.text_boxes[0].needs_layout = true;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  EXPECT_EQ(list.objects.size(), 2u);
  EXPECT_TRUE(list.text_boxes[0].object_ids.empty());
  // Were the flag left set, a box with nothing to draw would be laid out again on every call.
  EXPECT_FALSE(list.text_boxes[0].needs_layout);
  // A first layout puts the lettering at the front.
  list.text_boxes[0].text = "A";
  list.text_boxes[0].needs_layout = true;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  EXPECT_EQ(list.objects[0].text_box_id, 50u);
}

TEST(RegenerateTextBoxes, FollowsItsGuideOnceTheButtonIsUp) {
  objects::ObjectList list;
  list.next_id = 100;
  objects::DesignObject guide = plain(7);
  guide.stitch_style = objects::StitchStyle::Guide{};
  objects::Subpath s;
  s.segments.push_back({{0, 50}, {10, 50}, {20, 50}, {30, 50}});
  guide.subpaths.push_back(s);
  list.objects.push_back(guide);
  TextBox b = bundled_box("I");
  b.guide_id = 7;
  list.text_boxes.push_back(b);
  LayoutFonts fonts;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  ASSERT_EQ(list.objects.size(), 2u);
  // Lettering laid out for the first time goes to the front, so it is object 0 and the guide
  // object 1. This reads just one point of the letter, which may lie anywhere in its height.
  const auto bottom = [&] { return list.objects[0].subpaths[0].segments[0].p0.y; };
  // The tolerance covers the 12 mm letter height and still tells the guide positions apart: 37 to
  // 63 here, 7 to 33 once the guide is at 20.
  EXPECT_NEAR(bottom(), 50.0f, 13.0f);
  // Moving the guide while the button is held changes nothing.
  for (auto& seg : list.objects[1].subpaths[0].segments) seg.p0.y = seg.p1.y = seg.p2.y = seg.p3.y = 20.0f;
  (void)text_box::regenerate_text_boxes(list, {}, true, fonts);
  EXPECT_NEAR(bottom(), 50.0f, 13.0f);
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  // The test never sets needs_layout after moving the guide; regeneration notices the move by
  // itself, once the held flag is false.
  EXPECT_NEAR(bottom(), 20.0f, 13.0f);
  // Hidden guide: the text goes back into its box (top 12, so below 12).
  list.objects[1].visible = false;
  (void)text_box::regenerate_text_boxes(list, {}, false, fonts);
  EXPECT_LT(bottom(), 12.0f);
}

TEST(SyncTextBoxSelection, FollowsThePrimaryObject) {
  objects::ObjectList list;
  list.objects = {plain(1), plain(2)};
  list.objects[1].text_box_id = 9;
  // No text box with this id exists in the list; the sync works from the selected object's
  // text_box_id.
  list.editing_text_box = 4;
  text_box::sync_text_box_selection(list);  // empty selection: unchanged
  EXPECT_EQ(list.editing_text_box, 4u);
  list.selected = {2};
  text_box::sync_text_box_selection(list);
  EXPECT_EQ(list.editing_text_box, 9u);
  list.selected = {1};
  text_box::sync_text_box_selection(list);
  // Object 1 belongs to no text box, so selecting it ends the editing, unlike an empty selection.
  EXPECT_FALSE(list.editing_text_box.has_value());
}

}  // namespace

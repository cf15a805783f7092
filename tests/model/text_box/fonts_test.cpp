/*
 * Pins down how text boxes name, compare and order fonts, and what turning a text box into plain
 * objects does to the object list. The font tests are independent and pass literal paths. The
 * conversion test runs two conversions on one list, and the second starts from the state the first
 * left, so its steps must stay in order.
 */
#include "model/text_box/fonts.h"

#include <gtest/gtest.h>

#include "model/objects/object_list.h"
#include "model/text_box/edit.h"

namespace {

using namespace text_box;

TEST(FontNames, KeysAndDisplayNames) {
  struct Case {
    FontRef font;
    const char* key;
    const char* name;
  };
  // The key is a kind prefix plus the path bytes unchanged, even where the name falls back. The
  // name is the last path component, split at either slash, without its last extension:
  // "My.Font.ttf" gives "My.Font", while ".hidden" keeps its leading dot. An empty component, ".."
  // and invalid UTF-8 give "Custom font"; in the "bad" case the byte C3 opens a two-byte sequence
  // that "(" cannot continue.
  const std::vector<Case> cases = {
      {font::Bundled{true}, "bundled:Inter Bold", "Inter Bold"},
      {font::Bundled{false}, "bundled:Inter", "Inter"},
      {font::File{"/fonts/My.Font.ttf"}, "ttf:/fonts/My.Font.ttf", "My.Font"},
      {font::File{"C:\\Fonts\\Serif.otf"}, "ttf:C:\\Fonts\\Serif.otf", "Serif"},
      {font::Custom{"/lib/orbit.tolvfont"}, "tolvfont:/lib/orbit.tolvfont", "orbit"},
      {font::Custom{"/lib/.hidden"}, "tolvfont:/lib/.hidden", ".hidden"},
      {font::Custom{"/lib/plain"}, "tolvfont:/lib/plain", "plain"},
      {font::Custom{"/lib/.."}, "tolvfont:/lib/..", "Custom font"},
      {font::Custom{"/lib/"}, "tolvfont:/lib/", "Custom font"},
      {font::Custom{""}, "tolvfont:", "Custom font"},
      {font::File{"/lib/bad\xC3(.ttf"}, "ttf:/lib/bad\xC3(.ttf", "Custom font"},
      {font::File{"/lib/caf\xC3\xA9.ttf"}, "ttf:/lib/caf\xC3\xA9.ttf", "caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(font_source_key(c.font), c.key) << c.key;
    EXPECT_EQ(font_display_name(c.font), c.name) << c.key;
  }
  // Two paths with the same name have different keys.
  EXPECT_NE(font_source_key(font::Custom{"/a/x.tolvfont"}), font_source_key(font::Custom{"/b/x.tolvfont"}));
}

TEST(FontChoices, ListedFontsThenTheBuiltInCutsThenTheBoxFontWhenElsewhere) {
  const std::vector<std::string> files = {"/lib/a.tolvfont", "/lib/b.tolvfont"};
  const std::vector<FontRef> base = {font::Custom{files[0]}, font::Custom{files[1]}, font::Bundled{false},
                                     font::Bundled{true}};
  // The box font is already among the built-in cuts, so nothing is appended.
  EXPECT_EQ(font_choices(files, font::Bundled{true}), base);
  // The same path written another way is the listed font.
  EXPECT_EQ(font_choices(files, font::Custom{"/lib//b.tolvfont"}), base);
  auto with_ttf = base;
  with_ttf.push_back(font::File{"/x/serif.ttf"});
  EXPECT_EQ(font_choices(files, font::File{"/x/serif.ttf"}), with_ttf);
  auto with_other = base;
  with_other.push_back(font::Custom{"/elsewhere/c.tolvfont"});
  EXPECT_EQ(font_choices(files, font::Custom{"/elsewhere/c.tolvfont"}), with_other);
  // A TrueType file at a listed stitch font's path is another font.
  EXPECT_FALSE(same_font(font::File{files[0]}, font::Custom{files[0]}));
  // A backslash compares equal to a slash here, although the two keys would differ.
  EXPECT_TRUE(same_font(font::Custom{"/lib\\a.tolvfont"}, font::Custom{files[0]}));
}

TEST(FontChoices, FilesSortByLowerCasedStemKeepingTies) {
  std::vector<std::string> paths = {"/u/Zeta.tolvfont", "/b/alpha.tolvfont", "/u/Beta.tolvfont", "/u/ALPHA.tolvfont",
                                    "/u/"};
  // The stems compare as "", "alpha", "alpha", "beta" and "zeta". The two alphas tie, so
  // "/b/alpha" stays ahead of "/u/ALPHA" as in the input, and "/u/" comes first with its empty
  // stem.
  sort_font_files(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"/u/", "/b/alpha.tolvfont", "/u/ALPHA.tolvfont", "/u/Beta.tolvfont",
                                             "/u/Zeta.tolvfont"}));
}

TEST(ConvertTextBox, SelectsTheLetteringInListOrderAndDropsTheBox) {
  objects::ObjectList list;
  for (std::uint32_t id : {1u, 2u, 3u, 4u}) {
    objects::DesignObject o;
    o.id = id;
    // Objects 1 and 3 belong to box 7, object 4 to box 9, and object 2 to none.
    if (id != 2) o.text_box_id = id == 4 ? 9u : 7u;
    list.objects.push_back(o);
  }
  TextBox a, b, empty;
  a.id = 7;
  b.id = 9;
  empty.id = 11;
  list.text_boxes = {a, b, empty};
  // Editing box 7 with an unrelated object selected shows that conversion ends the edit and
  // replaces the selection instead of adding to it.
  list.editing_text_box = 7;
  list.selected = {2};
  EXPECT_EQ(convert_text_box(list, 7), (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(list.selected, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_FALSE(list.editing_text_box);
  ASSERT_EQ(list.text_boxes.size(), 2u);
  // Box 7 is gone, so box 9 moves up to index 0. The objects themselves all stay; those of box 7
  // only lose their link to it.
  EXPECT_EQ(list.text_boxes[0].id, 9u);
  EXPECT_FALSE(list.objects[0].text_box_id);
  EXPECT_EQ(list.objects[3].text_box_id, 9u);
  EXPECT_EQ(list.objects.size(), 4u);
  // A box without objects leaves an empty selection; the edited box stays.
  list.editing_text_box = 9;
  EXPECT_TRUE(convert_text_box(list, 11).empty());
  EXPECT_TRUE(list.selected.empty());
  EXPECT_EQ(list.editing_text_box, 9u);
}

TEST(TtfRequestKey, NamesTheBox) {
  EXPECT_EQ(ttf_request_key(7), "side-panel.text-ttf.7");
  EXPECT_NE(ttf_request_key(7), ttf_request_key(8));
}

}  // namespace

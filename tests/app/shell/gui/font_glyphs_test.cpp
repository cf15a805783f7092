// The fonts the theme bakes: every letter of the scripts names and typed text
// use that Inter carries shows in every family at every size, so a name
// looks the same wherever it is drawn; what Inter lacks draws as the
// fallback mark; the atlas stays within twice the texture of the interface's
// own ranges.

#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "app/shell/theme/theme.h"
#include "engine/gui.h"
#include "engine/gui_pass.h"

namespace {

struct BakedFont {
  std::string family;
  float size = 0;
  const ImFont* font = nullptr;
};

struct HeadlessFonts {
  gui::FontDefinitions defs = theme::font_definitions();
  std::vector<BakedFont> fonts;
  HeadlessFonts() {
    engine::gui_pass::create(engine::gui_pass::Backend::Headless);
    engine::gui_host::set_fonts(defs);
    engine::gui_pass::install_pending_fonts(1.0f);
    for (const auto& [family, sizes] : defs.sizes)
      for (float size : sizes) fonts.push_back({family, size, engine::gui_host::font(family, size)});
  }
  ~HeadlessFonts() { engine::gui_pass::destroy(); }
};

bool shows(const ImFont& f, ImWchar c) { return f.FindGlyph(c) != f.FallbackGlyph; }

std::string hex(unsigned c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", c);
  return buf;
}

// Names as people type them: each letter shows in every font.
TEST(BakedFonts, NamesInTheScriptsInterCarriesShowEverywhere) {
  HeadlessFonts h;
  ASSERT_EQ(h.fonts.size(), 12u);
  const struct {
    const char* what;
    std::u16string name;
  } kNames[] = {
      {"Russian", u"Роза Ёлка"},
      {"Ukrainian", u"Їжак ґанок"},
      {"Serbian", u"Ђурђевак Џ"},
      {"Romanian (comma below)", u"Știință țară"},
      {"Vietnamese", u"Tiếng Việt ở đường"},
      {"Azerbaijani", u"Ərəbşah"},
      {"Croatian digraphs", u"ǅ ǈ ǋ"},
      {"decomposed (combining marks)", u"й é"},
      {"Latin-1 and Extended-A", u"Façade Łódź"},
      {"Greek", u"Σοφία"},
      {"signs", u"€ № ™ ½ → ≤ ⌘"},
  };
  for (const BakedFont& f : h.fonts) {
    ASSERT_NE(f.font, nullptr) << f.family << " " << f.size;
    for (const auto& n : kNames)
      for (char16_t c : n.name)
        EXPECT_TRUE(c == u' ' || shows(*f.font, ImWchar(c)))
            << n.what << ": " << hex(c) << " not baked in " << f.family << " " << f.size;
  }
}

// Every codepoint of the blocks names and typed text use (Latin-1 to
// Cyrillic, Latin Extended Additional, punctuation to technical symbols)
// that the font file itself maps shows in every font baked from it.
TEST(BakedFonts, EveryCodepointTheFontCarriesInTheTextBlocks) {
  HeadlessFonts h;
  static const ImWchar kBlocks[] = {0x0020, 0x007E, 0x00A0, 0x052F, 0x1E00, 0x1EFF, 0x2000, 0x23FF, 0};
  const struct {
    const char* data_name;
    const char* family;
  } kFaces[] = {{"Inter", "Proportional"}, {"Inter", "Monospace"}, {"InterBold", "Bold"}};
  for (const auto& face : kFaces) {
    // What the file maps: all the blocks baked once, small.
    ImFontAtlas reference;
    for (const auto& [name, bytes] : h.defs.data) {
      if (name != face.data_name) continue;
      ImFontConfig cfg;
      cfg.FontDataOwnedByAtlas = false;
      reference.AddFontFromMemoryTTF(const_cast<std::uint8_t*>(bytes.data()), int(bytes.size()), 4.0f, &cfg,
                                     kBlocks);
    }
    ASSERT_EQ(reference.Fonts.Size, 1) << face.data_name;
    ASSERT_TRUE(reference.Build());
    const ImFont& carried = *reference.Fonts[0];
    // Cyrillic and Vietnamese are in the file (the check below is not empty).
    ASSERT_TRUE(shows(carried, 0x0416) && shows(carried, 0x1EBF)) << face.data_name;
    for (const BakedFont& f : h.fonts) {
      if (f.family != face.family) continue;
      int missing = 0;
      for (const ImWchar* r = kBlocks; r[0]; r += 2)
        for (unsigned c = r[0]; c <= r[1]; ++c)
          if (shows(carried, ImWchar(c)) && !shows(*f.font, ImWchar(c)) && ++missing <= 5)
            ADD_FAILURE() << hex(c) << " is in " << face.data_name << " but not baked in " << f.family << " "
                          << f.size;
      EXPECT_EQ(missing, 0) << f.family << " " << f.size;
    }
  }
}

// Scripts Inter lacks, and characters the toolkit cannot hold (emoji are
// beyond its 16-bit characters and arrive as U+FFFD), draw as the fallback
// mark: the question mark.
TEST(BakedFonts, WhatTheFontLacksDrawsAsTheFallbackMark) {
  HeadlessFonts h;
  const struct {
    const char* what;
    ImWchar c;
  } kLacking[] = {{"Hebrew", 0x05D0},     {"Arabic", 0x0628}, {"Devanagari", 0x0915}, {"Thai", 0x0E01},
                  {"CJK", 0x4E2D},        {"Hangul", 0xAC00}, {"emoji as decoded", 0xFFFD}};
  for (const BakedFont& f : h.fonts) {
    EXPECT_EQ(f.font->FallbackChar, ImWchar('?')) << f.family << " " << f.size;
    for (const auto& l : kLacking)
      EXPECT_FALSE(shows(*f.font, l.c)) << l.what << " " << hex(l.c) << " in " << f.family << " " << f.size;
  }
}

// Bounded memory: at scale 1 the texture stays within twice the 2048 x 1024
// RGBA texture the interface's ranges alone took, and the toolkit keeps no
// copy of the pixels once the texture is made.
TEST(BakedFonts, AtlasWithinTwiceTheInterfaceRangesTexture) {
  HeadlessFonts h;
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  EXPECT_LE(double(atlas.TexWidth) * atlas.TexHeight * 4, 2.0 * 2048 * 1024 * 4)
      << atlas.TexWidth << " x " << atlas.TexHeight;
  EXPECT_EQ(atlas.TexPixelsAlpha8, nullptr);
  EXPECT_EQ(atlas.TexPixelsRGBA32, nullptr);
}

}  // namespace

#include "files/text_box/stitch_layout.h"

#include <gtest/gtest.h>

#include <limits>

#include "files/io/convert.h"

namespace {

using font::Glyph;
using font::GlyphForm;
using font::JoinGlyph;
using font::TolvFont;
using text_box::TextBox;
using namespace text_box::layout;

// A saved object: one straight stroke from (0, 0) to (1, 0) sewn as a zigzag
// of the given width (or a running stitch when the width is 0).
io::SavedObject stroke(float zigzag_width = 0.0f) {
  objects::DesignObject o;
  objects::Subpath s;
  s.segments.push_back({{0, 0}, {0, 0}, {1, 0}, {1, 0}});
  o.subpaths.push_back(s);
  if (zigzag_width > 0.0f) {
    objects::StitchStyle::Zigzag z;
    z.width_mm = zigzag_width;
    o.stitch_style = z;
  }
  return io::object_to_saved(o);
}

Glyph glyph(char32_t c, GlyphForm form, std::size_t objects, std::vector<std::uint16_t> slots = {},
            std::vector<bool> detached = {}) {
  Glyph g;
  g.character = c;
  g.form = form;
  g.objects.assign(objects, stroke());
  g.left_bound = 0.0f;
  g.right_bound = 5.0f;
  g.color_slots = std::move(slots);
  g.detached = std::move(detached);
  return g;
}

// Four glyphs: 'a' isolated and initial (the initial with a detached dot in
// colour slot 1), 'b' isolated and final; one join from class "x" to "x".
TolvFont joined_font() {
  TolvFont f;
  f.em_mm = 10.0f;
  f.palette = {{"ink", {10, 20, 30}, std::nullopt}, {"dot", {200, 0, 0}, io::ColorSource{5, "Red", "Pal"}}};
  Glyph a0 = glyph(U'a', GlyphForm::Isolated, 1);
  a0.exit_class = "x";
  Glyph a1 = glyph(U'a', GlyphForm::Initial, 2, {0, 1}, {false, true});
  Glyph b0 = glyph(U'b', GlyphForm::Isolated, 1);
  b0.entry_class = "x";
  Glyph b1 = glyph(U'b', GlyphForm::Final, 1);
  f.glyphs = {a0, a1, b0, b1};
  JoinGlyph j;
  j.from = "x";
  j.to = "x";
  j.objects = {stroke()};
  j.advance = 2.0f;
  f.joins = {j};
  return f;
}

TextBox box_with(const std::string& text, float size) {
  TextBox b;
  b.id = 9;
  b.text = text;
  b.rect_origin = {0, 0};
  b.rect_size = {100, 20};
  b.size_mm = size;
  b.thread_color = {1, 1, 1};
  return b;
}

TEST(StitchLayout, JoinedPairOrderNamesAndColours) {
  const TolvFont f = joined_font();
  std::uint32_t next = 100;
  const auto out = layout_stitch_font(f, box_with("ab", 10.0f), next, nullptr);
  // Sewn from the back: the initial 'a', the join into 'b', the final 'b',
  // then the detached dot; the dot's slot 1 moves it to the front.
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(next, 104u);
  const std::vector<std::uint32_t> ids = {out[0].id, out[1].id, out[2].id, out[3].id};
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{101, 102, 103, 100}));
  EXPECT_EQ(out[0].name, "ab 'a'");
  EXPECT_EQ(out[1].name, "ab 'b'");
  EXPECT_EQ(out[2].name, "ab join");
  EXPECT_EQ(out[3].name, "ab 'a'");
  EXPECT_EQ(out[0].thread_color, (objects::Rgb{200, 0, 0}));
  ASSERT_TRUE(out[0].thread_color_source.has_value());
  EXPECT_EQ(out[0].thread_color_source->name, "Red");
  EXPECT_EQ(out[3].thread_color, (objects::Rgb{10, 20, 30}));
  for (const auto& o : out) {
    EXPECT_EQ(o.text_box_id, 9u);
    EXPECT_TRUE(o.stale);
  }
  // 'a' advances its width plus the join's, no letter spacing: 'b' and the
  // join sit at x = 7 on the baseline 10 mm below the top.
  EXPECT_EQ(out[1].subpaths[0].segments[0].p0, (objects::Vec2{7, 10}));
  EXPECT_EQ(out[2].subpaths[0].segments[0].p0, (objects::Vec2{7, 10}));
  EXPECT_EQ(out[3].subpaths[0].segments[0].p0, (objects::Vec2{0, 10}));
}

TEST(StitchLayout, ChoosesFormsAndJoins) {
  const TolvFont f = joined_font();
  struct Case {
    const char* text;
    std::vector<std::uint8_t> states;
    std::vector<int> glyph_index;  // index into the font's glyphs, -1 none
  };
  const Case cases[] = {
      {"ab", {1, 0}, {1, 3}},
      {"a b", {0, 2, 0}, {0, -1, 2}},  // a space prevents the join
      {"ba", {0, 0}, {2, 0}},          // 'b' has no exit class
      {"aq", {0, 2}, {0, -1}},         // a character the font lacks
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto chars = decode_chars(c.text);
    const auto got = choose_glyph(f, chars, find_joins(f, chars));
    ASSERT_EQ(got.size(), c.states.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].state, c.states[i]) << i;
      const Glyph* want = c.glyph_index[i] < 0 ? nullptr : &f.glyphs[static_cast<std::size_t>(c.glyph_index[i])];
      EXPECT_EQ(got[i].glyph, want) << i;
    }
  }
}

TEST(StitchLayout, AfterVariantWinsOverThePlainForm) {
  TolvFont f = joined_font();
  Glyph b_after = glyph(U'b', GlyphForm::Final, 1);
  b_after.after = "x";
  f.glyphs.push_back(b_after);
  const auto chars = decode_chars("ab");
  const auto got = choose_glyph(f, chars, find_joins(f, chars));
  EXPECT_EQ(got[1].glyph, &f.glyphs[4]);
}

TEST(StitchLayout, AdvancesOfSpacesMissingLettersAndSpacing) {
  TolvFont f = joined_font();
  f.joins.clear();
  TextBox b = box_with("a q\n", 20.0f);  // scale 2
  b.letter_spacing_mm = 0.5f;
  const auto chars = decode_chars(b.text);
  const auto adv = stitch_advances(f, chars, choose_glyph(f, chars, find_joins(f, chars)), b);
  ASSERT_EQ(adv.size(), 4u);
  EXPECT_FLOAT_EQ(adv[0], 10.5f);  // 5 mm at scale 2, plus spacing
  EXPECT_FLOAT_EQ(adv[1], 6.5f);   // a space: 0.3 of the size, plus spacing
  EXPECT_FLOAT_EQ(adv[2], 6.5f);   // missing from the font: as a space
  EXPECT_FLOAT_EQ(adv[3], 0.0f);   // line feed
}

TEST(StitchLayout, WithoutJoinsEachLetterInStoredOrderFromTheLast) {
  TolvFont f = joined_font();
  f.joins.clear();
  f.palette.clear();  // font colours on with an empty palette: the box's colour
  std::uint32_t next = 1;
  const auto out = layout_stitch_font(f, box_with("ab", 10.0f), next, nullptr);
  ASSERT_EQ(out.size(), 2u);  // isolated 'a' (one object), isolated 'b'
  EXPECT_EQ(out[0].id, 1u);
  EXPECT_EQ(out[1].id, 2u);
  EXPECT_EQ(out[0].thread_color, (objects::Rgb{1, 1, 1}));
}

// A font that reaches the layout with an unusable em size (an embedded copy
// in an old design) lays out nothing: no infinite or NaN point enters the
// design.
TEST(StitchLayout, AnUnusableEmSizeLaysOutNothing) {
  for (float em : {0.0f, -3.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    TolvFont f = joined_font();
    f.em_mm = em;
    std::uint32_t next = 1;
    EXPECT_TRUE(layout_stitch_font(f, box_with("ab", 10.0f), next, nullptr).empty()) << em;
    EXPECT_EQ(next, 1u);
  }
}

TEST(StitchLayout, ColourSlotsSortLargestFirstAndOverridesWin) {
  TolvFont f = joined_font();
  f.joins.clear();
  f.glyphs = {glyph(U'a', GlyphForm::Isolated, 3, {0, 2, 1})};
  f.palette.push_back({"third", {0, 0, 99}, std::nullopt});
  TextBox b = box_with("a", 10.0f);
  b.color_overrides = {std::nullopt, objects::SlotColor{{7, 7, 7}, std::nullopt}};
  std::uint32_t next = 0;
  const auto out = layout_stitch_font(f, b, next, nullptr);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].id, 1u);  // slot 2
  EXPECT_EQ(out[1].id, 2u);  // slot 1, overridden
  EXPECT_EQ(out[1].thread_color, (objects::Rgb{7, 7, 7}));
  EXPECT_EQ(out[2].id, 0u);  // slot 0
  // Font colours off: the box's colour, stored order.
  b.use_font_colors = false;
  next = 0;
  const auto plain = layout_stitch_font(f, b, next, nullptr);
  EXPECT_EQ(plain[0].id, 0u);
  EXPECT_EQ(plain[1].thread_color, (objects::Rgb{1, 1, 1}));
}

TEST(StitchLayout, ZigzagWidthsScaleWithinLimits) {
  struct Case {
    float designed, size, expect;
  };
  // em 8 mm: size 2 is a quarter, 4 a half, 16 double, 8 the same.
  const Case cases[] = {{2.0f, 2.0f, 1.0f}, {0.8f, 4.0f, 0.8f}, {10.0f, 16.0f, 10.0f},
                        {4.0f, 16.0f, 7.0f}, {0.5f, 8.0f, 0.5f}, {3.0f, 4.0f, 1.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.designed);
    SCOPED_TRACE(c.size);
    TolvFont f;
    f.em_mm = 8.0f;
    std::uint32_t next = 0;
    const auto [key, o] = instantiate_glyph_object(box_with("z", c.size), next, c.size / 8.0f, {0, 0}, std::nullopt,
                                                   false, f, stroke(c.designed), 0, "z");
    EXPECT_EQ(key, 0u);
    const auto* z = o.stitch_style.get_if<objects::StitchStyle::Zigzag>();
    ASSERT_NE(z, nullptr);
    EXPECT_NEAR(z->width_mm, c.expect, 1e-5);
  }
}

TEST(StitchLayout, TurnedOnAGuideAndPullCompensated) {
  TolvFont f;
  f.em_mm = 10.0f;
  TextBox b = box_with("z", 10.0f);
  b.pull_comp_mm = -5.0f;
  io::SavedObject s = stroke(2.0f);
  std::uint32_t next = 0;
  const auto [key, o] =
      instantiate_glyph_object(b, next, 1.0f, {3, 4}, 1.5707964f, false, f, s, 0, "z");
  const auto& seg = o.subpaths[0].segments[0];
  EXPECT_NEAR(seg.p3.x, 3.0f, 1e-5);
  EXPECT_NEAR(seg.p3.y, 5.0f, 1e-5);
  EXPECT_FLOAT_EQ(o.stitch_style.get_if<objects::StitchStyle::Zigzag>()->pull_comp_mm, 0.0f);
}

// A letter's pull compensation is its own plus the box's, kept within the
// 0 to 1 mm the style editor offers, for each style that carries one.
TEST(StitchLayout, BoxPullCompensationAddsWithinTheStyleRange) {
  struct Style {
    const char* name;
    objects::StitchStyle (*make)(float own);
    float (*read)(const objects::StitchStyle&);
  };
  const Style styles[] = {
      {"zigzag",
       [](float own) {
         objects::StitchStyle::Zigzag z;
         z.pull_comp_mm = own;
         return objects::StitchStyle{z};
       },
       [](const objects::StitchStyle& st) { return st.get_if<objects::StitchStyle::Zigzag>()->pull_comp_mm; }},
      {"satin column",
       [](float own) {
         objects::StitchStyle::SatinColumn c;
         c.pull_comp_mm = own;
         return objects::StitchStyle{c};
       },
       [](const objects::StitchStyle& st) { return st.get_if<objects::StitchStyle::SatinColumn>()->pull_comp_mm; }},
      {"applique",
       [](float own) {
         objects::StitchStyle::Applique a;
         a.border_pull_comp_mm = own;
         return objects::StitchStyle{a};
       },
       [](const objects::StitchStyle& st) {
         return st.get_if<objects::StitchStyle::Applique>()->border_pull_comp_mm;
       }},
  };
  struct Case {
    float own, box, expect;
  };
  const Case cases[] = {{1.0f, 1.0f, 1.0f}, {0.6f, 0.7f, 1.0f}, {0.3f, 0.4f, 0.7f},
                        {0.5f, -0.2f, 0.3f}, {0.2f, -5.0f, 0.0f}, {0.0f, 1.0f, 1.0f}};
  for (const Style& style : styles) {
    for (const Case& c : cases) {
      SCOPED_TRACE(style.name);
      SCOPED_TRACE(c.own);
      SCOPED_TRACE(c.box);
      TolvFont f;
      f.em_mm = 10.0f;
      TextBox b = box_with("z", 10.0f);
      b.pull_comp_mm = c.box;
      objects::DesignObject letter;
      objects::Subpath sp;
      sp.segments.push_back({{0, 0}, {0, 0}, {1, 0}, {1, 0}});
      letter.subpaths = {sp, sp};
      letter.stitch_style = style.make(c.own);
      std::uint32_t next = 0;
      const auto [key, o] = instantiate_glyph_object(b, next, 1.0f, {0, 0}, std::nullopt, false, f,
                                                     io::object_to_saved(letter), 0, "z");
      EXPECT_NEAR(style.read(o.stitch_style), c.expect, 1e-6f);
    }
  }
}

}  // namespace

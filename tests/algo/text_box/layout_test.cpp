/*
 * Checks text layout with exact numbers, using made-up advances so that no font is needed. UTF-8
 * text is first decoded to code points, then paired with one advance per code point and placed
 * either in a box or along a guide curve. Placements carry the character's index in the decoded
 * text, which is how results are matched after spaces and line feeds drop out. The later tests
 * cover turning glyph contours into subpaths and wrapping those in an object with a name, an id
 * and a stitch style. The tests share only small helpers and no state.
 */
#include "algo/text_box/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using text_box::TextAlign;
using text_box::TextBox;
using namespace text_box::layout;

// Starts from a default TextBox, so a test sets only the fields it is about. The origin is the
// lower corner for a positive height because y grows upward. OutlineObject relies on the id 7, and
// the expected baselines on the size of 10 mm.
TextBox box_at(float x, float y, float w, float h) {
  TextBox b;
  b.id = 7;
  b.rect_origin = {x, y};
  b.rect_size = {w, h};
  b.size_mm = 10.0f;
  return b;
}

// Spaces, tabs and line feeds get an advance too, since advances are matched to characters by
// index.
std::vector<float> unit_advances(const std::u32string& s) { return std::vector<float>(s.size(), 1.0f); }

struct Pos {
  std::size_t index;
  float x, y;
};

struct BoxCase {
  const char* what;
  const char* text;
  float width;
  bool wrap;
  TextAlign align;
  std::vector<Pos> expect;  // selected placements, by index in the text
  std::size_t count;        // number of placements
};

// Worked numbers for a 10 mm wide box: "ab" is 2 wide, so centering starts it at (10 - 2) / 2 = 4
// and right alignment at 10 - 2 = 8. A trailing tab makes the width 3 and the start 3.5. In the
// first case "hello world" needs 11 mm of 9, so 'w' (index 6) moves to x = 0 on the next line and
// 'd' (index 10) lands at x = 4.
TEST(PlaceInBox, BreaksAlignsAndPlaces) {
  // Every character advances 1 mm; the box's top is at y = 100, size 10 mm,
  // so line k has its baseline at 90 - 10 k.
  const std::vector<BoxCase> cases = {
      {"second word wraps whole", "hello world", 9.0f, true, TextAlign::Left, {{0, 0, 90}, {6, 0, 80}, {10, 4, 80}}, 10},
      {"no wrap runs past the box", "hello world", 9.0f, false, TextAlign::Left, {{6, 6, 90}, {10, 10, 90}}, 10},
      {"word wider than the box stays whole", "abcdefghij", 3.0f, true, TextAlign::Left, {{9, 9, 90}}, 10},
      {"trailing space ignored by center", "ab ", 10.0f, true, TextAlign::Center, {{0, 4, 90}}, 2},
      {"trailing tab counted by center", "ab\t", 10.0f, true, TextAlign::Center, {{0, 3.5f, 90}}, 2},
      {"trailing space ignored by right", "ab ", 10.0f, true, TextAlign::Right, {{0, 8, 90}}, 2},
      {"right without trailing space", "ab", 10.0f, true, TextAlign::Right, {{1, 9, 90}}, 2},
      {"trailing line feed adds no line", "a\n", 10.0f, true, TextAlign::Left, {{0, 0, 90}}, 1},
      {"two line feeds leave an empty line", "a\n\nb", 10.0f, true, TextAlign::Left, {{0, 0, 90}, {3, 0, 70}}, 2},
      {"only spaces and line feeds", "  \n ", 10.0f, true, TextAlign::Left, {}, 0},
      {"empty text", "", 10.0f, true, TextAlign::Left, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TextBox b = box_at(0, 80, c.width, 20);
    b.wrap = c.wrap;
    b.align = c.align;
    const auto chars = decode_chars(c.text);
    const auto got = place_in_box(chars, unit_advances(chars), b);
    // The total catches a placement made for a space, tab or line feed, which the selected entries
    // alone would not reveal.
    ASSERT_EQ(got.size(), c.count);
    for (const auto& e : c.expect) {
      // Searched by index because skipped characters shift the positions in the result: 'w' has
      // index 6 in "hello world" but is the sixth placement.
      const auto it = std::find_if(got.begin(), got.end(), [&](const GlyphPlacement& p) { return p.index == e.index; });
      ASSERT_NE(it, got.end()) << "index " << e.index;
      EXPECT_FLOAT_EQ(it->pos.x, e.x) << "index " << e.index;
      EXPECT_FLOAT_EQ(it->pos.y, e.y) << "index " << e.index;
      // Text in a box carries no angle at all, unlike text on a guide, where even a horizontal
      // character has the angle 0.
      EXPECT_FALSE(it->angle.has_value());
    }
  }
}

TEST(PlaceInBox, NegativeSizeCoversTheSameBox) {
  const auto chars = decode_chars("ab cd\nef");
  TextBox pos = box_at(10, 20, 4, 30);
  // From (14, 50) with size (-4, -30) the box spans x 10 to 14 and y 20 to 50, the same area as
  // the positive one.
  TextBox neg = box_at(14, 50, -4, -30);
  for (auto align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
    pos.align = neg.align = align;
    EXPECT_EQ(place_in_box(chars, unit_advances(chars), pos), place_in_box(chars, unit_advances(chars), neg));
  }
}

TEST(PlaceInBox, LineSpacingAddsToThePitch) {
  TextBox b = box_at(0, 0, 50, 40);
  b.line_spacing_mm = 2.5f;
  const auto chars = decode_chars("a\nb\nc");
  const auto got = place_in_box(chars, unit_advances(chars), b);
  ASSERT_EQ(got.size(), 3u);
  // Top 40 less one size of 10 gives the first baseline at 30; two pitches of 10 + 2.5 put the
  // third at 5. The extra spacing is not added above the first line.
  EXPECT_FLOAT_EQ(got[2].pos.y, 40.0f - 10.0f - 2 * 12.5f);
}

TEST(PlaceOnPath, AlignsAlongTheGuideAndPilesAtTheEnd) {
  // A straight cubic with evenly spaced control points, so x is 30 t and distances along the guide
  // can be read off as x.
  const std::vector<objects::CubicSegment> guide = {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}};
  const auto chars = decode_chars("abcd  ");
  std::vector<float> adv(chars.size(), 2.0f);
  const auto left = place_on_path(chars, adv, TextAlign::Left, guide);
  // Six characters go in, but the two trailing spaces get no placement.
  ASSERT_EQ(left.size(), 4u);
  EXPECT_NEAR(left[1].pos.x, 2.0f, 1e-3);
  EXPECT_NEAR(*left[1].angle, 0.0f, 1e-5);
  // Trailing spaces do not shift centred text: width 8 on a 30 mm guide.
  const auto center = place_on_path(chars, adv, TextAlign::Center, guide);
  // (30 - 8) / 2 = 11; counting the two spaces would give a width of 12 and a start at 9.
  EXPECT_NEAR(center[0].pos.x, 11.0f, 1e-3);
  const auto right = place_on_path(chars, adv, TextAlign::Right, guide);
  // The text starts at 30 - 8 = 22 and the fourth character stands 3 * 2 mm further on.
  EXPECT_NEAR(right[3].pos.x, 28.0f, 1e-3);
  // Longer than the guide: the last characters pile at its end.
  std::vector<float> wide(chars.size(), 12.0f);
  // Starts fall at 0, 12, 24 and 36 mm; the last is held at the guide's length of 30 instead of
  // being dropped.
  const auto piled = place_on_path(chars, wide, TextAlign::Left, guide);
  EXPECT_NEAR(piled[2].pos.x, 24.0f, 1e-3);
  EXPECT_NEAR(piled[3].pos.x, 30.0f, 1e-3);
  EXPECT_TRUE(place_on_path(chars, adv, TextAlign::Left, {}).empty());
}

TEST(PlaceOnPath, TurnsCharactersToTheGuideDirection) {
  // Runs straight up, so the expected angle is a quarter turn in radians, measured
  // counterclockwise from the x axis.
  const std::vector<objects::CubicSegment> up = {{{5, 0}, {5, 1}, {5, 2}, {5, 3}}};
  const auto chars = decode_chars("a");
  const auto got = place_on_path(chars, {1.0f}, TextAlign::Left, up);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(*got[0].angle, std::numbers::pi_v<float> / 2, 1e-4);
}

// The ellipsis (three bytes in UTF-8) comes on top of the eight kept characters, so a shortened
// name has nine.
TEST(ShortName, KeepsEightCharactersAndShortensNine) {
  EXPECT_EQ(short_name(decode_chars("abcdefgh")), "abcdefgh");
  EXPECT_EQ(short_name(decode_chars("abcdefghi")), "abcdefgh\xE2\x80\xA6");
  // Characters, not bytes: eight two-byte letters keep the name.
  EXPECT_EQ(short_name(decode_chars("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9")),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
}

// Each byte that cannot be decoded yields its own U+FFFD, so a bad two-byte sequence counts as two
// characters.
TEST(DecodeChars, MalformedBytesReadAsReplacement) {
  EXPECT_EQ(decode_chars("a\xE2\x82\xACz"), (std::u32string{U'a', 0x20AC, U'z'}));
  // The literal is split because a hex escape takes every hex digit that follows, and 'b' is one.
  EXPECT_EQ(decode_chars("a\xFF" "b"), (std::u32string{U'a', 0xFFFD, U'b'}));
  EXPECT_EQ(decode_chars("\xC0\x80"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
  EXPECT_EQ(decode_chars("\xE2\x82"), (std::u32string{0xFFFD, 0xFFFD}));  // cut short
}

// Sizes below 6 mm get a zigzag, 6 mm itself already a fill. The zigzag widths fit 0.06 of the
// size with a floor of 0.3: 5.99 gives 0.3594, while 4.0 would give 0.24 and is raised. A negative
// pull compensation comes out as 0.
TEST(OutlineStyle, FollowsTheTextSize) {
  struct Case {
    float size, pull;
    bool zigzag;
    float width, pull_out;
  };
  const Case cases[] = {{5.99f, 0.0f, true, 0.3594f, 0.0f},
                        {4.0f, 0.2f, true, 0.3f, 0.2f},
                        {1.0f, -0.5f, true, 0.3f, 0.0f},
                        {6.0f, 0.0f, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto style = outline_style(c.size, c.pull);
    if (c.zigzag) {
      const auto* z = style.get_if<objects::StitchStyle::Zigzag>();
      ASSERT_NE(z, nullptr);
      EXPECT_NEAR(z->width_mm, c.width, 1e-6);
      EXPECT_FLOAT_EQ(z->spacing_mm, 0.35f);
      EXPECT_FLOAT_EQ(z->pull_comp_mm, c.pull_out);
    } else {
      const auto* f = style.get_if<objects::StitchStyle::Fill>();
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->fill_rule, objects::FillRule::NonZero);
      EXPECT_FLOAT_EQ(f->inset_mm, 0.0f);
      EXPECT_FALSE(f->use_inset);
    }
  }
}

TEST(GlyphPathBuilder, MapsClosesAndElevates) {
  // Scale 0.5 mm per unit, turned a quarter, moved to (10, 20).
  GlyphPathBuilder b({10, 20}, 0.5f, std::numbers::pi_v<float> / 2);
  b.move_to(0, 0);
  b.line_to(2, 0);
  b.quad_to(2, 2, 0, 2);
  b.close();  // last point differs from the start: a closing line
  b.move_to(0, 0);
  b.line_to(4, 0);
  b.line_to(0, 0);
  b.close();  // returns to its start: no extra segment
  b.move_to(9, 9);  // nothing drawn: dropped
  const auto subs = b.finish();
  ASSERT_EQ(subs.size(), 2u);
  ASSERT_EQ(subs[0].segments.size(), 3u);
  EXPECT_TRUE(subs[0].closed);
  // A closed contour has as many anchors as segments, since the last segment ends on the first
  // anchor.
  EXPECT_EQ(subs[0].node_modes.size(), 3u);
  EXPECT_EQ(subs[0].anchor_props.size(), 3u);
  const auto& line = subs[0].segments[0];
  EXPECT_NEAR(line.p3.x, 10.0f, 1e-5);
  EXPECT_NEAR(line.p3.y, 21.0f, 1e-5);
  // Lines are stored as cubics whose first handle sits on the start point.
  EXPECT_EQ(line.p1, line.p0);
  const auto& quad = subs[0].segments[1];
  // Control (2, 2) maps to (9, 21); the first handle lies 2/3 of the way to it.
  EXPECT_NEAR(quad.p1.x, 10.0f + (9.0f - 10.0f) * 2 / 3, 1e-5);
  EXPECT_NEAR(quad.p1.y, 21.0f, 1e-5);
  // The quad ends at (0, 2), mapped to (9, 20), so close() has to add this line back to the start
  // at (10, 20).
  EXPECT_NEAR(subs[0].segments[2].p3.x, 10.0f, 1e-5);
  EXPECT_NEAR(subs[0].segments[2].p3.y, 20.0f, 1e-5);
  EXPECT_EQ(subs[1].segments.size(), 2u);
}

TEST(GlyphPathBuilder, OpenContourStaysOpen) {
  GlyphPathBuilder b({0, 0}, 1.0f, 0.0f);
  b.line_to(1, 0);  // begins implicitly
  b.curve_to(1, 1, 2, 1, 2, 0);
  const auto subs = b.finish();
  ASSERT_EQ(subs.size(), 1u);
  EXPECT_FALSE(subs[0].closed);
  // Exact comparison works here because scale 1 and angle 0 leave the coordinates unchanged.
  EXPECT_EQ(subs[0].segments[1].p2, (objects::Vec2{2, 1}));
}

TEST(OutlineObject, CarriesTheBoxAndTakesAnId) {
  TextBox b = box_at(0, 0, 10, 10);
  // Above the 6 mm limit, so the object is expected to carry a fill.
  b.size_mm = 8.0f;
  b.thread_color = {1, 2, 3};
  b.thread_color_source = objects::ColorSource{4, "Red", "P"};
  std::uint32_t next = 40;
  // Without subpaths there is no object, and the id counter must stay put so that no id is used
  // up.
  EXPECT_FALSE(outline_object(b, decode_chars("x"), {}, next).has_value());
  EXPECT_EQ(next, 40u);
  objects::Subpath s;
  s.segments.push_back({{0, 0}, {0, 0}, {1, 1}, {1, 1}});
  const auto o = outline_object(b, decode_chars("lettering"), {s}, next);
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->id, 40u);
  EXPECT_EQ(next, 41u);
  EXPECT_EQ(o->name, "letterin\xE2\x80\xA6");
  EXPECT_EQ(o->text_box_id, 7u);
  EXPECT_EQ(o->thread_color, b.thread_color);
  EXPECT_EQ(o->thread_color_source, b.thread_color_source);
  EXPECT_TRUE(o->stale);
  EXPECT_TRUE(o->stitch_style.is<objects::StitchStyle::Fill>());
}

}  // namespace

namespace {

// Lettering sets a text's first characters only, however long the text;
// characters of every byte length count as one each.
TEST(LetteringChars, SetsTheFirstCharactersOfALongText) {
  using text_box::layout::kMaxLetteringChars;
  using text_box::layout::lettering_chars;
  struct Case {
    const char* what;
    std::string text;
    std::size_t count;
    char32_t last;
  };
  // Five characters over the limit and four bytes each, so a cut made by bytes would give a
  // different count.
  std::string four_byte;
  for (std::size_t i = 0; i < kMaxLetteringChars + 5; ++i) four_byte += "\xF0\x9F\x8C\xB9";  // U+1F339
  // In the malformed case the bad byte is exactly the last character allowed: it becomes U+FFFD
  // and "bc" falls outside.
  const Case cases[] = {
      {"short text whole", "Rose", 4, U'e'},
      {"300,000 letters", std::string(300'000, 'A'), kMaxLetteringChars, U'A'},
      {"four-byte characters", four_byte, kMaxLetteringChars, U'\U0001F339'},
      {"a malformed byte counts once", std::string(kMaxLetteringChars - 1, 'a') + "\xFF" + "bc", kMaxLetteringChars,
       U'\uFFFD'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u32string chars = lettering_chars(c.text);
    // Must stop the test on a mismatch, as back() on an empty string is undefined.
    ASSERT_EQ(chars.size(), c.count);
    EXPECT_EQ(chars.back(), c.last);
  }
}

}  // namespace

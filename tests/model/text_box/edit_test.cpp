/*
 * Checks how text boxes are created, placed, resized, recoloured and written back to the object
 * list. The geometry helpers return an origin and a size, and a box may hold a negative size until
 * box_rect puts its corners in order. apply_text_box_edit finds the stored box by id and requests
 * a new layout only if the edit changed something.
 */
#include "model/text_box/edit.h"

#include <gtest/gtest.h>

namespace {

using namespace text_box;
using objects::Vec2;

TEST(NewTextBox, TakesOrbitOrTheBoldBuiltInFont) {
  // A name that merely starts with orbit does not match, so the bundled font is used.
  const TextBox plain = new_text_box(4, 1, 2, 80, 12, {"/f/script.tolvfont", "/f/orbit-light.tolvfont"});
  EXPECT_EQ(plain.font, FontRef(font::Bundled{true}));
  EXPECT_EQ(plain.text, "Text");
  EXPECT_TRUE(plain.needs_layout);
  EXPECT_EQ(plain.rect_size, (Vec2{80, 12}));
  // The match ignores case, and the first hit in the list wins over the later one.
  const TextBox orbit = new_text_box(4, 0, 0, 1, 1, {"/f/a.tolvfont", "/g/ORBIT.tolvfont", "/h/orbit.tolvfont"});
  EXPECT_EQ(orbit.font, FontRef(font::Custom{"/g/ORBIT.tolvfont"}));
}

TEST(SetColorOverride, KeepsTheListCompact) {
  TextBox b;
  const objects::SlotColor red{{255, 0, 0}, std::nullopt};
  b.set_color_override(3, red);
  ASSERT_EQ(b.color_overrides.size(), 4u);
  EXPECT_FALSE(b.color_overrides[0] || b.color_overrides[1] || b.color_overrides[2]);
  EXPECT_EQ(b.color_overrides[3], red);
  b.set_color_override(1, red);
  // Clearing slot 3 also removes the empty slot 2 behind the last colour, so the list shrinks from
  // 4 to 2 entries.
  b.set_color_override(3, std::nullopt);
  EXPECT_EQ(b.color_overrides.size(), 2u);
  b.set_color_override(1, std::nullopt);
  EXPECT_TRUE(b.color_overrides.empty());
  b.set_color_override(6, std::nullopt);  // resetting beyond the list adds nothing
  EXPECT_TRUE(b.color_overrides.empty());
}

TEST(BoxRect, NegativeSizeCoversTheSameRectangle) {
  TextBox a, b;
  a.rect_origin = {0, 0};
  a.rect_size = {10, 5};
  b.rect_origin = {10, 5};
  b.rect_size = {-10, -5};
  EXPECT_EQ(box_rect(a), box_rect(b));
}

TEST(PlacedBox, ClickOrDrag) {
  struct Case {
    Vec2 p, q, origin, size;
  };
  // Being under 2 mm on one axis is enough for a click, even with 25 mm on the other. A click puts
  // an 80 by 12 box at the press point.
  const Case cases[] = {
      {{5, 5}, {5.5f, 30}, {5, 5}, {80, 12}},   // 0.5 mm across: a click
      {{5, 5}, {1, 1}, {1, 1}, {4, 4}},         // dragged down-left
      {{5, 5}, {7, 7}, {5, 5}, {2, 2}},         // exactly 2 mm: a drag
  };
  for (const auto& c : cases) {
    const auto [o, s] = placed_box(c.p, c.q);
    EXPECT_EQ(o, c.origin);
    EXPECT_EQ(s, c.size);
  }
}

TEST(ResizedBox, SidesFollowAndNeverShrinkBelowFive) {
  const Rect r{0, 0, 20, 10};
  struct Case {
    std::uint8_t h;
    Vec2 q, origin, size;
  };
  // The y axis points up, so the top edge is the larger y. Dragging the right edge to -10 swaps
  // the sides, and the box then spans -10 to 0. Raising the bottom edge to 8 leaves a height of 2,
  // which is widened to 5 upwards from the new minimum corner.
  const Case cases[] = {
      {4, {30, 99}, {0, 0}, {30, 10}},     // right edge: only max x
      {0, {-5, 15}, {-5, 0}, {25, 15}},    // top-left corner
      {4, {-10, 0}, {-10, 0}, {10, 10}},   // right edge past the left one flips
      {6, {0, 8}, {0, 8}, {20, 5}},        // bottom edge up to 2 mm: 5 mm from the min corner
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.h));
    const auto [o, s] = resized_box(c.h, r, c.q);
    EXPECT_EQ(o, c.origin);
    EXPECT_EQ(s, c.size);
  }
  EXPECT_EQ(handle_positions(r)[1], (Vec2{10, 10}));
  EXPECT_EQ(handle_positions(r)[7], (Vec2{20, 0}));
}

}  // namespace

#include "model/objects/object_list.h"

namespace {

TEST(SetThreadColor, NewColourDropsThePaletteReference) {
  text_box::TextBox b;
  b.thread_color = {1, 2, 3};
  b.thread_color_source = objects::ColorSource{1, "Navy", "Madeira"};
  // Setting the same colour again reports no change and must keep the palette source.
  EXPECT_FALSE(text_box::set_thread_color(b, {1, 2, 3}));
  EXPECT_TRUE(b.thread_color_source.has_value());
  EXPECT_TRUE(text_box::set_thread_color(b, {9, 9, 9}));
  EXPECT_FALSE(b.thread_color_source.has_value());
}

TEST(ApplyTextBoxEdit, WritesBackAndAsksForLayout) {
  objects::ObjectList list;
  list.text_boxes.push_back(text_box::new_text_box(3, 0, 0, 10, 10));
  // A new box already asks for layout, so the flag is cleared to make the effect of the edit
  // visible.
  list.text_boxes[0].needs_layout = false;
  text_box::TextBox edited = list.text_boxes[0];
  EXPECT_FALSE(text_box::apply_text_box_edit(list, edited));
  EXPECT_FALSE(list.text_boxes[0].needs_layout);
  edited.text = "Hi";
  EXPECT_TRUE(text_box::apply_text_box_edit(list, edited));
  EXPECT_EQ(list.text_boxes[0].text, "Hi");
  EXPECT_TRUE(list.text_boxes[0].needs_layout);
  // An unknown id is refused; the edited copy is not added as a new box.
  edited.id = 99;  // the box is gone
  EXPECT_FALSE(text_box::apply_text_box_edit(list, edited));
}

}  // namespace

#include "model/reference/drag.h"

#include <gtest/gtest.h>

#include <cmath>

namespace reference {
namespace {

using geom::Vec2;

// One 100 x 50 mm picture (378 x 189 px) at (10, 0), nothing selected.
ReferenceImageList one_picture() {
  ReferenceImageList list;
  ReferenceImage r = record_from_path("a.png");
  r.pixel_size = std::pair{378u, 189u};
  r.position_mm = {10, 0};
  list.images.push_back(r);
  return list;
}

DragInput at(Vec2 p, bool pressed, bool held, bool released) {
  DragInput in;
  in.p = p;
  in.pressed = pressed;
  in.held = held;
  in.released = released;
  in.click_tolerance = 2 / 3.7795f;
  in.hit_radius = 6 / 3.7795f;
  in.rotation_offset = 10 / 3.7795f;
  return in;
}

// A press at a, held moves through b, release at b.
DragOutcome drag_from(ReferenceImageList& list, RefDrag& d, Vec2 a, Vec2 b, bool ctrl = false) {
  DragInput press = at(a, true, true, false);
  const DragOutcome first = reference_drag_step(list, d, press);
  DragInput move = at(b, false, true, false);
  move.ctrl = ctrl;
  reference_drag_step(list, d, move);
  reference_drag_step(list, d, at(b, false, false, true));
  return first;
}

TEST(ReferenceDrag, PickMoveAndSwitchHandleModes) {
  ReferenceImageList list = one_picture();
  RefDrag d;
  // A click on the image selects it and claims the pointer.
  const DragOutcome first = drag_from(list, d, {10, 0}, {10, 0});
  EXPECT_TRUE(first.claimed);
  EXPECT_TRUE(first.clear_selection);
  EXPECT_EQ(list.selected, 0u);
  EXPECT_FALSE(list.rotate_handles);
  // Clicks on the selected image switch the handles back and forth.
  drag_from(list, d, {10, 0}, {10.1f, 0});
  EXPECT_TRUE(list.rotate_handles);
  drag_from(list, d, {10, 0}, {10, 0});
  EXPECT_FALSE(list.rotate_handles);
  // The image follows from the first step (the small click above moved it
  // by 0.1 mm); a drag moves it and does not switch.
  EXPECT_NEAR(list.images[0].position_mm.x, 10.1f, 1e-5f);
  list.images[0].position_mm = {10, 0};
  drag_from(list, d, {10, 0}, {15, 3});
  EXPECT_EQ(list.images[0].position_mm, Vec2(15, 3));
  EXPECT_FALSE(list.rotate_handles);
  // A press on empty canvas deselects and leaves the pointer alone.
  const DragOutcome empty = drag_from(list, d, {200, 200}, {200, 200});
  EXPECT_FALSE(empty.claimed);
  EXPECT_FALSE(list.selected);
  // A picture not loaded yet cannot be picked.
  list.images[0].pixel_size.reset();
  EXPECT_FALSE(drag_from(list, d, {15, 3}, {15, 3}).claimed);
}

TEST(ReferenceDrag, HandlesOfATurnedScaledPictureResizeWhereDrawn) {
  ReferenceImageList list = one_picture();
  list.selected = 0;
  ReferenceImage& r = list.images[0];
  r.rotation = 30 * 3.14159265f / 180;
  r.scale = {2, 0.5f};
  const auto hs = resize_handles(*frame_of(r));
  for (int h = 0; h < 8; ++h) {
    RefDrag d;
    ReferenceImageList copy = list;
    const DragOutcome o = reference_drag_step(copy, d, at(hs[std::size_t(h)], true, true, false));
    EXPECT_TRUE(o.claimed);
    const auto* rs = std::get_if<DragResizing>(&d.state);
    ASSERT_TRUE(rs) << h;
    EXPECT_EQ(rs->start.handle, h);
  }
}

TEST(ReferenceDrag, EdgeHandleChangesOneAxisUnderTheAspectLock) {
  ReferenceImageList list = one_picture();
  list.selected = 0;
  ASSERT_TRUE(list.lock_aspect);
  const Vec2 top = resize_handles(*frame_of(list.images[0]))[1];
  RefDrag d;
  drag_from(list, d, top, top + Vec2{7, 50.007f});
  EXPECT_FLOAT_EQ(list.images[0].scale.x, 1.0f);
  EXPECT_NEAR(list.images[0].scale.y, 2.0f, 1e-4f);
  EXPECT_TRUE(std::holds_alternative<DragIdle>(d.state));
}

TEST(ReferenceDrag, RotationTurnsAboutTheFrameCentreInStepsWithCtrl) {
  ReferenceImageList list = one_picture();
  list.selected = 0;
  list.rotate_handles = true;
  const auto f = *frame_of(list.images[0]);
  const Vec2 handle = rotation_handles(f, 10 / 3.7795f)[1];  // top right
  const Vec2 c = f.centre();
  const Vec2 arm = handle - c;
  // Turn the pointer by 20 degrees: with Ctrl the image turns by 15.
  const float a = 20 * 3.14159265f / 180;
  const Vec2 to = c + Vec2{arm.x * std::cos(a) - arm.y * std::sin(a), arm.x * std::sin(a) + arm.y * std::cos(a)};
  RefDrag d;
  ReferenceImageList snapped = list;
  drag_from(snapped, d, handle, to, true);
  EXPECT_NEAR(snapped.images[0].rotation, 15 * 3.14159265f / 180, 1e-4f);
  EXPECT_NEAR(snapped.images[0].position_mm.x, 10, 1e-4f);  // turned about its own centre
  drag_from(list, d, handle, to, false);
  EXPECT_NEAR(list.images[0].rotation, a, 1e-4f);
}

}  // namespace
}  // namespace reference

/*
 * Checks the operations on reference pictures: recognising and naming files, measuring, hitting
 * handles, resizing and changing the list. A record starts without a pixel size, and until one is
 * set, size, frame and hits give nothing. From then on natural size, scale, rotation and position
 * determine the frame, an upright box around the turned picture that carries the handles. List
 * operations return false when they cannot apply, and queue the sprite of a replaced or deleted
 * picture for removal.
 */
#include "model/reference/ops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace reference {
namespace {

using geom::Vec2;

// Sets the pixel size by hand, as if loading had finished; record_from_path leaves it unset.
ReferenceImage picture(std::uint32_t w, std::uint32_t h) {
  ReferenceImage r = record_from_path("/pics/sketch.png");
  r.pixel_size = std::pair{w, h};
  return r;
}

TEST(ReferencePaths, PictureTypesAndNames) {
  struct Case {
    const char* path;
    bool picture;
    const char* name;
  };
  // Only the last path component and its last extension count, in any letter case.
  // "/dir.png/readme" is therefore no picture, and "/dir/.png", with nothing before the dot, keeps
  // its whole name. A path without a file name falls back to "image".
  const Case cases[] = {
      {"/home/a/Photo.PNG", true, "Photo"},
      {"C:\\scans\\page.jpeg", true, "page"},
      {"x.Jpg", true, "x"},
      {"a/b.webp", true, "b"},
      {"a/b.gif", true, "b"},
      {"a/b.bmp", true, "b"},
      {"notes.txt", false, "notes"},
      {"archive.png.zip", false, "archive.png"},
      {"/dir/.png", false, ".png"},
      {"/dir/..", false, ".."},
      {"/dir.png/readme", false, "readme"},
      {"/dir/", false, "image"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_picture_path(c.path), c.picture) << c.path;
    EXPECT_EQ(stem_name_for(c.path), c.name) << c.path;
  }
  const ReferenceImage r = record_from_path("/home/a/Photo.PNG");
  EXPECT_EQ(r.path, "/home/a/Photo.PNG");
  EXPECT_EQ(r.position_mm, Vec2(0, 0));
  EXPECT_EQ(r.scale, Vec2(1, 1));
  EXPECT_FLOAT_EQ(r.opacity, 0.5f);
  EXPECT_FALSE(size_mm(r));
}

TEST(ReferenceGeometry, NaturalSizeIsOnePixelPerNinetySixthOfAnInch) {
  // 96 pixels per 25.4 mm is about 3.7795 per mm, so 378 px give 100.013 mm and 189 px give 50.007
  // mm.
  const auto s = size_mm(picture(378, 189));
  ASSERT_TRUE(s);
  EXPECT_NEAR(s->x, 100.013f, 1e-3f);
  EXPECT_NEAR(s->y, 50.007f, 1e-3f);
  // Unturned and unscaled, the frame is the picture.
  ReferenceImage r = picture(378, 189);
  // The position is the picture's centre: the left edge lies at 10 - 50.0065 = -40.0065 and the
  // top at -5 + 25.0035 = 20.0035.
  r.position_mm = {10, -5};
  const auto f = frame_of(r);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->min_x, 10 - 50.0065f, 1e-3f);
  EXPECT_NEAR(f->max_y, -5 + 25.0035f, 1e-3f);
}

TEST(ReferenceGeometry, EveryHandleIsHitWhereItIsDrawn) {
  ReferenceImage r = picture(378, 189);
  r.position_mm = {12, 7};
  r.rotation = 30 * 3.14159265f / 180;
  r.scale = {2, 0.5f};
  const auto f = frame_of(r);
  ASSERT_TRUE(f);
  // The box around the picture of 200.026 x 25.0035 mm turned by 30 degrees.
  const float hw = 100.013f * std::cos(r.rotation) + 12.50175f * std::sin(r.rotation);
  // Both half sides project onto each axis and add up, giving about 92.9 and 60.8 mm. This holds
  // only if the scale is applied along the picture's own axes, before the turn.
  const float hh = 100.013f * std::sin(r.rotation) + 12.50175f * std::cos(r.rotation);
  EXPECT_NEAR(f->max_x - f->min_x, 2 * hw, 1e-3f);
  EXPECT_NEAR(f->max_y - f->min_y, 2 * hh, 1e-3f);
  EXPECT_NEAR(f->centre().x, 12, 1e-4f);
  EXPECT_NEAR(f->centre().y, 7, 1e-4f);

  const float radius = 6 / 3.7795f, offset = 10 / 3.7795f;
  const auto resize = resize_handles(*f);
  for (int i = 0; i < 8; ++i) {
    const Vec2 h = resize[std::size_t(i)];
    EXPECT_EQ(hit_handle(r, h, radius, false, offset), i) << "resize handle " << i;
    EXPECT_EQ(hit_handle(r, h + Vec2{radius * 0.7f, 0}, radius, false, offset), i) << "resize handle " << i;
    // At 1.1 radii on both axes the point misses whether the hit area is round or square.
    EXPECT_FALSE(hit_handle(r, h + Vec2{radius * 1.1f, radius * 1.1f}, radius, false, offset)) << i;
  }
  const auto turn = rotation_handles(*f, offset);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(hit_handle(r, turn[std::size_t(i)], radius, true, offset), i) << "rotation handle " << i;
    // Rotation handles lie off the frame corner by the offset.
    const Vec2 corner = resize[std::size_t(i < 2 ? i * 2 : 5 + (i - 2) * 2)];
    // The offset is the straight distance from the corner, not a shift on each axis.
    EXPECT_NEAR(geom::distance(turn[std::size_t(i)], corner), offset, 1e-4f);
  }
  // The frame's corners lie outside the turned picture; its centre on it.
  EXPECT_FALSE(hit_image(r, resize[0]));
  EXPECT_TRUE(hit_image(r, f->centre()));
  // Along the picture's own long axis, 99 mm from the centre is on it.
  const Vec2 along{std::cos(r.rotation), std::sin(r.rotation)};
  // Half the scaled length is 100.013 mm, so 99 is just inside and 101 just outside.
  EXPECT_TRUE(hit_image(r, r.position_mm + along * 99));
  EXPECT_FALSE(hit_image(r, r.position_mm + along * 101));
  // Unknown size: nothing to hit.
  ReferenceImage loading = record_from_path("a.png");
  // Even a radius of 100 mm around the record's own position hits nothing.
  EXPECT_FALSE(hit_handle(loading, {0, 0}, 100, false, offset));
  EXPECT_FALSE(hit_image(loading, {0, 0}));
}

// The side or corner opposite the handle stays fixed unless the resize is about the centre. An
// edge handle ignores sideways movement and the lock, but `uniform` makes it scale both axes.
TEST(ReferenceResize, AspectLockHoldsForCornersOnly) {
  struct Case {
    const char* name;
    int handle;
    Vec2 drag_by;  // from the handle's point
    bool about_centre, uniform, lock;
    Vec2 scale, position;
  };
  // A 100 x 50 mm picture (378 x 189 px) at the origin: the top-right handle
  // is at (50.0065, 25.0035), the top handle at (0, 25.0035).
  const float w = 100.013f, h = 50.007f;
  // In the locked corner row the pointer is projected onto the diagonal from the opposite corner.
  // The diagonal is (w, h) and the pointer ends at (2w, h), so with w = 2h the scale is (2w*w +
  // h*h) / (w*w + h*h) = 9/5 = 1.8. The fixed corner then moves the centre by half of the extra
  // 0.8, to (0.4w, 0.4h).
  const Case cases[] = {
      {"edge, lock on: only y", 1, {30, h}, false, false, true, {1, 2}, {0, h / 2}},
      {"corner, lock on: uniform", 2, {w, 0}, false, false, true, {1.8f, 1.8f}, {0.4f * w, 0.4f * h}},
      {"corner, lock off: per axis", 2, {w, 0}, false, false, false, {2, 1}, {w / 2, 0}},
      {"corner about the centre", 2, {w / 2, h / 2}, true, false, false, {2, 2}, {0, 0}},
      {"shift on an edge: uniform", 4, {w, 0}, false, true, false, {2, 2}, {w / 2, 0}},
  };
  for (const auto& c : cases) {
    ReferenceImage r = picture(378, 189);
    const ResizeStart st = begin_resize(r, c.handle);
    apply_resize(r, st, st.handle_point + c.drag_by, c.about_centre, c.uniform, c.lock);
    EXPECT_NEAR(r.scale.x, c.scale.x, 1e-3f) << c.name;
    EXPECT_NEAR(r.scale.y, c.scale.y, 1e-3f) << c.name;
    EXPECT_NEAR(r.position_mm.x, c.position.x, 1e-2f) << c.name;
    EXPECT_NEAR(r.position_mm.y, c.position.y, 1e-2f) << c.name;
  }
  // Dragging a handle across its anchor never gives a negative or vanishing
  // scale.
  ReferenceImage r = picture(378, 189);
  const ResizeStart st = begin_resize(r, 4);
  // The pointer on the anchor asks for zero width; the scale stops at 0.01.
  apply_resize(r, st, st.anchor, false, false, true);
  EXPECT_NEAR(r.scale.x, 0.01f, 1e-6f);
}

TEST(ReferenceList, DeleteAndReorder) {
  ReferenceImageList list;
  for (const char* p : {"a.png", "b.png", "c.png"}) list.images.push_back(record_from_path(p));
  // Only b has a sprite, so the removal queued later can be traced to it after the reordering.
  list.images[1].sprite = 41;
  EXPECT_FALSE(move_selected(list, -1));  // nothing selected
  list.selected = 2;
  EXPECT_FALSE(move_selected(list, +1));
  // c swaps places with b, and the selection follows c to index 1.
  ASSERT_TRUE(move_selected(list, -1));
  EXPECT_EQ(list.selected, 1u);
  EXPECT_EQ(list.images[1].name, "c");
  EXPECT_EQ(list.images[2].name, "b");
  list.selected = 0;
  EXPECT_FALSE(move_selected(list, -1));

  list.selected = 2;  // b, with a sprite
  ASSERT_TRUE(delete_selected(list));
  EXPECT_FALSE(list.selected);
  ASSERT_EQ(list.images.size(), 2u);
  // The sprite is queued with the index its record had when it was deleted.
  EXPECT_EQ(list.remove_queue, (std::vector<std::pair<std::uint64_t, std::size_t>>{{41, 2}}));
  // The first delete cleared the selection, so a second one has nothing to act on.
  EXPECT_FALSE(delete_selected(list));
}

TEST(ReferenceList, ReplacingAPictureKeepsThePlacementAndReloads) {
  ReferenceImageList list;
  list.images = {picture(40, 20), picture(378, 189), picture(10, 10)};
  ReferenceImage& r = list.images[1];
  r.name = "Sketch";
  r.sprite = 77;
  r.position_mm = {5, 6};
  r.scale = {2, 0.5f};
  r.rotation = 0.3f;
  r.opacity = 0.8f;
  r.above_stitches = true;
  // A sprite on the neighbour shows that replacing one picture leaves the others alone.
  list.images[2].sprite = 78;
  list.selected = 1;

  ASSERT_TRUE(replace_picture(list, 1, "/pics/other.webp"));
  const ReferenceImage& after = list.images[1];
  EXPECT_EQ(after.path, "/pics/other.webp");
  EXPECT_EQ(after.name, "Sketch");
  EXPECT_EQ(after.position_mm, Vec2(5, 6));
  EXPECT_EQ(after.scale, Vec2(2, 0.5f));
  EXPECT_FLOAT_EQ(after.rotation, 0.3f);
  EXPECT_FLOAT_EQ(after.opacity, 0.8f);
  EXPECT_TRUE(after.above_stitches);
  // No picture until the new one loads, and the old sprite goes.
  EXPECT_FALSE(after.sprite);
  // The old pixel size has to go as well, or the new file would be drawn and hit with the old
  // picture's frame.
  EXPECT_FALSE(size_mm(after));
  EXPECT_FALSE(frame_of(after));
  ASSERT_EQ(list.remove_queue.size(), 1u);
  EXPECT_EQ(list.remove_queue[0], (std::pair<std::uint64_t, std::size_t>{77, 1}));
  EXPECT_EQ(list.selected, 1u);
  EXPECT_EQ(list.images.size(), 3u);
  EXPECT_EQ(list.images[2].sprite, 78u);

  // A record without a sprite queues nothing; an index past the end fails.
  ASSERT_TRUE(replace_picture(list, 1, "/pics/third.png"));
  // The first replacement already took the sprite, so the queue still holds one entry.
  EXPECT_EQ(list.remove_queue.size(), 1u);
  // With three images, 3 is the first index past the end.
  EXPECT_FALSE(replace_picture(list, 3, "/pics/x.png"));

  // Once the new picture has loaded, its size is its own natural size times
  // the kept scale.
  list.images[1].pixel_size = std::pair{100u, 100u};
  const auto f = frame_of(list.images[1]);
  ASSERT_TRUE(f);
  // 100 px at the kept scale is about 52.9 x 13.2 mm; the kept turn of 0.3 widens the frame to
  // about 54.5 mm.
  const float w = 100 / kPixelsPerMm * 2, h = 100 / kPixelsPerMm * 0.5f;
  EXPECT_NEAR(f->max_x - f->min_x, w * std::cos(0.3f) + h * std::sin(0.3f), 1e-3f);
}

TEST(ReferenceList, SizeFieldsSetTheScale) {
  struct Case {
    const char* name;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> pixels;
    Vec2 size;
    bool applied;
    Vec2 scale;
  };
  // The scale is the wanted size over the natural size: 200.0265 / 100.013 = 2 and 25.0035 /
  // 50.007 = 0.5.
  const Case cases[] = {
      {"both sides", std::pair{378u, 189u}, {200.0265f, 25.0035f}, true, {2, 0.5f}},
      {"natural size", std::pair{378u, 189u}, {378 / kPixelsPerMm, 189 / kPixelsPerMm}, true, {1, 1}},
      {"not loaded", std::nullopt, {50, 50}, false, {1, 1}},
      {"no width", std::pair{0u, 189u}, {50, 50}, false, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReferenceImage r = record_from_path("/pics/a.png");
    r.pixel_size = c.pixels;
    // An unknown or zero side leaves nothing to divide by, so the call refuses and both axes keep
    // their scale, even where the height is known.
    EXPECT_EQ(set_size_mm(r, c.size), c.applied);
    EXPECT_NEAR(r.scale.x, c.scale.x, 1e-4f);
    EXPECT_NEAR(r.scale.y, c.scale.y, 1e-4f);
  }
}

}  // namespace
}  // namespace reference

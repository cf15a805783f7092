/*
 * Checks the line segments that shape previews and shape handles write into a line buffer. Shapes
 * are given in millimetres, and both tests read the result back from the buffer's layer 3.0 in
 * canvas units.
 */
#include <gtest/gtest.h>

#include "algo/shape/outline.h"
#include "app/shell/lines/lines.h"
#include "app/drawing/shape/plugin.h"
#include "model/objects/object_list.h"

namespace shape {
namespace {

// Canvas units per millimetre; expected positions are worked out in millimetres and multiplied by
// this.
constexpr float kU = 3.7795f;

TEST(ShapePreview, SixteenPiecesPerSegmentInCanvasUnits) {
  lines::Lines2d buf;
  const objects::Subpath outline = shape_outline_segments(kind::Ellipse{10, 5}, {1, 2}, 0.0f);
  add_outline_preview(buf, outline, 0.5f);
  const auto& segs = buf.segments.at(lines::layer_key(3.0f));
  ASSERT_EQ(segs.size(), 4u * 16u);
  // Centre x 1 plus radius 10 gives 11 mm, so the outline starts at the ellipse's rightmost point.
  EXPECT_NEAR(segs[0].start.x, 11 * kU, 1e-3f);
  EXPECT_NEAR(segs[0].start.y, 2 * kU, 1e-3f);
  EXPECT_NEAR(segs[15].end.x, 1 * kU, 1e-3f);  // the first quarter ends at (0, 5) + centre
  EXPECT_NEAR(segs[15].end.y, 7 * kU, 1e-3f);
  for (std::size_t i = 1; i < segs.size(); ++i) EXPECT_EQ(segs[i].start, segs[i - 1].end);
  EXPECT_EQ(segs[0].width, 0.5f);
  // 0.75 * 255 = 191.25, stored as 191.
  EXPECT_EQ(segs[0].start_color.to_srgba_u8()[3], 191);  // three quarters opaque
}

TEST(ShapePreview, HandleSquaresGreenAndTheDraggedOneYellow) {
  objects::ObjectList list;
  list.add_shape_object({kind::Rectangle{40, 20, 0}, {}, 0}, {}, std::nullopt);
  list.shape_handle_drag = 1;
  lines::Lines2d buf;
  add_shape_handles(buf, list, 2.0f);
  const auto& segs = buf.segments.at(lines::layer_key(3.0f));
  // Two handles of four sides each: segments 0 to 3 belong to handle 0, 4 to 7 to the dragged
  // handle 1.
  ASSERT_EQ(segs.size(), 8u);
  const auto green = engine::Color::srgba(0, 1, 0, 1).to_srgba_u8();
  const auto yellow = engine::Color::srgba(1, 1, 0, 1).to_srgba_u8();
  EXPECT_EQ(segs[0].start_color.to_srgba_u8(), green);
  EXPECT_EQ(segs[4].start_color.to_srgba_u8(), yellow);
  // Squares of half side 4 pixels around the size handle at (20, 10) mm.
  EXPECT_NEAR(segs[0].start.x, 20 * kU - 8, 1e-3f);
  // The scale of 2 turns 4 pixels into 8 canvas units.
  EXPECT_NEAR(segs[0].start.y, 10 * kU - 8, 1e-3f);
  EXPECT_EQ(segs[0].width, 1.5f);
  // Nothing for an object that is not a shape.
  list.add_new_object();
  lines::Lines2d none;
  add_shape_handles(none, list, 1.0f);
  EXPECT_TRUE(none.segments.empty());
}

}  // namespace
}  // namespace shape

#include "algo/shape/regenerate.h"

#include <gtest/gtest.h>

#include "algo/shape/outline.h"
#include "model/objects/object_list.h"

namespace {

using namespace shape;

objects::Subpath square(float s) {
  objects::Subpath p;
  p.segments = {{{0, 0}, {0, 0}, {s, 0}, {s, 0}}, {{s, 0}, {s, 0}, {0, 0}, {0, 0}}};
  p.closed = true;
  p.meta_nodes = {objects::MetaNode{}};
  return p;
}

TEST(ShapeRegeneration, RebuildsOnlyFlaggedShapes) {
  objects::ObjectList list;
  list.add_shape_object({kind::Ellipse{10, 5}, {}, 0}, {}, std::nullopt);  // no subpaths yet
  list.add_new_object();                                                    // flagged, no shape
  list.objects[0].shape_dirty = true;
  list.objects[0].subpaths = {square(3)};
  list.add_shape_object({kind::Heart{20, 20}, {}, 0}, {}, std::nullopt);  // outline plus a hole
  list.objects[0].subpaths = {square(1), square(2)};
  list.add_shape_object({kind::Star{5, 5, 10}, {}, 0}, {}, std::nullopt);  // clean
  list.objects[0].shape_dirty = false;
  list.objects[0].subpaths = {square(4)};
  ASSERT_TRUE(any_shape_dirty(list));

  regenerate_dirty_shapes(list);
  EXPECT_FALSE(any_shape_dirty(list));
  // The clean star keeps its path.
  EXPECT_EQ(list.objects[0].subpaths, std::vector<objects::Subpath>{square(4)});
  EXPECT_FALSE(list.objects[0].stale);
  // The heart's outline is replaced (meta nodes gone), its hole kept.
  ASSERT_EQ(list.objects[1].subpaths.size(), 2u);
  EXPECT_EQ(list.objects[1].subpaths[0], shape_outline(*list.objects[1].shape));
  EXPECT_EQ(list.objects[1].subpaths[1], square(2));
  EXPECT_TRUE(list.objects[1].stale);
  // The object without a shape only loses the flag.
  EXPECT_EQ(list.objects[2].subpaths, std::vector<objects::Subpath>{square(3)});
  EXPECT_FALSE(list.objects[2].stale);
  // The ellipse gets its outline as its only subpath.
  ASSERT_EQ(list.objects[3].subpaths.size(), 1u);
  EXPECT_EQ(list.objects[3].subpaths[0].segments.size(), 4u);
  EXPECT_TRUE(list.objects[3].stale);
}

}  // namespace

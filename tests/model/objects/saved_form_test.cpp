/*
 * Checks how subpaths are split for saving and rebuilt on loading, and what is reset on a freshly
 * loaded object. The first subpath becomes the outline and the rest become the extras; rebuilding
 * joins them again in that order, leaves out those without segments and fills up short anchor
 * lists. counted_line makes paths whose three list lengths are set independently, so mismatched
 * saved data can be built.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/objects/object.h"

using namespace objects;

namespace {

Subpath counted_line(int segments, int modes, int anchors) {
  Subpath s;
  for (int i = 0; i < segments; ++i)
    s.segments.push_back({{float(i), 0}, {float(i), 1}, {float(i) + 1, 1}, {float(i) + 1, 0}});
  s.node_modes.assign(static_cast<std::size_t>(modes), NodeMode::Sharp);
  for (int i = 0; i < anchors; ++i) {
    NodeProps p;
    // Widths count up from 1, so a check can tell a kept entry from a padded one.
    p.width_mm = float(i + 1);
    s.anchor_props.push_back(p);
  }
  return s;
}

}  // namespace

TEST(SavedForm, SplitAndRebuildRoundTrip) {
  const std::vector<Subpath> live = {counted_line(2, 3, 3), counted_line(1, 2, 2), counted_line(3, 4, 4)};
  auto saved = split_for_saving(live);
  EXPECT_EQ(saved.outline, live[0]);
  ASSERT_EQ(saved.extra.size(), 2u);
  EXPECT_EQ(subpaths_from_saved(saved.outline, saved.extra), live);
}

TEST(SavedForm, NoSubpathsSavesAnEmptyOutlineAndLoadsEmpty) {
  // The saved form has an outline even when there are no subpaths; an empty one stands for none
  // and is dropped on loading.
  auto saved = split_for_saving({});
  EXPECT_TRUE(saved.outline.segments.empty());
  EXPECT_TRUE(saved.extra.empty());
  EXPECT_TRUE(subpaths_from_saved(saved.outline, saved.extra).empty());
}

TEST(SavedForm, RebuildDropsEmptySubpathsAndPadsAnchors) {
  struct Case {
    const char* what;
    Subpath outline;
    std::vector<Subpath> extra;
    std::vector<std::size_t> segment_counts;
    std::vector<std::size_t> anchor_counts;
  };
  // The expected anchor count is the larger of the mode count and the anchor count: 4 modes with 1
  // anchor give 4, while 1 mode with 3 anchors keeps 3. Segments do not enter into it, so 2
  // segments without modes get no anchors. Emptiness goes by segments alone: the extra with one
  // mode but no segments is dropped.
  const Case cases[] = {
      {"empty outline dropped, extras kept", counted_line(0, 0, 0), {counted_line(2, 3, 3)}, {2}, {3}},
      {"empty extra dropped", counted_line(1, 2, 2), {counted_line(0, 1, 0), counted_line(2, 3, 3)}, {1, 2}, {2, 3}},
      {"short anchors padded to modes", counted_line(3, 4, 1), {}, {3}, {4}},
      {"longer anchors kept", counted_line(1, 1, 3), {}, {1}, {3}},
      {"no modes, no padding", counted_line(2, 0, 0), {}, {2}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = subpaths_from_saved(c.outline, c.extra);
    ASSERT_EQ(out.size(), c.segment_counts.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].segments.size(), c.segment_counts[i]);
      EXPECT_EQ(out[i].anchor_props.size(), c.anchor_counts[i]);
    }
  }
  // Padding appends empty properties and keeps the existing ones.
  auto padded = subpaths_from_saved(counted_line(3, 4, 1), {});
  EXPECT_EQ(padded[0].anchor_props[0].width_mm, 1.0f);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(padded[0].anchor_props[i], NodeProps{});
}

TEST(SavedForm, PrepareLoadedObject) {
  for (bool with_shape : {false, true}) {
    SCOPED_TRACE(with_shape);
    DesignObject o;
    o.stitches.resize(3);
    o.runs.resize(1);
    o.color_blocks.resize(1);
    o.stitch_generation = 4;
    o.text_box_id = 2;
    if (with_shape) o.shape = shape::ShapeDef{shape::kind::Ellipse{3, 2}, {1, 1}, 0.5f};
    prepare_loaded_object(o);
    EXPECT_TRUE(o.stitches.empty() && o.runs.empty() && o.color_blocks.empty());
    EXPECT_EQ(o.stitch_generation, 0u);
    EXPECT_TRUE(o.stale);
    // Only the object with a shape is marked shape_dirty, whereas stale is set in both cases.
    EXPECT_EQ(o.shape_dirty, with_shape);
    EXPECT_FALSE(o.text_box_id.has_value());
  }
}

// Brushing corrections onto the colour labels: which cells a stroke covers,
// what each mode writes, the stroke history, the edits following the grid
// through a change of resolution, and the changes noted while the labels'
// texture is rebuilt off the frame.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

#include "app/generators/convert_image/brush.h"

namespace convert_image {
namespace {

const Instant kBrushT0 = Instant{} + std::chrono::hours(2);

// A 40 × 40 grid for a 40 mm wide design (a pixel a millimetre) with three
// colours; a 4 mm brush has a radius of 2 pixels.
ConvertImageState brush_grid(PixelLabel label, PixelLabel base) {
  ConvertImageState s;
  s.work.width = s.work.height = 40;
  s.width_mm = s.height_mm = 40.0f;
  s.colours = {ColourEntry::picked({255, 0, 0}), ColourEntry::picked({0, 255, 0}), ColourEntry::picked({0, 0, 255})};
  s.labels.assign(40 * 40, label);
  s.base_labels.assign(40 * 40, base);
  s.brush_mm = 4.0f;
  return s;
}

void brush_line(ConvertImageState& s, std::pair<float, float> from, std::pair<float, float> to, Instant now) {
  begin_stroke(s);
  move_stroke(s, from.first, from.second);
  move_stroke(s, to.first, to.second);
  end_stroke(s, now);
}

struct StrokeCase {
  const char* what;
  BrushMode mode;
  std::uint32_t selected_colour;
  PixelLabel label, base;  // every cell before the stroke
  std::uint32_t probe_x, probe_y;
  PixelLabel expected;
  std::size_t strokes_recorded;
};

TEST(ConvertImageBrush, StrokesPaintACapsuleInTheirMode) {
  const PixelLabel none = PixelLabel::empty();
  const StrokeCase cases[] = {
      // Cell (9, 9) has its centre 0.71 from the start (10, 10).
      {"erase reaches the cell beside the start", BrushMode::Erase, 0, PixelLabel::of(0), PixelLabel::of(0), 9, 9,
       none, 1},
      // Cell (22, 10) has its centre 2.55 from the end (20, 10).
      {"but not a cell past the end", BrushMode::Erase, 0, PixelLabel::of(0), PixelLabel::of(0), 22, 10,
       PixelLabel::of(0), 1},
      {"erasing empty cells records nothing", BrushMode::Erase, 0, none, PixelLabel::of(0), 15, 10, none, 0},
      {"paint beyond the colour list paints the last", BrushMode::Paint, 7, PixelLabel::of(0), PixelLabel::of(0), 15,
       10, PixelLabel::of(2), 1},
      {"painting the colour a cell has records nothing", BrushMode::Paint, 1, PixelLabel::of(1), PixelLabel::of(0),
       15, 10, PixelLabel::of(1), 0},
      {"restore brings the assigned colour back", BrushMode::Restore, 0, none, PixelLabel::of(1), 15, 10,
       PixelLabel::of(1), 1},
      {"restore where nothing was assigned erases", BrushMode::Restore, 0, PixelLabel::of(2), none, 15, 10, none, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = brush_grid(c.label, c.base);
    s.brush_mode = c.mode;
    s.selected_colour = c.selected_colour;
    s.redo_strokes.push_back({{0u, PixelLabel::empty()}});
    brush_line(s, {10.0f, 10.0f}, {20.0f, 10.0f}, kBrushT0);
    EXPECT_EQ(s.labels[c.probe_y * 40 + c.probe_x], c.expected);
    ASSERT_EQ(s.undo_strokes.size(), c.strokes_recorded);
    // A stroke that changed nothing keeps the redo list and asks for no
    // clean-up.
    EXPECT_EQ(s.redo_strokes.size(), c.strokes_recorded == 0 ? 1u : 0u);
    EXPECT_EQ(s.cleanup_due.has_value(), c.strokes_recorded == 1);
    EXPECT_TRUE(s.stroke_changes.empty());
    EXPECT_FALSE(s.brush_last.has_value());
    ASSERT_TRUE(s.dirty_rect.has_value());
    // Padded by ceil(r) + 1 = 3 around the segment.
    EXPECT_EQ(*s.dirty_rect, (DirtyRect{7, 7, 23, 13}));
  }
}

TEST(ConvertImageBrush, UndoAndRedoSwapStrokesExactly) {
  ConvertImageState s = brush_grid(PixelLabel::of(0), PixelLabel::of(0));
  const auto before = s.labels;
  s.brush_mode = BrushMode::Paint;
  s.selected_colour = 1;
  brush_line(s, {5.0f, 5.0f}, {30.0f, 5.0f}, kBrushT0);
  // The second stroke crosses the first: its records hold colour 1 there.
  s.selected_colour = 2;
  brush_line(s, {10.0f, 2.0f}, {10.0f, 30.0f}, kBrushT0);
  const auto painted = s.labels;
  EXPECT_EQ(s.labels[5 * 40 + 10], PixelLabel::of(2));

  undo_stroke(s, kBrushT0);
  EXPECT_EQ(s.labels[5 * 40 + 10], PixelLabel::of(1));
  undo_stroke(s, kBrushT0);
  EXPECT_EQ(s.labels, before);
  undo_stroke(s, kBrushT0);  // nothing left: no change
  EXPECT_EQ(s.labels, before);
  redo_stroke(s, kBrushT0);
  redo_stroke(s, kBrushT0);
  EXPECT_EQ(s.labels, painted);
  EXPECT_EQ(s.undo_strokes.size(), 2u);
  EXPECT_TRUE(s.redo_strokes.empty());

  // A new stroke after an undo drops what could be redone.
  undo_stroke(s, kBrushT0);
  ASSERT_EQ(s.redo_strokes.size(), 1u);
  s.brush_mode = BrushMode::Erase;
  brush_line(s, {30.0f, 30.0f}, {30.0f, 30.0f}, kBrushT0);
  EXPECT_TRUE(s.redo_strokes.empty());
  EXPECT_EQ(s.undo_strokes.size(), 2u);
}

TEST(ConvertImageBrush, HistoryKeepsTheNewestStrokes) {
  ConvertImageState s = brush_grid(PixelLabel::of(0), PixelLabel::of(0));
  s.brush_mode = BrushMode::Paint;
  // 41 strokes, each on its own cell, alternating colours 1 and 2.
  for (std::uint32_t k = 0; k < 41; ++k) {
    s.selected_colour = 1 + k % 2;
    const float x = 0.5f + float(k % 20) * 2.0f, y = 0.5f + float(k / 20) * 10.0f;
    s.brush_mm = 1.0f;
    brush_line(s, {x, y}, {x, y}, kBrushT0);
  }
  ASSERT_EQ(s.undo_strokes.size(), kMaxUndoStrokes);
  while (!s.undo_strokes.empty()) undo_stroke(s, kBrushT0);
  // The first stroke's cell stays painted: it fell out of the history.
  EXPECT_EQ(s.labels[0], PixelLabel::of(1));
  EXPECT_EQ(s.labels[2], PixelLabel::of(0));
}

TEST(ConvertImageBrush, AStrokeLeftUnfinishedKeepsItsEditsButNoRecord) {
  ConvertImageState s = brush_grid(PixelLabel::of(0), PixelLabel::of(0));
  begin_stroke(s);
  move_stroke(s, 10.0f, 10.0f);
  begin_stroke(s);
  EXPECT_EQ(s.labels[10 * 40 + 10], PixelLabel::empty());
  end_stroke(s, kBrushT0);
  EXPECT_TRUE(s.undo_strokes.empty());
  // The mask was cleared, so a later stroke over the same cells records them.
  s.brush_mode = BrushMode::Paint;
  brush_line(s, {10.0f, 10.0f}, {10.0f, 10.0f}, kBrushT0);
  ASSERT_EQ(s.undo_strokes.size(), 1u);
  undo_stroke(s, kBrushT0);
  EXPECT_EQ(s.labels[10 * 40 + 10], PixelLabel::empty());
}

struct CarryCase {
  const char* what;
  std::uint32_t w0, h0, w1, h1;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> edited;  // old cells brushed to colour 1
  PixelLabel new_base;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;  // new cells of colour 1 beyond the base
};

TEST(ConvertImageBrush, EditsFollowTheGridThroughAChangeOfResolution) {
  const CarryCase cases[] = {
      {"doubling makes an edit a 2 × 2 block", 4, 2, 8, 4, {{1, 1}}, PixelLabel::of(0),
       {{2, 2}, {3, 2}, {2, 3}, {3, 3}}},
      {"halving takes the odd cells", 4, 2, 2, 1, {{3, 1}}, PixelLabel::of(0), {{1, 0}}},
      {"an edit on an even column disappears when halved", 4, 2, 2, 1, {{2, 1}}, PixelLabel::of(0), {}},
      {"an edit the new assignment agrees with leaves no trace", 4, 2, 8, 4, {{1, 1}}, PixelLabel::of(1), {}},
      {"an empty old grid carries nothing", 0, 0, 8, 4, {}, PixelLabel::of(0), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<PixelLabel> old_base(std::size_t(c.w0) * c.h0, PixelLabel::of(0));
    std::vector<PixelLabel> old_labels = old_base;
    for (const auto& [x, y] : c.edited) old_labels[y * c.w0 + x] = PixelLabel::of(1);
    const std::vector<PixelLabel> new_base(std::size_t(c.w1) * c.h1, c.new_base);
    const auto out = carry_edits(old_labels, old_base, c.w0, c.h0, new_base, c.w1, c.h1);
    std::vector<PixelLabel> expected = new_base;
    for (const auto& [x, y] : c.expected) expected[y * c.w1 + x] = PixelLabel::of(1);
    EXPECT_EQ(out, expected);
  }
}

struct TexelCase {
  const char* what;
  std::uint32_t work_w, work_h, max_side;
  std::uint32_t step;  // expected
  DirtyRect changed;   // working pixels
  std::optional<DirtyRect> texels;  // expected
};

TEST(ConvertImageBrush, ChangedPixelsMapToTheTexelsShowingThem) {
  const TexelCase cases[] = {
      {"a grid above the texture limit halves", 3000, 2000, 2048, 2, {0, 0, 1, 1}, DirtyRect{0, 0, 1, 1}},
      {"an odd end rounds up", 3000, 2000, 2048, 2, {10, 20, 15, 21}, DirtyRect{5, 10, 8, 11}},
      {"a grid within the limit maps one to one", 500, 300, 2048, 1, {7, 8, 9, 10}, DirtyRect{7, 8, 9, 10}},
      {"past the grid's right edge changes nothing", 500, 300, 2048, 1, {490, 0, 501, 5}, std::nullopt},
      {"an empty rectangle changes nothing", 500, 300, 2048, 1, {4, 4, 4, 9}, std::nullopt},
      {"a zero limit is taken as one", 3, 2, 0, 3, {0, 0, 3, 2}, DirtyRect{0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t step = paint_step(c.work_w, c.work_h, c.max_side);
    EXPECT_EQ(step, c.step);
    EXPECT_EQ(texels_of(c.changed, c.work_w, c.work_h, step), c.texels);
  }
}

TEST(ConvertImageBrush, TexelsShowTheLabelNearTheCentreOfTheirBlock) {
  // 4 × 2 working pixels at step 2: texel (tx, 0) shows pixel (1 + 2 tx, 1).
  const std::vector<ColourEntry> colours = {ColourEntry::picked({255, 0, 0}), {1, {0, 255, 0}, {0, 255, 0}},
                                            {0, {1, 2, 3}, {10, 20, 30}}};
  const std::vector<PixelLabel> labels = {
      PixelLabel::of(1), PixelLabel::of(1), PixelLabel::of(1), PixelLabel::of(1),  // row 0: never sampled
      PixelLabel::of(1), PixelLabel::of(2), PixelLabel::of(0), PixelLabel::of(1)};
  // Colour 1 is skipped: transparent; colour 2 shows its thread, not its key.
  EXPECT_EQ(paint_texels(labels, colours, 4, 2, 2, 0, 0, 2, 1),
            (std::vector<std::uint8_t>{10, 20, 30, 255, 0, 0, 0, 0}));
  // A label beyond the colour list and an empty one are transparent too.
  const std::vector<PixelLabel> odd = {PixelLabel::of(9), PixelLabel::empty()};
  EXPECT_EQ(paint_texels(odd, colours, 2, 1, 1, 0, 0, 2, 1), std::vector<std::uint8_t>(8, 0));
}

struct WatchCase {
  const char* what;
  // One frame's change each; the watch looks after every one.
  std::vector<std::function<void(ConvertImageState&)>> frames;
  std::optional<DirtyRect> brushed;
  bool out_of_date;
};

TEST(ConvertImageBrush, ChangesDuringATextureRebuildArePatchedOrRebuilt) {
  const auto stroke = [](float x0, float x1) {
    return [=](ConvertImageState& s) { brush_line(s, {x0, 10.0f}, {x1, 10.0f}, kBrushT0); };
  };
  const auto undo = [](ConvertImageState& s) { undo_stroke(s, kBrushT0); };
  const auto cleaned = [](ConvertImageState& s) { ++s.labels_version; };
  const auto regrid = [](ConvertImageState& s) {
    s.work.width = s.work.height = 20;
    s.labels.assign(20 * 20, PixelLabel::of(0));
  };
  // A 4 mm brush along y = 10 from x0 to x1 reaches 3 cells around it (2
  // of radius and a cell of margin).
  const WatchCase cases[] = {
      {"nothing changed", {}, std::nullopt, false},
      {"a stroke is patched", {stroke(10, 12)}, DirtyRect{7, 7, 15, 13}, false},
      {"strokes of several frames are patched as one", {stroke(10, 12), stroke(30, 31)}, DirtyRect{7, 7, 34, 13},
       false},
      {"an undo rebuilds", {stroke(10, 12), undo}, DirtyRect{7, 7, 15, 13}, true},
      {"a clean-up that landed rebuilds", {cleaned}, std::nullopt, true},
      {"a stroke then a clean-up in a later frame rebuilds", {stroke(10, 12), cleaned}, DirtyRect{7, 7, 15, 13},
       true},
      {"a new grid rebuilds", {regrid}, std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ConvertImageState s = brush_grid(PixelLabel::of(0), PixelLabel::of(0));
    s.brush_mode = BrushMode::Paint;
    s.selected_colour = 1;
    PaintRebuildWatch watch{s.labels_version, s.work.width, s.work.height, std::nullopt, false};
    for (const auto& frame : c.frames) {
      frame(s);
      watch_labels(watch, s);
      EXPECT_FALSE(s.dirty_rect.has_value());
    }
    EXPECT_EQ(watch.brushed, c.brushed);
    EXPECT_EQ(watch.out_of_date, c.out_of_date);
  }
}

}  // namespace
}  // namespace convert_image

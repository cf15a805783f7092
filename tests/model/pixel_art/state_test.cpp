/*
 * Checks how the pixel art state keeps its picture, history and versions in step through undo,
 * redo, strokes, reset, a new canvas, import and loading a record. Most pictures here are one cell
 * told apart by one byte, so an expected picture is just a number. Two helpers play the canvas's
 * part: one keeps a snapshot and paints, the other moves that snapshot into the history if
 * something changed. The table tests give each row its own new state, so rows do not depend on
 * each other.
 */
#include "model/pixel_art/state.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <string>
#include <vector>

namespace pixel_art {
namespace {

// A 1 x 1 picture whose red byte tells the pictures apart.
ArtImage mark(std::uint8_t red) {
  ArtImage a = blank_art(1, 1);
  a.rgba = {red, 0, 0, 255};
  return a;
}

// Gives 0 both for picture 0 and for a state without a picture.
std::uint8_t shown(const PixelArtState& s) { return s.art ? s.art->rgba[0] : 0; }

// Starts a stroke on the state's picture and paints `red` over it (or
// leaves it when `red` is none), as the canvas does.
void stroke(PixelArtState& s, std::optional<std::uint8_t> red) {
  s.stroke_snapshot = s.art;
  s.stroke_changed = false;
  if (red) {
    s.art = mark(*red);
    s.stroke_changed = true;
    ++s.art_version;
  }
}

void end_stroke(PixelArtState& s) {
  // The snapshot is taken out whether or not it is used, so an unchanged stroke leaves neither an
  // undo step nor a leftover for the next stroke.
  auto snap = std::exchange(s.stroke_snapshot, std::nullopt);
  if (snap && s.stroke_changed) s.history.push(std::move(*snap));
}

struct UndoCase {
  const char* name;
  std::function<void(PixelArtState&)> steps;  // from picture 1 with one undo step (picture 0)
  std::uint8_t picture;
  std::size_t undo, redo;
};

TEST(ArtUndo, StepsThroughSnapshotsAndStrokes) {
  const UndoCase cases[] = {
      {"undo", [](PixelArtState& s) { s.undo(); }, 0, 0, 1},
      {"undo at an empty stack changes nothing", [](PixelArtState& s) { s.undo(), s.undo(); }, 0, 0, 1},
      {"undo then redo", [](PixelArtState& s) { s.undo(), s.redo(); }, 1, 1, 0},
      {"redo with nothing to redo", [](PixelArtState& s) { s.redo(); }, 1, 1, 0},
      {"a change after an undo forgets redo",
       [](PixelArtState& s) {
         // The undo shows 0 and leaves 1 to redo. Ending the stroke pushes 0, which clears the
         // redo stack, so the final redo finds nothing and 7 stays.
         s.undo();
         stroke(s, 7);
         end_stroke(s);
         s.redo();
       },
       7, 1, 0},
      {"undo during a stroke records it, then undoes it",
       [](PixelArtState& s) {
         // The stroke is still open here: 5 is shown and the snapshot holds 1. Undo first pushes 1
         // on top of 0, then steps back to it, leaving 0 to undo and 5 to redo.
         stroke(s, 5);
         s.undo();
       },
       1, 1, 1},
      {"and redo brings the stroke back",
       [](PixelArtState& s) {
         stroke(s, 5);
         s.undo();
         s.redo();
       },
       5, 2, 0},
      {"a stroke that changed nothing is dropped, the step before is undone",
       [](PixelArtState& s) {
         // Recording this snapshot would add a step with no visible effect. Dropping it lets one
         // undo go straight from 1 to 0.
         stroke(s, std::nullopt);
         s.undo();
       },
       0, 0, 1},
  };
  for (const auto& c : cases) {
    PixelArtState s;
    s.art = mark(1);
    s.history.push(mark(0));
    const std::uint64_t version = s.art_version;
    c.steps(s);
    EXPECT_EQ(shown(s), c.picture) << c.name;
    EXPECT_EQ(s.history.undo.size(), c.undo) << c.name;
    EXPECT_EQ(s.history.redo.size(), c.redo) << c.name;
    // An undo in mid-stroke must use up the snapshot too, or ending the stroke later could push it
    // a second time.
    EXPECT_FALSE(s.stroke_snapshot) << c.name;
    // A row that ends on picture 1 may have changed nothing, such as a redo on an empty stack, so
    // a higher version is required only when another picture is shown.
    if (shown(s) != 1) {
      EXPECT_GT(s.art_version, version) << c.name;
    }
  }
}

TEST(ArtUndo, RedoSkipsTheTrimUntilTheNextPush) {
  PixelArtState s;
  s.art = mark(0);
  // Fills the undo stack to its limit of 200; the undo that follows leaves 199.
  for (int i = 1; i <= 200; ++i) s.history.push(mark(static_cast<std::uint8_t>(i)));
  s.undo();
  s.history.redo.push_back(mark(9));  // a second step to redo
  s.redo();
  // Both redos add an undo step, 199 + 2 = 201, one over the limit, because redo does not trim.
  s.redo();
  EXPECT_EQ(s.history.undo.size(), 201u);
  // The push would make 202 steps, and its trim brings them back to 200.
  s.history.push(mark(3));
  EXPECT_EQ(s.history.undo.size(), 200u);
}

TEST(PixelArtStateReset, KeepsSettingsAndDropsThePicture) {
  PixelArtState s;
  s.open = true;
  s.step = PixelArtStep::Stitch;
  s.editing = 4;
  s.art = mark(1);
  // If the count restarted, a later picture could get a number that an earlier one already had.
  s.art_version = 9;
  s.stroke_snapshot = mark(0);
  s.stroke_changed = true;
  s.history.push(mark(2));
  s.confirm_clear = true;
  s.palette.push_back({});
  s.indices.push_back(0);
  s.stitch = CellStitch::Plus;
  s.max_colors = 5;
  s.tool = PixelTool::Fill;
  s.current_color = {1, 2, 3};
  s.mirror.diagonal = true;
  s.show_grid = false;
  s.new_w = 12;
  // Reset splits the view: cell_px is emptied, while grid_w survives like the other settings.
  s.view.cell_px = 4.0f;
  s.view.grid_w = 7;
  s.reset();

  PixelArtState fresh;
  EXPECT_FALSE(s.open);
  EXPECT_EQ(s.step, PixelArtStep::Draw);
  EXPECT_FALSE(s.editing || s.art || s.stroke_snapshot || s.view.cell_px);
  EXPECT_TRUE(s.history.undo.empty() && s.palette.empty() && s.indices.empty());
  EXPECT_FALSE(s.confirm_clear);
  EXPECT_EQ(s.art_version, 9u) << "versions keep counting across resets";
  EXPECT_EQ(s.stitch, CellStitch::Plus);
  EXPECT_EQ(s.max_colors, 5u);
  EXPECT_EQ(s.tool, PixelTool::Fill);
  EXPECT_EQ(s.current_color, (objects::Rgb{1, 2, 3}));
  EXPECT_TRUE(s.mirror.diagonal);
  EXPECT_FALSE(s.show_grid);
  EXPECT_EQ(s.new_w, 12u);
  EXPECT_EQ(s.view.grid_w, 7u);
}

struct CanvasCase {
  const char* name;
  bool art_before;
  std::size_t undo_after;
};

TEST(PixelArtStateCanvas, NewCanvasAndImportKeepOrClearHistory) {
  const CanvasCase cases[] = {
      {"on the start page the history is emptied", false, 0},
      {"over an earlier picture that picture becomes an undo step", true, 2},
  };
  for (const bool import : {false, true}) {
    for (const auto& c : cases) {
      PixelArtState s;
      // One earlier step makes the outcomes distinct: 0 if the history is emptied, 2 if it grows,
      // 1 if it is left alone.
      s.history.push(mark(3));
      if (c.art_before) s.art = mark(1);
      s.view.cell_px = 3.0f;
      s.import_error = "Failed to load image: x";
      if (import) {
        ArtImage picture = blank_art(300, 2);
        // The import copies the picture's width into new_w. A picture over the size limit is still
        // taken; too_large() only reports it.
        s.take_picture(picture);
        EXPECT_EQ(s.new_w, 300u) << c.name;
        EXPECT_TRUE(s.too_large()) << c.name;
        EXPECT_FALSE(s.hand_edited) << c.name;
      } else {
        s.new_w = 8, s.new_h = 6;
        s.new_canvas();
        EXPECT_EQ(s.art->rgba, std::vector<std::uint8_t>(8 * 6 * 4, 0)) << c.name;
      }
      EXPECT_EQ(s.history.undo.size(), c.undo_after) << c.name << (import ? " (import)" : "");
      EXPECT_EQ(s.art_version, 1u) << c.name;
      EXPECT_FALSE(s.view.cell_px || s.import_error) << c.name;
    }
  }
}

struct LoadCase {
  const char* name;
  std::size_t rgba_bytes;
  std::vector<std::optional<std::uint8_t>> indices;
  std::vector<std::optional<std::uint8_t>> loaded;
};

TEST(PixelArtStateLoad, DamagedRecordsStayWithinPictureAndPalette) {
  const LoadCase cases[] = {
      {"whole record", 16, {0, 1, std::nullopt, 2}, {0, 1, std::nullopt, 2}},
      {"short rgba is padded with empty cells", 5, {0, 1, 2, 0}, {0, 1, 2, 0}},
      {"index 200 on a 3-entry palette reads as empty", 16, {200, 1, 2, 3}, {std::nullopt, 1, 2, std::nullopt}},
      {"short indices are padded", 16, {1}, {1, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    PixelArtParams p;
    p.w = 2;
    p.h = 2;
    // A 2 x 2 picture needs 16 bytes and 4 indices; 5 bytes end inside the second cell.
    p.rgba.assign(c.rgba_bytes, 255);
    // Three entries make 0 to 2 the valid indices, so 3, the first value past the end, reads as
    // empty just like 200.
    p.palette.resize(3);
    p.indices = c.indices;
    p.stitch = CellStitch::Cross;
    PixelArtState s;
    s.art_version = 4;
    s.load(p);
    ASSERT_TRUE(s.art) << c.name;
    EXPECT_EQ(s.art->rgba.size(), 16u) << c.name;
    EXPECT_EQ(s.indices, c.loaded) << c.name;
    // Loading raises the version from 4 to 5 and ties the loaded indices to 5, so the picture
    // counts as quantised straight away.
    EXPECT_EQ(s.quantized_version, std::optional<std::uint64_t>(5)) << c.name;
    EXPECT_TRUE(s.result_dirty && s.quantised()) << c.name;
    EXPECT_EQ(s.stitch, CellStitch::Cross) << c.name;
    EXPECT_EQ(s.new_w, 2u) << c.name;
  }
}

// The record is whole, with 8 bytes and two indices for its 1 x 2 cells, so load has nothing to
// repair and the comparison can be exact.
TEST(PixelArtStateLoad, ParamsComeBackAsSaved) {
  PixelArtParams p;
  p.w = 1;
  p.h = 2;
  p.rgba = {1, 2, 3, 255, 0, 0, 0, 0};
  p.palette = {{{1, 2, 3}, {9, 9, 9}, true}};
  p.indices = {0, std::nullopt};
  p.max_colors = 7;
  p.module_mm = 3.5f;
  p.checkerboard = false;
  p.cross_passes = 3;
  PixelArtState s;
  s.load(p);
  EXPECT_EQ(s.params(), p);
}

}  // namespace
}  // namespace pixel_art

#pragma once
// Corrections brushed onto the colour labels of the working grid: a stroke
// is a capsule of cells along the pointer's path, recorded with the labels
// it replaced so that it can be undone and redone; the newest strokes are
// kept. Edits are the cells whose brushed label differs from the assigned
// one, and they follow the grid when only its resolution changes.

#include <cstdint>
#include <optional>
#include <vector>

#include "app/generators/convert_image/state.h"

namespace convert_image {

// Strokes kept for undo.
inline constexpr std::size_t kMaxUndoStrokes = 40;

// Brush radius in working pixels: half the brush width at the grid's
// resolution, never below half a pixel.
float brush_radius_px(const ConvertImageState& state);

// Starts a stroke: a stroke left unfinished keeps its edits but no record.
void begin_stroke(ConvertImageState& state);
// Paints the capsule from the previous position of this stroke (or a disc
// at the first) to `x`, `y` (working pixels) in the state's brush mode.
void move_stroke(ConvertImageState& state, float x, float y);
// Ends the stroke: a stroke that changed something becomes the newest undo
// entry, empties the redo list and asks for a clean-up.
void end_stroke(ConvertImageState& state, Instant now);

// Revert the newest stroke / re-apply the newest undone one. Nothing when
// there is none.
void undo_stroke(ConvertImageState& state, Instant now);
void redo_stroke(ConvertImageState& state, Instant now);

// The brushed labels of a grid W0 × H0 laid onto its new assignment at
// W1 × H1: each new pixel looks at the old pixel under its centre, and takes
// that pixel's brushed label when it was edited, else its new assigned one.
std::vector<PixelLabel> carry_edits(const std::vector<PixelLabel>& old_labels,
                                    const std::vector<PixelLabel>& old_base, std::uint32_t w0, std::uint32_t h0,
                                    const std::vector<PixelLabel>& new_base, std::uint32_t w1, std::uint32_t h1);

// The labels as texels: every `step`-th working pixel along each axis (the
// one near the centre of its step × step block), an unsewn or unknown label
// transparent, any other its thread colour. A texture of the whole grid is
// ceil(W / step) × ceil(H / step) texels, at most `max_side` on either side.
struct PaintTexels {
  std::uint32_t step = 1;
  std::uint32_t width = 0, height = 0;  // texels
  std::vector<std::uint8_t> rgba;
};
std::uint32_t paint_step(std::uint32_t work_width, std::uint32_t work_height, std::uint32_t max_side);
// Texels [tx0, tx1) × [ty0, ty1) sampled from `labels`.
std::vector<std::uint8_t> paint_texels(const std::vector<PixelLabel>& labels, const std::vector<ColourEntry>& colours,
                                       std::uint32_t work_width, std::uint32_t work_height, std::uint32_t step,
                                       std::uint32_t tx0, std::uint32_t ty0, std::uint32_t tx1, std::uint32_t ty1);
// The texels to rewrite after the working pixels `rect` changed, at `step`:
// nothing for an empty rectangle or one reaching past the grid.
std::optional<DirtyRect> texels_of(const DirtyRect& rect, std::uint32_t work_width, std::uint32_t work_height,
                                   std::uint32_t step);

// Changes to the labels while a whole rebuild of their texture runs off the
// frame from the labels of `seen_version` on a `work_width` × `work_height`
// grid: the brush's gathered into one rectangle to patch once the rebuild's
// texels are in, any other change (a new grid, an undo, a clean-up that
// landed) making the rebuild out of date.
struct PaintRebuildWatch {
  std::uint64_t seen_version = 0;
  std::uint32_t work_width = 0, work_height = 0;
  std::optional<DirtyRect> brushed;
  bool out_of_date = false;
};
// Notes what changed since the last call, once a frame; takes the state's
// changed rectangle.
void watch_labels(PaintRebuildWatch& watch, ConvertImageState& state);

}  // namespace convert_image

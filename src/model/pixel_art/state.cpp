/*
 * Keeps the picture, its history and its quantised result in step. Replacing the picture or
 * stepping through history raises art_version, and load stores the raised number in
 * quantized_version to mark the loaded result as current. Undo and redo settle a stroke in
 * progress before they touch the stacks.
 */
#include "model/pixel_art/state.h"

#include <utility>

namespace pixel_art {

void PixelArtState::clear_history() {
  history.undo.clear();
  history.redo.clear();
  stroke_snapshot.reset();
  confirm_clear = false;
}

// art_version is not set back, so the next picture gets a new number instead of repeating an
// earlier one.
void PixelArtState::reset() {
  open = false;
  step = PixelArtStep::Draw;
  editing.reset();
  art.reset();
  quantized_version.reset();
  source_dark.reset();
  result_dirty = false;
  stitch_view = 0;
  art_colors.clear();
  painted_cells = 0;
  palette.clear();
  indices.clear();
  hand_edited = false;
  import_requested = false;
  requantize_requested = false;
  import_error.reset();
  view.fit();
  clear_history();
}

void PixelArtState::commit_stroke() {
  // Taken out even when the stroke changed nothing, so a second call cannot record it twice.
  std::optional<ArtImage> snapshot = std::exchange(stroke_snapshot, std::nullopt);
  if (snapshot && stroke_changed) history.push(std::move(*snapshot));
}

void PixelArtState::undo() {
  commit_stroke();
  if (history.undo.empty()) return;
  ArtImage previous = std::move(history.undo.back());
  history.undo.pop_back();
  if (art) history.redo.push_back(std::move(*art));
  art = std::move(previous);
  ++art_version;
  hand_edited = true;
}

void PixelArtState::redo() {
  // Committing a changed stroke empties the redo stack through push, so the call then ends at the
  // next line.
  commit_stroke();
  if (history.redo.empty()) return;
  ArtImage next = std::move(history.redo.back());
  history.redo.pop_back();
  // Goes straight onto the stack, since history.push would discard the remaining redo steps.
  if (art) history.undo.push_back(std::move(*art));
  art = std::move(next);
  ++art_version;
  hand_edited = true;
}

void PixelArtState::replace_art(ArtImage next, bool by_hand) {
  if (art)
    history.push(std::exchange(*art, std::move(next)));
  else {
    // Without an old picture there is nothing to step back to, and leftover steps would belong to
    // another picture.
    clear_history();
    art = std::move(next);
  }
  ++art_version;
  if (by_hand) hand_edited = true;
}

void PixelArtState::new_canvas() {
  replace_art(blank_art(new_w, new_h), false);
  view.fit();
  import_error.reset();
}

void PixelArtState::take_picture(ArtImage picture) {
  new_w = picture.w;
  new_h = picture.h;
  replace_art(std::move(picture), false);
  view.fit();
  import_error.reset();
}

PixelArtParams PixelArtState::params() const {
  PixelArtParams p;
  if (art) {
    p.w = art->w;
    p.h = art->h;
    p.rgba = art->rgba;
  }
  p.max_colors = max_colors;
  p.palette = palette;
  p.indices = indices;
  p.module_mm = module_mm;
  p.spacing_mm = spacing_mm;
  p.pull_comp_mm = pull_comp_mm;
  p.checkerboard = checkerboard;
  p.stitch = stitch;
  p.cross_passes = cross_passes;
  return p;
}

void PixelArtState::load(const PixelArtParams& p) {
  ArtImage a;
  a.w = p.w;
  a.h = p.h;
  a.rgba = p.rgba;
  // A damaged record must not make the window read past the picture or the
  // palette: short arrays are padded with empty cells, long ones cut, and
  // indices past the palette read as empty cells.
  const std::size_t cells = std::size_t{p.w} * p.h;
  a.rgba.resize(cells * 4, 0);
  art = std::move(a);
  new_w = p.w;
  new_h = p.h;
  palette = p.palette;
  // Indices are single bytes, so entries past 256 could not be named. The cut must precede the
  // index check below, which relies on the final palette size.
  if (palette.size() > 256) palette.resize(256);
  indices = p.indices;
  // Makes quantised() hold after loading: a 2 × 2 record with three indices gains a fourth, empty
  // one.
  if (indices.size() != cells) indices.resize(cells, std::nullopt);
  for (auto& i : indices)
    if (i && *i >= palette.size()) i.reset();
  max_colors = p.max_colors;
  module_mm = p.module_mm;
  spacing_mm = p.spacing_mm;
  pull_comp_mm = p.pull_comp_mm;
  checkerboard = p.checkerboard;
  stitch = p.stitch;
  cross_passes = p.cross_passes;
  ++art_version;
  quantized_version = art_version;
  result_dirty = true;
  view.fit();
  import_error.reset();
}

std::uint64_t PixelArtState::stitched_cells() const {
  std::uint64_t n = 0;
  for (const auto& i : indices)
    if (i && *i < palette.size() && !palette[*i].skip) ++n;
  return n;
}

bool PixelArtState::quantised() const {
  return art && indices.size() == std::size_t{art->w} * art->h;
}

bool PixelArtState::too_large() const { return art && (art->w > kMaxSavedSide || art->h > kMaxSavedSide); }

}  // namespace pixel_art

#pragma once
// The pixel-art generator's working state: the picture and its history,
// the quantised palette, the drawing and stitch settings, and the flags the
// window's panels raise for the systems. The GUI textures that show it live
// beside it in the window's own resource.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/pixel_art/art.h"
#include "model/pixel_art/generator.h"

namespace pixel_art {

// Zoom and pan of the window's canvas; one view serves both steps.
struct CanvasView {
  std::optional<float> cell_px;  // cell size in physical pixels; none = fitted
  float pan_x = 0.0f;            // grid centre from the area centre, points
  float pan_y = 0.0f;
  std::uint64_t grid_w = 0;  // grid size the view was last used with
  std::uint64_t grid_h = 0;
  float scroll_acc = 0.0f;  // scroll not yet turned into zoom steps
  float pinch_acc = 0.0f;   // ln of pinch zoom not yet turned into steps
  // Back to the fitted view; the remembered grid size stays.
  void fit() {
    cell_px.reset();
    pan_x = pan_y = 0.0f;
    scroll_acc = pinch_acc = 0.0f;
  }
};

struct PixelArtState {
  bool open = false;
  PixelArtStep step = PixelArtStep::Draw;
  std::optional<std::uint32_t> editing;  // generator entry being edited
  std::optional<ArtImage> art;
  std::uint64_t art_version = 0;  // raised on every change of `art`
  std::optional<std::uint64_t> quantized_version;
  bool hand_edited = false;
  bool requantize_requested = false;
  std::uint64_t max_colors = 16;
  std::vector<PixelPaletteEntry> palette;
  std::vector<std::optional<std::uint8_t>> indices;
  std::vector<objects::Rgb> art_colors;  // most used first
  std::uint64_t painted_cells = 0;
  std::uint64_t source_version = 0;
  std::optional<bool> source_dark;  // theme the source texture was built for
  bool result_dirty = false;
  std::uint8_t stitch_view = 0;  // 0 result, 1 the picture as drawn
  ArtHistory history;
  std::optional<ArtImage> stroke_snapshot;
  std::optional<CellPos> stroke_last;
  bool stroke_erase = false;
  bool stroke_changed = false;
  bool confirm_clear = false;
  MirrorLines mirror;
  std::uint32_t new_w = 32;
  std::uint32_t new_h = 32;
  bool show_grid = true;
  PixelTool tool = PixelTool::Pencil;
  objects::Rgb current_color{0, 0, 0};
  std::optional<std::string> import_error;
  bool import_requested = false;
  CanvasView view;
  float chrome_height = 150.0f;
  float module_mm = 2.0f;
  float spacing_mm = 0.15f;
  float pull_comp_mm = 0.0f;
  bool checkerboard = true;
  CellStitch stitch = CellStitch::Satin;
  std::uint8_t cross_passes = 2;

  // Forgets all history: both stacks, the stroke in progress and the clear
  // confirmation.
  void clear_history();
  // Back to a closed window without a picture; the settings stay.
  void reset();
  // Commits a stroke in progress, then steps the picture back or forward.
  void undo();
  void redo();
  // Replaces the picture with `next`: the old one becomes an undo step (or
  // the history is emptied when there was none), the version rises.
  // `by_hand` marks the change for the next requantisation.
  void replace_art(ArtImage next, bool by_hand);
  // An imported picture as it is: the size fields take its size, the view
  // is fitted and the error line goes. Not a hand edit.
  void take_picture(ArtImage picture);
  // A fresh transparent canvas of new_w × new_h and a fitted view.
  void new_canvas();

  // The saved parameters of the current picture and settings (a blank 0 × 0
  // picture when there is none).
  PixelArtParams params() const;
  // After a reset: the saved picture, palette and settings, already counted
  // as quantised.
  void load(const PixelArtParams& params);

  // Cells whose index names a palette entry that is sewn.
  std::uint64_t stitched_cells() const;
  // The picture can be generated: quantised for its size.
  bool quantised() const;
  // Generate and Update stay off while a side exceeds what saving keeps.
  bool too_large() const;

 private:
  void commit_stroke();
};

// Largest side of a picture that a saved design keeps.
inline constexpr std::uint32_t kMaxSavedSide = 256;

}  // namespace pixel_art

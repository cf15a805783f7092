#pragma once
// The pixel-art editor's picture and the edits made on it: a grid of RGBA
// cells (painted when alpha is at least 128), the mirror lines every edit
// is reflected across, the drawing tools' cell operations and the undo
// history of whole-picture snapshots.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "model/objects/path.h"

namespace pixel_art {

// The picture: 4 bytes a cell (red, green, blue, alpha), rows from the top,
// rgba.size() == w * h * 4.
struct ArtImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t w = 0;
  std::uint32_t h = 0;
  bool operator==(const ArtImage&) const = default;
};

// A picture of w × h transparent cells (all bytes 0).
ArtImage blank_art(std::uint32_t w, std::uint32_t h);

// Cell (x, y) lies on the grid.
bool on_grid(const ArtImage& art, std::int32_t x, std::int32_t y);
// Byte offset of on-grid cell (x, y).
std::size_t cell_offset(const ArtImage& art, std::int32_t x, std::int32_t y);
// Whether the cell at byte offset i is painted (alpha at least 128).
inline bool painted_at(const ArtImage& art, std::size_t i) { return art.rgba[i + 3] >= 128; }

enum class PixelArtStep : std::uint8_t { Draw = 0, Stitch = 1 };
enum class PixelTool : std::uint8_t { Pencil = 0, Eraser = 1, Fill = 2, Pick = 3 };

// Up to four mirror lines. The vertical and horizontal offsets count half
// cells from the centre, the diagonal ones whole cells.
struct MirrorLines {
  bool vertical = false;
  bool horizontal = false;
  bool diagonal = false;       // top-left to bottom-right
  bool anti_diagonal = false;  // bottom-left to top-right
  std::int32_t vertical_offset = 0;
  std::int32_t horizontal_offset = 0;
  std::int32_t diagonal_offset = 0;
  std::int32_t anti_diagonal_offset = 0;
  bool any() const { return vertical || horizontal || diagonal || anti_diagonal; }
  bool operator==(const MirrorLines&) const = default;
};

using CellPos = std::pair<std::int32_t, std::int32_t>;  // (x, y), y downward

// The cell and its images across the lines that are on, the cell first, no
// repeats. Images may fall off the grid.
std::vector<CellPos> mirror_cells(const MirrorLines& mirror, std::int32_t w, std::int32_t h, std::int32_t x,
                                  std::int32_t y);

// The colour of a painted on-grid cell; none otherwise.
std::optional<objects::Rgb> pick_cell(const ArtImage& art, std::int32_t x, std::int32_t y);

// Paints (or erases, `paint` false) the cells of the line from `from` to
// `to` and their mirror images; true when a cell changed. Painting a cell
// that already has the colour is no change.
bool paint_line(ArtImage& art, CellPos from, CellPos to, objects::Rgb colour, bool paint, const MirrorLines& mirror);

// Fills the side-connected area of the seed and of each mirror image with
// the colour (or clears it); true when any fill ran.
bool flood_fill(ArtImage& art, std::int32_t x, std::int32_t y, objects::Rgb colour, bool paint,
                const MirrorLines& mirror);

// Every painted cell of colour `target` takes `colour` (alpha 255), or is
// cleared when `colour` is none. None when no cell changed.
std::optional<ArtImage> recoloured(const ArtImage& art, objects::Rgb target, std::optional<objects::Rgb> colour);

// The picture cut or grown to w × h from the bottom-right: painted cells
// keep their colour with alpha 255, every other cell is all zero.
ArtImage resized(const ArtImage& art, std::uint32_t w, std::uint32_t h);

// The distinct colours of the painted cells, most used first (equal counts
// by red, then green, then blue), and the number of painted cells.
struct ArtColours {
  std::vector<objects::Rgb> colours;
  std::uint64_t painted = 0;
};
ArtColours count_colours(const ArtImage& art);

// Undo and redo of the picture as whole snapshots.
struct ArtHistory {
  static constexpr std::size_t kMaxSteps = 200;
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  std::vector<ArtImage> undo;  // oldest first
  std::vector<ArtImage> redo;  // the next to redo last

  // Records the picture as it was before a change: redo is emptied, and the
  // oldest steps go while there are more than 200 or their bytes exceed
  // 64 MiB (the newest always stays).
  void push(ArtImage snapshot);
  bool operator==(const ArtHistory&) const = default;
};

}  // namespace pixel_art

/*
 * Turns a grid of palette indices into stitch objects, grouped by thread colour, and inserts them
 * into the design under one generator id. Editing an existing generator removes its earlier
 * objects and reuses its id, so a run replaces the previous result. Satin makes one object per
 * cell; the other stitches make at most one per colour.
 */
#include "algo/pixel_art/generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "algo/pixel_art/grid_cells.h"
#include "model/objects/object_list.h"

namespace pixel_art {

PixelArtParams within_ranges(PixelArtParams p) {
  const PixelArtParams start;
  p.module_mm = size_within(p.module_mm, kCellMin, kCellMax, start.module_mm);
  p.spacing_mm = size_within(p.spacing_mm, kSpacingMin, kSpacingMax, start.spacing_mm);
  p.pull_comp_mm = size_within(p.pull_comp_mm, kPullCompMin, kPullCompMax, start.pull_comp_mm);
  p.cross_passes = std::clamp<std::uint8_t>(p.cross_passes, 1, 4);
  return p;
}

std::string cross_stitch_name(objects::Rgb c) {
  char text[32];
  std::snprintf(text, sizeof text, "Cross stitch #%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

void generate_pixel_art_objects(const PixelArtParams& given, std::optional<std::uint32_t> editing,
                                objects::ObjectList& design) {
  const std::uint64_t w = given.w, h = given.h;
  // The index list must hold one entry per cell; otherwise the design is left untouched, including
  // the objects of an earlier run.
  if (given.indices.size() != w * h) return;
  const PixelArtParams p = within_ranges(given);

  std::uint32_t generator = 0;
  if (editing) {
    generator = *editing;
    remove_generated(design, generator);
  } else {
    generator = design.take_id();
  }
  // The settings are stored as given, while the stitching below uses the copy brought into range.
  design.set_generator(generator, given);

  // Null means the cell stays empty: it has no index, the index lies outside the palette, or its
  // entry is skipped.
  auto sewn_entry = [&](std::size_t cell) -> const PixelPaletteEntry* {
    const auto& index = p.indices[cell];
    if (!index || *index >= p.palette.size()) return nullptr;
    const PixelPaletteEntry& e = p.palette[*index];
    return e.skip ? nullptr : &e;
  };

  std::vector<objects::Rgb> colours;
  // Entries sharing a target colour are merged, so their cells are sewn together, in the order the
  // colours first appear in the palette.
  for (const PixelPaletteEntry& e : p.palette)
    if (!e.skip && std::find(colours.begin(), colours.end(), e.target) == colours.end()) colours.push_back(e.target);

  const float s = p.module_mm;
  // Centres the grid on the origin with row 0 at the top: 4 columns of 2 mm give half_w = 4, so
  // the first column's centre lies at x = -3.
  const float half_w = static_cast<float>(w) * s / 2.0f;
  const float half_h = static_cast<float>(h) * s / 2.0f;
  cross_stitch::LatticePoint cursor{static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  std::vector<objects::DesignObject> made;

  for (const objects::Rgb& colour : colours) {
    std::vector<Cell> cells;
    for (std::uint64_t r = 0; r < h; ++r)
      for (std::uint64_t c = 0; c < w; ++c) {
        const PixelPaletteEntry* e = sewn_entry(r * w + c);
        if (e && e->target == colour) cells.emplace_back(r, c);
      }

    if (p.stitch != CellStitch::Satin) {
      const std::uint32_t id = design.take_id();
      auto o = grid_paths_to_object(id, cross_stitch_name(colour), colour, cells, w, h, p.stitch, p.cross_passes, s,
                                    -half_w, half_h, cursor);
      if (o) {
        o->generator_id = generator;
        made.push_back(std::move(*o));
      }
      continue;
    }

    // These start afresh for each colour, so the first cell of a colour is not linked to the last
    // one of the colour before.
    std::optional<objects::Vec2> previous;
    std::optional<Cell> previous_cell;
    for (const auto& [row, col] : satin_cell_order(cells, w, h)) {
      const float x = (static_cast<float>(col) + 0.5f) * s - half_w;
      const float y = half_h - (static_cast<float>(row) + 0.5f) * s;
      // With the checkerboard on, neighbouring cells alternate between 0 and 1; otherwise each
      // cell gets 1.
      const std::uint8_t vertical = p.checkerboard ? static_cast<std::uint8_t>((row + col) % 2) : 1;
      const auto points = cell_satin_rows(x, y, s, p.spacing_mm, vertical, p.pull_comp_mm, previous);
      made.push_back(
          satin_cell_object(design.take_id(), "PX", Cell{row, col}, previous_cell, colour, generator, points));
      // The next cell is told where this one ended; a cell without points passes on no position.
      previous = points.empty() ? std::nullopt : std::optional<objects::Vec2>(points.back());
      previous_cell = Cell{row, col};
    }
  }

  if (made.empty()) {
    // Even with nothing made, the stored settings, and perhaps the removed objects, have altered
    // the design.
    design.changed = true;
    return;
  }
  insert_generated(design, std::move(made));
}

}  // namespace pixel_art

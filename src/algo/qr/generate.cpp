/*
 * Rebuilds a QR symbol as stitch objects in a design. Settings are clamped first, then the
 * generator entry is created or reused, and each colour block is turned into cells and sewn as
 * satin or cross stitch through the shared grid builders. Every object made carries the generator
 * id, which is how a later update finds and removes it. All blocks are gathered before one
 * insertion, which keeps their sewing order.
 */
#include "algo/qr/generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "algo/pixel_art/grid_cells.h"
#include "model/objects/object_list.h"

namespace qr {

QrParams within_ranges(QrParams p) {
  // A default-constructed set of parameters supplies the fallbacks for NaN values.
  const QrParams start;
  p.module_mm = pixel_art::size_within(p.module_mm, kModuleMin, kModuleMax, start.module_mm);
  p.spacing_mm = pixel_art::size_within(p.spacing_mm, kSpacingMin, kSpacingMax, start.spacing_mm);
  p.pull_comp_mm = pixel_art::size_within(p.pull_comp_mm, kPullCompMin, kPullCompMax, start.pull_comp_mm);
  return p;
}

// Level 1 and any value above 3 both read as Medium.
const char* ec_level_text(std::uint8_t level) {
  switch (level) {
    case 0:
      return "Low (7%)";
    case 2:
      return "Quartile (25%)";
    case 3:
      return "High (30%)";
    default:
      return "Medium (15%)";
  }
}

std::string result_line(const QrParams& settings, const QrModules& modules) {
  const std::uint64_t w = modules.width;
  // At width 21 this is 441, the count when light modules are sewn too; otherwise only the entries
  // equal to 1 are counted.
  std::uint64_t stitched = w * w;
  if (!settings.stitch_light)
    stitched = static_cast<std::uint64_t>(std::count(modules.modules.begin(), modules.modules.end(), 1));
  const float side = static_cast<float>(w) * settings.module_mm;
  char text[160];
  std::snprintf(text, sizeof text, "%llu\u00D7%llu modules \u00B7 %.0f\u00D7%.0f mm \u00B7 %llu %s",
                static_cast<unsigned long long>(w), static_cast<unsigned long long>(w), static_cast<double>(side),
                static_cast<double>(side), static_cast<unsigned long long>(stitched),
                pixel_art::cell_shapes_word(settings.stitch));
  return text;
}

void generate_qr_objects(const QrParams& given, const QrModules& modules, std::optional<std::uint32_t> editing,
                         objects::ObjectList& design) {
  const QrParams settings = within_ranges(given);
  std::uint32_t generator = 0;
  // An update keeps the id, so the generator entry is overwritten in place; a new code takes a
  // fresh one from the design.
  if (editing) {
    generator = *editing;
    pixel_art::remove_generated(design, generator);
  } else {
    generator = design.take_id();
  }
  design.set_generator(generator, settings);

  const std::uint64_t w = modules.width;
  const float m = settings.module_mm;
  // Half the side puts the centre on the origin: 21 modules of 3 mm give 31.5.
  const float half = static_cast<float>(w) * m * 0.5f;
  // With too few modules for the width no cell is read, which keeps the indexing below in bounds;
  // old objects are still removed and the settings still recorded.
  const bool whole = modules.modules.size() >= w * w;

  // The block listed first is sewn first.
  std::vector<std::uint8_t> blocks{1};
  if (settings.stitch_light) blocks = settings.foreground_first ? std::vector<std::uint8_t>{1, 0}
                                                                : std::vector<std::uint8_t>{0, 1};

  std::vector<objects::DesignObject> made;
  // The lattice counts half cells, so (w, w) is the middle of the grid: at width 21 and 3 mm,
  // -31.5 + 21 · 1.5 = 0. Both colours share the cursor, so the second starts where the first
  // ended.
  cross_stitch::LatticePoint cursor{static_cast<std::int32_t>(w), static_cast<std::int32_t>(w)};
  for (const std::uint8_t value : blocks) {
    const objects::Rgb colour = value == 1 ? settings.dark : settings.light;
    std::vector<pixel_art::Cell> cells;
    for (std::uint64_t row = 0; whole && row < w; ++row)
      for (std::uint64_t col = 0; col < w; ++col)
        if (modules.modules[row * w + col] == value) cells.emplace_back(row, col);

    if (settings.stitch != CellStitch::Satin) {
      const std::uint32_t id = design.take_id();
      auto o = pixel_art::grid_paths_to_object(id, value == 1 ? "QR foreground" : "QR background", colour, cells, w,
                                               w, settings.stitch, settings.cross_passes, m, -half, half, cursor);
      if (o) {
        o->generator_id = generator;
        made.push_back(std::move(*o));
      }
      continue;
    }

    // Reset for each colour, so its first cell starts with a jump and at the low corner.
    std::optional<objects::Vec2> previous;
    std::optional<pixel_art::Cell> previous_cell;
    for (const auto& [row, col] : pixel_art::satin_cell_order(cells, w, w)) {
      // With 21 modules of 3 mm, row 0 and column 0 have their centre at (-30, 30).
      const float x = (static_cast<float>(col) + 0.5f) * m - half;
      const float y = half - (static_cast<float>(row) + 0.5f) * m;
      // Stitch direction alternates like a chessboard, so cells sharing an edge are sewn at right
      // angles and diagonal neighbours alike.
      const std::uint8_t vertical = (row + col) % 2 == 1 ? 1 : 0;
      const auto rows = pixel_art::cell_satin_rows(x, y, m, settings.spacing_mm, vertical, settings.pull_comp_mm,
                                                   previous);
      made.push_back(pixel_art::satin_cell_object(design.take_id(), "QR", pixel_art::Cell{row, col}, previous_cell,
                                                  colour, generator, rows));
      // Never empty: a cell gives at least two rows, so four points.
      previous = rows.back();
      previous_cell = pixel_art::Cell{row, col};
    }
  }

  pixel_art::insert_generated(design, std::move(made));
}

}  // namespace qr

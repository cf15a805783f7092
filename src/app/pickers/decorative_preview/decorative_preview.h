#pragma once
// Swatches of decorative stitches: the figure laid three times end to end,
// fitted into the swatch and stroked in the thread colour, jumps left out;
// one swatch kept per entry and drawn again only when what it shows
// changed.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"

namespace decorative_preview {

// The polylines a swatch strokes: the chained figure sampled and cut at
// jumps, mapped into a `side` x `side` picture (y down) with an 8% margin
// and centred. Nothing for fewer than two nodes.
std::vector<std::vector<objects::Vec2>> swatch_lines(const std::vector<objects::PatternNode>& nodes, float side);

object_preview::ColorImage render_swatch(const std::vector<objects::PatternNode>& nodes, objects::Rgb thread);

struct DecoSwatch {
  gui::Texture texture;
  std::vector<objects::PatternNode> nodes;
  objects::Rgb thread;
};

struct DecoSwatchCache {
  std::unordered_map<std::string, DecoSwatch> swatches;
};

// The cached swatch of an entry, drawn when missing or out of date.
const gui::Texture* swatch_texture(DecoSwatchCache& cache, std::string_view key,
                                   const std::vector<objects::PatternNode>& nodes, objects::Rgb thread);

}  // namespace decorative_preview

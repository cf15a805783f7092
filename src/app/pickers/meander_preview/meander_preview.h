#pragma once
// Swatches of meander fills: a 22 x 22 mm square sewn as the stipple (with
// the fill's spacing, wiggle and the object's seed) or as a pantograph of a
// pattern, stroked in the thread colour; one swatch kept per entry and
// drawn again only when what it shows changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace meander_preview {

// What a swatch shows: the stipple's settings, or a pattern.
struct SwatchSource {
  objects::Rgb thread;
  float spacing_mm = 2.5f;
  float wiggle = 0.5f;
  std::uint32_t seed = 0;
  std::optional<objects::MeanderPattern> pattern;
  bool operator==(const SwatchSource&) const = default;
};

struct MeanderSwatch {
  gui::Texture texture;
  SwatchSource source;
};

struct MeanderSwatchCache {
  std::unordered_map<std::string, MeanderSwatch> swatches;
};

// The stitches of a `side_mm` square centred on the origin, `stitch_mm` long
// (the picker's small swatches 1 mm, the designer's true-size one 1.5 mm).
std::vector<stitches::Stitch> swatch_stitches(const SwatchSource& source, float side_mm, float stitch_mm = 1.0f);
// The stitches cut into polylines at jumps.
std::vector<std::vector<objects::Vec2>> stitch_runs(const std::vector<stitches::Stitch>& stitches);

// The 112 x 112 pixel swatch.
object_preview::ColorImage render_swatch(const SwatchSource& source);

const gui::Texture* swatch_texture(MeanderSwatchCache& cache, std::string_view key_text, const SwatchSource& source);

}  // namespace meander_preview

#pragma once
// Swatches of tatami row patterns: an 8 x 8 mm square filled with real
// parallel-fill stitches of the pattern, in the object's thread colour, one
// swatch kept per entry and drawn again only when what it shows changed.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"
#include "model/stitches/records.h"

namespace tatami_preview {

struct TatamiSwatch {
  gui::Texture texture;
  objects::Rgb thread;
  objects::TatamiPattern pattern;
};

// One swatch per key text ("(plain)" or a pattern's name).
struct TatamiSwatchCache {
  std::unordered_map<std::string, TatamiSwatch> swatches;
};

// Parallel-fill stitches of `pattern` in the square [-side/2, side/2]²
// (rows along x, `row_spacing_mm` apart).
std::vector<stitches::Stitch> preview_object_stitches(const objects::TatamiPattern& pattern, float row_spacing_mm,
                                                      float side_mm);

// Parallel-fill stitches of `pattern` in the rectangle width x height mm
// centred on the origin, with the pattern's mean penetration spacing as the
// stitch length (the designer's preview strip).
std::vector<stitches::Stitch> preview_rect_stitches(const objects::TatamiPattern& pattern, float row_spacing_mm,
                                                    float width_mm, float height_mm);

// The 112 x 112 pixel swatch.
object_preview::ColorImage render_swatch(const objects::TatamiPattern& pattern, objects::Rgb thread);

// The swatch of an entry: the cached one while its thread colour and
// pattern are unchanged, else drawn again under the same key.
const gui::Texture* swatch_texture(TatamiSwatchCache& cache, std::string_view key_text,
                                   const objects::TatamiPattern& pattern, objects::Rgb thread);

}  // namespace tatami_preview

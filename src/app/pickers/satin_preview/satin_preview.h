#pragma once
// The satin pattern picker of the stitch-style editor and its swatches: a
// plain entry, the six built-in needle-drop patterns and the style's own
// pattern, each shown as a short stretch of real satin (or zigzag) stitches
// in the object's thread colour. Swatches are drawn once per key and kept
// for the whole run.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "algo/style_edit/style_edit.h"
#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"
#include "model/swatch_picker/pattern_view.h"

namespace satin_preview {

struct SatinSwatchCache {
  std::unordered_map<std::string, gui::Texture> textures;
};

// The cache key of an entry's swatch: kind, key text, offsets (absent for
// the plain entry), repeat and thread colour.
std::string swatch_key(bool zigzag, std::string_view key_text, const std::vector<float>* offsets,
                       std::uint32_t repeat, objects::Rgb thread);

// The 200 x 88 pixel swatch of an entry (no pattern: plain stitches).
object_preview::ColorImage render_swatch(const objects::SatinPattern* pattern, bool zigzag, objects::Rgb thread);

// The texture of an entry's swatch: from the cache, or drawn and kept.
const gui::Texture* swatch_texture(SatinSwatchCache& cache, const style_edit::SatinEntry& entry, bool zigzag,
                                   objects::Rgb thread);

// The picker: true when the style's pattern changed. Without a cache the
// entries show empty wells.
bool satin_pattern_picker(SatinSwatchCache* cache, objects::Rgb thread, std::optional<objects::SatinPattern>& pattern,
                          swatch_picker::PatternView* view, const gui::Texture* list_icon,
                          const gui::Texture* grid_icon, bool zigzag);

}  // namespace satin_preview

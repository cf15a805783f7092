#pragma once
// Swatches of the motif picker: a short band sewn by the stitch engine's
// motif code (copies of the motif between the band's edges, or the plain
// zigzag band without one), each run in its thread. One swatch is kept per
// entry and drawn again only when what it shows changed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/shell/gui/gui.h"
#include "app/pickers/object_preview/pixmap.h"
#include "model/objects/style.h"

namespace motif_preview {

// What of a motif its swatch shows: the motif's objects (by identity of the
// shared list, which the fingerprint keeps alive), name, size, placement
// flags and colour overrides. Its repeat length and spacing are left out:
// the swatch always shows whole copies at the motif's own proportions, so
// dragging those values redraws nothing. Sizes compare by their bits so
// that a NaN does not make the swatch stale every frame.
struct MotifFingerprint {
  objects::MotifObjects objects;
  std::string name;
  std::uint32_t length_bits = 0;
  std::uint32_t width_bits = 0;
  objects::MotifFit fit = objects::MotifFit::Proportional;
  bool flip = false;
  bool alternate = false;
  bool base_satin = false;
  std::vector<std::optional<objects::SlotColor>> color_overrides;
  bool operator==(const MotifFingerprint&) const = default;
};

MotifFingerprint fingerprint(const objects::SatinMotif& motif);

struct MotifSwatch {
  gui::Texture texture;
  objects::Rgb thread;
  std::optional<MotifFingerprint> motif;  // none: the plain band
};

// One swatch per key text.
struct MotifSwatchCache {
  std::unordered_map<std::string, MotifSwatch> swatches;
};

// The runs of the swatch's band (design millimetres, y up), each with its
// thread: copies of `motif` (none: a plain zigzag band) in `thread`'s band.
struct SwatchRun {
  objects::Rgb colour;
  std::vector<objects::Vec2> points;
};
std::vector<SwatchRun> swatch_runs(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread);

// The 200 x 88 pixel swatch (100 x 44 points).
object_preview::ColorImage render_swatch(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread);

// Whether the cache holds a swatch for `key_text` that shows this motif in
// this thread.
bool swatch_is_current(const MotifSwatchCache& cache, std::string_view key_text,
                       const std::optional<objects::SatinMotif>& motif, objects::Rgb thread);

// The swatch of an entry: the cached one while it is current, else drawn
// again under the same key and loaded as "motif_swatch_" and the motif's
// name ("None" for the plain band). Nothing without a GUI to hold it.
const gui::Texture* motif_swatch_texture(MotifSwatchCache& cache, std::string_view key_text,
                                         const std::optional<objects::SatinMotif>& motif, objects::Rgb thread);

// An open path of just this segment: two Smooth nodes, no meta nodes and
// no anchor properties.
objects::Subpath single_segment_subpath(const objects::CubicSegment& segment);

// A sample satin column carrying the motif (none: a plain column), named
// "motif swatch", its stitches made: a gentle arch 6 mm wide and three
// repeats long (between 12 and 160 mm; 36 mm without a motif).
objects::DesignObject motif_swatch_object(const std::optional<objects::SatinMotif>& motif, objects::Rgb thread);

}  // namespace motif_preview

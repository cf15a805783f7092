#pragma once
// The thumbnails of the layer rows: a 96 x 96 picture of the stitches,
// registered as a texture and reused until the stitches or the colour change.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <span>

#include "app/pickers/object_preview/pixmap.h"
#include "app/pickers/object_preview/preview_cache.h"

namespace objects {
struct DesignObject;
struct ObjectList;
}  // namespace objects

namespace ui_side_panel {

inline constexpr int kThumbnailSide = 96;

// The thread colour, or for a fill with a gradient of two or more stops the
// gradient's colour half-way along.
objects::Rgb thumbnail_color(const objects::DesignObject& o);

// A text box's stamp: h = h * 961 + id * 31 + stitch generation over its
// objects in list order, from 0, wrapping.
std::uint32_t text_box_stamp(const objects::ObjectList& list, std::uint32_t text_box_id);

// The objects' stitches in `colour` (blocks of their own keep theirs) on the
// light background, or the dark one behind a light colour, 6 px margin and
// 2.4 px strokes.
object_preview::ColorImage render_thumbnail(objects::Rgb colour, std::span<const objects::DesignObject* const> objects);

// Puts `entry` under `id`; returns the entry it replaced, if any (its
// texture goes when the returned value does).
std::optional<object_preview::PreviewEntry> store_thumbnail(object_preview::ObjectPreviewCache& cache,
                                                            std::uint32_t id, object_preview::PreviewEntry entry);

// The object's thumbnail texture, rendered and registered as
// "obj_preview_<id>" only when its stitch generation or thumbnail colour
// differ from the cached entry's. Null when no texture could be made.
ImTextureID object_thumbnail(object_preview::ObjectPreviewCache& cache, const objects::DesignObject& o);

// The same for a text box: all its objects in one picture, in its colour,
// keyed on its id and text_box_stamp().
ImTextureID text_box_thumbnail(object_preview::ObjectPreviewCache& cache, const objects::ObjectList& list,
                               std::uint32_t text_box_id, objects::Rgb colour,
                               std::span<const objects::DesignObject* const> objects);

// Drops (and so releases) the entries whose id is no longer an object or a
// text box of the design.
void prune_thumbnails(object_preview::ObjectPreviewCache& cache, const objects::ObjectList& list);

}  // namespace ui_side_panel

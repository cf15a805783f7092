/*
 * Serves layer-row pictures from a cache keyed by id, painting one only on a miss. Objects and
 * text boxes take the same path: each entry point works out a stamp and a colour, the shared
 * lookup compares both with the cached entry, and a mismatch renders, registers and stores a new
 * texture. Both kinds share one map, so pruning has to gather the ids of both.
 */
#include "app/panel/ui_side_panel/thumbnails.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "algo/satin_convert/gradient_color.h"
#include "app/pickers/object_preview/thumbnail.h"
#include "app/pickers/swatch_picker/swatch_canvas.h"
#include "model/objects/object_list.h"

namespace ui_side_panel {

using object_preview::ObjectPreviewCache;
using object_preview::PreviewEntry;

namespace {

ImTextureID thumbnail_for(ObjectPreviewCache& cache, std::uint32_t id, std::uint32_t stamp, objects::Rgb colour,
                          std::span<const objects::DesignObject* const> objects) {
  // Stamp and colour must both match, since a recolour alone leaves the stamp as it was.
  if (auto at = cache.entries.find(id);
      at != cache.entries.end() && at->second.content_stamp == stamp && at->second.color == colour)
    return at->second.texture.id();
  const object_preview::ColorImage image = render_thumbnail(colour, objects);
  PreviewEntry entry;
  entry.texture = gui::Texture::create("obj_preview_" + std::to_string(id), image.width, image.height, image.rgba);
  entry.content_stamp = stamp;
  entry.color = colour;
  // Read before the move below, which hands the texture over to the cache.
  const ImTextureID texture = entry.texture.id();
  store_thumbnail(cache, id, std::move(entry));
  return texture;
}

}  // namespace

objects::Rgb thumbnail_color(const objects::DesignObject& o) {
  // A gradient with fewer than two stops falls through to the thread colour.
  if (const auto* fill = o.stitch_style.get_if<objects::StitchStyle::Fill>())
    if (fill->gradient && fill->gradient->stops.size() >= 2)
      return satin_convert::gradient_color_at(fill->gradient->stops, 0.5f);
  return o.thread_color;
}

std::uint32_t text_box_stamp(const objects::ObjectList& list, std::uint32_t text_box_id) {
  std::uint32_t h = 0;
  // List order counts: id 2 at generation 1, then id 3 at generation 0, gives 63, then 63 * 961 +
  // 93 = 60636; swapped, they give 89436.
  for (const auto& o : list.objects)
    if (o.text_box_id == text_box_id) h = h * 961u + o.id * 31u + o.stitch_generation;
  return h;
}

object_preview::ColorImage render_thumbnail(objects::Rgb colour, std::span<const objects::DesignObject* const> objects) {
  swatch_picker::Canvas canvas(kThumbnailSide, kThumbnailSide, swatch_picker::swatch_background(colour));
  std::vector<object_preview::PreviewRun> runs;
  // Runs from every non-null object are gathered first, so one paint call puts them in a single
  // picture.
  for (const objects::DesignObject* o : objects) {
    if (!o) continue;
    auto more = object_preview::collect_preview_runs(*o, colour);
    runs.insert(runs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  object_preview::paint_stitch_thumbnail(canvas, runs, 6.0f, 2.4f);
  return canvas.image();
}

std::optional<PreviewEntry> store_thumbnail(ObjectPreviewCache& cache, std::uint32_t id, PreviewEntry entry) {
  std::optional<PreviewEntry> old;
  if (auto at = cache.entries.find(id); at != cache.entries.end()) {
    // Moved out before the slot is overwritten, so the caller decides how long the replaced
    // texture lives.
    old = std::move(at->second);
    at->second = std::move(entry);
  } else {
    cache.entries.emplace(id, std::move(entry));
  }
  return old;
}

ImTextureID object_thumbnail(ObjectPreviewCache& cache, const objects::DesignObject& o) {
  const objects::DesignObject* one[] = {&o};
  return thumbnail_for(cache, o.id, o.stitch_generation, thumbnail_color(o), one);
}

ImTextureID text_box_thumbnail(ObjectPreviewCache& cache, const objects::ObjectList& list, std::uint32_t text_box_id,
                               objects::Rgb colour, std::span<const objects::DesignObject* const> objects) {
  // The stamp comes from `list` but the picture from `objects`, so the span should hold the
  // objects that carry this id; a change in any other goes unnoticed.
  return thumbnail_for(cache, text_box_id, text_box_stamp(list, text_box_id), colour, objects);
}

void prune_thumbnails(ObjectPreviewCache& cache, const objects::ObjectList& list) {
  if (cache.entries.empty()) return;
  std::unordered_set<std::uint32_t> live;
  live.reserve(list.objects.size() + list.text_boxes.size());
  // Leaving out either loop would drop that kind's entries and force them to be rendered again.
  for (const auto& o : list.objects) live.insert(o.id);
  for (const auto& t : list.text_boxes) live.insert(t.id);
  std::erase_if(cache.entries, [&](const auto& e) { return !live.count(e.first); });
}

}  // namespace ui_side_panel

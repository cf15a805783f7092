/*
 * Names an image after its path and swaps a list's images for others.
 */
#include "model/reference/reference.h"

namespace reference {

std::string display_name_for(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  const std::string_view last = cut == std::string_view::npos ? path : path.substr(cut + 1);
  if (last.empty()) return "image";
  return std::string(last);
}

void replace_images(ReferenceImageList& list, std::vector<ReferenceImage> images) {
  // Runs before the assignment below, which discards the old sprites and positions. Entries
  // already queued stay in front.
  for (std::size_t i = 0; i < list.images.size(); ++i)
    if (list.images[i].sprite) list.remove_queue.emplace_back(*list.images[i].sprite, i);
  list.images = std::move(images);
  list.selected.reset();
}

}  // namespace reference

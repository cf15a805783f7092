#pragma once
// The registered thumbnail pictures of the layer rows, kept per object (or
// text box) id with what they were drawn from, so a row repaints its
// picture only when its stitches or colour changed.

#include <cstdint>
#include <unordered_map>

#include "app/shell/gui/gui.h"
#include "model/objects/path.h"

namespace object_preview {

struct PreviewEntry {
  gui::Texture texture;  // released when the entry goes
  // The object's stitch generation, or a text box's fold over its objects.
  std::uint32_t content_stamp = 0;
  objects::Rgb color;  // the colour the picture was drawn in
};

struct ObjectPreviewCache {
  std::unordered_map<std::uint32_t, PreviewEntry> entries;
};

}  // namespace object_preview

#pragma once
// Reference images: pictures shown on the canvas to trace over. The record
// keeps what a design file stores about each picture and the display state
// the application fills in once the picture is loaded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geom/vec2.h"

namespace reference {

struct ReferenceImage {
  std::string name;  // shown in the layer list
  std::string path;
  float opacity = 1.0f;
  geom::Vec2 position_mm;
  geom::Vec2 scale{1.0f, 1.0f};  // x and y factors
  float rotation = 0.0f;         // radians
  bool visible = true;
  bool above_stitches = false;
  // Display state, filled by the application once the picture is loaded.
  std::optional<std::uint64_t> sprite;  // the canvas sprite showing it
  std::optional<std::pair<std::uint32_t, std::uint32_t>> pixel_size;
  // Why the picture is not shown (a file refused by the loader), if so.
  std::optional<std::string> refusal;
  bool operator==(const ReferenceImage&) const = default;
};

struct ReferenceImageList {
  std::vector<ReferenceImage> images;
  std::optional<std::size_t> selected;
  // Sprites to take off the canvas: (sprite, former list position).
  std::vector<std::pair<std::uint64_t, std::size_t>> remove_queue;
  // The selected image shows four rotation handles instead of eight resize
  // handles.
  bool rotate_handles = false;
  // Corner handles keep the picture's proportion.
  bool lock_aspect = true;
  // Set in a frame in which a reference image took the pointer, so that the
  // object select tool leaves it alone.
  bool pointer_captured = false;
  bool operator==(const ReferenceImageList&) const = default;
};

// The name a reference image shows for a path: the part after the last "\"
// or "/", extension included; "image" when that part is empty.
std::string display_name_for(std::string_view path);

// Replaces the images with loaded ones: sprites of the old images are queued
// for removal, the selection is cleared.
void replace_images(ReferenceImageList& list, std::vector<ReferenceImage> images);

}  // namespace reference

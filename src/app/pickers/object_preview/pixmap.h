#pragma once
// Pictures drawn with the 2-D renderer (premultiplied, native-endian ARGB
// words) become straight-alpha RGBA images for GUI textures.

#include <cstdint>
#include <vector>

namespace object_preview {

struct ColorImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // straight alpha, rows from the top
};

// `data` holds `height` rows of `stride` bytes, each pixel one premultiplied
// 32-bit ARGB word; channels are divided by alpha and clamped to 0..255.
ColorImage pixmap_to_color_image(const unsigned char* data, int width, int height, int stride);

}  // namespace object_preview

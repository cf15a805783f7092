/*
 * Walks the source rows by their stride and writes tightly packed RGBA, dividing colour by alpha
 * on the way.
 */
#include "app/pickers/object_preview/pixmap.h"

#include <algorithm>
#include <cstring>

namespace object_preview {

ColorImage pixmap_to_color_image(const unsigned char* data, int width, int height, int stride) {
  ColorImage out;
  // Unusable input gives an empty 0 x 0 image.
  if (!data || width <= 0 || height <= 0) return out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
  std::uint8_t* o = out.rgba.data();
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, o += 4) {
      std::uint32_t px = 0;
      std::memcpy(&px, row + static_cast<std::ptrdiff_t>(x) * 4, 4);
      const unsigned a = px >> 24;
      auto straight = [a](unsigned v) {
        // Adding half of alpha rounds to nearest: value 64 at alpha 128 gives 16384 / 128 = 128.
        // Zero alpha yields 0 instead of dividing by it.
        return static_cast<std::uint8_t>(a == 0 ? 0 : std::min(255u, (v * 255u + a / 2u) / a));
      };
      o[0] = straight((px >> 16) & 0xffu);
      o[1] = straight((px >> 8) & 0xffu);
      o[2] = straight(px & 0xffu);
      o[3] = static_cast<std::uint8_t>(a);
    }
  }
  return out;
}

}  // namespace object_preview

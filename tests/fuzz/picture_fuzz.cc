// Fuzz entry point of the picture and lighting-map decoders: any bytes
// decode to a picture within the limits, or fail with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/platform_hdr.h"
#include "engine/platform_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto image = engine::decode_picture({data, size});
  if (image) {
    const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
    if (image->width == 0 || image->height == 0 || image->width > engine::kMaxPictureSide ||
        image->height > engine::kMaxPictureSide || pixels > engine::kMaxPicturePixels ||
        image->pixels.size() != pixels * 4)
      std::abort();
  } else if (image.error().message.empty()) {
    std::abort();
  }
  const auto map = engine::decode_hdr({data, size});
  if (map) {
    const std::uint64_t pixels = std::uint64_t{map->width} * map->height;
    if (map->width == 0 || map->height == 0 || map->width > engine::kMaxPictureSide ||
        map->height > engine::kMaxPictureSide || pixels * 12 > engine::kMaxHdrImageBytes ||
        map->rgb.size() != pixels * 3)
      std::abort();
  } else if (map.error().message.empty()) {
    std::abort();
  }
  return 0;
}

#pragma once
// The working grid: the cropped part of the picture resampled to a size that
// suits the finished embroidery. Everything the wizard computes afterwards
// works on this grid, which is capped at about 8 million pixels.

#include <cstdint>
#include <vector>

namespace convert_image {

// Crop rectangle in picture pixels, origin top-left, y down.
struct CropRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};

// RGBA bytes, 8 bits a channel, not premultiplied, row-major.
struct RgbaImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Long side of the working grid for a crop finished at width_mm × height_mm:
// 16 pixels a finished millimetre, never below the crop's own long side (up
// to 1024) nor above four times it or 4096, and never more than 8 million
// pixels in all. At least 1.
std::uint32_t working_long_side(const CropRect& crop, float width_mm, float height_mm);

struct GridSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const GridSize&, const GridSize&) = default;
};

// Size of the result of resample_crop for the same arguments (0 × 0 for an
// empty source).
GridSize resampled_size(std::uint32_t source_width, std::uint32_t source_height, const CropRect& crop,
                        std::uint32_t long_side);

// The crop (cut to the picture) resampled so that its longer side is
// `long_side`: box averaging when shrinking or keeping the size, bilinear
// interpolation when enlarging, colours weighted by alpha so transparent
// pixels lend no colour. An empty source gives an empty result.
RgbaImage resample_crop(const std::vector<std::uint8_t>& source, std::uint32_t source_width,
                        std::uint32_t source_height, const CropRect& crop, std::uint32_t long_side);

// Long side of the display texture of a working grid when the renderer takes
// at most `max_texture_side` texels a side: 0 when the grid fits as it is,
// otherwise ⌈L / f⌉ for f = ⌈L / max⌉, each texel standing for about f × f
// working pixels.
std::uint32_t work_texture_long_side(std::uint32_t work_width, std::uint32_t work_height,
                                     std::uint32_t max_texture_side);

}  // namespace convert_image

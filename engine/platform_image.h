#pragma once
// Image decoding: pictures (PNG, JPEG, BMP, GIF, WebP) to straight RGBA8, and the
// ICO container (directory of images stored as PNG or 32-bit bitmaps).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace engine {

// Straight-alpha RGBA, 8 bits a channel, rows from the top.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

// The largest picture decoded: 16384 pixels a side and 128 million pixels
// in all (512 MB of RGBA), enough for a large scan to trace over.
inline constexpr std::uint32_t kMaxPictureSide = 16384;
inline constexpr std::uint64_t kMaxPicturePixels = 128'000'000;

// Decodes a PNG (libpng), JPEG (libjpeg), GIF (giflib, the first picture),
// WebP (libwebp) or uncompressed BMP picture held in memory, straight into
// the result's pixels. Before any pixel is decoded, a picture beyond the
// limits above is refused ("picture too large"), and so is a file too small
// to hold the pixels its header declares, judged by the most any of the
// format's encodings can pack into a byte ("the file is too small for the
// picture it declares").

base::Result<RgbaImage> decode_picture(std::span<const std::uint8_t> bytes);

// One image of an ICO file: its size (from the image's own header) and its
// stored bytes (a PNG stream, or a bitmap without file header).
struct IcoImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool png = false;
  std::span<const std::uint8_t> data;
};

// Reads the ICO directory; the spans point into `bytes`.
base::Result<std::vector<IcoImage>> read_ico_directory(std::span<const std::uint8_t> bytes);

// Decodes one directory entry to RGBA.
base::Result<RgbaImage> decode_ico_image(const IcoImage& image);

}  // namespace engine

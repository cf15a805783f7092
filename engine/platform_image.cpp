#include "engine/platform_image.h"

#include <stb/stb_image.h>
#include <webp/decode.h>

#include <cstring>
#include <string>

namespace engine {
namespace {

std::uint32_t rd16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t rd32(std::span<const std::uint8_t> b, std::size_t at) {
  return rd16(b, at) | (rd16(b, at + 2) << 16);
}
std::uint32_t rd32be(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kMaxSide = 16384;

bool is_png(std::span<const std::uint8_t> d) {
  return d.size() >= 8 && std::memcmp(d.data(), kPngSignature, 8) == 0;
}

// A bitmap entry: BITMAPINFOHEADER, then 32-bit BGRA rows bottom-up (the
// height field counts the color rows and the mask rows together).
base::Result<RgbaImage> decode_dib(std::span<const std::uint8_t> d) {
  if (d.size() < 40) return base::error("bitmap header truncated");
  const std::uint32_t header = rd32(d, 0);
  const auto w = static_cast<std::int32_t>(rd32(d, 4));
  const auto h2 = static_cast<std::int32_t>(rd32(d, 8));
  const std::uint32_t bpp = rd16(d, 14);
  const std::uint32_t compression = rd32(d, 16);
  if (bpp != 32 || compression != 0) return base::error("only uncompressed 32-bit bitmaps are supported");
  if (w <= 0 || h2 <= 0 || static_cast<std::uint32_t>(w) > kMaxSide) return base::error("bad bitmap size");
  const auto width = static_cast<std::uint32_t>(w);
  const auto height = static_cast<std::uint32_t>(h2 / 2);
  if (height == 0) return base::error("bad bitmap size");
  const std::size_t need = std::size_t{header} + std::size_t{width} * height * 4;
  if (header < 40 || d.size() < need) return base::error("bitmap pixels truncated");
  RgbaImage img{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = d.data() + header + std::size_t{height - 1 - y} * width * 4;
    std::uint8_t* dst = img.pixels.data() + std::size_t{y} * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      dst[x * 4 + 0] = src[x * 4 + 2];
      dst[x * 4 + 1] = src[x * 4 + 1];
      dst[x * 4 + 2] = src[x * 4 + 0];
      dst[x * 4 + 3] = src[x * 4 + 3];
    }
  }
  return img;
}

bool is_webp(std::span<const std::uint8_t> d) {
  return d.size() >= 12 && std::memcmp(d.data(), "RIFF", 4) == 0 && std::memcmp(d.data() + 8, "WEBP", 4) == 0;
}

// WebP through libwebp: the size comes from the headers alone, so an
// oversized picture is refused before any pixel is decoded.
base::Result<RgbaImage> decode_webp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures f;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) return base::error("damaged WebP picture");
  const int w = f.width, h = f.height;
  if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > kMaxSide || static_cast<std::uint32_t>(h) > kMaxSide)
    return base::error("picture too large");
  if (f.has_animation) return base::error("animated WebP pictures are not supported");
  RgbaImage img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
  // Decoding into our own buffer: the decoder checks the stride and the
  // buffer size against the picture's real size.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), img.pixels.data(), img.pixels.size(), w * 4))
    return base::error("damaged WebP picture");
  return img;
}

}  // namespace

base::Result<RgbaImage> decode_picture(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > 0x7FFFFFFF) return base::error("no picture data");
  if (is_webp(bytes)) return decode_webp(bytes);
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp))
    return base::error(stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
  if (w <= 0 || h <= 0 || static_cast<std::uint32_t>(w) > kMaxSide || static_cast<std::uint32_t>(h) > kMaxSide)
    return base::error("picture too large");
  unsigned char* px = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &comp, 4);
  if (!px) return base::error(stbi_failure_reason() ? stbi_failure_reason() : "decode failed");
  RgbaImage img{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                std::vector<std::uint8_t>(px, px + std::size_t(w) * std::size_t(h) * 4)};
  stbi_image_free(px);
  return img;
}

base::Result<std::vector<IcoImage>> read_ico_directory(std::span<const std::uint8_t> b) {
  if (b.size() < 6) return base::error("file shorter than the ICO header");
  if (rd16(b, 0) != 0 || rd16(b, 2) != 1) return base::error("not an icon file");
  const std::uint32_t count = rd16(b, 4);
  if (b.size() < 6 + std::size_t{count} * 16) return base::error("icon directory truncated");
  std::vector<IcoImage> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t e = 6 + std::size_t{i} * 16;
    const std::uint32_t size = rd32(b, e + 8);
    const std::uint32_t offset = rd32(b, e + 12);
    if (offset > b.size() || size > b.size() - offset)
      return base::error("icon image " + std::to_string(i) + " lies outside the file");
    IcoImage img;
    img.data = b.subspan(offset, size);
    img.png = is_png(img.data);
    if (img.png) {
      // IHDR follows the signature: length, "IHDR", width, height (big endian).
      if (img.data.size() < 24) return base::error("icon image " + std::to_string(i) + " truncated");
      img.width = rd32be(img.data, 16);
      img.height = rd32be(img.data, 20);
    } else {
      if (img.data.size() < 40) return base::error("icon image " + std::to_string(i) + " truncated");
      img.width = rd32(img.data, 4);
      img.height = rd32(img.data, 8) / 2;
    }
    out.push_back(img);
  }
  return out;
}

base::Result<RgbaImage> decode_ico_image(const IcoImage& image) {
  if (image.png) return decode_picture(image.data);
  return decode_dib(image.data);
}

}  // namespace engine

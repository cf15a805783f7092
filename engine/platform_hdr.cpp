#include "engine/platform_hdr.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace engine {

namespace {
constexpr std::uint32_t kMaxSide = 16384;
}

base::Result<HdrImage> decode_hdr(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > std::size_t(INT_MAX)) return base::error("HDR file too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int len = static_cast<int>(bytes.size());
  if (!stbi_is_hdr_from_memory(data, len)) return base::error("not a Radiance HDR image");
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
    const char* why = stbi_failure_reason();
    return base::error(std::string("HDR header: ") + (why ? why : "unreadable"));
  }
  if (w < 0 || h < 0 || std::uint32_t(w) > kMaxSide || std::uint32_t(h) > kMaxSide)
    return base::error("HDR image larger than 16384 pixels a side");
  if (std::uint64_t(w) * std::uint64_t(h) * 12u > kMaxHdrImageBytes)
    return base::error("HDR image needs more than 512 MiB of memory");
  // Run-length rows (8 to 32767 pixels wide) need a 4-byte start and two
  // bytes per run of at most 127 values in each of 4 channels; other widths
  // are stored flat at 4 bytes a pixel. A file smaller than that cannot hold
  // the rows its header declares.
  const std::uint64_t row_min = (w >= 8 && w < 32768) ? 4 + 8 * ((std::uint64_t(w) + 126) / 127) : 4 * std::uint64_t(w);
  if (row_min * std::uint64_t(h) > bytes.size()) return base::error("the file is too small for the picture it declares");
  int cw = 0, ch = 0, cc = 0;
  float* pixels = stbi_loadf_from_memory(data, len, &cw, &ch, &cc, 3);
  if (!pixels) {
    const char* why = stbi_failure_reason();
    return base::error(std::string("HDR decoding failed: ") + (why ? why : "unknown error"));
  }
  HdrImage img;
  img.width = std::uint32_t(cw);
  img.height = std::uint32_t(ch);
  img.rgb.assign(pixels, pixels + std::size_t(cw) * std::size_t(ch) * 3);
  stbi_image_free(pixels);
  return img;
}

}  // namespace engine

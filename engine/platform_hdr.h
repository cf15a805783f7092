#pragma once
// Radiance HDR (.hdr, RGBE) decoding to linear 32-bit float RGB.

#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace engine {

// Linear radiance, three floats a pixel, rows from the top.
struct HdrImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> rgb;  // width * height * 3
};

// The most memory a decoded image may take (width x height x 12 bytes).
inline constexpr std::uint64_t kMaxHdrImageBytes = 512ull << 20;

// Decodes a Radiance HDR image held in memory: the header (the pixel format
// must be RGBE), the size line (rows from the top, pixels from the left),
// then flat or run-length scanlines. Work and memory follow the file: a
// size its data cannot hold is refused before any row is decoded, every run
// is checked against what remains of its scanline and of the data, and rows
// are stored as they are decoded. Other image kinds, broken files and
// images over the memory limit (or over 16384 px a side) fail with a
// readable message.
base::Result<HdrImage> decode_hdr(std::span<const std::uint8_t> bytes);

}  // namespace engine

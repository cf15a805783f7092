#pragma once
// The grey thread texture laid over the shaded thread ribbons: two broad
// and thirteen fine ridges per texture length, slanted across the thread,
// with a faint value-noise grain. 64 pixels across the thread (u) by 192
// along it (v), RGBA8 linear, with a mip chain built here (8 levels).

#include <cstdint>
#include <vector>

namespace thread_texture {

inline constexpr std::uint32_t kWidth = 64;
inline constexpr std::uint32_t kHeight = 192;
inline constexpr std::uint32_t kLevels = 8;

// The base level: kWidth x kHeight pixels, rows from v = 0 down, 4 bytes
// a pixel (grey, grey, grey, 255); 49,152 bytes.
std::vector<std::uint8_t> generate_thread_texture();

// Every level of the mip chain, concatenated from the base level down:
// each level halves both sides (at least 1) until 1 x 1; a pixel is the
// floor average of a 2 x 2 block whose rows wrap and whose columns clamp.
std::vector<std::uint8_t> build_mip_chain(const std::vector<std::uint8_t>& base);

// The levels of a chain one by one (sizes follow from kWidth, kHeight).
std::vector<std::vector<std::uint8_t>> split_levels(const std::vector<std::uint8_t>& chain);

// 255 over the mean red byte of the base level, so that texture x gain
// averages 1.
float brightness_gain(const std::vector<std::uint8_t>& base);

}  // namespace thread_texture

/*
 * Computes a grey ridged image from cosine waves and hashed lattice noise, then derives smaller
 * levels and a brightness factor from it. generate_thread_texture makes the base, build_mip_chain
 * appends the halved levels to a copy of it, and split_levels cuts that buffer apart by repeating
 * the same size sequence, so the two loops must stay in step. No state is kept between calls.
 */
#include "app/shell/thread_texture/thread_texture.h"

#include <algorithm>
#include <cmath>

namespace thread_texture {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Both steps, xor-shift and odd multiplication, are reversible, so distinct inputs stay distinct.
// Zero stays zero, which is why corner mixes in a constant first.
std::uint32_t mix(std::uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  return v;
}

// Gives a value in [0, 1): the shifts leave 24 bits, which a float holds exactly, and the largest,
// 16777215, is divided by 16777216.
float corner(std::uint32_t col, std::uint32_t row) {
  std::uint32_t k = col ^ row;
  k = k ^ (k >> 16) ^ 0x9e3779b9u;
  k = mix(k);
  return float((k >> 8) ^ (k >> 24)) * (1.0f / 16777216.0f);
}

// 0 where p * periods is whole, 1 halfway between: with 2 periods, p = 0.25 gives 1.
float ridge(float p, float periods) { return 1.0f - (0.5f * std::cos(p * periods * kTwoPi) + 0.5f); }

float grain(float t, float a) {
  const float y = t * 24.0f;
  const float y_floor = std::floor(y);
  const auto y0 = static_cast<std::uint32_t>(y_floor);
  const float fy = y - y_floor;
  const float sy = fy * fy * (3.0f - 2.0f * fy);

  // fmod keeps the sign, so a = -0.25 is lifted to 0.75 and lands on column 18; the unsigned cast
  // below needs a non-negative value.
  float q = std::fmod(a, 1.0f);
  if (q < 0.0f) q += 1.0f;
  q *= 24.0f;
  const float q_floor = std::floor(q);
  const auto x0 = static_cast<std::uint32_t>(q_floor);
  const float fx = q - q_floor;
  const float sx = fx * fx * (3.0f - 2.0f * fx);

  // The modulo blends cell 23 into cell 0, so the noise tiles. Without the factor 7919, equal row
  // and column numbers would hash alike and cancel out in corner's xor.
  const std::uint32_t r0 = mix((y0 % 24u) * 7919u);
  const std::uint32_t r1 = mix(((y0 + 1u) % 24u) * 7919u);
  const std::uint32_t c0 = mix(x0 % 24u);
  const std::uint32_t c1 = mix((x0 + 1u) % 24u);
  const float na = corner(c0, r0) + (corner(c1, r0) - corner(c0, r0)) * sx;
  const float nb = corner(c0, r1) + (corner(c1, r1) - corner(c0, r1)) * sx;
  return na + (nb - na) * sy;
}

}  // namespace

std::vector<std::uint8_t> generate_thread_texture() {
  std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
  for (std::uint32_t i = 0; i < kHeight; ++i) {
    const float t = (float(i) + 0.5f) / float(kHeight);
    for (std::uint32_t j = 0; j < kWidth; ++j) {
      // 0.015625 is 1/64 and has to change together with kWidth.
      float x = ((float(j) + 0.5f) * 0.015625f) * 2.0f - 1.0f;
      x = std::clamp(x * 0.992115f, -1.0f, 1.0f);
      // The angle around a round thread as a fraction of a turn, within -0.25 to 0.25; adding it
      // to t slants the ridges.
      const float a = std::asin(x) / kTwoPi;
      const float p = t + a;
      // Whole period counts let the last row run on into the first. The weights keep base at 0.725
      // or above, and shade at 0.68 or above after the grain.
      const float base = 1.0f - 0.2f * std::pow(ridge(p, 2.0f), 1.6f) - 0.075f * std::pow(ridge(p, 13.0f), 1.6f);
      const float shade = std::clamp(base - 0.045f * grain(t, a), 0.0f, 1.0f);
      const auto grey = static_cast<std::uint8_t>(std::clamp(std::round(shade * 255.0f), 0.0f, 255.0f));
      std::uint8_t* px = &out[(std::size_t(i) * kWidth + j) * 4];
      px[0] = px[1] = px[2] = grey;
      px[3] = 255;
    }
  }
  return out;
}

std::vector<std::uint8_t> build_mip_chain(const std::vector<std::uint8_t>& base) {
  std::vector<std::uint8_t> chain = base;
  std::vector<std::uint8_t> prev = base;
  std::uint32_t w = kWidth, h = kHeight;
  // The sizes run 64x192, 32x96, 16x48, 8x24, 4x12, 2x6, 1x3, 1x1, which is where kLevels = 8
  // comes from.
  while (w > 1 || h > 1) {
    const std::uint32_t nw = std::max(1u, w / 2), nh = std::max(1u, h / 2);
    std::vector<std::uint8_t> next(std::size_t(nw) * nh * 4);
    for (std::uint32_t e = 0; e < nh; ++e) {
      const std::uint32_t rows[2] = {(2 * e) % h, (2 * e + 1) % h};
      for (std::uint32_t j = 0; j < nw; ++j) {
        // At width 1 both entries are column 0, so each pixel counts twice and the division by 4
        // still holds.
        const std::uint32_t cols[2] = {std::min(2 * j, w - 1), std::min(2 * j + 1, w - 1)};
        for (int c = 0; c < 4; ++c) {
          unsigned sum = 0;
          for (auto r : rows)
            for (auto col : cols) sum += prev[(std::size_t(r) * w + col) * 4 + c];
          next[(std::size_t(e) * nw + j) * 4 + c] = static_cast<std::uint8_t>(sum >> 2);
        }
      }
    }
    chain.insert(chain.end(), next.begin(), next.end());
    prev = std::move(next);
    w = nw;
    h = nh;
  }
  return chain;
}

std::vector<std::vector<std::uint8_t>> split_levels(const std::vector<std::uint8_t>& chain) {
  std::vector<std::vector<std::uint8_t>> levels;
  std::size_t at = 0;
  std::uint32_t w = kWidth, h = kHeight;
  for (std::uint32_t l = 0; l < kLevels; ++l) {
    const std::size_t n = std::size_t(w) * h * 4;
    // A chain that is too short yields the complete levels before the gap; surplus bytes at the
    // end are ignored.
    if (at + n > chain.size()) break;
    levels.emplace_back(chain.begin() + std::ptrdiff_t(at), chain.begin() + std::ptrdiff_t(at + n));
    at += n;
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
  return levels;
}

// A mean byte of 204 gives 0.8 and a gain of 1.25. The base needs a non-black pixel: an empty one
// yields NaN, an all-black one infinity.
float brightness_gain(const std::vector<std::uint8_t>& base) {
  double sum = 0.0;
  const std::size_t pixels = base.size() / 4;
  for (std::size_t i = 0; i < pixels; ++i) sum += base[i * 4];
  const double mean = sum / double(pixels) / 255.0;
  return 1.0f / static_cast<float>(mean);
}

}  // namespace thread_texture

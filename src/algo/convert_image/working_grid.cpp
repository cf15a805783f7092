/*
 * Sizes the working grid for a crop and fills it from the picture's RGBA bytes. A caller takes a
 * long side from working_long_side and hands it with the same crop to resampled_size or
 * resample_crop; both run the crop through clamp_crop and scaled, so the announced size and the
 * produced one agree. resample_crop allocates a zeroed image and passes it to one of two samplers,
 * which write only the pixels that have some opacity. The functions keep no state between calls.
 * Floats become integers through the saturating helpers, so odd crop values end in range.
 */
#include "algo/convert_image/working_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace convert_image {

namespace {

// Float to unsigned with saturation; NaN and negatives give 0.
std::uint64_t saturate_u64(float v) {
  // Comparisons with NaN are false, so the negated test catches NaN as well; casting it to an
  // integer would be undefined.
  if (!(v > 0.0f)) return 0;
  // The constant is 2^64, exact as a float, and the first value the cast below could not hold.
  if (v >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// The limit is applied among integers because 0xffffffff has no exact float and would round up to
// 2^32.
std::uint32_t saturate_u32(float v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(saturate_u64(v), 0xffffffffu));
}

std::uint8_t channel_byte(float v) {
  const float r = std::round(v);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255 : static_cast<std::uint8_t>(r);
}

// The crop cut to the picture, in whole pixels.
struct PixelCrop {
  std::uint32_t x = 0, y = 0, w = 1, h = 1;
};

// Needs width and height of at least 1, or the subtractions wrap; both callers return early on an
// empty source. The origin is clamped first, which leaves at least one pixel for the size: in a
// picture 100 wide, x = 90 with width 30 gives x = 90, w = 10.
PixelCrop clamp_crop(std::uint32_t width, std::uint32_t height, const CropRect& crop) {
  PixelCrop c;
  c.x = std::min(saturate_u32(crop.x), width - 1);
  c.y = std::min(saturate_u32(crop.y), height - 1);
  // A width below 1 (or not a number) counts as one pixel.
  const float w = crop.width >= 1.0f ? crop.width : 1.0f;
  const float h = crop.height >= 1.0f ? crop.height : 1.0f;
  c.w = std::max<std::uint32_t>(1, std::min(saturate_u32(std::round(w)), width - c.x));
  c.h = std::max<std::uint32_t>(1, std::min(saturate_u32(std::round(h)), height - c.y));
  return c;
}

// A very thin crop can round to nothing: 1000 × 1 at long side 100 scales to 100 × 0, and the
// callers raise the 0 to 1.
struct ScaledSize {
  std::uint32_t ow = 0, oh = 0;  // before raising to 1
};

ScaledSize scaled(const PixelCrop& c, std::uint32_t long_side) {
  // One factor taken from the longer side serves both axes and keeps the proportions: 400 × 300 at
  // long side 200 gives 0.5, hence 200 × 150.
  const float s = static_cast<float>(std::max<std::uint32_t>(long_side, 1)) /
                  static_cast<float>(std::max(c.w, c.h));
  return {saturate_u32(std::round(s * static_cast<float>(c.w))),
          saturate_u32(std::round(s * static_cast<float>(c.h)))};
}

void bilinear(const std::vector<std::uint8_t>& src, std::uint32_t sw, const PixelCrop& c, RgbaImage& out) {
  const float fx = static_cast<float>(c.w) / static_cast<float>(out.width);
  const float fy = static_cast<float>(c.h) / static_cast<float>(out.height);
  const float maxu = static_cast<float>(c.w - 1);
  const float maxv = static_cast<float>(c.h - 1);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    return &src[(std::size_t(c.y + y) * sw + (c.x + x)) * 4];
  };
  for (std::uint32_t j = 0; j < out.height; ++j) {
    // Pixel centres are mapped onto pixel centres, hence the two halves. Enlarging 2 rows to 4
    // gives -0.25, 0.25, 0.75 and 1.25, clamped to 0 and 1 at the ends.
    const float v = std::clamp((static_cast<float>(j) + 0.5f) * fy - 0.5f, 0.0f, maxv);
    const auto y0 = static_cast<std::uint32_t>(std::floor(v));
    // On the last row the second sample repeats the first, so nothing outside the crop is read.
    const std::uint32_t y1 = std::min(y0 + 1, c.h - 1);
    const float ty = v - static_cast<float>(y0);
    for (std::uint32_t i = 0; i < out.width; ++i) {
      const float u = std::clamp((static_cast<float>(i) + 0.5f) * fx - 0.5f, 0.0f, maxu);
      const auto x0 = static_cast<std::uint32_t>(std::floor(u));
      const std::uint32_t x1 = std::min(x0 + 1, c.w - 1);
      const float tx = u - static_cast<float>(x0);
      const std::uint8_t* p[4] = {at(x0, y0), at(x1, y0), at(x0, y1), at(x1, y1)};
      // Each weight is the bilinear share times the sample's alpha, so the four add up to the
      // interpolated alpha between 0 and 1.
      const float w[4] = {(1 - tx) * (1 - ty) * static_cast<float>(p[0][3]) / 255.0f,
                          tx * (1 - ty) * static_cast<float>(p[1][3]) / 255.0f,
                          (1 - tx) * ty * static_cast<float>(p[2][3]) / 255.0f,
                          tx * ty * static_cast<float>(p[3][3]) / 255.0f};
      const float total = w[0] + w[1] + w[2] + w[3];
      // A practically transparent result keeps the zero bytes the image was allocated with, and
      // the division by total is avoided.
      if (!(total > 1e-6f)) continue;
      std::uint8_t* o = &out.pixels[(std::size_t(j) * out.width + i) * 4];
      for (int ch = 0; ch < 3; ++ch) {
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) sum += w[k] * static_cast<float>(p[k][ch]);
        o[ch] = channel_byte(sum / total);
      }
      o[3] = channel_byte(total * 255.0f);
    }
  }
}

void box_average(const std::vector<std::uint8_t>& src, std::uint32_t sw, const PixelCrop& c, RgbaImage& out) {
  // Splits len source pixels into parts adjoining spans: 5 pixels in 2 parts give [0, 2) and [2,
  // 5). The product is taken in 64 bits because len * k can exceed 32.
  auto span = [](std::uint32_t origin, std::uint32_t len, std::uint32_t parts, std::uint32_t k) {
    const std::uint32_t a = origin + static_cast<std::uint32_t>(std::uint64_t(len) * k / parts);
    std::uint32_t b = origin + static_cast<std::uint32_t>(std::uint64_t(len) * (k + 1) / parts);
    b = std::min(std::max(b, a + 1), origin + len);
    return std::pair{a, b};
  };
  for (std::uint32_t j = 0; j < out.height; ++j) {
    const auto [r0, r1] = span(c.y, c.h, out.height, j);
    for (std::uint32_t i = 0; i < out.width; ++i) {
      const auto [c0, c1] = span(c.x, c.w, out.width, i);
      float a_sum = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
      std::uint32_t n = 0;
      for (std::uint32_t y = r0; y < r1; ++y) {
        const std::uint8_t* p = &src[(std::size_t(y) * sw + c0) * 4];
        for (std::uint32_t x = c0; x < c1; ++x, p += 4) {
          const float w = static_cast<float>(p[3]) / 255.0f;
          a_sum += w;
          r += w * static_cast<float>(p[0]);
          g += w * static_cast<float>(p[1]);
          b += w * static_cast<float>(p[2]);
          ++n;
        }
      }
      if (!(a_sum > 1e-6f)) continue;
      std::uint8_t* o = &out.pixels[(std::size_t(j) * out.width + i) * 4];
      // Colour is divided by the alpha sum but alpha by the pixel count: one opaque red and one
      // transparent pixel give full red at alpha 128.
      o[0] = channel_byte(r / a_sum);
      o[1] = channel_byte(g / a_sum);
      o[2] = channel_byte(b / a_sum);
      o[3] = channel_byte(a_sum * 255.0f / static_cast<float>(n));
    }
  }
}

}  // namespace

// For example, an 800 × 600 crop finished 100 mm wide wants 1600 pixels, within its limits of 800
// and 3200 and under the cap of about 3266, so the result is 1600.
std::uint32_t working_long_side(const CropRect& crop, float width_mm, float height_mm) {
  const float w = crop.width, h = crop.height;
  const float L = std::max(std::max(w, h), 1.0f);
  const float S = std::max(std::min(w, h), 1.0f);
  const float fin = w >= h ? width_mm : height_mm;
  const float lo = std::min(L, 1024.0f);
  const float hi = std::max(std::min(4.0f * L, 4096.0f), lo);
  const float wanted = std::clamp(16.0f * std::max(fin, 0.0f), lo, hi);
  // A long side n has a short side of n * S / L, so the area n * n * S / L reaches 8 million at
  // this n; for a square that is about 2828.
  const float cap = std::sqrt(8000000.0f * L / S);
  return std::max<std::uint32_t>(1, saturate_u32(std::round(std::min(wanted, cap))));
}

GridSize resampled_size(std::uint32_t source_width, std::uint32_t source_height, const CropRect& crop,
                        std::uint32_t long_side) {
  if (source_width == 0 || source_height == 0) return {};
  const ScaledSize s = scaled(clamp_crop(source_width, source_height, crop), long_side);
  return {std::max<std::uint32_t>(s.ow, 1), std::max<std::uint32_t>(s.oh, 1)};
}

RgbaImage resample_crop(const std::vector<std::uint8_t>& source, std::uint32_t source_width,
                        std::uint32_t source_height, const CropRect& crop, std::uint32_t long_side) {
  RgbaImage out;
  if (source_width == 0 || source_height == 0 ||
      source.size() < std::size_t(source_width) * source_height * 4) {
    return out;
  }
  const PixelCrop c = clamp_crop(source_width, source_height, crop);
  const ScaledSize s = scaled(c, long_side);
  out.width = std::max<std::uint32_t>(s.ow, 1);
  out.height = std::max<std::uint32_t>(s.oh, 1);
  // The zero fill matters: both samplers skip transparent pixels and rely on them being zero
  // already.
  out.pixels.assign(std::size_t(out.width) * out.height * 4, 0);
  if (s.ow > c.w || s.oh > c.h) {
    bilinear(source, source_width, c, out);
  } else {
    box_average(source, source_width, c, out);
  }
  return out;
}

std::uint32_t work_texture_long_side(std::uint32_t work_width, std::uint32_t work_height,
                                     std::uint32_t max_texture_side) {
  // 64-bit values keep L + m - 1 from wrapping. With a side of 5000 and a limit of 2048, f is 3
  // and the result 1667.
  const std::uint64_t L = std::max(work_width, work_height);
  const std::uint64_t m = std::max<std::uint32_t>(max_texture_side, 1);
  const std::uint64_t f = (L + m - 1) / m;
  if (f < 2) return 0;
  return static_cast<std::uint32_t>((L + f - 1) / f);
}

}  // namespace convert_image

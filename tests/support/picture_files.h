#pragma once
// Small picture files written by the tests themselves: a grey PNG (image
// data in stored deflate blocks) and a lossless WebP made with libwebp's
// encoder.

#include <webp/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace picture_files {

// A grey PNG of w x h pixels: pixel (x, y) has the value x + y (mod 256).
inline void write_png(const std::filesystem::path& p, std::uint32_t w, std::uint32_t h) {
  auto crc = [](const std::vector<std::uint8_t>& d) {
    std::uint32_t c = 0xffffffffu;
    for (std::uint8_t b : d) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return c ^ 0xffffffffu;
  };
  auto be32 = [](std::vector<std::uint8_t>& o, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) o.push_back(std::uint8_t(v >> s));
  };
  std::vector<std::uint8_t> raw;
  for (std::uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);  // no filter
    for (std::uint32_t x = 0; x < w; ++x) raw.push_back(std::uint8_t(x + y));
  }
  std::vector<std::uint8_t> z{0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
    z.push_back(at + n >= raw.size() ? 1 : 0);
    z.push_back(std::uint8_t(n)), z.push_back(std::uint8_t(n >> 8));
    z.push_back(std::uint8_t(~n)), z.push_back(std::uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
    if (at + n >= raw.size()) break;
  }
  be32(z, (b << 16) | a);
  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    be32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(out, crc(body));
  };
  std::vector<std::uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  chunk("IHDR", ihdr);
  chunk("IDAT", z);
  chunk("IEND", {});
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
}

// A lossless WebP of w x h pixels, every pixel (r, g, b, a).
inline void write_webp(const std::filesystem::path& p, int w, int h, std::uint8_t r = 200, std::uint8_t g = 200,
                       std::uint8_t b = 200, std::uint8_t a = 255) {
  std::vector<std::uint8_t> px;
  px.reserve(std::size_t(w) * std::size_t(h) * 4);
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
  std::uint8_t* out = nullptr;
  const std::size_t n = WebPEncodeLosslessRGBA(px.data(), w, h, w * 4, &out);
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(n));
  WebPFree(out);
}

}  // namespace picture_files
